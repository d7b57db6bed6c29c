/*
 * Turns a draw list into OpenGL calls and owns the meshes, textures, render targets and programs
 * those calls use. init() must succeed before render(). A frame runs in a fixed order: shadow map,
 * sky panorama, what the UI will hide, cameras that draw into textures, cameras that draw into the
 * window, the UI, and last the swap of target pictures. Ids handed out are one-based positions in
 * vectors, with 0 for none. The passes share GL state such as blending, depth writes, culling and
 * the active texture unit, so a pass that changes one must leave what the next expects.
 */
#include "engine/window/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <optional>

#include "engine/window/ui_cover.h"
#include "platform/bit_cast.h"

namespace tg::gl {

namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

// Adding a half before the cut rounds to the nearest level: 0.5 gives 127.5 + 0.5 = 128. Values
// outside 0 to 1 are clamped first. An alpha of 0.999 already becomes 255, which solid_box()
// counts as opaque.
std::uint8_t byte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Alpha is dropped and nothing is clamped, so a light's intensity passed as `scale` may take the
// result above 1.
Vec3 rgb(Color c, float scale = 1) {
    return {c.r * scale, c.g * scale, c.b * scale};
}

void set_vec3(const GlApi& gl, GLint location, Vec3 v) {
    gl.Uniform3f(location, v.x, v.y, v.z);
}

// A round primitive seen small shows none of its fine facets: a copy with fewer triangles
// in its place. Signal lamps and copses are spheres, posts cylinders.
std::optional<MeshData> coarse_primitive(MeshKind kind) {
    MeshBuilder b;
    const MeshBuilder::Paint white{Color::white(), 1};
    switch (kind) {
        case MeshKind::sphere:
            b.sphere(Mat4::identity(), white, 6, 10);
            break;
        case MeshKind::cylinder:
            b.cylinder(Mat4::scaling({1, 2, 1}), white, 8);
            break;
        case MeshKind::capsule:
            b.capsule(Mat4::identity(), white, 8);
            break;
        // The remaining kinds get no copy; mesh() then sets no levels and lod_for() keeps to the
        // full mesh at any size.
        default:
            return std::nullopt;
    }
    return b.take();
}

// Below this radius on screen a built-in round primitive is drawn from its coarse copy.
constexpr float kCoarseBelowPixels = 12;
// A software rasteriser starts on what it is given only once it is handed over: handing the
// window's view over every so many draws lets it shade those while the rest are still sent.
constexpr int kDrawsPerHandOver = 64;
// The shadow map covers a square this far either side of its focus, seen by the sun from
// kShadowEyeBack behind the focus, between these depths. The focus lies kShadowFocusAhead of
// the radius in front of the camera, so that little of the map lies behind it, where the view
// shows nothing to shade.
constexpr float kShadowRadius = 34;
// The focus lies 34 * 0.75 = 25.5 m ahead of the camera. With a level view and the sun overhead
// the map then reaches 59.5 m ahead and 8.5 m behind.
constexpr float kShadowFocusAhead = 0.75f;
// With the eye 150 m back, the depths 1 to 320 span from 149 m on the sun's side of the focus to
// 170 m beyond it. A caster outside that span leaves no shadow, so these three values have to be
// changed together.
constexpr float kShadowEyeBack = 150;
constexpr float kShadowNear = 1;
constexpr float kShadowFar = 320;
// The map drawn the frame before still serves while its focus is within this of this frame's
// (a cut to another camera moves it further) and the sun has turned less than about 2 degrees.
constexpr float kShadowFocusShiftInTurn = 5;
// Compared with the dot product of two unit directions, so it is a cosine: a larger value allows
// less turning.
constexpr float kShadowLightTurnInTurn = 0.9994f;
// A caster whose last step was longer than this was put there, not moved.
constexpr float kLongestCasterStep = 4;
// A mesh whose bounds show under two pixels across is not drawn: it would be a speck.
constexpr float kSmallestDrawnRadiusPixels = 1;
// Buildings drawn into a view's occlusion buffer: the nearest ones hide nearly all there is.
constexpr int kMostOccluders = 32;
// Copies of meshes up to this radius (metres) are drawn together (see draw_meshes).
constexpr float kLargestCopyRadius = 6;
// A built-in plane is this wide; drawn wider, it is cut into tiles about kPlaneTileMetres
// across, at most kMostPlaneTilesAlong along each side.
constexpr float kPlaneMetres = 10;
// A plane scaled by 30 is 300 m wide and gets six tiles. Past 400 m the limit of eight holds and
// the tiles themselves grow wider than 50 m.
constexpr float kPlaneTileMetres = 50;
constexpr int kMostPlaneTilesAlong = 8;
// How far under the horizon the sky is still drawn (over a ground that reaches it).
constexpr float kSkyMarginRadians = 0.01f;
constexpr int kSkyMarginRows = 2;

}  // namespace

// A point is in view when its clip x, y and z lie between -w and w. Row 3 plus or minus another
// row of the matrix gives each of those limits as a plane whose normal points inward. The order is
// left, right, bottom, top, near, far. The normals are not brought to length 1, so a distance
// taken from them must be scaled, as sphere_visible() does.
std::array<Renderer::FrustumPlane, 6> Renderer::frustum_planes(const Mat4& m) {
    auto row = [&](int r) {
        return std::array<float, 4>{m.at(r, 0), m.at(r, 1), m.at(r, 2), m.at(r, 3)};
    };
    auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    auto make = [](std::array<float, 4> a, std::array<float, 4> b, float sign) {
        return FrustumPlane{{a[0] + sign * b[0], a[1] + sign * b[1], a[2] + sign * b[2]},
                            a[3] + sign * b[3]};
    };
    return {make(r3, r0, 1),  make(r3, r0, -1), make(r3, r1, 1),
            make(r3, r1, -1), make(r3, r2, 1),  make(r3, r2, -1)};
}

// Makes no GL objects yet; that is left to init(), which needs a current GL context.
Renderer::Renderer(const GlApi& gl) : gl_(gl) {}

// The GL context must still be current here. A target's front picture sits in textures_ and goes
// with the other textures; its back picture is known only to the target and is deleted with it.
// finish_target_frames() swaps the two names, so at any time each is held in just one place.
Renderer::~Renderer() {
    for (GpuMesh& m : meshes_) {
        gl_.DeleteVertexArrays(1, &m.vao);
        gl_.DeleteBuffers(1, &m.vbo);
        gl_.DeleteBuffers(1, &m.ibo);
    }
    for (GpuTarget& t : targets_) {
        gl_.DeleteFramebuffers(1, &t.fbo);
        gl_.DeleteRenderbuffers(1, &t.depth);
        if (t.back_fbo) gl_.DeleteFramebuffers(1, &t.back_fbo);
        if (t.back_color) gl_.DeleteTextures(1, &t.back_color);
    }
    for (GpuTexture& t : textures_) gl_.DeleteTextures(1, &t.id);
    // init() gives the instance buffer no vertex array of its own; GL ignores the name 0 when
    // deleting.
    for (DynamicBuffer* b : {&world_buffer_, &ui_buffer_, &instance_buffer_}) {
        gl_.DeleteVertexArrays(1, &b->vao);
        gl_.DeleteBuffers(1, &b->vbo);
    }
    if (empty_vao_) gl_.DeleteVertexArrays(1, &empty_vao_);
    for (ShadowMap& map : shadow_maps_) {
        if (map.fbo) gl_.DeleteFramebuffers(1, &map.fbo);
        if (map.texture) gl_.DeleteTextures(1, &map.texture);
    }
}

// Stops at the first program that fails to build and reports it through `error`. A font that
// cannot be loaded is no failure: its message is kept in font_error_ and setup goes on.
bool Renderer::init(std::string* error) {
    // The two variants with every feature on between them compile all of the lit program's
    // code, so a fault in it shows here; the others are built when first drawn.
    if (!lit_program(kLitAllLit | kLitFogSquared, error) ||
        !lit_program(kLitAllUnlit | kLitFogLinear, error) ||
        !depth_.build(gl_, "depth", shaders::kDepthVertex, shaders::kDepthFragment, error) ||
        !build_sky_programs(error) ||
        !sky_bake_.build(gl_, "sky bake", shaders::kSkyVertex, shaders::kSkyBakeFragment, error) ||
        !drops_.build(gl_, "drops", shaders::kSkyVertex, shaders::kDropsFragment, error) ||
        !unlit_.build(gl_, "unlit", shaders::kUnlitVertex, shaders::kUnlitFragment, error) ||
        !ui_.build(gl_, "ui", shaders::kUiVertex, shaders::kUiFragment, error) ||
        !cover_.build(gl_, "ui cover", shaders::kCoverVertex, shaders::kCoverFragment, error))
        return false;
    // gl_texture() falls back on this one opaque white pixel for id 0 and for unknown ids, so
    // plain coloured draws can use the same programs as textured ones. It has to exist before the
    // first such lookup.
    Image white{1, 1, {255, 255, 255, 255}};
    white_ = upload_texture(white, true, Mipmaps::none);
    // The sky, the sky bake and the raindrops draw three vertices without any vertex buffer, but
    // core GL still wants a vertex array bound for a draw.
    gl_.GenVertexArrays(1, &empty_vao_);
    make_dynamic_buffer(world_buffer_, false);
    make_dynamic_buffer(ui_buffer_, true);
    // Only a buffer: the matrices it carries are attached to the vertex array of whichever mesh is
    // being drawn in copies.
    gl_.GenBuffers(1, &instance_buffer_.vbo);
    make_shadow_maps();
    // At the horizon at least 128 texels a radian across and 90 up.
    sky_panorama_ = create_render_target(1024, 256);
    // Render target textures are made clamped at their edges. The panorama's right edge joins its
    // left one, so filtering across that seam has to wrap; from top to bottom it stays clamped.
    gl_.BindTexture(GL_TEXTURE_2D, gl_texture(render_target_texture(sky_panorama_)));
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);  // round the compass
    std::string font_error;
    if (!font_.load(FontAtlas::default_font_path(), &font_error)) font_error_ = font_error;
    // GL keeps an error until it is asked for, so this one question covers the setup calls above.
    GLenum status = gl_.GetError();
    if (status != GL_NO_ERROR) {
        if (error) *error = "OpenGL error " + std::to_string(status) + " while setting up";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Resources

MeshId Renderer::mesh(MeshKind kind) {
    // Built when first asked for and kept, together with its coarse copy. tile_wide_planes()
    // relies on this map too: a plane that was never asked for here cannot be in a draw list.
    auto found = builtin_meshes_.find(kind);
    if (found != builtin_meshes_.end()) return found->second;
    MeshId id = upload_mesh(build_mesh(kind));
    if (std::optional<MeshData> coarse = coarse_primitive(kind)) {
        const MeshId coarse_id = upload_mesh(*coarse);
        set_lods(id, {{coarse_id, kCoarseBelowPixels}});
    }
    builtin_meshes_.emplace(kind, id);
    return id;
}

// A `mesh` that names nothing leaves everything as it was. A `shadow` that names nothing is stored
// as 0, and the shadow pass then draws the caster's own mesh. Calling this again replaces the
// earlier levels.
void Renderer::set_lods(MeshId mesh, std::vector<MeshLod> lods, MeshId shadow) {
    auto names_a_mesh = [this](MeshId id) { return id != 0 && id <= meshes_.size(); };
    if (!names_a_mesh(mesh)) return;
    // draw_meshes() uses the id lod_for() returns as an index without checking it, so a level that
    // names no mesh must not get into the list.
    std::erase_if(lods, [&](const MeshLod& lod) { return !names_a_mesh(lod.mesh); });
    // The coarsest copy is drawn below the smallest size: it goes last.
    std::sort(lods.begin(), lods.end(),
              [](const MeshLod& a, const MeshLod& b) { return a.below_pixels > b.below_pixels; });
    GpuMesh& m = meshes_[mesh - 1];
    m.lods = std::move(lods);
    m.shadow = names_a_mesh(shadow) ? shadow : 0;
}

// Relies on the order set_lods() keeps, largest limit first, and walks it from the coarse end.
// With levels below 40 and below 12 pixels, a radius of 10 takes the second, 30 takes the first,
// and 40 keeps the full mesh, as the limit itself is not below it.
MeshId Renderer::lod_for(MeshId mesh, const std::vector<MeshLod>& lods, float radius_pixels) {
    for (auto lod = lods.rbegin(); lod != lods.rend(); ++lod)
        if (radius_pixels < lod->below_pixels) return lod->mesh;
    return mesh;
}

// The size under which a lost detail shows smaller than kLodDetailPixels. A mesh of radius 5 m
// whose copy loses details of 0.5 m gives ten times that value. A zero, negative or NaN input
// gives 0, and no radius is below 0, so such a copy is not chosen.
float Renderer::lod_switch_pixels(float mesh_radius, float detail_metres) {
    // Seen with a radius of R pixels, a detail of d metres on a mesh of radius r shows
    // R * d / r pixels across.
    if (!(detail_metres > 0) || !(mesh_radius > 0)) return 0;
    return kLodDetailPixels * mesh_radius / detail_metres;
}

// The id is the new position plus one and stays good, as meshes are only ever appended. A pointer
// or reference into meshes_ does not survive an upload, so none may happen while draw_meshes()
// holds its queue.
MeshId Renderer::upload_mesh(const MeshData& data) {
    GpuMesh m;
    gl_.GenVertexArrays(1, &m.vao);
    gl_.GenBuffers(1, &m.vbo);
    gl_.GenBuffers(1, &m.ibo);
    gl_.BindVertexArray(m.vao);
    gl_.BindBuffer(GL_ARRAY_BUFFER, m.vbo);
    gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex)),
                   data.vertices.data(), GL_STATIC_DRAW);
    // The vertex array records this index buffer binding, so the buffer has to be bound while the
    // array is. Draws then need to bind the vertex array alone.
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                   data.indices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    auto offset = [](std::size_t bytes) { return reinterpret_cast<const void*>(bytes); };
    // Locations 0 to 3 are position, normal, texture coordinates and colour. Locations 4 to 10 are
    // taken by the matrices of instanced copies, which the shadow pass and draw_copies() attach to
    // this same vertex array.
    gl_.EnableVertexAttribArray(0);
    gl_.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, offset(offsetof(Vertex, px)));
    gl_.EnableVertexAttribArray(1);
    gl_.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, offset(offsetof(Vertex, nx)));
    gl_.EnableVertexAttribArray(2);
    gl_.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(Vertex, u)));
    // Colours are stored as bytes and normalised on reading: 255 reaches the shader as 1.
    gl_.EnableVertexAttribArray(3);
    gl_.VertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset(offsetof(Vertex, r)));
    // Left bound, this vertex array would take up the next index buffer binding or attribute
    // change meant for something else.
    gl_.BindVertexArray(0);
    m.index_count = static_cast<GLsizei>(data.indices.size());
    m.bounds_min = data.bounds_min;
    m.bounds_max = data.bounds_max;
    meshes_.push_back(m);
    return static_cast<MeshId>(meshes_.size());
}

