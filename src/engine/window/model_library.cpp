/*
 * Turns a glTF binary into the meshes, images and settings of a LoadedModel, and keeps what it
 * read under the model's name. load_model parses the file, then Appender walks the scene's nodes,
 * carrying each node's matrix down so that vertices land in model space, sorted into one plain
 * mesh and one part per textured material. A failure on the walk goes into a shared message that
 * stops further primitives and is checked once the walk ends. ModelLibrary runs this on the first
 * request for a name and remembers failures as well as models.
 */
#include "engine/window/model_library.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <system_error>

// Embedded images are decoded by the game's own image reader (decode_image).
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-variable"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <tiny_gltf.h>
#pragma GCC diagnostic pop

namespace tg::gl {

namespace {

// Decodes an embedded image into RGBA rows; a broken one fails the whole file.
bool decode_embedded_image(tinygltf::Image* out, const int index, std::string* err, std::string*,
                           int, int, const unsigned char* bytes, int size, void*) {
    std::string why;
    std::optional<Image> image =
        size > 0 ? decode_image(bytes, static_cast<std::size_t>(size), &why) : std::nullopt;
    if (!image) {
        if (err)
            *err = "image " + std::to_string(index) +
                   (out->name.empty() ? "" : " (" + out->name + ")") + ": " +
                   (why.empty() ? "no bytes" : why);
        return false;
    }
    // These fields must describe the decoded bytes, four 8-bit channels a pixel, whatever layout
    // the picture had in the file.
    out->width = image->width;
    out->height = image->height;
    out->component = 4;
    out->bits = 8;
    out->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    out->image = std::move(image->rgba);
    return true;
}

// The image a texture index draws, or -1 when it names none.
int image_of(const tinygltf::Model& model, int texture) {
    // Two steps, texture to source to image, and either index may be absent (-1) or out of range
    // in the file.
    if (texture < 0 || texture >= static_cast<int>(model.textures.size())) return -1;
    const int source = model.textures[static_cast<std::size_t>(texture)].source;
    return source >= 0 && source < static_cast<int>(model.images.size()) ? source : -1;
}

// Reads a number from a node's, material's or scene's extras. An index of -1 takes the value
// itself; 0 or more takes that item of an array. A plain number serves for any index, so a
// "window_cells" of 4 reads as 4 across and 4 up. An array that is too short is then tested as a
// number itself, fails, and gives the fallback.
double extra_number(const tinygltf::Value& extras, const char* key, int index, double fallback) {
    if (!extras.IsObject() || !extras.Has(key)) return fallback;
    const tinygltf::Value& v = extras.Get(key);
    const tinygltf::Value& item =
        index >= 0 && v.IsArray() && index < static_cast<int>(v.ArrayLen()) ? v.Get(index) : v;
    return item.IsNumber() ? item.GetNumberAsDouble() : fallback;
}

// A yes-or-no extra, written as true/false or as a number (0: no); absent: no.
bool extra_flag(const tinygltf::Value& extras, const char* key) {
    if (!extras.IsObject() || !extras.Has(key)) return false;
    const tinygltf::Value& v = extras.Get(key);
    // Text or an array is not a number, so it reads as 0 and counts as no.
    return v.IsBool() ? v.Get<bool>() : extra_number(extras, key, -1, 0) != 0;
}

// The node's transform relative to its parent. A full matrix of sixteen numbers wins over separate
// translation, rotation and scale. It is copied without transposing, which counts on Mat4 storing
// its columns one after another as glTF does.
Mat4 node_matrix(const tinygltf::Node& node) {
    Mat4 m;
    if (node.matrix.size() == 16) {
        for (int i = 0; i < 16; ++i)
            m.m[static_cast<std::size_t>(i)] = static_cast<float>(node.matrix[i]);
        return m;
    }
    // A property the node leaves out keeps the value set here; scale starts at 1 because 0 would
    // flatten the mesh to a point.
    Vec3 t{}, s{1, 1, 1};
    Quat r{};
    if (node.translation.size() == 3)
        t = {float(node.translation[0]), float(node.translation[1]), float(node.translation[2])};
    if (node.scale.size() == 3)
        s = {float(node.scale[0]), float(node.scale[1]), float(node.scale[2])};
    if (node.rotation.size() == 4)
        r = {float(node.rotation[0]), float(node.rotation[1]), float(node.rotation[2]),
             float(node.rotation[3])};
    return Mat4::trs(t, r, s);
}

// The buffer an accessor's view reads from, or null when the file's indices point nowhere.
const tinygltf::Buffer* buffer_of(const tinygltf::Model& model, const tinygltf::Accessor& a,
                                  const tinygltf::BufferView** view_out) {
    // The view is handed out only on success, so callers test the returned buffer before they use
    // it.
    if (a.bufferView < 0 || a.bufferView >= static_cast<int>(model.bufferViews.size()))
        return nullptr;
    const tinygltf::BufferView& view = model.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (view.buffer < 0 || view.buffer >= static_cast<int>(model.buffers.size())) return nullptr;
    *view_out = &view;
    return &model.buffers[static_cast<std::size_t>(view.buffer)];
}

// Where element i starts in its buffer, when `width` bytes from there lie inside it.
bool element_offset(const tinygltf::BufferView& view, const tinygltf::Accessor& a,
                    std::size_t stride, std::size_t i, std::size_t width, std::size_t size,
                    std::size_t* at) {
    // The offsets come from the file, so each sum is checked for wrapping round before the range
    // test. With a view at 100, an accessor at 12, a stride of 32 and i = 2, the element starts at
    // 100 + 12 + 64 = 176; a width of 12 then needs a buffer of at least 188 bytes.
    std::size_t step = 0, start = 0, end = 0;
    if (__builtin_mul_overflow(stride, i, &step) ||
        __builtin_add_overflow(view.byteOffset, a.byteOffset, &start) ||
        __builtin_add_overflow(start, step, &start) || __builtin_add_overflow(start, width, &end))
        return false;
    if (end > size) return false;
    *at = start;
    return true;
}

// Element i of a float accessor with `n` components, or false when it does not fit.
bool read_floats(const tinygltf::Model& model, int accessor_index, std::size_t i, int n,
                 float* out) {
    // On failure `out` is left untouched; primitive() relies on this to keep its default normal
    // and uv.
    if (accessor_index < 0 || accessor_index >= static_cast<int>(model.accessors.size()))
        return false;
    const tinygltf::Accessor& a = model.accessors[static_cast<std::size_t>(accessor_index)];
    if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || i >= a.count || a.bufferView < 0)
        return false;
    const tinygltf::BufferView* view = nullptr;
    const tinygltf::Buffer* found = buffer_of(model, a, &view);
    if (!found) return false;
    const tinygltf::Buffer& buffer = *found;
    const std::size_t width = sizeof(float) * static_cast<std::size_t>(n);
    // A stride of 0 means the elements are packed tightly; interleaved vertices give the distance
    // from one element to the next.
    const std::size_t stride = view->byteStride ? view->byteStride : width;
    std::size_t at = 0;
    if (!element_offset(*view, a, stride, i, width, buffer.data.size(), &at)) return false;
    // Copied rather than read through a float pointer, since the bytes in the buffer need not be
    // aligned for floats.
    std::memcpy(out, buffer.data.data() + at, sizeof(float) * n);
    return true;
}

// Reads one triangle index and widens it to 32 bits. Unsigned bytes, shorts and ints are accepted;
// signed and floating types give false, which primitive() turns into a failed load.
bool read_index(const tinygltf::Model& model, const tinygltf::Accessor& a, std::size_t i,
                std::uint32_t* out) {
    if (a.bufferView < 0 || i >= a.count) return false;
    const tinygltf::BufferView* view = nullptr;
    const tinygltf::Buffer* found = buffer_of(model, a, &view);
    if (!found) return false;
    const tinygltf::Buffer& buffer = *found;
    const int size = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
    if (size <= 0) return false;
    const auto width = static_cast<std::size_t>(size);
    const std::size_t stride = view->byteStride ? view->byteStride : width;
    std::size_t at = 0;
    if (!element_offset(*view, a, stride, i, width, buffer.data.size(), &at)) return false;
    const unsigned char* p = buffer.data.data() + at;
    switch (a.componentType) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            *out = *p;
            return true;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            // Goes through a 16-bit variable: copying two bytes straight into the 32-bit result
            // would leave its other half unset.
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            *out = v;
            return true;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
            std::memcpy(out, p, 4);
            return true;
        default:
            return false;
    }
}

