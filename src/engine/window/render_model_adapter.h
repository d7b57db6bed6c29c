#pragma once
// Fills the renderer's draw list from a world's render model each frame: render settings and
// sky, lights (with a glow at each lamp), cameras (with their raindrops), mesh and line
// renderers and particle systems.
// Textures named by materials are read from image folders once and kept; camera target
// textures become render targets of their size.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/window/draw_list.h"
#include "engine/window/model_library.h"
#include "engine/window/renderer.h"
#include "platform/assets.h"

namespace tg {
class Log;
class World;
class Transform;
class MeshRenderer;
class LineRenderer;
class ParticleSystem;
struct Particle;
}  // namespace tg

namespace tg::gl {

// The sky a skybox material shows: chosen by its name, adjusted by its "_Tint" colour and
// its "_Exposure" and "_Rotation" floats when it has them.
SkyParams sky_from_material(const Material& skybox);
// A material's colour, main texture placement, emission ("_EmissionColor" when emission is
// on or the "_EMISSION" keyword is set) and paint reflection ("_ReflectColor"), without the
// texture itself.
SurfaceMaterial surface_from_material(const Material& material);
// The world matrix of a transform and its parents.
Mat4 world_matrix(const Transform& transform);

class RenderModelAdapter {
  public:
    // Drops drawn for each rain particle (a sheet of rain, see add_rain_sheet).
    static constexpr int kDropsPerRainParticle = 12;
    RenderModelAdapter(Renderer& renderer, std::vector<std::filesystem::path> image_folders);

    // Replaces the 3D part of `list` (everything but its UI) with what `world` shows now.
    // `real_time` drives effects that run on their own (raindrops).
    void fill(World& world, DrawList& list, float real_time);

    // The texture a model texture draws with: a camera's render target, or an image read
    // from the image folders by the texture's name (0, plain white, when there is none).
    TextureId texture_for(const TexturePtr& texture);
    // An image file of that name in the image folders (.png or .jpg), read once; 0 if none.
    // Repeating images tile (ground, road); the others clamp at their edges (sprites).
    TextureId image_named(const std::string& name, bool repeat = true);
    void set_log(Log* log) { log_ = log; }

  private:
    struct TargetSlot {
        std::weak_ptr<Texture> texture;
        RenderTargetId target = 0;
    };
    void add_environment(World& world, DrawList& list);
    void add_cameras(World& world, DrawList& list, float real_time);
    void add_mesh(const MeshRenderer& renderer, DrawList& list);
    void add_line(const LineRenderer& renderer, DrawList& list);
    void add_particles(const ParticleSystem& particles, DrawList& list);
    static void add_rain_sheet(const tg::Particle& p, const gl::Particle& drop,
                               ParticleBatch& batch);
    // A halo at every lit point and spot light, so lamps show where they shine from.
    void add_lamp_glows(DrawList& list);
    SurfaceMaterial material_for(const MaterialPtr& material);
    RenderTargetId target_for(const TexturePtr& texture);

    // A model on the GPU: its plain mesh (vertex colours, painted by the renderer's
    // material) and one mesh per textured material of its file.
    struct TexturedMesh {
        MeshId mesh = 0;
        TextureId base = 0, glow = 0;
        Vec2 window_cells{};
        float lit = 1;
        std::size_t index_count = 0;
    };
    struct ModelMeshes {
        MeshId plain = 0;  // 0: every material is textured
        std::vector<TexturedMesh> textured;
    };
    // The meshes a named model draws with: its file in data/models/ (a plain name takes its
    // first kind: "truck" is truck0.glb), else the shape built in code for the name without
    // its number; nothing when there is neither.
    const ModelMeshes* model_mesh(const std::string& name);
    // The meshes of data/models/FILE.glb and its textures, uploaded once, with its coarse
    // copies (FILE_lod1.glb ...) when it has them; nothing when there is no such file.
    const ModelMeshes* file_mesh(const std::string& file);
    // Uploads a model's meshes and textures.
    ModelMeshes upload_model(const LoadedModel& model);
    // Reads FILE's coarse copies and gives each of the model's meshes the copies of it.
    void add_lods(const std::string& file, const LoadedModel& full, const ModelMeshes& meshes);
    // A model's image on the GPU, shared by every model file that embeds the same picture.
    TextureId model_texture(const Image& image);
    // One draw per textured material of a model, with the renderer's material's emission
    // (its lights: lit windows at night).
    void add_textured_parts(const ModelMeshes& model, const MeshDraw& plain, DrawList& list);

    Renderer& renderer_;
    std::vector<std::filesystem::path> image_folders_;
    ModelLibrary models_;
    std::map<std::string, std::optional<ModelMeshes>, std::less<>> model_meshes_;
    std::map<std::string, std::optional<ModelMeshes>, std::less<>> file_meshes_;
    std::map<std::tuple<std::uint64_t, int, int>, TextureId> model_textures_;
    std::map<std::pair<std::string, bool>, TextureId> images_;  // 0: no such file
    std::map<const Texture*, TargetSlot> targets_;
    Log* log_ = nullptr;  // the world's, from the last fill
};

}  // namespace tg::gl