// The box is in the mesh's own space: gather_occluders() places it with the world matrix of each
// draw. Unknown ids are ignored.
void Renderer::set_occluder(MeshId id, const OccluderBox& box) {
    if (id != 0 && id <= meshes_.size()) meshes_[id - 1].occluder = box;
}

// With Mipmaps::when_drawn_small the texture starts without mipmaps and is only marked; draw_ui()
// has them made the first time a quad shows it much reduced.
TextureId Renderer::upload_texture(const Image& image, bool repeat, Mipmaps mipmap_choice) {
    const bool mipmaps = mipmap_choice == Mipmaps::now;
    GpuTexture t;
    gl_.GenTextures(1, &t.id);
    gl_.BindTexture(GL_TEXTURE_2D, t.id);
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, image.rgba.data());
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // GL's default filter expects mipmaps, and a texture without them would then count as
    // incomplete and not sample properly. The filter must therefore follow whether the levels
    // exist.
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                      mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    if (mipmaps) gl_.GenerateMipmap(GL_TEXTURE_2D);
    t.width = image.width;
    t.height = image.height;
    t.mipmaps_when_drawn_small = mipmap_choice == Mipmaps::when_drawn_small;
    // Which parts of the picture are fully opaque is worked out once here, where the pixels are at
    // hand, so that gather_ui_cover() can ask for it every frame.
    t.opaque_cells = opaque_cells(image);
    textures_.push_back(t);
    return static_cast<TextureId>(textures_.size());
}

// Returns 0 when the file cannot be read, with the reason from read_image() in `error`. Drawing
// with that 0 gives plain white.
TextureId Renderer::load_texture(const std::string& path, std::string* error, bool repeat,
                                 Mipmaps mipmaps) {
    auto image = read_image(path, error);
    if (!image) return 0;
    return upload_texture(*image, repeat, mipmaps);
}

// A quad showing all of a 256 pixel wide texture reaches the limit at 192: at 190 wide the mipmaps
// are made. One direction shown small is enough. The sizes are taken without sign because a
// mirrored quad has a negative uv extent.
void Renderer::make_mipmaps_if_drawn_small(GpuTexture& t, const UiQuad& q) {
    // Below about three quarters of its size, a sprite filtered from its full image alone
    // would shimmer and lose thin lines.
    const float shown_w = std::abs(q.uv.w) * static_cast<float>(t.width);
    const float shown_h = std::abs(q.uv.h) * static_cast<float>(t.height);
    if (q.rect.w >= 0.75f * shown_w && q.rect.h >= 0.75f * shown_h) return;
    // Cleared so that the levels are built once and not again for each quad and frame that shows
    // the texture small.
    t.mipmaps_when_drawn_small = false;
    gl_.BindTexture(GL_TEXTURE_2D, t.id);
    gl_.GenerateMipmap(GL_TEXTURE_2D);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
}

// Keeps the id and the sampling settings. A picture of the same size is written into the existing
// storage; another size gets new storage under the same GL name, so quads that hold the id need no
// change. Unknown ids are ignored.
void Renderer::update_texture(TextureId id, const Image& image) {
    if (id == 0 || id > textures_.size()) return;
    GpuTexture& t = textures_[id - 1];
    gl_.BindTexture(GL_TEXTURE_2D, t.id);
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (t.width == image.width && t.height == image.height) {
        gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width, image.height, GL_RGBA,
                          GL_UNSIGNED_BYTE, image.rgba.data());
    } else {
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA,
                       GL_UNSIGNED_BYTE, image.rgba.data());
        t.width = image.width;
        t.height = image.height;
    }
    // The new picture may have holes where the old one had none; stale cells would let the UI
    // cover hide parts of the view that show through.
    t.opaque_cells = opaque_cells(image);
}

Vec2 Renderer::texture_size(TextureId id) const {
    if (id == 0 || id > textures_.size()) return {};
    const GpuTexture& t = textures_[id - 1];
    return {static_cast<float>(t.width), static_cast<float>(t.height)};
}

// Needs white_, so it may only be called after init() has made it.
GLuint Renderer::gl_texture(TextureId id) const {
    if (id == 0 || id > textures_.size()) return textures_[white_ - 1].id;
    return textures_[id - 1].id;
}

// The colour picture starts as an ordinary transparent texture, which gives it a slot in textures_
// with clamped sampling. Its final storage, the depth buffer and the framebuffer's attachments
// come from resize_render_target(). A width or height under 1 becomes 1.
RenderTargetId Renderer::create_render_target(int width, int height) {
    GpuTarget t;
    Image blank{std::max(width, 1), std::max(height, 1), {}};
    blank.rgba.assign(static_cast<std::size_t>(blank.width) * blank.height * 4, 0);
    t.color = upload_texture(blank, false, Mipmaps::none);
    // GL fills this picture from its bottom row up, whereas uploaded images start at the top;
    // draw_ui() turns the v coordinate over for textures with this mark.
    textures_[t.color - 1].flip_y = true;
    gl_.GenRenderbuffers(1, &t.depth);
    gl_.GenFramebuffers(1, &t.fbo);
    targets_.push_back(t);
    auto id = static_cast<RenderTargetId>(targets_.size());
    resize_render_target(id, width, height);
    return id;
}

// Keeps the target's id, its texture id and the framebuffer, and gives them new storage, so the
// old picture is lost. Unknown ids are ignored.
void Renderer::resize_render_target(RenderTargetId id, int width, int height) {
    if (id == 0 || id > targets_.size()) return;
    GpuTarget& t = targets_[id - 1];
    width = std::max(width, 1);
    height = std::max(height, 1);
    GpuTexture& color = textures_[t.color - 1];
    gl_.BindTexture(GL_TEXTURE_2D, color.id);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   nullptr);
    color.width = width;
    color.height = height;
    gl_.BindRenderbuffer(GL_RENDERBUFFER, t.depth);
    gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color.id, 0);
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    t.width = width;
    t.height = height;
    // The back picture shares the depth buffer resized just above, so the two must again agree in
    // size.
    if (t.back_fbo) make_back_picture(t);
    t.has_picture = false;  // the new size's first picture is drawn where it is shown
}

// Creates the back picture or, when it exists, gives it storage of the target's present size. It
// borrows the front's depth buffer, which works because only one of the two is drawn in a frame.
void Renderer::make_back_picture(GpuTarget& t) {
    if (!t.back_color) gl_.GenTextures(1, &t.back_color);
    if (!t.back_fbo) gl_.GenFramebuffers(1, &t.back_fbo);
    gl_.BindTexture(GL_TEXTURE_2D, t.back_color);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   nullptr);
    // The same sampling as the front picture, which the two swap with.
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, t.back_fbo);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.back_color, 0);
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The choice is made at the target's first camera of the frame and kept, so further cameras with
// the same target add to the same picture. The very first picture goes to the front, where the UI
// can show it at once. Later ones go to the back, so that reading the finished picture need not
// wait for the new one. The back picture is therefore not made until a second frame is drawn.
GLuint Renderer::framebuffer_to_draw(GpuTarget& t) {
    if (t.this_frame == TargetUse::none) {
        t.this_frame = t.has_picture ? TargetUse::back : TargetUse::front;
        if (t.this_frame == TargetUse::back && !t.back_fbo) make_back_picture(t);
    }
    return t.this_frame == TargetUse::back ? t.back_fbo : t.fbo;
}

// Runs once at the end of render(), after the UI has sampled the front pictures. The sky panorama
// and the scaled window view do not go through framebuffer_to_draw(), so they are not swapped.
void Renderer::finish_target_frames() {
    for (GpuTarget& t : targets_) {
        if (t.this_frame == TargetUse::back) {
            // What was drawn this frame is what the texture shows from the next frame on.
            std::swap(t.fbo, t.back_fbo);
            // The GL names change places, not the ids: a TextureId held by a material or a quad
            // now leads to the new picture. Framebuffer and texture must be swapped together, as
            // each framebuffer has its own picture attached.
            std::swap(textures_[t.color - 1].id, t.back_color);
        }
        if (t.this_frame != TargetUse::none) t.has_picture = true;
        t.this_frame = TargetUse::none;
    }
}

TextureId Renderer::render_target_texture(RenderTargetId id) const {
    if (id == 0 || id > targets_.size()) return 0;
    return targets_[id - 1].color;
}

// Records the vertex layout once against the buffer's name. upload_dynamic() replaces the storage
// behind that name, so the layout holds for all later uploads. The attribute order differs by
// kind: UI vertices have two position floats, world vertices three.
void Renderer::make_dynamic_buffer(DynamicBuffer& buffer, bool ui) {
    gl_.GenVertexArrays(1, &buffer.vao);
    gl_.GenBuffers(1, &buffer.vbo);
    gl_.BindVertexArray(buffer.vao);
    gl_.BindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
    auto offset = [](std::size_t bytes) { return reinterpret_cast<const void*>(bytes); };
    if (ui) {
        const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
        gl_.EnableVertexAttribArray(0);
        gl_.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(UiVertex, x)));
        gl_.EnableVertexAttribArray(1);
        gl_.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(UiVertex, u)));
        gl_.EnableVertexAttribArray(2);
        gl_.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                offset(offsetof(UiVertex, r)));
    } else {
        const auto stride = static_cast<GLsizei>(sizeof(WorldVertex));
        gl_.EnableVertexAttribArray(0);
        gl_.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, offset(offsetof(WorldVertex, x)));
        gl_.EnableVertexAttribArray(1);
        gl_.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(WorldVertex, u)));
        gl_.EnableVertexAttribArray(2);
        gl_.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                offset(offsetof(WorldVertex, r)));
    }
    gl_.BindVertexArray(0);
}

void Renderer::upload_dynamic(DynamicBuffer& buffer, const void* data, std::size_t bytes) {
    // Fresh storage for every upload: writing into storage that a pass still being drawn
    // reads from would wait for that pass to finish.
    gl_.BindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
    buffer.capacity = bytes;
    gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STREAM_DRAW);
}

// Two maps are made so that the views of one frame can read the map of the frame before while the
// other is being drawn.
void Renderer::make_shadow_maps() {
    for (ShadowMap& map : shadow_maps_) {
        gl_.GenTextures(1, &map.texture);
        gl_.BindTexture(GL_TEXTURE_2D, map.texture);
        // 16 bits are 5 mm steps over the sun's 320 m, far finer than the lookup's bias, and
        // half the memory for the pass to write and the views to read.
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, shadow_size_, shadow_size_, 0,
                       GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With comparison on, a lookup returns whether the reference depth is at or before the
        // stored one, not the depth itself. Together with the linear filter this commonly blends
        // the results of neighbouring texels and softens the edge.
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        gl_.GenFramebuffers(1, &map.fbo);
        gl_.BindFramebuffer(GL_FRAMEBUFFER, map.fbo);
        gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map.texture,
                                 0);
        // The framebuffer has only a depth attachment, so colour output and reading are switched
        // off; otherwise GL may take it as incomplete.
        const GLenum none = GL_NONE;
        gl_.DrawBuffers(1, &none);
        gl_.ReadBuffer(GL_NONE);
    }
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// `map` is an index into shadow_maps_, or negative for no shadows. In that case the matrix keeps
// its old value, which is harmless because in_shadow_box() then answers false and no draw gets the
// shadow feature.
void Renderer::sample_shadows_from(int map) {
    shadows_active_ = map >= 0;
    shadow_texture_ = shadows_active_ ? shadow_maps_[static_cast<std::size_t>(map)].texture : 0;
    if (shadows_active_) shadow_matrix_ = shadow_maps_[static_cast<std::size_t>(map)].matrix;
}

// Uploads an atlas page only when its revision differs from the one last sent, and updates the
// same texture so its id stays. Returns 0 when there is no page of that size.
TextureId Renderer::font_texture(int atlas_size) {
    const FontAtlasPage* page = font_.page(atlas_size);
    if (!page) return 0;
    auto found = font_textures_.find(atlas_size);
    if (found != font_textures_.end() && found->second.second == page->revision)
        return found->second.first;
    Image image{page->width, page->height, {}};
    // The glyph coverage goes to alpha over pure white, so the vertex colour alone decides the
    // colour of the text.
    image.rgba.resize(page->alpha.size() * 4);
    for (std::size_t i = 0; i < page->alpha.size(); ++i) {
        image.rgba[i * 4 + 0] = 255;
        image.rgba[i * 4 + 1] = 255;
        image.rgba[i * 4 + 2] = 255;
        image.rgba[i * 4 + 3] = page->alpha[i];
    }
    TextureId id = 0;
    if (found != font_textures_.end()) {
        id = found->second.first;
        update_texture(id, image);
    } else {
        id = upload_texture(image, false, Mipmaps::none);
    }
    font_textures_[atlas_size] = {id, page->revision};
    return id;
}

// ---------------------------------------------------------------------------------------
// Frame

void Renderer::render(const DrawList& list, int width, int height) {
    // Several steps below fill members that the camera passes read: the sampled shadow map,
    // hidden_rows_, the plane tiles and the UI cover. They have to stay ahead of the first
    // camera_pass().
    stats_ = {};
    std::vector<const CameraView*> order;
    for (const CameraView& c : list.cameras) order.push_back(&c);
    // Lower depths draw first and higher ones over them. A stable sort leaves cameras of equal
    // depth in the order of the list.
    std::stable_sort(order.begin(), order.end(),
                     [](const CameraView* a, const CameraView* b) { return a->depth < b->depth; });

    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_.Viewport(0, 0, width, height);
    // A GL clear obeys the scissor box and the write masks, so both are opened before it.
    gl_.Disable(GL_SCISSOR_TEST);
    gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl_.DepthMask(GL_TRUE);
    gl_.ClearColor(0, 0, 0, 1);
    gl_.ClearDepthf(1);
    // A software rasteriser clears by writing every pixel: where a window camera clears the
    // whole window itself, all but the rows opaque bars hide, which the UI then paints,
    // clearing it first too would only write it twice.
    if (!(list.view_scale >= 1 && any_window_camera_clears_all(list)))
        gl_.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const DirectionalLight& light = list.environment.light;
    // -1 stands for no map. It stays when the light casts no shadows or has no direction, and when
    // there are no cameras.
    fresh_shadow_ = -1;
    if (light.shadows && light.intensity > 0 && !order.empty()) {
        // The shadow map is placed for the first window camera in depth order; the other cameras
        // share it. If every camera draws into a texture, the first of them serves.
        const CameraView* main_camera = order.front();
        for (const CameraView* c : order)
            if (c->target == 0) {
                main_camera = c;
                break;
            }
        // Takes the map that was not drawn last frame: after 0 comes 1, after 1 or -1 comes 0. The
        // last one must stay whole, as it may be sampled below.
        const int next = last_shadow_ == 0 ? 1 : 0;
        if (shadow_pass(list, *main_camera, height, shadow_maps_[static_cast<std::size_t>(next)]))
            fresh_shadow_ = next;
    }
    // Views sample last frame's map when it still fits. It was drawn with its casters one step
    // ahead, so they stand about where they are now, and the GPU need not finish the fresh map
    // before the views can start. After a cut or a large change the fresh map is sampled.
    sampled_shadow_ = fresh_shadow_;
    if (fresh_shadow_ >= 0 && last_shadow_ >= 0 &&
        covers_in_turn(shadow_maps_[static_cast<std::size_t>(last_shadow_)],
                       shadow_maps_[static_cast<std::size_t>(fresh_shadow_)]))
        sampled_shadow_ = last_shadow_;
    stats_.shadows_drawn_ahead = sampled_shadow_ != fresh_shadow_;
    if (std::any_of(order.begin(), order.end(),
                    [](const CameraView* c) { return c->clear == CameraClear::sky; }))
        bake_sky(list.environment.sky);
    // Has to come before begin_window_view(), which converts these rows into the rows of a scaled
    // view.
    hidden_rows_ = rows_under_opaque_bars(list, width, height);
    tile_wide_planes(list);
    gather_ui_cover(list);
    // The texture pictures first (they show from the next frame on).
    std::stable_partition(order.begin(), order.end(),
                          [](const CameraView* c) { return c->target != 0; });
    // Decides where window cameras draw; finish_window_view() brings a scaled picture to the
    // window before the UI is painted over it at full resolution.
    begin_window_view(list.view_scale, width, height);
    for (const CameraView* camera : order) camera_pass(list, *camera, width, height);
    finish_window_view(width, height);
    draw_ui(list, width, height);
    finish_target_frames();
    // Stored even when it is -1, so that after a frame without shadows an old map is not taken up
    // again.
    last_shadow_ = fresh_shadow_;
}