// Starting value for growing a box: with the minimum at +kHuge and the maximum at -kHuge, the
// first point taken in replaces both.
constexpr float kHuge = 3.0e38f;

Vec3 min_of(Vec3 a, Vec3 b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
Vec3 max_of(Vec3 a, Vec3 b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// Turns a colour factor into a byte. Clamping comes first so that the cast cannot wrap: 1.2 gives
// 255, and 0.5 gives 127.5, rounded to 128.
std::uint8_t channel(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

// Collects the walk's results in `out`. It holds references, so the model, the result and the
// message must outlive it. An empty `problem` means all is well so far; once it is set no further
// primitive is read, so the first message is the one reported.
struct Appender {
    const tinygltf::Model& model;
    LoadedModel& out;
    std::string& problem;
    std::map<int, std::size_t> parts{};  // textured material -> its part in out.textured

    // The mesh a material's triangles go to: its own textured part, or the plain mesh.
    MeshData& mesh_for(int material) {
        if (material < 0 || material >= static_cast<int>(model.materials.size())) return out.mesh;
        const tinygltf::Material& mat = model.materials[static_cast<std::size_t>(material)];
        const int texture = mat.pbrMetallicRoughness.baseColorTexture.index;
        if (texture < 0) return out.mesh;
        // Primitives that share a material share its part, however many nodes or meshes they come
        // from.
        auto known = parts.find(material);
        if (known != parts.end()) return out.textured[known->second].mesh;
        TexturedPart part;
        part.base_image = image_of(model, texture);
        if (part.base_image < 0) {
            problem = "material " + mat.name + "'s texture names no image";
            // The plain mesh is returned here only because a reference must be; the caller has to
            // look at `problem` before adding anything to it.
            return out.mesh;
        }
        if (mat.emissiveTexture.index >= 0) {
            part.glow_image = image_of(model, mat.emissiveTexture.index);
            if (part.glow_image < 0) {
                problem = "material " + mat.name + "'s glow texture names no image";
                return out.mesh;
            }
        }
        part.window_cells = {static_cast<float>(extra_number(mat.extras, "window_cells", 0, 0)),
                             static_cast<float>(extra_number(mat.extras, "window_cells", 1, 0))};
        // Without a "lit" extra every window counts as lit (1); values outside 0 to 1 are clamped.
        part.lit = static_cast<float>(std::clamp(extra_number(mat.extras, "lit", -1, 1), 0.0, 1.0));
        // The size before the push is the new part's index. An index is stored rather than a
        // pointer because the vector may move its parts as it grows; for the same reason the
        // returned reference holds only until the next part is added.
        parts.emplace(material, out.textured.size());
        out.textured.push_back(std::move(part));
        return out.textured.back().mesh;
    }

    // Appends one primitive, moved by m, to the mesh its material selects. Lines, strips, fans and
    // primitives without positions are skipped without an error. A mesh drawn by two nodes is
    // appended twice, each time with that node's matrix.
    void primitive(const tinygltf::Primitive& p, const Mat4& m) {
        if (p.mode != TINYGLTF_MODE_TRIANGLES) return;
        auto pos = p.attributes.find("POSITION");
        if (pos == p.attributes.end()) return;
        auto nrm = p.attributes.find("NORMAL");
        auto uv = p.attributes.find("TEXCOORD_0");
        MeshData& mesh = mesh_for(p.material);
        if (!problem.empty()) return;
        // Told apart by address: mesh_for returns out.mesh itself for plain materials.
        const bool textured = &mesh != &out.mesh;
        std::uint8_t r = 255, g = 255, b = 255, paint = 255;  // fully painted
        if (p.material >= 0 && p.material < static_cast<int>(model.materials.size())) {
            const tinygltf::Material& mat = model.materials[static_cast<std::size_t>(p.material)];
            const auto& c = mat.pbrMetallicRoughness.baseColorFactor;
            // The rfind test asks whether the name starts with "Paint". Such a plain material, or
            // none at all, stays white with paint 255 for the game to colour; a textured one takes
            // its base factor whatever its name.
            if ((textured || mat.name.rfind("Paint", 0) != 0) && c.size() >= 3) {
                r = channel(c[0]);
                g = channel(c[1]);
                b = channel(c[2]);
                paint = 0;
            }
        }
        // Normals need their own matrix: under uneven scaling the position matrix would tilt them
        // away from the surface.
        const auto nm = m.normal_matrix();
        // The file counts a primitive's vertices from 0, but the mesh may already hold others.
        // With 24 vertices present, index 3 of this primitive becomes 27.
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        if (pos->second < 0 || pos->second >= static_cast<int>(model.accessors.size())) {
            problem = "a mesh's positions name no accessor";
            return;
        }
        const std::size_t count = model.accessors[static_cast<std::size_t>(pos->second)].count;
        for (std::size_t i = 0; i < count; ++i) {
            // Set afresh for each vertex: a normal or uv that is absent or that read_floats
            // refuses falls back to straight up and to (0, 0). Only a position that cannot be read
            // fails the load.
            float xyz[3], n[3] = {0, 1, 0}, st[2] = {0, 0};
            if (!read_floats(model, pos->second, i, 3, xyz)) {
                problem = "a vertex position lies outside its buffer";
                return;
            }
            if (nrm != p.attributes.end()) read_floats(model, nrm->second, i, 3, n);
            if (uv != p.attributes.end()) read_floats(model, uv->second, i, 2, st);
            const Vec3 at = m.transform_point({xyz[0], xyz[1], xyz[2]});
            Vec3 normal{nm[0] * n[0] + nm[3] * n[1] + nm[6] * n[2],
                        nm[1] * n[0] + nm[4] * n[1] + nm[7] * n[2],
                        nm[2] * n[0] + nm[5] * n[1] + nm[8] * n[2]};
            // The matrix may change a normal's length, so it is brought back to 1 after the
            // transform.
            normal = normal.normalized();
            // The file's v runs down the image; the game's runs up it.
            mesh.vertices.push_back(
                {at.x, at.y, at.z, normal.x, normal.y, normal.z, st[0], 1 - st[1], r, g, b, paint});
        }
        // Triangle corners, three at a time, counted from this primitive's first vertex. Without
        // indices the vertices are taken in file order.
        std::vector<std::uint32_t> order;
        if (p.indices >= 0 && p.indices < static_cast<int>(model.accessors.size())) {
            const tinygltf::Accessor& a = model.accessors[static_cast<std::size_t>(p.indices)];
            // Every index takes at least a byte of the file, so a larger count is a lie.
            const tinygltf::BufferView* view = nullptr;
            const tinygltf::Buffer* buffer = buffer_of(model, a, &view);
            if (!buffer || a.count > buffer->data.size()) {
                problem = "a triangle index lies outside its buffer or mesh";
                return;
            }
            // Resized only after the count has been held against the buffer's size, so a false
            // count cannot ask for a huge allocation.
            order.resize(a.count);
            // Indices are checked against this primitive's own vertex count here because
            // triangle() looks vertices up without a check.
            for (std::size_t i = 0; i < a.count; ++i)
                if (!read_index(model, a, i, &order[i]) || order[i] >= count) {
                    problem = "a triangle index lies outside its buffer or mesh";
                    return;
                }
        } else {
            order.resize(count);
            for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<std::uint32_t>(i);
        }
        // One or two corners left over at the end are dropped. The test adds to i instead of
        // subtracting from the size, which would wrap round for an empty list.
        for (std::size_t i = 0; i + 2 < order.size(); i += 3) triangle(mesh, base, order, i);
    }

    // Wound so that its face points where its vertices' normals do (the renderer culls by it).
    static void triangle(MeshData& mesh, std::uint32_t base,
                         const std::vector<std::uint32_t>& order, std::size_t i) {
        std::uint32_t a = base + order[i], b = base + order[i + 1], c = base + order[i + 2];
        const Vertex &va = mesh.vertices[a], &vb = mesh.vertices[b], &vc = mesh.vertices[c];
        const Vec3 pa{va.px, va.py, va.pz}, pb{vb.px, vb.py, vb.pz}, pc{vc.px, vc.py, vc.pz};
        // The cross product gives the side the winding faces. For corners (0,0,0), (1,0,0),
        // (0,1,0) it is +z; if the three normals point to -z, the dot product is -3 and swapping b
        // and c turns the face over. Mirroring nodes, with a negative scale, need this too.
        const Vec3 face = cross(pb - pa, pc - pa);
        const Vec3 normals{va.nx + vb.nx + vc.nx, va.ny + vb.ny + vc.ny, va.nz + vb.nz + vc.nz};
        if (dot(face, normals) < 0) std::swap(b, c);
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
    }

    // A node's "occluder": six numbers, the box's lower and upper corners in the node's
    // space. One that does not read as a box is left out: the model then hides nothing.
    void occluder(const tinygltf::Value& extras, const Mat4& m) {
        if (!extras.IsObject() || !extras.Has("occluder")) return;
        const tinygltf::Value& v = extras.Get("occluder");
        if (!v.IsArray() || v.ArrayLen() != 6) return;
        std::array<float, 6> c{};
        for (int i = 0; i < 6; ++i) {
            const tinygltf::Value& item = v.Get(i);
            if (!item.IsNumber()) return;
            c[static_cast<std::size_t>(i)] = static_cast<float>(item.GetNumberAsDouble());
            if (!std::isfinite(c[static_cast<std::size_t>(i)])) return;
        }
        // Each lower corner must lie strictly below its upper one, so a flat or reversed box is
        // refused.
        if (!(c[0] < c[3] && c[1] < c[4] && c[2] < c[5])) return;
        OccluderBox box{{kHuge, kHuge, kHuge}, {-kHuge, -kHuge, -kHuge}};
        // The bits of i pick a corner: i = 5 has bits 0 and 2 set and takes c[3], c[1], c[5]. All
        // eight are needed because a rotation can make any of them the outermost; the result is
        // aligned to the model's axes again.
        for (int i = 0; i < 8; ++i) {
            const Vec3 p =
                m.transform_point({c[i & 1 ? 3 : 0], c[i & 2 ? 4 : 1], c[i & 4 ? 5 : 2]});
            box.min = min_of(box.min, p);
            box.max = max_of(box.max, p);
        }
        if (out.occluder) {
            box.min = min_of(box.min, out.occluder->min);
            box.max = max_of(box.max, out.occluder->max);
        }
        out.occluder = box;
    }

    // Walks a node and its children depth first, handing each child the matrix that takes this
    // node's space to model space. The depth limit keeps a child list that loops back on itself
    // from recursing without end. `meshes` counts a mesh once for each node that draws it.
    void node(int index, const Mat4& parent, int depth, int* meshes) {
        if (index < 0 || index >= static_cast<int>(model.nodes.size()) || depth > 64) return;
        const tinygltf::Node& n = model.nodes[static_cast<std::size_t>(index)];
        const Mat4 m = parent * node_matrix(n);
        // Done before the mesh test, so a node without a mesh can carry the occluder.
        occluder(n.extras, m);
        if (n.mesh >= 0 && n.mesh < static_cast<int>(model.meshes.size())) {
            ++*meshes;
            for (const tinygltf::Primitive& p :
                 model.meshes[static_cast<std::size_t>(n.mesh)].primitives)
                if (problem.empty()) primitive(p, m);
        }
        for (int child : n.children) node(child, m, depth + 1, meshes);
    }
};

// An occluder hides only what lies behind the model's own surfaces: cut to the model's
// bounds, and dropped when nothing of it is left.
void keep_occluder_inside_the_model(LoadedModel& model) {
    // Needs the bounds of every mesh, so it must run after compute_bounds().
    if (!model.occluder) return;
    Vec3 lo{kHuge, kHuge, kHuge}, hi{-kHuge, -kHuge, -kHuge};
    auto grow = [&](const MeshData& mesh) {
        // A mesh without triangles draws nothing and must not widen the limits.
        if (mesh.indices.empty()) return;
        lo = min_of(lo, mesh.bounds_min);
        hi = max_of(hi, mesh.bounds_max);
    };
    grow(model.mesh);
    for (const TexturedPart& part : model.textured) grow(part.mesh);
    OccluderBox& box = *model.occluder;
    // The overlap of two boxes runs from the larger minimum to the smaller maximum: an occluder
    // from -6 to 6 in a model from -5 to 5 becomes -5 to 5. Boxes that lie apart end with the
    // minimum above the maximum, which the test below catches.
    box.min = max_of(box.min, lo);
    box.max = min_of(box.max, hi);
    if (!(box.min.x < box.max.x && box.min.y < box.max.y && box.min.z < box.max.z))
        model.occluder.reset();
}

}  // namespace

std::optional<LoadedModel> load_model(const std::filesystem::path& file, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<LoadedModel> {
        if (error) *error = "model " + file.string() + ": " + why;
        return std::nullopt;
    };
    std::error_code ec;
    // With an error code the call does not throw; a path that cannot be examined is reported as
    // missing.
    if (!std::filesystem::is_regular_file(file, ec)) return fail("no such file");
    tinygltf::TinyGLTF reader;
    // The library is built without its own image decoder, so this callback has to be in place
    // before the file is read.
    reader.SetImageLoader(decode_embedded_image, nullptr);
    tinygltf::Model model;
    std::string err, warn;
    if (!reader.LoadBinaryFromFile(&model, &err, &warn, file.string()))
        return fail(err.empty() ? "not a glTF binary" : err);
    LoadedModel out;
    out.materials = static_cast<int>(model.materials.size());
    out.textures = static_cast<int>(model.textures.size());
    std::string problem;
    Appender append{model, out, problem};
    // A file that names no default scene uses its first. One with no scenes adds nothing and fails
    // further down with "no triangles".
    const int scene = model.defaultScene >= 0 ? model.defaultScene : 0;
    if (scene < static_cast<int>(model.scenes.size()))
        for (int n : model.scenes[static_cast<std::size_t>(scene)].nodes)
            append.node(n, Mat4::identity(), 0, &out.meshes);
    if (!problem.empty()) return fail(problem);
    if (scene < static_cast<int>(model.scenes.size())) {
        const tinygltf::Value& extras = model.scenes[static_cast<std::size_t>(scene)].extras;
        const double detail = extra_number(extras, "lod_detail", -1, 0);
        // Written as a negated range so that a value that is not a number fails too. 0.25 passes;
        // -1 and 1000 do not. An absent extra reads as 0, a full model.
        if (!(detail >= 0 && detail < 1e3)) return fail("lod_detail is not a size in metres");
        out.lod_detail = static_cast<float>(detail);
        out.lod_shadow = extra_flag(extras, "lod_shadow");
    }
    // A part is created before its triangles are read, so having a part does not prove there is
    // anything to draw.
    const bool any_textured =
        std::any_of(out.textured.begin(), out.textured.end(),
                    [](const TexturedPart& p) { return !p.mesh.indices.empty(); });
    if (out.mesh.indices.empty() && !any_textured) return fail("no triangles");
    // Bounds are taken once the meshes are complete, and before the occluder is cut to them.
    out.mesh.compute_bounds();
    for (TexturedPart& part : out.textured) part.mesh.compute_bounds();
    keep_occluder_inside_the_model(out);
    out.images.reserve(model.images.size());
    // Every image is kept, in file order, because the parts refer to them by their index in the
    // file.
    for (tinygltf::Image& image : model.images)
        out.images.push_back({image.width, image.height, std::move(image.image)});
    // An image kept outside the file has no pixels here. That matters only if a part draws it, so
    // unused images are not checked.
    for (const TexturedPart& part : out.textured)
        for (int i : {part.base_image, part.glow_image})
            if (i >= 0 && out.images[static_cast<std::size_t>(i)].empty())
                return fail("image " + std::to_string(i) + " is not in the file");
    return out;
}

// The map stores an empty entry for a missing or broken file, so the disk is tried once per name
// and the error is given once. The returned pointer stays good as later models are added, since a
// map does not move its entries, but take() on the same name ends it.
const LoadedModel* ModelLibrary::find(const std::string& name, std::string* error) {
    auto it = models_.find(name);
    if (it == models_.end()) {
        const std::filesystem::path file = folder_ / (name + ".glb");
        std::error_code ec;
        std::optional<LoadedModel> loaded;
        if (std::filesystem::exists(file, ec)) {  // no file: the game draws its own shape
            std::string why;
            loaded = load_model(file, &why);
            if (!loaded && error) *error = why;
        }
        it = models_.emplace(name, std::move(loaded)).first;
    }
    return it->second ? &*it->second : nullptr;
}

std::string ModelLibrary::lod_name(const std::string& name, int level) {
    return name + "_lod" + std::to_string(level);
}

std::optional<LoadedModel> ModelLibrary::take(const std::string& name, std::string* error) {
    if (!find(name, error)) return std::nullopt;
    // Looked up again because find() returns a pointer to const, which cannot be moved from.
    auto it = models_.find(name);
    std::optional<LoadedModel> out = std::move(it->second);
    // Moving out of an optional leaves it holding an emptied model; the reset makes a later find()
    // return null instead of that shell.
    it->second.reset();
    return out;
}

}  // namespace tg::gl
