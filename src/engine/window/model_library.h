#pragma once
// Models made by the game's Blender scripts (assets/models/) and shipped as glTF binaries in
// data/models/: read once, into one mesh whose vertex colours carry the plain materials, and
// one more per textured material. A plain material whose name begins with "Paint" is left for
// the game's material to colour (truck and car bodies, building trims); every other keeps its
// own base colour (glass, tyres, chrome, lamps). Textured materials carry their base colour
// image and, for windows, a glow map: where the glass shines when the building's lights are on.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/window/image_io.h"
#include "engine/window/mesh_library.h"
#include "engine/window/occlusion.h"

namespace tg::gl {

// The triangles of one textured material.
struct TexturedPart {
    MeshData mesh;        // uv in texture repeats, v upwards; vertex colours the base factor
    int base_image = -1;  // index into LoadedModel::images
    int glow_image = -1;  // -1: no glow
    // Windows across and up one repeat of the textures, and the share of them lit at night
    // (a material's "window_cells" and "lit"); no cells: the glow lights the whole map.
    Vec2 window_cells{};
    float lit = 1;
};

struct LoadedModel {
    MeshData mesh;  // the plain materials (may be empty when every material is textured)
    std::vector<TexturedPart> textured;
    std::vector<Image> images;  // RGBA, decoded from the file
    // The solid core that hides what is behind the model (a node's "occluder" extra, in
    // model space and inside the model's bounds); none: the model hides nothing.
    std::optional<OccluderBox> occluder;
    // A coarse copy of a model (NAME_lod1.glb, NAME_lod2.glb ...) says, in its scene's extras,
    // the size in metres of the largest detail it leaves out ("lod_detail"; 0 for a full
    // model) and whether its outline, and so its shadow, is the full model's ("lod_shadow").
    float lod_detail = 0;
    bool lod_shadow = false;
    int meshes = 0;     // glTF meshes drawn by the file's nodes
    int materials = 0;  // materials in the file
    int textures = 0;   // textures in the file
};

// Reads one .glb. Fails with one message naming the file (missing, not glTF, no triangles, an
// image that is not a PNG or JPEG, a texture that names no image, or a "lod_detail" that is
// not a size).
std::optional<LoadedModel> load_model(const std::filesystem::path& file, std::string* error);

// The models of a folder, by file name without ".glb", read on first use.
class ModelLibrary {
  public:
    explicit ModelLibrary(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // The model named so, or nothing when the folder has no such file (silently: the game
    // draws its own shape then) or the file cannot be read (`error` is set once, the first
    // time it is asked for).
    const LoadedModel* find(const std::string& name, std::string* error = nullptr);
    // The same, handed over: for a caller that uploads the mesh and needs no copy of it here.
    // Asked again, the name reads as nothing (and says no error again).
    std::optional<LoadedModel> take(const std::string& name, std::string* error = nullptr);

    // The name of a model's coarse copy: "flats_22x46" and 1 give "flats_22x46_lod1".
    static std::string lod_name(const std::string& name, int level);

  private:
    std::filesystem::path folder_;
    std::map<std::string, std::optional<LoadedModel>, std::less<>> models_;
};

}  // namespace tg::gl