// True only when a single camera covers the full window and clears its colour. Two cameras side by
// side that cover it together do not count; the window is then cleared once more, which costs time
// but shows nothing wrong.
bool Renderer::any_window_camera_clears_all(const DrawList& list) {
    return std::any_of(list.cameras.begin(), list.cameras.end(), [](const CameraView& c) {
        const Rect& v = c.viewport;
        return c.target == 0 &&
               (c.clear == CameraClear::sky || c.clear == CameraClear::solid_color) && v.x <= 0 &&
               v.y <= 0 && v.x + v.w >= 1 && v.y + v.h >= 1;
    });
}

// Replaces a wide ground plane by tiles that draw_meshes() treats as draws of their own: each is
// culled, sorted by distance and given its lamps separately, where the whole plane would get them
// all. tiled_ marks the replaced draws by their index in the list. A plane scaled to 300 by 120 m
// becomes 6 by 3 tiles.
void Renderer::tile_wide_planes(const DrawList& list) {
    plane_tiles_.clear();
    tiled_.assign(list.meshes.size(), 0);
    const auto plane = builtin_meshes_.find(MeshKind::plane);
    if (plane == builtin_meshes_.end()) return;
    auto axis_length = [](const Mat4& m, int c) {
        return Vec3{m.at(0, c), m.at(1, c), m.at(2, c)}.length();
    };
    auto tiles_along = [](float metres) {
        return std::clamp(static_cast<int>(std::ceil(metres / kPlaneTileMetres)), 1,
                          kMostPlaneTilesAlong);
    };
    for (std::size_t d = 0; d < list.meshes.size(); ++d) {
        const MeshDraw& draw = list.meshes[d];
        if (draw.mesh != plane->second) continue;
        // The plane is 10 m square, its texture once across it.
        const int across = tiles_along(axis_length(draw.world, 0) * kPlaneMetres);
        const int along = tiles_along(axis_length(draw.world, 2) * kPlaneMetres);
        if (across * along == 1) continue;
        tiled_[d] = 1;
        const Vec2 scale = draw.material.texture_scale, offset = draw.material.texture_offset;
        const float w = 1.0f / static_cast<float>(across), h = 1.0f / static_cast<float>(along);
        for (int j = 0; j < along; ++j)
            for (int i = 0; i < across; ++i) {
                // The tile starts as a copy, so layer, owner and the rest of the material stay
                // those of the plane; only its place and its texture part change.
                MeshDraw tile = draw;
                // In the plane's own space, where it runs from -5 to 5. With six tiles across, the
                // first has its centre at (-0.5 + 0.5 / 6) * 10 = -4.17.
                const Vec3 centre{(-0.5f + (static_cast<float>(i) + 0.5f) * w) * kPlaneMetres, 0,
                                  (-0.5f + (static_cast<float>(j) + 0.5f) * h) * kPlaneMetres};
                // Read from the right: shrink the plane to the tile's share, move it to its place
                // within the plane, then apply the plane's own transform. In another order the
                // shift would be shrunk too.
                tile.world = draw.world * Mat4::translation(centre) * Mat4::scaling({w, 1, h});
                // Keeps the texture running on across tiles: if it repeats 12 times over six
                // tiles, each tile shows 2 repeats and tile 3 starts 6 repeats in.
                tile.material.texture_scale = {scale.x * w, scale.y * h};
                tile.material.texture_offset = {offset.x + scale.x * w * static_cast<float>(i),
                                                offset.y + scale.y * h * static_cast<float>(j)};
                plane_tiles_.push_back(tile);
            }
    }
}

// Collects the rectangles that opaque quads will paint over the window; text adds none. It runs
// before the camera passes, so for a camera's picture it uses the opaque cells left by earlier
// frames.
void Renderer::gather_ui_cover(const DrawList& list) {
    ui_cover_.clear();
    for (const UiItem& item : list.ui) {
        const auto* q = std::get_if<UiQuad>(&item);
        if (!q) continue;
        // An unknown texture draws as the plain white one.
        if (q->texture == 0 || q->texture > textures_.size()) {
            add_opaque_cover(*q, kAllCellsOpaque, {}, ui_cover_);
            continue;
        }
        const GpuTexture& t = textures_[q->texture - 1];
        add_opaque_cover(*q, t.opaque_cells,
                         {static_cast<float>(t.width), static_cast<float>(t.height)}, ui_cover_);
    }
}

// Must come after the camera's clear, which still has to write alpha, and holds until
// camera_pass() opens the colour mask again. A background with alpha 0.5 marks the picture as
// nowhere opaque and leaves alpha writes on. A camera that does not clear colour changes nothing
// here.
void Renderer::keep_picture_opaque(const CameraView& camera) {
    const bool clears_colour =
        camera.clear == CameraClear::sky || camera.clear == CameraClear::solid_color;
    if (!clears_colour) return;
    const bool opaque = camera.clear == CameraClear::sky || camera.background.a >= 1;
    const TextureId picture = render_target_texture(camera.target);
    if (picture != 0 && picture <= textures_.size())
        textures_[picture - 1].opaque_cells = opaque ? kAllCellsOpaque : 0;
    // Cleared opaque, the picture stays so whatever its draws write to alpha: the UI showing
    // it then hides the view beneath.
    if (opaque) gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}

// Lays depth without colour over the parts of the window that opaque UI will paint, so that the
// depth test can turn away what the camera would draw there. It changes the viewport, and the
// caller has to set its own again.
void Renderer::draw_ui_cover(int window_w, int window_h, int target_w, int target_h) {
    ui_vertices_.clear();
    for (const Rect& r : ui_cover_) {
        const float x1 = r.x + r.w, y1 = r.y + r.h;
        for (auto [x, y] :
             {std::pair{r.x, r.y}, {x1, r.y}, {x1, y1}, {r.x, r.y}, {x1, y1}, {r.x, y1}})
            ui_vertices_.push_back({x, y, 0, 0, 0, 0, 0, 0});
    }
    gl_.Viewport(0, 0, target_w, target_h);
    gl_.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl_.Enable(GL_DEPTH_TEST);
    // The cover has to replace whatever depth is there, so it does not compare with it.
    gl_.DepthFunc(GL_ALWAYS);
    gl_.DepthMask(GL_TRUE);
    gl_.Disable(GL_CULL_FACE);
    gl_.Disable(GL_BLEND);
    cover_.use();
    // The rectangles are in window pixels while the viewport is the target's size. Dividing by the
    // window's size in the shader lets the same rectangles fit a scaled view.
    gl_.Uniform2f(cover_.uniform("u_screen"), static_cast<float>(window_w),
                  static_cast<float>(window_h));
    upload_dynamic(ui_buffer_, ui_vertices_.data(), ui_vertices_.size() * sizeof(UiVertex));
    gl_.BindVertexArray(ui_buffer_.vao);
    gl_.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(ui_vertices_.size()));
    ++stats_.draw_calls;
    gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl_.DepthFunc(GL_LEQUAL);
}

// Counts only plain bars across the full width that touch the top or bottom edge: untextured,
// opaque, unrotated, unclipped and unfilled. A top bar 90.5 pixels high hides 90 rows, since the
// half-covered row still shows some of the view.
Renderer::HiddenRows Renderer::rows_under_opaque_bars(const DrawList& list, int width, int height) {
    HiddenRows rows;
    const auto w = static_cast<float>(width), h = static_cast<float>(height);
    for (const UiItem& item : list.ui) {
        const auto* q = std::get_if<UiQuad>(&item);
        if (!q || q->texture != 0 || q->color.a < 1 || q->rotation != 0 ||
            q->fill != FillMethod::none || q->clip || q->rect.x > 0 || q->rect.x + q->rect.w < w)
            continue;
        if (q->rect.y <= 0)
            rows.top = std::max(rows.top, static_cast<int>(std::floor(q->rect.y + q->rect.h)));
        if (q->rect.y + q->rect.h >= h)
            rows.bottom = std::max(rows.bottom, static_cast<int>(std::floor(h - q->rect.y)));
    }
    rows.top = std::clamp(rows.top, 0, height);
    // Bars that would meet or overlap leave no rows between them, but the two counts together do
    // not exceed the height.
    rows.bottom = std::clamp(rows.bottom, 0, height - rows.top);
    return rows;
}

// Places the sun's view around a point ahead of the main camera and draws the casters into `map`.
// It also stores the matrix, focus and direction that sampling and covers_in_turn() need. When it
// returns false, `map` has not been touched.
bool Renderer::shadow_pass(const DrawList& list, const CameraView& main_camera, int window_height,
                           ShadowMap& map) {
    const float radius = kShadowRadius;
    Vec3 dir = list.environment.light.direction.normalized();
    if (dir.sqr_length() < 0.5f) return false;  // a light without a direction casts none
    Vec3 forward = main_camera.rotation * Vec3::forward();
    Vec3 focus = main_camera.position + forward * (radius * kShadowFocusAhead);
    // Snap the focus to whole shadow texels so edges do not crawl as the camera moves.
    Mat4 basis = Mat4::look_along({}, dir);
    // The rows of a view rotation are its axes in world space: here the map's right and up.
    Vec3 right{basis.at(0, 0), basis.at(0, 1), basis.at(0, 2)};
    Vec3 up{basis.at(1, 0), basis.at(1, 1), basis.at(1, 2)};
    float texel = 2 * radius / static_cast<float>(shadow_size_);
    // Only the part across the map is rounded, by at most half a texel each way. At 1024 texels a
    // side, for example, a texel would be 68 / 1024 = 0.066 m.
    float fr = dot(focus, right), fu = dot(focus, up);
    focus +=
        right * (std::round(fr / texel) * texel - fr) + up * (std::round(fu / texel) * texel - fu);

    Mat4 view = Mat4::look_along(focus - dir * kShadowEyeBack, dir);
    Mat4 projection = Mat4::orthographic(-radius, radius, -radius, radius, kShadowNear, kShadowFar);
    Mat4 view_proj = projection * view;
    // Moves clip coordinates from -1..1 to the 0..1 of a texture lookup: the halving applies
    // first, then the shift, so -1 becomes 0 and 1 becomes 1.
    Mat4 bias = Mat4::translation({0.5f, 0.5f, 0.5f}) * Mat4::scaling({0.5f, 0.5f, 0.5f});
    map.matrix = bias * view_proj;
    map.focus = focus;
    map.light_direction = dir;

    gl_.BindFramebuffer(GL_FRAMEBUFFER, map.fbo);
    gl_.Viewport(0, 0, shadow_size_, shadow_size_);
    gl_.DepthMask(GL_TRUE);
    gl_.Clear(GL_DEPTH_BUFFER_BIT);
    gl_.Enable(GL_DEPTH_TEST);
    // The bias pushes the stored depths a little away from the sun; without it a lit surface would
    // fall into its own shadow in stripes.
    gl_.DepthFunc(GL_LESS);
    // Only the faces turned to the light: a closed mesh's far side adds nothing to its shadow,
    // and filling it doubled the pass's cost. The light's view has the cameras' handedness.
    gl_.Enable(GL_CULL_FACE);
    gl_.CullFace(GL_BACK);
    gl_.FrontFace(GL_CW);
    gl_.Disable(GL_BLEND);
    gl_.Enable(GL_POLYGON_OFFSET_FILL);
    gl_.PolygonOffset(1.5f, 3.0f);
    depth_.use();
    gl_.UniformMatrix4fv(depth_.uniform("u_view_proj"), 1, GL_FALSE, view_proj.data());
    // Casters are measured as the main camera sees them, since the sun's view has no perspective
    // to tell near from far. Only the fields radius_on_screen() reads are filled in, so this pass
    // is of no use for drawing.
    CameraPass viewer;
    viewer.position = main_camera.position;
    viewer.orthographic = main_camera.orthographic;
    const float half_height =
        static_cast<float>(window_height) * std::clamp(main_camera.viewport.h, 0.0f, 1.0f) * 0.5f;
    viewer.pixels_per_metre =
        main_camera.orthographic
            ? half_height / std::max(main_camera.orthographic_size, 1e-6f)
            : half_height / std::tan(main_camera.field_of_view * std::numbers::pi_v<float> / 360);
    draw_shadow_casters(list, frustum_planes(view_proj), viewer, map);
    gl_.Disable(GL_POLYGON_OFFSET_FILL);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

// The older map may stand in only if both maps were drawn one step ahead, the casters are largely
// the same ones, and neither focus nor sun has moved far. Lengths are compared squared, which
// saves the root.
bool Renderer::covers_in_turn(const ShadowMap& before, const ShadowMap& fresh) {
    return before.drawn_ahead && fresh.drawn_ahead && fresh.continues &&
           (before.focus - fresh.focus).sqr_length() <=
               kShadowFocusShiftInTurn * kShadowFocusShiftInTurn &&
           dot(before.light_direction, fresh.light_direction) >= kShadowLightTurnInTurn;
}

// Guesses where a caster stands next frame by repeating its last step: at x = 9 before and 10 now,
// it is drawn at 11. The matrix elements are carried on one by one, which suits the small turns
// between two frames. It also records this frame's matrix for the next call, so it has to run for
// every caster even when the guess goes unused. Nothing is returned for a draw without an owner or
// one not seen the frame before.
std::optional<Mat4> Renderer::caster_world_ahead(const MeshDraw& draw, MeshId shadow_mesh) {
    if (draw.owner == 0) return std::nullopt;
    // The mesh is part of the key because one owner may have several parts, each with its own
    // matrix.
    const std::uint64_t key = static_cast<std::uint64_t>(draw.owner) * 1000003u + shadow_mesh;
    casters_now_[key] = draw.world;
    const auto before = casters_before_.find(key);
    if (before == casters_before_.end()) return std::nullopt;
    Mat4 ahead;
    for (std::size_t i = 0; i < ahead.m.size(); ++i)
        ahead.m[i] = 2 * draw.world.m[i] - before->second.m[i];
    const Vec3 step{ahead.at(0, 3) - draw.world.at(0, 3), ahead.at(1, 3) - draw.world.at(1, 3),
                    ahead.at(2, 3) - draw.world.at(2, 3)};
    // A caster put somewhere else (a respawn) is not moving there.
    return step.sqr_length() <= kLongestCasterStep * kLongestCasterStep ? ahead : draw.world;
}

// The casters in the light's view, one instanced draw for each mesh: depth needs no order and
// no material, only where each copy will stand.
void Renderer::draw_shadow_casters(const DrawList& list,
                                   const std::array<FrustumPlane, 6>& light_planes,
                                   const CameraPass& viewer, ShadowMap& map) {
    // Works in two rounds: first choose the casters and learn whether all have owners, then sort
    // them, place them and draw. The second round needs the answer of the first for every matrix.
    shadow_casters_.clear();
    bool all_owned = true;
    for (const MeshDraw& draw : list.meshes) {
        if (!draw.cast_shadows || draw.material.color.a < 1 || draw.mesh == 0 ||
            draw.mesh > meshes_.size())
            continue;
        const GpuMesh& full = meshes_[draw.mesh - 1];
        const Sphere bounds = world_bounds(full, draw.world);
        if (!sphere_visible(bounds.centre, bounds.radius, light_planes)) continue;
        // A caster too small on the main camera's screen is left out, even if the sun sees it
        // well.
        if (radius_on_screen(bounds, viewer) < kSmallestShadowRadiusPixels) continue;
        shadow_casters_.push_back({full.shadow ? full.shadow : draw.mesh, &draw});
        // A draw without an owner cannot be followed from frame to frame. One such caster is
        // enough to have the whole map drawn for the present, since a mix of present and guessed
        // places would fit neither frame.
        all_owned = all_owned && draw.owner != 0;
    }
    // Last frame's matrices become the ones to compare with, and the emptied map is filled again
    // by caster_world_ahead() below.
    std::swap(casters_before_, casters_now_);
    casters_now_.clear();
    map.drawn_ahead = all_owned;
    // A map without casters has nothing in the wrong place, so it counts as continuing.
    map.continues = shadow_casters_.empty();
    if (shadow_casters_.empty()) return;
    // Brings casters of the same mesh together, so that each run needs a single instanced draw.
    std::stable_sort(shadow_casters_.begin(), shadow_casters_.end(),
                     [](const ShadowCaster& a, const ShadowCaster& b) { return a.mesh < b.mesh; });
    instance_matrices_.clear();
    std::size_t known = 0;
    for (const ShadowCaster& caster : shadow_casters_) {
        const std::optional<Mat4> ahead = caster_world_ahead(*caster.draw, caster.mesh);
        known += ahead.has_value();
        const Mat4& world = all_owned && ahead ? *ahead : caster.draw->world;
        // Sixteen floats per caster in sorted order: caster i starts at float i * 16, and the runs
        // below find their matrices by that rule.
        instance_matrices_.insert(instance_matrices_.end(), world.data(), world.data() + 16);
    }
    // At least nine in ten casters must be known from the frame before: with 20 casters 18 will do
    // and 17 will not.
    map.continues = known * 10 >= shadow_casters_.size() * 9;
    upload_dynamic(instance_buffer_, instance_matrices_.data(),
                   instance_matrices_.size() * sizeof(float));
    // The depth program's a_model, four columns; the other programs read nothing there.
    constexpr GLuint kModelAttribute = 4;
    constexpr auto kMatrixBytes = static_cast<GLsizei>(16 * sizeof(float));
    for (std::size_t first = 0; first < shadow_casters_.size();) {
        const MeshId mesh = shadow_casters_[first].mesh;
        std::size_t end = first;
        while (end < shadow_casters_.size() && shadow_casters_[end].mesh == mesh) ++end;
        const GpuMesh& m = meshes_[mesh - 1];
        // The attribute pointers set next are stored in the bound vertex array and refer to the
        // bound array buffer, so both have to be bound first.
        gl_.BindVertexArray(m.vao);
        gl_.BindBuffer(GL_ARRAY_BUFFER, instance_buffer_.vbo);
        // A run is picked by moving the attribute's start: for a run beginning at caster 3, column
        // 2 starts at float 3 * 16 + 2 * 4 = 56.
        for (GLuint c = 0; c < 4; ++c)
            per_copy_attribute(kModelAttribute + c, 4, kMatrixBytes, first * 16 + c * 4);
        gl_.DrawElementsInstanced(GL_TRIANGLES, m.index_count, GL_UNSIGNED_INT, nullptr,
                                  static_cast<GLsizei>(end - first));
        ++stats_.draw_calls;
        stats_.shadow_triangles += m.index_count / 3 * static_cast<int>(end - first);
        first = end;
    }
    gl_.BindVertexArray(0);
}

// At a scale of 1 or more, cameras draw straight into the window, framebuffer 0. Below that they
// draw into a smaller target, such as 640 by 360 for a 1280 by 720 window at 0.5. The target is
// made when first needed and resized only when its size changes.
void Renderer::begin_window_view(float scale, int width, int height) {
    window_view_ = {0, width, height, {}};
    if (!(scale < 1)) return;  // also when it is not a number
    scale = std::max(scale, kMinViewScale);
    const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * scale)));
    if (!scaled_view_)
        scaled_view_ = create_render_target(w, h);
    else if (targets_[scaled_view_ - 1].width != w || targets_[scaled_view_ - 1].height != h)
        resize_render_target(scaled_view_, w, h);
    // The framebuffer is taken directly and not through framebuffer_to_draw(), because this
    // picture has to be shown in the same frame, not the next.
    window_view_.framebuffer = targets_[scaled_view_ - 1].fbo;
    window_view_.width = w;
    window_view_.height = h;
    // The rows under the bars, in the smaller picture's rows (rounded down: the stretched
    // picture must not leave a row undrawn below a bar).
    const float sy = static_cast<float>(h) / static_cast<float>(height);
    window_view_.hidden = {
        static_cast<int>(std::floor(static_cast<float>(hidden_rows_.top) * sy)),
        static_cast<int>(std::floor(static_cast<float>(hidden_rows_.bottom) * sy))};
}

// Does nothing when the cameras drew into the window themselves. The rows under the bars are left
// out, as the UI paints them.
void Renderer::finish_window_view(int width, int height) {
    if (window_view_.framebuffer == 0) return;
    // Stretch the smaller picture over the window, filtered.
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_.Viewport(0, 0, width, height);
    gl_.Disable(GL_SCISSOR_TEST);
    gl_.Disable(GL_DEPTH_TEST);
    gl_.Disable(GL_CULL_FACE);
    gl_.Disable(GL_BLEND);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // Positions run down from the top as in the UI. With 90 hidden rows of 720 at the top, the
    // picture starts at v = 1 - 90 / 720 = 0.875.
    const float top = static_cast<float>(hidden_rows_.top);
    const float bottom = h - static_cast<float>(hidden_rows_.bottom);
    // Render targets keep their rows from the bottom: v runs up the window.
    const float v_top = 1 - top / h, v_bottom = 1 - bottom / h;
    UiVertex quad[6] = {
        {0, top, 0, v_top, 255, 255, 255, 255},       {w, top, 1, v_top, 255, 255, 255, 255},
        {w, bottom, 1, v_bottom, 255, 255, 255, 255}, {0, top, 0, v_top, 255, 255, 255, 255},
        {w, bottom, 1, v_bottom, 255, 255, 255, 255}, {0, bottom, 0, v_bottom, 255, 255, 255, 255}};
    ui_.use();
    gl_.Uniform2f(ui_.uniform("u_screen"), w, h);
    gl_.Uniform1i(ui_.uniform("u_texture"), 0);
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, gl_texture(render_target_texture(scaled_view_)));
    upload_dynamic(ui_buffer_, quad, sizeof(quad));
    gl_.BindVertexArray(ui_buffer_.vao);
    gl_.DrawArrays(GL_TRIANGLES, 0, 6);
    ++stats_.draw_calls;
    gl_.Enable(GL_DEPTH_TEST);
}

// Draws one camera from clear to finished view: opaque meshes, sky, transparent meshes, lines,
// particles, raindrops and the flash. It leaves early, drawing nothing, for an unknown target or
// when no pixel remains to be drawn.
void Renderer::camera_pass(const DrawList& list, const CameraView& camera, int window_w,
                           int window_h) {
    sample_shadows_from(sampled_shadow_);
    int target_w = window_view_.width, target_h = window_view_.height;
    if (camera.target != 0) {
        if (camera.target > targets_.size()) return;
        GpuTarget& t = targets_[camera.target - 1];
        gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_to_draw(t));
        target_w = t.width;
        target_h = t.height;
    } else {
        gl_.BindFramebuffer(GL_FRAMEBUFFER, window_view_.framebuffer);
    }
    // Edges are rounded, not widths, so two views that share an edge also share its pixel: on 101
    // pixels, two halves become 0 to 51 and 51 to 101 with no gap.
    auto px = [](float fraction, int size) {
        return std::clamp(static_cast<int>(std::lround(fraction * static_cast<float>(size))), 0,
                          size);
    };
    int x0 = px(camera.viewport.x, target_w), y0 = px(camera.viewport.y, target_h);
    int x1 = px(camera.viewport.x + camera.viewport.w, target_w);
    int y1 = px(camera.viewport.y + camera.viewport.h, target_h);
    if (x1 <= x0 || y1 <= y0) return;
    gl_.Viewport(x0, y0, x1 - x0, y1 - y0);
    // A window view draws nothing under the opaque bars; the projection stays the viewport's.
    int sy0 = y0, sy1 = y1;
    // GL counts rows from the bottom, so the lower bar raises the start and the upper one lowers
    // the end.
    if (camera.target == 0) {
        sy0 = std::max(y0, window_view_.hidden.bottom);
        sy1 = std::min(y1, target_h - window_view_.hidden.top);
        if (sy1 <= sy0) return;
    }
    // The viewport does not limit a clear, but the scissor box does. Without it, a camera with a
    // small viewport would wipe the whole target.
    gl_.Scissor(x0, sy0, x1 - x0, sy1 - sy0);
    gl_.Enable(GL_SCISSOR_TEST);
    // The clear below obeys these masks, so they must be open whatever was drawn before.
    gl_.DepthMask(GL_TRUE);
    gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    const SkyParams& sky = list.environment.sky;
    switch (camera.clear) {
        case CameraClear::sky: {
            // A level direction gives the colour at the horizon, the same one the fog takes when
            // it has none of its own.
            Color h = sky_gradient(sky, {1, 0, 0});
            gl_.ClearColor(h.r, h.g, h.b, 1);
            gl_.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        }
        case CameraClear::solid_color:
            gl_.ClearColor(camera.background.r, camera.background.g, camera.background.b,
                           camera.background.a);
            gl_.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        // Keeps the colours of the cameras before it and forgets their depth, so this camera draws
        // over them.
        case CameraClear::depth_only:
            gl_.Clear(GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClear::nothing:
            break;
    }
    if (camera.target != 0) keep_picture_opaque(camera);
    // Clearing depth also wipes the cover, so each window camera that clears lays it again. One
    // that clears nothing still has the depth, and the cover, of the camera before it.
    if (camera.target == 0 && camera.clear != CameraClear::nothing && !ui_cover_.empty()) {
        draw_ui_cover(window_w, window_h, target_w, target_h);
        gl_.Viewport(x0, y0, x1 - x0, y1 - y0);
    }

    CameraPass pass;
    const float aspect = static_cast<float>(x1 - x0) / static_cast<float>(y1 - y0);
    pass.view = Mat4::view(camera.position, camera.rotation);
    if (camera.orthographic) {
        float h = camera.orthographic_size;
        pass.projection =
            Mat4::orthographic(-h * aspect, h * aspect, -h, h, camera.near_clip, camera.far_clip);
    } else {
        pass.projection =
            Mat4::perspective(camera.field_of_view, aspect, camera.near_clip, camera.far_clip);
    }
    pass.view_proj = pass.projection * pass.view;
    pass.position = camera.position;
    pass.forward = camera.rotation * Vec3::forward();
    pass.target_width = target_w;
    pass.target_height = target_h;
    pass.orthographic = camera.orthographic;
    const float half_height = static_cast<float>(y1 - y0) * 0.5f;
    // How many pixels a metre takes at 1 m distance, or at any distance for an orthographic view.
    // The field of view is the full vertical angle in degrees, so pi / 360 turns it into half the
    // angle in radians. With 720 rows and 60 degrees: 360 / tan(30) = 623.5.
    pass.pixels_per_metre =
        camera.orthographic
            ? half_height / std::max(camera.orthographic_size, 1e-6f)
            : half_height / std::tan(camera.field_of_view * std::numbers::pi_v<float> / 360);

    // The view mirrors the world's handedness, so front faces wind clockwise on screen.
    gl_.Enable(GL_DEPTH_TEST);
    gl_.DepthFunc(GL_LEQUAL);
    gl_.Enable(GL_CULL_FACE);
    gl_.CullFace(GL_BACK);
    gl_.FrontFace(GL_CW);
    gl_.Disable(GL_BLEND);
    // Has to come before both draw_meshes() calls, which ask occluded() about their meshes.
    gather_occluders(list, camera, pass);
    // Opaque meshes go first so that their depth spares the sky the pixels they hide. Transparent
    // ones come after the sky: they write no depth, so a sky drawn later would paint over them.
    draw_meshes(list, camera, pass, false);
    if (camera.clear == CameraClear::sky) {
        // Under the horizon the ground hides the sky: its rows are not even depth-tested.
        const int from = std::max(sy0, lowest_sky_row(list.environment, camera, pass, y0, y1));
        if (from < sy1) {
            gl_.Scissor(x0, from, x1 - x0, sy1 - from);
            draw_sky(sky, pass);
            gl_.Scissor(x0, sy0, x1 - x0, sy1 - sy0);
        }
    }
    draw_meshes(list, camera, pass, true);
    draw_lines(list, camera, pass);
    draw_particles(list, camera, pass);

    // Drawn after the particles and without a depth test, so the drops lie over the whole view as
    // on a lens.
    if (camera.drops.amount > 0) draw_drops(camera.drops, x1 - x0, y1 - y0);

    if (list.screen_flash.a > 0 && camera.target == 0) {
        // A flash brightens the whole view additively.
        gl_.Disable(GL_DEPTH_TEST);
        gl_.Enable(GL_BLEND);
        // The light is added to the colour, while the factors zero and one leave the target's
        // alpha as it is.
        gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        Color f = list.screen_flash;
        std::uint8_t r = byte(f.r), g = byte(f.g), b = byte(f.b), a = byte(f.a);
        float w = static_cast<float>(target_w), h = static_cast<float>(target_h);
        UiVertex quad[6] = {{0, 0, 0, 0, r, g, b, a}, {w, 0, 1, 0, r, g, b, a},
                            {w, h, 1, 1, r, g, b, a}, {0, 0, 0, 0, r, g, b, a},
                            {w, h, 1, 1, r, g, b, a}, {0, h, 0, 1, r, g, b, a}};
        // The quad covers the whole target, but the scissor box still limits it to this camera's
        // view, so views side by side are not brightened twice.
        gl_.Viewport(0, 0, target_w, target_h);
        ui_.use();
        gl_.Uniform2f(ui_.uniform("u_screen"), w, h);
        gl_.ActiveTexture(GL_TEXTURE0);
        gl_.BindTexture(GL_TEXTURE_2D, gl_texture(0));
        gl_.Uniform1i(ui_.uniform("u_texture"), 0);
        upload_dynamic(ui_buffer_, quad, sizeof(quad));
        gl_.BindVertexArray(ui_buffer_.vao);
        gl_.Disable(GL_CULL_FACE);
        gl_.DrawArrays(GL_TRIANGLES, 0, 6);
        ++stats_.draw_calls;
    }
    // The next camera, the scaled view's stretch and the UI start from these open masks.
    gl_.Disable(GL_SCISSOR_TEST);
    gl_.DepthMask(GL_TRUE);
    gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Returns the first row, counted from the bottom, at which sky may show; without a known ground
// height that is the viewport's first. At 10 m above the ground with a far clip of 1000 m, the
// ground ends asin(0.01) = 0.01 radians under the horizon.
int Renderer::lowest_sky_row(const Environment& env, const CameraView& camera,
                             const CameraPass& pass, int y0, int y1) {
    if (!env.ground_height) return y0;
    // The ground hides the sky down to where it lies beyond the far clip; a little more for
    // the horizon's curve between the columns looked at and the rounding of rows.
    const float height = std::max(camera.position.y - *env.ground_height, 0.0f);
    const float below = std::asin(std::min(height / std::max(camera.far_clip, 1e-3f), 1.0f));
    const float lowest = lowest_sky_point(pass.view_proj.inverse(), below + kSkyMarginRadians);
    // Even the top of the view looks below the horizon: camera_pass() then finds no rows left and
    // skips the sky.
    if (lowest > 1) return y1;
    const float rows = static_cast<float>(y1 - y0);
    // Turns -1..1 into rows: a point at 0 in a 720-row view gives row 360, less the margin of 2.
    // The result may lie under y0, and the caller raises it to the first row it draws.
    return y0 + static_cast<int>(std::floor((lowest + 1) * 0.5f * rows)) - kSkyMarginRows;
}

Renderer::Sphere Renderer::world_bounds(const GpuMesh& mesh, const Mat4& world) {
    return world_bounds(mesh.bounds_min, mesh.bounds_max, world);
}

// The sphere goes round the box's corners and grows with the longest axis of the matrix. A 2 m
// cube has a radius of 1.73; stretched three times in height alone it gets 5.2. Too large a sphere
// only keeps a mesh that could have been culled.
Renderer::Sphere Renderer::world_bounds(Vec3 min, Vec3 max, const Mat4& world) {
    Vec3 centre_local = (min + max) * 0.5f;
    float radius_local = (max - min).length() * 0.5f;
    float scale = 0;
    for (int c = 0; c < 3; ++c)
        scale = std::max(scale, Vec3{world.at(0, c), world.at(1, c), world.at(2, c)}.length());
    return {world.transform_point(centre_local), radius_local * scale};
}

float Renderer::radius_on_screen(const Sphere& bounds, const CameraPass& pass) {
    const float radius = bounds.radius * pass.pixels_per_metre;
    if (pass.orthographic) return radius;
    const float distance = (bounds.centre - pass.position).length();
    return distance > bounds.radius ? radius / distance : std::numeric_limits<float>::infinity();
}

// Out of view only when it lies wholly behind one of the planes. The normals have not been
// normalised, so the radius is scaled by their length instead. A sphere just outside a corner may
// still count as visible, which costs a draw but loses nothing.
bool Renderer::sphere_visible(Vec3 centre, float radius,
                              const std::array<FrustumPlane, 6>& planes) {
    for (const FrustumPlane& p : planes) {
        float len = p.n.length();
        if (dot(p.n, centre) + p.d < -radius * len) return false;
    }
    return true;
}

void Renderer::set_environment_uniforms(ShaderProgram& program, const Environment& env,
                                        const CameraPass& pass) {
    const Fog& fog = env.fog;
    // Fog without a colour takes that of the horizon, so distant things fade into the sky behind
    // them.
    Color fog_color = fog.color ? *fog.color : sky_gradient(env.sky, {1, 0, 0});
    // The numbers are what the shaders are given to tell the modes apart, so the order 0 to 3
    // cannot be changed here alone.
    float mode = fog.mode == FogMode::off           ? 0.0f
                 : fog.mode == FogMode::linear      ? 1.0f
                 : fog.mode == FogMode::exponential ? 2.0f
                                                    : 3.0f;
    gl_.Uniform4f(program.uniform("u_fog"), mode, fog.density, fog.start, fog.end);
    set_vec3(gl_, program.uniform("u_fog_color"), rgb(fog_color));
    set_vec3(gl_, program.uniform("u_camera_pos"), pass.position);
}

// The buildings nearest the camera first: they hide the most. One hidden by those before it
// adds nothing. A view from above (the minimap) looks over the buildings and is left alone.
void Renderer::gather_occluders(const DrawList& list, const CameraView& camera,
                                const CameraPass& pass) {
    // Set to false first, so that after any early return below occluded() lets everything through
    // and does not use the buffer of another camera.
    occlusion_active_ = false;
    if (!occlusion_culling_ || pass.orthographic) return;
    const auto planes = frustum_planes(pass.view_proj);
    occluder_queue_.clear();
    for (const MeshDraw& draw : list.meshes) {
        if (draw.mesh == 0 || draw.mesh > meshes_.size() || draw.material.color.a < 1) continue;
        // Masking the layer to 0 to 31 keeps the shift within the 32 bits of the mask.
        if (!(camera.culling_mask & (1u << (draw.layer & 31)))) continue;
        const std::optional<OccluderBox>& box = meshes_[draw.mesh - 1].occluder;
        if (!box) continue;
        const Sphere bounds = world_bounds(box->min, box->max, draw.world);
        if (!sphere_visible(bounds.centre, bounds.radius, planes)) continue;
        // Sorted by the near side of the bounds, not the centre, so a large building close by
        // comes before a small one whose centre is nearer. The value is negative when the camera
        // stands inside the bounds.
        occluder_queue_.emplace_back((bounds.centre - pass.position).length() - bounds.radius,
                                     &draw);
    }
    if (occluder_queue_.empty()) return;
    std::sort(occluder_queue_.begin(), occluder_queue_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    occlusion_.begin(pass.view_proj, pass.position, camera.near_clip);
    int added = 0;
    for (const auto& [distance, draw] : occluder_queue_) {
        if (added == kMostOccluders) break;
        const OccluderBox& box = *meshes_[draw->mesh - 1].occluder;
        // A building already hidden is skipped without using up one of the kMostOccluders places.
        if (occlusion_.hides(box, draw->world)) continue;
        occlusion_.add_occluder(box, draw->world);
        ++added;
    }
    occlusion_active_ = !occlusion_.empty();
}

// Tests the mesh's box, not its sphere, against the buildings gathered for this camera. A hidden
// mesh is counted both as culled and as occluded.
bool Renderer::occluded(const GpuMesh& mesh, const Mat4& world) {
    if (!occlusion_active_ || !occlusion_.hides({mesh.bounds_min, mesh.bounds_max}, world))
        return false;
    ++stats_.meshes_culled;
    ++stats_.meshes_occluded;
    return true;
}

// Runs twice for each camera, for opaque and then for transparent draws. It gathers what is in
// view, picks the levels of detail, sorts by distance, joins equal small meshes into groups, and
// then draws with the shader variant each material needs. The queue holds pointers into the list,
// plane_tiles_ and meshes_, so none of those may change until it returns.
void Renderer::draw_meshes(const DrawList& list, const CameraView& camera, const CameraPass& pass,
                           bool transparent) {
    struct Queued {
        float distance_sqr;
        Sphere bounds;
        const GpuMesh* mesh;
        const MeshDraw* draw;
    };
    std::vector<Queued> draws;
    const auto planes = frustum_planes(pass.view_proj);
    auto consider = [&](const MeshDraw& draw) {
        // Alpha decides the pass, so a draw is taken up in exactly one of the two calls.
        if ((draw.material.color.a < 1) != transparent) return;
        if (draw.mesh == 0 || draw.mesh > meshes_.size()) return;
        if (!(camera.culling_mask & (1u << (draw.layer & 31)))) return;
        const GpuMesh* mesh = &meshes_[draw.mesh - 1];
        const Sphere bounds = world_bounds(*mesh, draw.world);
        const float on_screen = radius_on_screen(bounds, pass);
        if (!sphere_visible(bounds.centre, bounds.radius, planes) ||
            on_screen < kSmallestDrawnRadiusPixels) {
            ++stats_.meshes_culled;
            return;
        }
        if (occluded(*mesh, draw.world)) return;
        // The level is chosen by the size of the full mesh. The camera's detail scales that size:
        // at 0.5 a mesh 20 pixels in radius is treated as one of 10.
        mesh = &meshes_[lod_for(draw.mesh, mesh->lods, on_screen * camera.detail) - 1];
        // Distance is taken to the draw's origin, which need not be the middle of its bounds.
        Vec3 p{draw.world.at(0, 3), draw.world.at(1, 3), draw.world.at(2, 3)};
        draws.push_back({(p - pass.position).sqr_length(), bounds, mesh, &draw});
    };
    for (std::size_t i = 0; i < list.meshes.size(); ++i)
        if (!tiled_[i]) consider(list.meshes[i]);
    // The tiles stand in for the planes skipped in the loop above; drawing both would paint the
    // ground twice.
    for (const MeshDraw& tile : plane_tiles_) consider(tile);
    if (draws.empty()) return;
    // Near to far for opaque meshes, so the depth test rejects hidden pixels before shading;
    // far to near for transparent ones, so they blend over what is behind them.
    std::stable_sort(draws.begin(), draws.end(), [transparent](const Queued& a, const Queued& b) {
        return transparent ? a.distance_sqr > b.distance_sqr : a.distance_sqr < b.distance_sqr;
    });
    if (transparent) {
        gl_.Enable(GL_BLEND);
        gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent meshes are still tested against opaque ones, but must not hide each other or
        // the lines and particles drawn later.
        gl_.DepthMask(GL_FALSE);
    }
    // A new number makes the uniforms of every lit variant out of date, so each gets this pass's
    // camera, light and fog when it is first used.
    ++pass_serial_;
    // lit_features() starts from these bits and lights_reaching() picks from the lights chosen
    // next, so both have to be ready before the grouping below.
    fog_features_ = fog_bits(list.environment.fog.mode);
    choose_local_lights(list, pass);
    // The shadow map stays on unit 1 for the whole pass. Unit 0 is made active again, as the main
    // textures are bound without naming a unit.
    gl_.ActiveTexture(GL_TEXTURE1);
    gl_.BindTexture(GL_TEXTURE_2D, shadow_texture_);
    gl_.ActiveTexture(GL_TEXTURE0);
    // Small meshes shown many times with one look (trees, lamp posts, benches, bins) are drawn
    // in one draw for all their copies. Each is drawn at its nearest copy's turn: the others
    // then go a little out of the near-to-far order, which costs little for small meshes.
    copy_keys_.clear();
    // The empty range {0, 0} means the draw has no group to lead.
    copy_runs_.assign(draws.size(), {0, 0});
    drawn_.assign(draws.size(), 0);
    // Transparent draws are not grouped: taking a copy out of its far-to-near place would blend it
    // in the wrong order.
    for (std::uint32_t i = 0; !transparent && i < draws.size(); ++i) {
        const Queued& q = draws[i];
        const SurfaceMaterial& mat = q.draw->material;
        if (q.bounds.radius > kLargestCopyRadius) continue;
        const unsigned features =
            lit_features(mat, !mat.unlit && lights_reaching(q.bounds) > 0, in_shadow_box(q.bounds));
        // Lamps reaching a copy and its own lit windows are uniforms of a single draw.
        if (features & (kLitLocalLights | kLitGlow)) continue;
        // `i` is the place in the distance order, so within a group the smallest is the nearest
        // copy.
        copy_keys_.push_back({look_hash(q.mesh, features, mat), i});
    }
    group_copies(copy_keys_, copy_runs_);

    // No set of features has this value, so the first draw is sure to select its program.
    unsigned current = kLitVariantCount;
    LitVariant* program = nullptr;
    auto use_variant = [&](unsigned features) {
        if (features == current) return;
        current = features;
        // A variant that fails to build gives null, and the draws that need it are skipped while
        // the others go on.
        program = lit_program(features, nullptr);
        if (program) start_lit_pass(*program, list.environment, pass);
    };
    for (std::uint32_t i = 0; i < draws.size(); ++i) {
        if (drawn_[i]) continue;
        const Queued& queued = draws[i];
        const GpuMesh& m = *queued.mesh;
        const MeshDraw* draw = queued.draw;
        const SurfaceMaterial& mat = draw->material;
        const auto [run_begin, run_end] = copy_runs_[i];
        copy_worlds_.clear();
        // For a draw that leads no group the range is empty and it is drawn alone. In a group, the
        // draw itself is among the copies found here.
        for (std::uint32_t k = run_begin; k < run_end; ++k) {
            const Queued& copy = draws[copy_keys_[k].draw];
            if (copy.mesh != queued.mesh || !(copy.draw->material == mat))
                continue;  // a hash alike
            copy_worlds_.push_back(&copy.draw->world);
            // A copy drawn now is passed over at its own turn. One that only shared the hash is
            // not marked and still gets drawn by itself.
            drawn_[copy_keys_[k].draw] = 1;
        }
        const bool copies = copy_worlds_.size() > 1;
        // Has to be the last call to lights_reaching() before set_local_lights(), because every
        // call refills the arrays that one sends.
        const std::size_t lights = copies || mat.unlit ? 0 : lights_reaching(queued.bounds);
        const unsigned features = lit_features(mat, lights > 0, in_shadow_box(queued.bounds)) |
                                  (copies ? unsigned{kLitInstanced} : 0u);
        // Programs change only when the features do; the distance order is kept and draws are not
        // sorted by program.
        use_variant(features);
        if (!program) continue;
        ShaderProgram& lit = program->program;
        // Instanced copies read both matrices from vertex attributes, so the uniforms are set for
        // single draws only.
        if (!copies) {
            gl_.UniformMatrix4fv(lit.uniform("u_model"), 1, GL_FALSE, draw->world.data());
            gl_.UniformMatrix3fv(lit.uniform("u_normal_matrix"), 1, GL_FALSE,
                                 draw->world.normal_matrix().data());
        }
        gl_.Uniform4f(lit.uniform("u_color"), mat.color.r, mat.color.g, mat.color.b, mat.color.a);
        set_vec3(gl_, lit.uniform("u_emission"), rgb(mat.emission));
        set_vec3(gl_, lit.uniform("u_reflection"), rgb(mat.reflection));
        gl_.Uniform4f(lit.uniform("u_uv_transform"), mat.texture_offset.x, mat.texture_offset.y,
                      mat.texture_scale.x, mat.texture_scale.y);
        if (features & kLitGlow) set_material_glow(lit, mat, draw->world);
        if (features & kLitNormalMap) {
            // Unit 0 must be active again afterwards, or the main texture bound below would
            // replace the normal map.
            gl_.ActiveTexture(GL_TEXTURE3);
            gl_.BindTexture(GL_TEXTURE_2D, gl_texture(mat.normal_texture));
            gl_.ActiveTexture(GL_TEXTURE0);
        }
        if (features & kLitLocalLights) set_local_lights(lit, lights);
        gl_.BindTexture(GL_TEXTURE_2D, gl_texture(mat.main_texture));
        if (copies) {
            draw_copies(m, copy_worlds_);
        } else {
            gl_.BindVertexArray(m.vao);
            gl_.DrawElements(GL_TRIANGLES, m.index_count, GL_UNSIGNED_INT, nullptr);
            stats_.triangles += m.index_count / 3;
        }
        ++stats_.draw_calls;
        if (camera.target == 0 && ++draws_since_hand_over_ >= kDrawsPerHandOver) {
            gl_.Flush();
            draws_since_hand_over_ = 0;
        }
    }
    if (transparent) {
        gl_.Disable(GL_BLEND);
        gl_.DepthMask(GL_TRUE);
    }
}

// Equal looks give equal hashes, but different looks may share one, so draw_meshes() compares mesh
// and material again before joining copies. Floats are mixed in by their bits: 0 and -0 count as
// different, which costs a missed group at most.
std::uint64_t Renderer::look_hash(const void* mesh, unsigned features, const SurfaceMaterial& mat) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    auto mix_float = [&mix](float f) { mix(tg::bit_cast<std::uint32_t>(f)); };
    mix(reinterpret_cast<std::uintptr_t>(mesh));
    mix(features);
    for (const Color& c : {mat.color, mat.emission, mat.reflection}) {
        mix_float(c.r);
        mix_float(c.g);
        mix_float(c.b);
        mix_float(c.a);
    }
    for (float f : {mat.texture_offset.x, mat.texture_offset.y, mat.texture_scale.x,
                    mat.texture_scale.y, mat.window_cells.x, mat.window_cells.y, mat.lit_windows})
        mix_float(f);
    for (TextureId t : {mat.main_texture, mat.glow_texture, mat.normal_texture}) mix(t);
    mix(mat.unlit ? 1 : 0);
    return h;
}

// Sorting by look and then by draw puts equal looks side by side, the nearest copy first. Only
// that first draw gets the range of its group, given as positions in `keys` with the end not
// included. If draws 0, 3 and 5 share the lowest look and draw 1 has another, runs[0] becomes {0,
// 3} and draw 1 keeps its empty range.
void Renderer::group_copies(std::vector<CopyKey>& keys,
                            std::vector<std::pair<std::uint32_t, std::uint32_t>>& runs) {
    std::sort(keys.begin(), keys.end(), [](const CopyKey& a, const CopyKey& b) {
        return a.look != b.look ? a.look < b.look : a.draw < b.draw;
    });
    for (std::size_t begin = 0; begin < keys.size();) {
        std::size_t end = begin + 1;
        while (end < keys.size() && keys[end].look == keys[begin].look) ++end;
        if (end - begin > 1)
            runs[keys[begin].draw] = {static_cast<std::uint32_t>(begin),
                                      static_cast<std::uint32_t>(end)};
        begin = end;
    }
}

// Expects the mesh's vertex array and the instance buffer to be bound. The divisor of 1 moves the
// attribute on once per copy, not once per vertex. The start is counted in floats and passed to GL
// as a byte offset.
void Renderer::per_copy_attribute(GLuint attribute, GLint floats, GLsizei stride,
                                  std::size_t first_float) {
    gl_.EnableVertexAttribArray(attribute);
    gl_.VertexAttribPointer(attribute, floats, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(first_float * sizeof(float)));
    gl_.VertexAttribDivisor(attribute, 1);
}

// Packs 25 floats, or 100 bytes, per copy and draws them all at once. A matrix takes one attribute
// for each column: 4 to 7 for the world matrix, 8 to 10 for the normal matrix starting at float
// 16. The shadow pass points 4 to 7 of the same vertex arrays at a tighter layout, so the pointers
// are set anew for each draw.
void Renderer::draw_copies(const GpuMesh& mesh, const std::vector<const Mat4*>& worlds) {
    // Each copy: its world matrix (four columns) and its normal matrix (three).
    constexpr std::size_t kFloatsPerCopy = 16 + 9;
    instance_matrices_.clear();
    for (const Mat4* world : worlds) {
        instance_matrices_.insert(instance_matrices_.end(), world->data(), world->data() + 16);
        const std::array<float, 9> normal = world->normal_matrix();
        instance_matrices_.insert(instance_matrices_.end(), normal.begin(), normal.end());
    }
    upload_dynamic(instance_buffer_, instance_matrices_.data(),
                   instance_matrices_.size() * sizeof(float));
    gl_.BindVertexArray(mesh.vao);
    gl_.BindBuffer(GL_ARRAY_BUFFER, instance_buffer_.vbo);
    // The lit program's a_model and a_normal_matrix; the other programs read nothing there.
    constexpr GLuint kModelAttribute = 4, kNormalMatrixAttribute = 8;
    constexpr auto kStride = static_cast<GLsizei>(kFloatsPerCopy * sizeof(float));
    for (GLuint c = 0; c < 4; ++c) per_copy_attribute(kModelAttribute + c, 4, kStride, c * 4);
    for (GLuint c = 0; c < 3; ++c)
        per_copy_attribute(kNormalMatrixAttribute + c, 3, kStride, 16 + c * 3);
    gl_.DrawElementsInstanced(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_INT, nullptr,
                              static_cast<GLsizei>(worlds.size()));
    stats_.triangles += mesh.index_count / 3 * static_cast<int>(worlds.size());
}

// Builds a variant when it is first asked for and keeps it under its feature bits. A failed build
// is kept too, so the compiler is not run again for every draw; later calls find the program
// invalid and return null.
Renderer::LitVariant* Renderer::lit_program(unsigned features, std::string* error) {
    std::unique_ptr<LitVariant>& slot = lit_variants_[features];
    if (slot) return slot->program.valid() ? slot.get() : nullptr;
    slot = std::make_unique<LitVariant>();
    std::string log;
    if (!slot->program.build(gl_, "lit", shaders::kLitVertex, shaders::kLitFragment, &log,
                             lit_defines(features))) {
        if (error) *error = log;
        return nullptr;
    }
    ShaderProgram& p = slot->program;
    p.use();
    // Sampler units are part of the program's state and need setting only once: 0 main texture, 1
    // shadow map, 2 glow map, 3 normal map. The binding code in the passes has to keep to the same
    // numbers.
    gl_.Uniform1i(p.uniform("u_texture"), 0);
    gl_.Uniform1i(p.uniform("u_shadow_map"), 1);
    gl_.Uniform1i(p.uniform("u_glow_map"), 2);
    gl_.Uniform1i(p.uniform("u_normal_map"), 3);
    return slot.get();
}

// Picks only the features that would change the picture, so that cheap materials get a cheap
// program. The glow map and the lit windows count only when the material emits light, as they have
// nothing to shape otherwise.
unsigned Renderer::lit_features(const SurfaceMaterial& mat, bool lights_reach,
                                bool shadowed) const {
    auto any = [](Color c) { return c.r > 0 || c.g > 0 || c.b > 0; };
    unsigned f = fog_features_;
    if (mat.main_texture != 0 && mat.main_texture <= textures_.size()) f |= kLitTextured;
    if (any(mat.emission)) {
        f |= kLitGlow;
        if (mat.glow_texture != 0 && mat.glow_texture <= textures_.size()) f |= kLitGlowMap;
        if (mat.window_cells.x > 0 && mat.window_cells.y > 0) f |= kLitWindows;
    }
    // An unlit material keeps its fog, texture and glow, and needs none of the lighting features
    // below.
    if (mat.unlit) return f | kLitUnlit;
    if ((f & kLitTextured) && mat.normal_texture != 0 && mat.normal_texture <= textures_.size())
        f |= kLitNormalMap;
    if (shadowed) f |= kLitShadows;
    if (lights_reach) f |= kLitLocalLights;
    if (any(mat.reflection)) f |= kLitReflection;
    return f;
}

// A draw wholly outside the box the shadow map covers would only find every pixel lit.
bool Renderer::in_shadow_box(const Sphere& bounds) const {
    if (!shadows_active_) return false;
    // Moves the sphere's centre into the map's own 0..1 space; the radius is then scaled to match.
    // The map is 68 m wide, so a radius of 6.8 m becomes 0.1 across.
    const Vec3 p = shadow_matrix_.transform_point(bounds.centre);
    const float across = bounds.radius / (2 * kShadowRadius);
    const float along = bounds.radius / (kShadowFar - kShadowNear);
    const Vec3 r{across, across, along};
    // A draw nearer the sun than the box's near side is not ruled out; it only keeps a shadow
    // lookup it might have done without.
    return p.x + r.x > 0 && p.x - r.x < 1 && p.y + r.y > 0 && p.y - r.y < 1 && p.z - r.z < 1;
}

unsigned Renderer::fog_bits(FogMode mode) {
    switch (mode) {
        case FogMode::off:
            return 0;
        case FogMode::linear:
            return kLitFogLinear;
        case FogMode::exponential:
            return kLitFogExponential;
        case FogMode::exponential_squared:
            return kLitFogSquared;
    }
    return 0;
}

// The program is made current on every call, but its camera, fog, shadow and sun uniforms are sent
// only the first time it is used in a pass. GL keeps them with the program when another is used in
// between.
void Renderer::start_lit_pass(LitVariant& variant, const Environment& env, const CameraPass& pass) {
    ShaderProgram& p = variant.program;
    p.use();
    if (variant.pass_serial == pass_serial_) return;
    variant.pass_serial = pass_serial_;
    set_environment_uniforms(p, env, pass);
    gl_.UniformMatrix4fv(p.uniform("u_view_proj"), 1, GL_FALSE, pass.view_proj.data());
    gl_.UniformMatrix4fv(p.uniform("u_shadow_matrix"), 1, GL_FALSE, shadow_matrix_.data());
    // Turned round, so the shader gets the direction towards the sun, not the one its light
    // travels.
    set_vec3(gl_, p.uniform("u_light_dir"), -env.light.direction.normalized());
    set_vec3(gl_, p.uniform("u_light_color"), rgb(env.light.color, env.light.intensity));
    set_vec3(gl_, p.uniform("u_ambient"), rgb(env.ambient_color, env.ambient_intensity));
    gl_.Uniform1f(p.uniform("u_shadow_strength"), 0.8f);
    set_vec3(gl_, p.uniform("u_sky_horizon"), rgb(sky_gradient(env.sky, {1, 0, 0})));
}

void Renderer::set_material_glow(ShaderProgram& lit, const SurfaceMaterial& mat,
                                 const Mat4& world) {
    gl_.ActiveTexture(GL_TEXTURE2);
    gl_.BindTexture(GL_TEXTURE_2D, gl_texture(mat.glow_texture));
    gl_.ActiveTexture(GL_TEXTURE0);
    // Each building its own lit windows: the pattern is picked by where it stands.
    const float seed =
        std::fmod(std::abs(world.at(0, 3) * 0.731f + world.at(2, 3) * 1.379f), 97.0f);
    gl_.Uniform4f(lit.uniform("u_windows"), mat.window_cells.x, mat.window_cells.y,
                  std::clamp(mat.lit_windows, 0.0f, 1.0f), seed);
}

// Fills pass_lights_ with at most kMaxLocalLights lights, which lights_reaching() then sifts for
// each mesh. Ranked by distance less range, a light 50 m away that reaches 40 m (10) comes before
// one 20 m away that reaches 5 m (15).
void Renderer::choose_local_lights(const DrawList& list, const CameraPass& pass) {
    // The lights that reach nearest to the camera, of those that reach into its view.
    const auto planes = frustum_planes(pass.view_proj);
    std::vector<std::pair<float, const LocalLight*>> near;
    for (const LocalLight& light : list.local_lights) {
        if (light.intensity <= 0 || light.range <= 0) continue;
        if (!sphere_visible(light.position, light.range, planes)) continue;
        near.emplace_back(distance(light.position, pass.position) - light.range, &light);
    }
    const std::size_t count = std::min<std::size_t>(near.size(), kMaxLocalLights);
    // Only the lights that are kept need to be in order, so the rest is left unsorted.
    std::partial_sort(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(count), near.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
    pass_lights_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const LocalLight& l = *near[i].second;
        Vec3 dir = l.direction.normalized();
        // The angle is the full cone, so its half is used. -2 lies below every cosine and marks a
        // light that has no cone.
        float cos_half = l.spot_angle > 0 ? std::cos(l.spot_angle * 0.5f * kDegToRad) : -2.0f;
        pass_lights_.push_back(
            {{l.position.x, l.position.y, l.position.z, l.range},
             {l.color.r * l.intensity, l.color.g * l.intensity, l.color.b * l.intensity, 0},
             {dir.x, dir.y, dir.z, cos_half}});
    }
}

// Fills the three draw arrays with the lights that touch `bounds` and returns how many there are.
// The arrays hold the result of the latest call only. Each light takes four floats in each array,
// hence the division at the end.
std::size_t Renderer::lights_reaching(const Sphere& bounds) {
    // A light costs every pixel of a mesh it is given, so a mesh gets only those whose range
    // meets its bounds: the others would add nothing to it.
    draw_position_.clear();
    draw_colour_.clear();
    draw_spot_.clear();
    for (const PassLight& l : pass_lights_) {
        const Vec3 at{l.position[0], l.position[1], l.position[2]};
        if (distance(at, bounds.centre) >= bounds.radius + l.position[3]) continue;
        draw_position_.insert(draw_position_.end(), l.position.begin(), l.position.end());
        draw_colour_.insert(draw_colour_.end(), l.colour.begin(), l.colour.end());
        draw_spot_.insert(draw_spot_.end(), l.spot.begin(), l.spot.end());
    }
    return draw_position_.size() / 4;
}

// Sends what the last lights_reaching() call gathered; `count` must be that call's result, or GL
// would read beyond the arrays.
void Renderer::set_local_lights(ShaderProgram& lit, std::size_t count) {
    const auto n = static_cast<GLsizei>(count);
    gl_.Uniform1i(lit.uniform("u_local_count"), n);
    gl_.Uniform4fv(lit.uniform("u_local_position"), n, draw_position_.data());
    gl_.Uniform4fv(lit.uniform("u_local_color"), n, draw_colour_.data());
    gl_.Uniform4fv(lit.uniform("u_local_spot"), n, draw_spot_.data());
}

// Draws the costly part of the sky into the panorama, and only when it differs from what is
// already there. Tint, exposure and rotation are made neutral in the key, so animating them does
// not cause a new bake. A moving sun does, as its direction is part of the key.
void Renderer::bake_sky(const SkyParams& sky) {
    // What a material animates (tint, exposure, rotation) is applied when drawing.
    SkyParams key = sky;
    key.tint = Color::white();
    key.exposure = 1;
    key.rotation = 0;
    if (baked_sky_ && *baked_sky_ == key) return;
    baked_sky_ = key;
    const GpuTarget& target = targets_[sky_panorama_ - 1];
    gl_.BindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    gl_.Viewport(0, 0, target.width, target.height);
    gl_.Disable(GL_DEPTH_TEST);
    gl_.Disable(GL_CULL_FACE);
    gl_.Disable(GL_BLEND);
    sky_bake_.use();
    set_vec3(gl_, sky_bake_.uniform("u_zenith"), rgb(sky.zenith));
    set_vec3(gl_, sky_bake_.uniform("u_horizon"), rgb(sky.horizon));
    set_vec3(gl_, sky_bake_.uniform("u_ground"), rgb(sky.ground));
    set_vec3(gl_, sky_bake_.uniform("u_sun_dir"), sky.sun_direction.normalized());
    set_vec3(gl_, sky_bake_.uniform("u_sun_color"), rgb(sky.sun_color));
    set_vec3(gl_, sky_bake_.uniform("u_cloud_color"), rgb(sky.cloud_color));
    gl_.Uniform4f(sky_bake_.uniform("u_sky_params"), sky.sun_size, sky.sun_glow, sky.stars,
                  sky.clouds);
    gl_.BindVertexArray(empty_vao_);
    gl_.DrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.draw_calls;
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The index of a program is itself the set of its feature bits, which is how draw_sky() finds the
// right one. All combinations are built at setup, so the first sight of a sky causes no pause.
bool Renderer::build_sky_programs(std::string* error) {
    for (std::size_t i = 0; i < sky_programs_.size(); ++i) {
        std::string defines;
        if (i & kSkyStars) defines += "#define TG_SKY_STARS\n";
        if (i & kSkyDisc) defines += "#define TG_SKY_DISC\n";
        if (!sky_programs_[i].build(gl_, "sky", shaders::kSkyViewVertex, shaders::kSkyFragment,
                                    error, defines))
            return false;
    }
    return true;
}

// Shows the baked panorama through the camera, with stars and the sun's disc added where the sky
// has them. The depth test stays on from camera_pass(), while depth writes go off so the sky hides
// nothing drawn later.
void Renderer::draw_sky(const SkyParams& sky, const CameraPass& pass) {
    gl_.DepthMask(GL_FALSE);
    gl_.Disable(GL_CULL_FACE);
    const std::size_t variant =
        (sky.stars > 0 ? kSkyStars : 0u) | (sky.sun_size > 0 ? kSkyDisc : 0u);
    ShaderProgram& program = sky_programs_[variant];
    program.use();
    // Leads back from a point on the screen to the direction seen there, which a single triangle
    // over the view needs at each pixel.
    Mat4 inverse = pass.view_proj.inverse();
    gl_.UniformMatrix4fv(program.uniform("u_inv_view_proj"), 1, GL_FALSE, inverse.data());
    const float turn = sky.rotation * kDegToRad;
    gl_.Uniform2f(program.uniform("u_turn"), std::cos(turn), std::sin(turn));
    const float exposure = sky.exposure;
    gl_.Uniform3f(program.uniform("u_sky_scale"), sky.tint.r * exposure, sky.tint.g * exposure,
                  sky.tint.b * exposure);
    // These uniforms go only to the variants compiled with the feature. Clouds dim the stars to no
    // less than a fifth: at half cover they keep 1 - 0.5 * 0.8 = 60 percent.
    if (variant & kSkyStars)
        gl_.Uniform1f(program.uniform("u_star_light"),
                      sky.stars * (1 - std::min(sky.clouds, 1.0f) * 0.8f));
    if (variant & kSkyDisc) {
        set_vec3(gl_, program.uniform("u_sun_dir"), sky.sun_direction.normalized());
        gl_.Uniform3f(program.uniform("u_disc_color"), sky.sun_color.r * 1.6f,
                      sky.sun_color.g * 1.6f, sky.sun_color.b * 1.6f);
        // The cosines of the disc's outer rim and of a circle at 0.8 of its size; between the two
        // the edge can fade.
        gl_.Uniform2f(program.uniform("u_disc_edge"), std::cos(sky.sun_size),
                      std::cos(sky.sun_size * 0.8f));
    }
    gl_.Uniform1i(program.uniform("u_panorama"), 0);
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, gl_texture(render_target_texture(sky_panorama_)));
    gl_.BindVertexArray(empty_vao_);
    gl_.DrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.draw_calls;
    gl_.DepthMask(GL_TRUE);
    gl_.Enable(GL_CULL_FACE);
}

// Lays the raindrops over the finished view with one triangle, which the scissor box of
// camera_pass() keeps to the camera's part of the target. The target's alpha is not changed.
void Renderer::draw_drops(const ScreenDrops& drops, int viewport_w, int viewport_h) {
    gl_.Disable(GL_DEPTH_TEST);
    gl_.Disable(GL_CULL_FACE);
    gl_.DepthMask(GL_FALSE);
    gl_.Enable(GL_BLEND);
    gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    drops_.use();
    // The cell grows with the view's height, so drops look the same size at any resolution: at
    // quality 1 it is 70 pixels on 720 rows and 140 on 1440. Quality 3 makes it a third as wide,
    // and the floor of 8 pixels keeps small views from filling with tiny cells.
    const float cell = 70.0f / static_cast<float>(std::clamp(drops.quality, 1, 3)) *
                       static_cast<float>(viewport_h) / 720.0f;
    gl_.Uniform4f(drops_.uniform("u_viewport"), 0, 0, static_cast<float>(viewport_w),
                  static_cast<float>(viewport_h));
    gl_.Uniform1f(drops_.uniform("u_time"), drops.time);
    gl_.Uniform1f(drops_.uniform("u_amount"), std::clamp(drops.amount, 0.0f, 1.0f));
    gl_.Uniform1f(drops_.uniform("u_cell"), std::max(cell, 8.0f));
    gl_.Uniform1f(drops_.uniform("u_haze"), drops.blur ? 0.18f : 0.0f);
    gl_.BindVertexArray(empty_vao_);
    gl_.DrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.draw_calls;
    gl_.Disable(GL_BLEND);
    gl_.DepthMask(GL_TRUE);
    gl_.Enable(GL_DEPTH_TEST);
    gl_.Enable(GL_CULL_FACE);
}

// A soft band of light made on first use and kept: white throughout, with alpha rising as a
// squared sine from almost 0 at the ends to almost 1 in the middle.
TextureId Renderer::shine_texture() {
    if (shine_) return shine_;
    Image band{64, 1, {}};
    for (int x = 0; x < 64; ++x) {
        float t = (static_cast<float>(x) + 0.5f) / 64.0f;
        float a = std::pow(std::sin(t * std::numbers::pi_v<float>), 2.0f);
        band.rgba.insert(band.rgba.end(), {255, 255, 255, byte(a)});
    }
    shine_ = upload_texture(band, false, Mipmaps::none);
    return shine_;
}

// Turns each line into a ribbon of two triangles per segment. The ribbons of all lines go into one
// buffer, sent once, and each line is drawn as its own range because textures differ. A line of
// fewer than two points has no direction and is skipped.
void Renderer::draw_lines(const DrawList& list, const CameraView& camera, const CameraPass& pass) {
    struct Range {
        TextureId texture;
        GLint first;
        GLsizei count;
    };
    std::vector<Range> ranges;
    world_vertices_.clear();
    for (const LineDraw& line : list.lines) {
        if (line.points.size() < 2) continue;
        if (!(camera.culling_mask & (1u << (line.layer & 31)))) continue;
        // A copy, because closing a loop appends its first point and the draw list must stay as it
        // is.
        std::vector<Vec3> pts = line.points;
        if (line.loop) pts.push_back(pts.front());
        const std::size_t n = pts.size();
        std::vector<float> along(n, 0);
        for (std::size_t i = 1; i < n; ++i) along[i] = along[i - 1] + distance(pts[i], pts[i - 1]);
        // Keeps the division below from being by zero when all the points coincide.
        const float total = std::max(along.back(), 1e-4f);
        std::vector<WorldVertex> left(n), right(n);
        for (std::size_t i = 0; i < n; ++i) {
            // The direction at a point is taken between its two neighbours, so the ribbon bends
            // evenly at joints; the ends have one neighbour and use the single segment.
            Vec3 tangent = (pts[std::min(i + 1, n - 1)] - pts[i == 0 ? 0 : i - 1]).normalized();
            // A flat line lies level, like paint on a road; the others turn their width towards
            // the camera at each point.
            Vec3 normal = line.alignment == LineAlignment::flat
                              ? Vec3::up()
                              : (pass.position - pts[i]).normalized();
            Vec3 side = cross(tangent, normal).normalized();
            float t = along[i] / total;
            // Half the width at this point. A line narrowing from 2 to 0 is 1 wide in the middle,
            // so 0.5 lies to either side.
            float half = (line.width_start + (line.width_end - line.width_start) * t) * 0.5f;
            Color c = lerp(line.color_start, line.color_end, t);
            // The texture repeats by length and not by point: 30 m along with a tile length of 5
            // gives v = 6. The scroll shifts the pattern along the line.
            float v = along[i] / std::max(line.texture_tile_length, 1e-3f) + line.texture_scroll;
            Vec3 a = pts[i] - side * half, b = pts[i] + side * half;
            left[i] = {a.x, a.y, a.z, 0, v, byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
            right[i] = {b.x, b.y, b.z, 1, v, byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
        }
        auto first = static_cast<GLint>(world_vertices_.size());
        for (std::size_t i = 0; i + 1 < n; ++i) {
            // Neighbouring segments use the same corner vertices, so no gap opens at a bend.
            world_vertices_.insert(world_vertices_.end(), {left[i], right[i], right[i + 1], left[i],
                                                           right[i + 1], left[i + 1]});
        }
        ranges.push_back(
            {line.texture, first, static_cast<GLsizei>(world_vertices_.size()) - first});
    }
    if (ranges.empty()) return;
    upload_dynamic(world_buffer_, world_vertices_.data(),
                   world_vertices_.size() * sizeof(WorldVertex));
    unlit_.use();
    set_environment_uniforms(unlit_, list.environment, pass);
    gl_.UniformMatrix4fv(unlit_.uniform("u_view_proj"), 1, GL_FALSE, pass.view_proj.data());
    gl_.Uniform1f(unlit_.uniform("u_shape"), 0);
    gl_.Uniform1i(unlit_.uniform("u_texture"), 0);
    gl_.Enable(GL_BLEND);
    gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl_.DepthMask(GL_FALSE);
    gl_.Disable(GL_CULL_FACE);
    gl_.Enable(GL_POLYGON_OFFSET_FILL);
    // Pulls the ribbons slightly towards the camera, so that a line lying on a surface does not
    // flicker through it.
    gl_.PolygonOffset(-1, -4);
    gl_.BindVertexArray(world_buffer_.vao);
    gl_.ActiveTexture(GL_TEXTURE0);
    for (const Range& r : ranges) {
        gl_.BindTexture(GL_TEXTURE_2D, gl_texture(r.texture));
        gl_.DrawArrays(GL_TRIANGLES, r.first, r.count);
        ++stats_.draw_calls;
    }
    gl_.Disable(GL_POLYGON_OFFSET_FILL);
    gl_.Disable(GL_BLEND);
    gl_.DepthMask(GL_TRUE);
    gl_.Enable(GL_CULL_FACE);
}

// Builds a quad for each particle on the CPU: streaks along their path, the rest facing the
// camera. Batches share one buffer and are drawn in list order; particles are not sorted by
// distance.
void Renderer::draw_particles(const DrawList& list, const CameraView& camera,
                              const CameraPass& pass) {
    struct Range {
        ParticleShape shape;
        bool additive;
        GLint first;
        GLsizei count;
    };
    std::vector<Range> ranges;
    world_vertices_.clear();
    const Vec3 cam_right = camera.rotation * Vec3::right();
    const Vec3 cam_up = camera.rotation * Vec3::up();
    for (const ParticleBatch& batch : list.particles) {
        if (batch.particles.empty()) continue;
        if (!(camera.culling_mask & (1u << (batch.layer & 31)))) continue;
        auto first = static_cast<GLint>(world_vertices_.size());
        for (const Particle& p : batch.particles) {
            Vec3 across, along;
            if (batch.shape == ParticleShape::streak) {
                float speed = p.velocity.length();
                // A particle that hardly moves has no usable direction and is drawn pointing
                // straight down.
                Vec3 axis = speed > 1e-4f ? p.velocity / speed : Vec3{0, -1, 0};
                Vec3 side = cross(axis, (pass.position - p.position).normalized()).normalized();
                // A streak is a quarter of its size wide and grows longer with speed: size 0.2 at
                // 20 m/s gives 0.05 m by 0.7 m.
                across = side * (p.size * 0.125f);
                along = axis * (std::max(p.size, speed * 0.035f) * 0.5f);
            } else {
                float angle = p.rotation * kDegToRad;
                float c = std::cos(angle), s = std::sin(angle);
                // Turns the camera's right and up axes by the particle's angle, so the quad spins
                // within the plane of the screen.
                across = (cam_right * c + cam_up * s) * (p.size * 0.5f);
                along = (cam_up * c - cam_right * s) * (p.size * 0.5f);
            }
            const std::uint8_t r = byte(p.color.r), g = byte(p.color.g), b = byte(p.color.b),
                               a = byte(p.color.a);
            auto vertex = [&](Vec3 q, float u, float v) {
                return WorldVertex{q.x, q.y, q.z, u, v, r, g, b, a};
            };
            WorldVertex v00 = vertex(p.position - across - along, 0, 0);
            WorldVertex v10 = vertex(p.position + across - along, 1, 0);
            WorldVertex v11 = vertex(p.position + across + along, 1, 1);
            WorldVertex v01 = vertex(p.position - across + along, 0, 1);
            world_vertices_.insert(world_vertices_.end(), {v00, v10, v11, v00, v11, v01});
        }
        ranges.push_back({batch.shape, batch.additive, first,
                          static_cast<GLsizei>(world_vertices_.size()) - first});
    }
    if (ranges.empty()) return;
    upload_dynamic(world_buffer_, world_vertices_.data(),
                   world_vertices_.size() * sizeof(WorldVertex));
    unlit_.use();
    set_environment_uniforms(unlit_, list.environment, pass);
    gl_.UniformMatrix4fv(unlit_.uniform("u_view_proj"), 1, GL_FALSE, pass.view_proj.data());
    gl_.Uniform1i(unlit_.uniform("u_texture"), 0);
    gl_.ActiveTexture(GL_TEXTURE0);
    // Particles have no texture of their own; their look comes from u_shape. draw_lines() uses the
    // same program with shape 0, so both have to set that uniform.
    gl_.BindTexture(GL_TEXTURE_2D, gl_texture(0));
    gl_.Enable(GL_BLEND);
    gl_.DepthMask(GL_FALSE);
    gl_.Disable(GL_CULL_FACE);
    gl_.BindVertexArray(world_buffer_.vao);
    for (const Range& r : ranges) {
        // Additive batches leave the target's alpha alone; the others blend it like any
        // transparent surface.
        if (r.additive)
            gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        else
            gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                  GL_ONE_MINUS_SRC_ALPHA);
        float shape = r.shape == ParticleShape::soft_dot ? 1.0f
                      : r.shape == ParticleShape::streak ? 2.0f
                                                         : 3.0f;
        gl_.Uniform1f(unlit_.uniform("u_shape"), shape);
        gl_.DrawArrays(GL_TRIANGLES, r.first, r.count);
        ++stats_.draw_calls;
    }
    gl_.Disable(GL_BLEND);
    gl_.DepthMask(GL_TRUE);
    gl_.Enable(GL_CULL_FACE);
}

// ---------------------------------------------------------------------------------------
// UI

namespace {

// A corner in window pixels, counted from the top, with its place in the texture.
struct UiCorner {
    float x, y, u, v;
};

// The polygon a quad shows, before rotation: the whole rect, a part of it, or a pie.
std::vector<UiCorner> ui_fill_polygon(const UiQuad& q, Rect uv) {
    const Rect r = q.rect;
    // Takes fractions of the rect, so cutting off part of a quad cuts the same part off its
    // texture instead of squeezing the picture.
    auto corner = [&](float fx, float fy) {
        return UiCorner{r.x + r.w * fx, r.y + r.h * fy, uv.x + uv.w * fx, uv.y + uv.h * fy};
    };
    const float amount = std::clamp(q.fill_amount, 0.0f, 1.0f);
    FillOrigin origin = q.fill_origin;
    if (origin == FillOrigin::automatic)
        origin = q.fill == FillMethod::horizontal ? FillOrigin::left : FillOrigin::bottom;
    float x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    switch (q.fill) {
        case FillMethod::none:
            break;
        // At 0.3 from the right, x0 becomes 0.7 and the right-hand 30 percent is shown.
        case FillMethod::horizontal:
            if (origin == FillOrigin::right)
                x0 = 1 - amount;
            else
                x1 = amount;
            break;
        // y runs down, so filling from the bottom moves the upper edge: at 0.3, y0 is 0.7.
        case FillMethod::vertical:
            if (origin == FillOrigin::top)
                y1 = amount;
            else
                y0 = 1 - amount;
            break;
        case FillMethod::radial360: {
            if (amount <= 0) return {};
            if (amount >= 1) break;
            // A pie from the centre, starting at the origin edge's middle.
            Vec2 start = origin == FillOrigin::bottom ? Vec2{0, 1}
                         : origin == FillOrigin::top  ? Vec2{0, -1}
                         : origin == FillOrigin::left ? Vec2{-1, 0}
                                                      : Vec2{1, 0};
            const float sense = q.fill_clockwise ? 1.0f : -1.0f;
            const float hw = r.w * 0.5f, hh = r.h * 0.5f;
            const float total = amount * kTwoPi;
            // The angle from the start direction to `v`, measured the way the pie fills and
            // brought into 0 to two pi, so it can be compared with `total`.
            auto angle_of = [&](Vec2 v) {
                float cr = start.x * v.y - start.y * v.x;  // > 0: clockwise on screen
                float a = std::atan2(cr * sense, start.x * v.x + start.y * v.y);
                return a < 0 ? a + kTwoPi : a;
            };
            // Follows a ray from the centre at angle `a` until it meets the nearer of the side and
            // the top or bottom edge. A ray parallel to one pair of edges gets a huge distance
            // there, so the other pair decides.
            auto on_edge = [&](float a) {
                float c = std::cos(a * sense), s = std::sin(a * sense);
                Vec2 d{start.x * c - start.y * s, start.x * s + start.y * c};
                float t = std::min(std::abs(d.x) > 1e-6f ? hw / std::abs(d.x) : 1e30f,
                                   std::abs(d.y) > 1e-6f ? hh / std::abs(d.y) : 1e30f);
                return Vec2{d.x * t, d.y * t};
            };
            // Corners of the rect that the pie has passed must become points too, or its outline
            // would cut straight across them. On a square filled a quarter clockwise from the
            // bottom, the points are the bottom's middle, the lower left corner at 45 degrees and
            // the left side's middle.
            std::vector<float> angles{0, total};
            for (Vec2 c : {Vec2{hw, hh}, Vec2{-hw, hh}, Vec2{hw, -hh}, Vec2{-hw, -hh}}) {
                float a = angle_of(c);
                if (a > 0 && a < total) angles.push_back(a);
            }
            std::sort(angles.begin(), angles.end());
            std::vector<UiCorner> fan;
            fan.push_back(corner(0.5f, 0.5f));
            for (float a : angles) {
                Vec2 p = on_edge(a);
                fan.push_back(
                    corner(0.5f + p.x / std::max(r.w, 1e-6f), 0.5f + p.y / std::max(r.h, 1e-6f)));
            }
            return fan;  // a fan: centre first
        }
    }
    // An amount of 0 leaves no area; the empty polygon tells draw_ui() to skip the quad.
    if (x1 <= x0 || y1 <= y0) return {};
    return {corner(x0, y0), corner(x1, y0), corner(x1, y1), corner(x0, y1)};
}

}  // namespace

// The window's pixels whose centres lie in the rectangle (top-down pixels), in the window's
// bottom-up rows.
Renderer::PixelBox Renderer::pixels_of(const Rect& r, int height) {
    // A pixel counts when its centre lies at or after the first edge and before the second: 10.4
    // to 20.6 covers pixels 10 to 20. Rectangles that share an edge therefore neither overlap nor
    // leave a gap.
    auto edge = [](float at) { return static_cast<int>(std::ceil(at - 0.5f)); };
    const int x0 = edge(r.x), x1 = edge(r.x + r.w), y0 = edge(r.y), y1 = edge(r.y + r.h);
    return {x0, height - y1, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The scissor box a UI clip keeps drawing to.
Renderer::PixelBox Renderer::clip_box(const Rect& c, int height) {
    // The size is kept from going negative, which GL would refuse as an error for a scissor box.
    return {static_cast<int>(std::floor(c.x)),
            static_cast<int>(std::floor(static_cast<float>(height) - c.y - c.h)),
            static_cast<int>(std::ceil(std::max(c.w, 0.0f))),
            static_cast<int>(std::ceil(std::max(c.h, 0.0f)))};
}

// A rectangle of one opaque colour (a banner, a panel's backing): the rasteriser clears a
// scissored box far faster than it fills, or blends, two triangles.
std::optional<Renderer::PixelBox> Renderer::solid_box(const UiQuad& q, int height) {
    // Alpha is judged after rounding to a byte, since that is what a drawn quad would use. A
    // partly filled quad or one without area is left to the ordinary path.
    if (q.texture != 0 || byte(q.color.a) != 255 || q.rotation != 0) return std::nullopt;
    if (q.fill != FillMethod::none && !(q.fill_amount >= 1)) return std::nullopt;
    if (!(q.rect.w > 0 && q.rect.h > 0)) return std::nullopt;
    PixelBox box = pixels_of(q.rect, height);
    // Cut to the clip here, because the cleared box gets no scissor of its own from draw_ui(). The
    // two may not meet at all; the box is then empty and clear_box() skips it.
    if (q.clip) {
        const PixelBox c = clip_box(*q.clip, height);
        const int x0 = std::max(box.x, c.x), y0 = std::max(box.y, c.y);
        const int x1 = std::min(box.x + box.w, c.x + c.w), y1 = std::min(box.y + box.h, c.y + c.h);
        box = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
    return box;
}

// Leaves the scissor test on; the next batch in draw_ui() sets its own state and the end of that
// function turns it off.
void Renderer::clear_box(const PixelBox& box, Color colour) {
    if (box.w <= 0 || box.h <= 0) return;
    gl_.Enable(GL_SCISSOR_TEST);
    gl_.Scissor(box.x, box.y, box.w, box.h);
    // Rounded to the same byte levels as vertex colours, so a cleared box matches a drawn quad of
    // the same colour exactly.
    auto level = [](float c) { return static_cast<float>(byte(c)) / 255.0f; };
    gl_.ClearColor(level(colour.r), level(colour.g), level(colour.b), 1);
    gl_.Clear(GL_COLOR_BUFFER_BIT);
}

// First turns the items into vertices and batches, then uploads the vertices once and draws the
// batches in list order, so later items lie over earlier ones. It paints the window at full
// resolution even when the view beneath was scaled.
void Renderer::draw_ui(const DrawList& list, int width, int height) {
    if (list.ui.empty()) return;
    struct Batch {
        GLuint texture;
        std::optional<Rect> clip;
        GLint first;
        GLsizei count;
        std::optional<PixelBox> solid;  // a plain opaque rectangle, cleared rather than drawn
        Color colour;
    };
    std::vector<Batch> batches;
    ui_vertices_.clear();
    // Starts a new batch only when the texture or the clip changes, or after a solid box, which
    // has no vertices to add to. Joining only neighbours keeps the painting order.
    auto begin_batch = [&](GLuint texture, const std::optional<Rect>& clip) {
        if (batches.empty() || batches.back().solid || batches.back().texture != texture ||
            batches.back().clip != clip)
            batches.push_back(
                {texture, clip, static_cast<GLint>(ui_vertices_.size()), 0, std::nullopt, {}});
    };
    auto end_batch = [&]() {
        batches.back().count = static_cast<GLsizei>(ui_vertices_.size()) - batches.back().first;
    };

    for (const UiItem& item : list.ui) {
        if (const auto* q = std::get_if<UiQuad>(&item)) {
            if (q->color.a <= 0) continue;
            Rect uv = q->uv;
            const bool known = q->texture != 0 && q->texture <= textures_.size();
            // Done before the batches are drawn, so the quad that is shown small already uses the
            // mipmaps in this frame.
            if (known && textures_[q->texture - 1].mipmaps_when_drawn_small)
                make_mipmaps_if_drawn_small(textures_[q->texture - 1], *q);
            bool flip = known && textures_[q->texture - 1].flip_y;
            // Turns a render target's picture upright: v = 0 with height 1 becomes v = 1 with
            // height -1.
            if (flip) uv = {uv.x, 1 - uv.y, uv.w, -uv.h};
            if (const auto box = solid_box(*q, height)) {
                batches.push_back({0, std::nullopt, 0, 0, box, q->color});
                continue;
            }
            std::vector<UiCorner> poly = ui_fill_polygon(*q, uv);
            if (poly.size() < 3) continue;
            // Turns the corners about the pivot, given as a fraction of the rect. With y running
            // down, a positive angle turns clockwise on screen; the texture coordinates go with
            // their corners.
            if (q->rotation != 0) {
                float a = q->rotation * kDegToRad, c = std::cos(a), s = std::sin(a);
                float px = q->rect.x + q->rect.w * q->pivot.x;
                float py = q->rect.y + q->rect.h * q->pivot.y;
                for (UiCorner& k : poly) {
                    float dx = k.x - px, dy = k.y - py;
                    k.x = px + dx * c - dy * s;
                    k.y = py + dx * s + dy * c;
                }
            }
            const std::uint8_t r = byte(q->color.r), g = byte(q->color.g), b = byte(q->color.b),
                               al = byte(q->color.a);
            begin_batch(gl_texture(q->texture), q->clip);
            // Both shapes are fans around their first corner.
            for (std::size_t i = 1; i + 1 < poly.size(); ++i)
                for (const UiCorner& k : {poly[0], poly[i], poly[i + 1]})
                    ui_vertices_.push_back({k.x, k.y, k.u, k.v, r, g, b, al});
            end_batch();
        } else {
            const auto* t = std::get_if<UiText>(&item);
            const auto* run = std::get_if<UiTextRun>(&item);
            const Color colour = t ? t->color : run->color;
            const std::string& string = t ? t->text : run->text;
            if (colour.a <= 0 || string.empty()) continue;
            // A UiText is laid out from its own settings, while a run starts at a given baseline
            // with a given font size.
            TextLayout layout =
                t ? font_.layout(*t)
                  : font_.layout_run(run->text, run->baseline_origin, run->font_size);
            if (layout.glyphs.empty()) continue;
            TextureId atlas = font_texture(layout.atlas_size);
            const std::uint8_t r = byte(colour.r), g = byte(colour.g), b = byte(colour.b),
                               al = byte(colour.a);
            begin_batch(gl_texture(atlas), t ? t->clip : run->clip);
            for (const GlyphQuad& gq : layout.glyphs) {
                const Rect s = gq.screen, u = gq.uv;
                UiVertex v00{s.x, s.y, u.x, u.y, r, g, b, al};
                UiVertex v10{s.x + s.w, s.y, u.x + u.w, u.y, r, g, b, al};
                UiVertex v11{s.x + s.w, s.y + s.h, u.x + u.w, u.y + u.h, r, g, b, al};
                UiVertex v01{s.x, s.y + s.h, u.x, u.y + u.h, r, g, b, al};
                ui_vertices_.insert(ui_vertices_.end(), {v00, v10, v11, v00, v11, v01});
            }
            end_batch();
        }
    }
    if (batches.empty()) return;
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_.Viewport(0, 0, width, height);
    gl_.Disable(GL_DEPTH_TEST);
    gl_.Disable(GL_CULL_FACE);
    gl_.Enable(GL_BLEND);
    gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // A UI made only of solid boxes has no vertices to send.
    if (!ui_vertices_.empty())
        upload_dynamic(ui_buffer_, ui_vertices_.data(), ui_vertices_.size() * sizeof(UiVertex));
    ui_.use();
    gl_.Uniform2f(ui_.uniform("u_screen"), static_cast<float>(width), static_cast<float>(height));
    gl_.Uniform1i(ui_.uniform("u_texture"), 0);
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindVertexArray(ui_buffer_.vao);
    for (const Batch& b : batches) {
        // A clear ignores blending and the bound program and buffer, so nothing has to be set
        // again for the batches after it.
        if (b.solid) {
            clear_box(*b.solid, b.colour);
            continue;
        }
        if (b.count == 0) continue;
        // The scissor state is set for every drawn batch, since the batch before may have left a
        // box of its own.
        if (b.clip) {
            const PixelBox c = clip_box(*b.clip, height);
            gl_.Enable(GL_SCISSOR_TEST);
            gl_.Scissor(c.x, c.y, c.w, c.h);
        } else {
            gl_.Disable(GL_SCISSOR_TEST);
        }
        gl_.BindTexture(GL_TEXTURE_2D, b.texture);
        gl_.DrawArrays(GL_TRIANGLES, b.first, b.count);
        ++stats_.draw_calls;
    }
    gl_.Disable(GL_SCISSOR_TEST);
    gl_.Disable(GL_BLEND);
}

// Reads the window's framebuffer, so it has to follow render(), and the size given should be the
// one that was drawn.
Image Renderer::read_pixels(int width, int height) const {
    Image image{width, height, {}};
    image.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl_.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    // GL rows run from the bottom; images from the top. The window is opaque.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    // Swapping row y with row height - 1 - y needs only half the rows; with an odd height the
    // middle one stays where it is.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(image.rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
                         image.rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                         image.rgba.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    return image;
}

}  // namespace tg::gl
