/*
 * Translates the game world into a draw list, rebuilt from scratch on each call to fill.
 * Environment and lights come first, then cameras, then meshes and lines, then particles, and last
 * the lamp glows, which are made from the lights already in the list. Behind this lie caches that
 * outlive the frame: meshes by model name and by file, textures by content and by image name, and
 * render targets by texture. Failed lookups are cached as well, so a missing file costs one search
 * and not one a frame. The names shared by tg and tg::gl are kept apart by qualifying them, and
 * small functions map one side's enums to the other's.
 */
#include "engine/window/render_model_adapter.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/window/mesh_library.h"
#include "platform/data_dir.h"
#include "platform/fx.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/world.h"

namespace tg::gl {

namespace {

// Lit lamps glow where they are: a soft halo this wide (metres) at a lamp's light.
constexpr float kSpotGlowSize = 0.9f;
constexpr float kPointGlowSize = 1.4f;

Color multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// A Model leaves the switch and is looked up by its name, with a box when the name is no built-in
// shape. add_mesh relies on that box to stand in for a model without a mesh.
MeshKind mesh_kind_for(const MeshRenderer& renderer) {
    switch (renderer.kind()) {
        case PrimitiveKind::Box:
            return MeshKind::box;
        case PrimitiveKind::Cylinder:
            return MeshKind::cylinder;
        case PrimitiveKind::Sphere:
            return MeshKind::sphere;
        case PrimitiveKind::Capsule:
            return MeshKind::capsule;
        case PrimitiveKind::Plane:
            return MeshKind::plane;
        case PrimitiveKind::Quad:
            return MeshKind::quad;
        case PrimitiveKind::Arrow:
            return MeshKind::arrow;
        case PrimitiveKind::Model:
            break;
    }
    return mesh_kind_from_name(renderer.model()).value_or(MeshKind::box);
}

// The return after the switch serves a value outside the enumerators, which then draws the sky.
gl::CameraClear clear_for(tg::CameraClear clear) {
    switch (clear) {
        case tg::CameraClear::Skybox:
            return gl::CameraClear::sky;
        case tg::CameraClear::SolidColor:
            return gl::CameraClear::solid_color;
        case tg::CameraClear::DepthOnly:
            return gl::CameraClear::depth_only;
        case tg::CameraClear::Nothing:
            return gl::CameraClear::nothing;
    }
    return gl::CameraClear::sky;
}

gl::ParticleShape shape_for(tg::ParticleShape shape) {
    switch (shape) {
        case tg::ParticleShape::SoftDot:
            return gl::ParticleShape::soft_dot;
        case tg::ParticleShape::Streak:
            return gl::ParticleShape::streak;
        case tg::ParticleShape::Flake:
            return gl::ParticleShape::flake;
    }
    return gl::ParticleShape::soft_dot;
}

}  // namespace

// The material's name picks the starting sky, and each property replaces its value only when the
// material has it.
SkyParams sky_from_material(const Material& skybox) {
    SkyParams sky = sky_for_material_name(skybox.name);
    if (auto tint = skybox.colors.find("_Tint"); tint != skybox.colors.end())
        sky.tint = tint->second;
    if (auto e = skybox.floats.find("_Exposure"); e != skybox.floats.end())
        sky.exposure = e->second;
    if (auto r = skybox.floats.find("_Rotation"); r != skybox.floats.end())
        sky.rotation = r->second;
    return sky;
}

// Copies only what needs no GPU lookup; material_for adds the textures, since those need the
// adapter's caches.
SurfaceMaterial surface_from_material(const Material& material) {
    SurfaceMaterial s;
    s.color = material.color;
    s.texture_offset = material.main_texture_offset;
    s.texture_scale = material.main_texture_scale;
    s.unlit = material.unlit;
    if (auto r = material.colors.find("_ReflectColor"); r != material.colors.end())
        s.reflection = r->second;
    // Either the flag or the keyword turns emission on. An emission colour that is present but not
    // enabled is ignored.
    if (material.emission_enabled || material.is_keyword_enabled("_EMISSION")) {
        auto e = material.colors.find("_EmissionColor");
        if (e != material.colors.end()) s.emission = e->second;
    }
    return s;
}

// Multiplies local matrices up to the root, so a child of B under A gets A * B * child. Nothing is
// cached: the cost grows with the depth, and the parent chain must end in null.
Mat4 world_matrix(const Transform& transform) {
    Mat4 local =
        Mat4::trs(transform.local_position(), transform.local_rotation(), transform.local_scale());
    const Transform* parent = transform.parent();
    return parent ? world_matrix(*parent) * local : local;
}

RenderModelAdapter::RenderModelAdapter(Renderer& renderer,
                                       std::vector<std::filesystem::path> image_folders)
    : renderer_(renderer),
      image_folders_(std::move(image_folders)),
      models_(tg::data_dir() / "models") {}

// The order matters. Cameras go before renderers because target_for registers the render targets
// that texture_for looks up; a mesh showing a camera's picture would otherwise miss it on the
// first frame. The log is stored first so that the loaders called from here can report through it.
void RenderModelAdapter::fill(World& world, DrawList& list, float real_time) {
    log_ = &world.log();
    list.cameras.clear();
    list.meshes.clear();
    list.local_lights.clear();
    list.lines.clear();
    list.particles.clear();
    list.screen_flash = Color::clear();
    add_environment(world, list);
    add_cameras(world, list, real_time);
    RenderSystem& render = RenderSystem::of(world);
    // A renderer that is neither a mesh nor a line adds nothing here.
    for (tg::Renderer* r : render.renderers()) {
        if (!r->is_active_and_enabled()) continue;
        if (const auto* mesh = dynamic_cast<const MeshRenderer*>(r))
            add_mesh(*mesh, list);
        else if (const auto* line = dynamic_cast<const LineRenderer*>(r))
            add_line(*line, list);
    }
    for (ParticleSystem* p : render.particle_systems())
        if (p->is_active_and_enabled()) add_particles(*p, list);
    add_lamp_glows(list);
}

// Must run after add_environment, which fills local_lights. The sun is not in that list and so
// gets no halo.
void RenderModelAdapter::add_lamp_glows(DrawList& list) {
    ParticleBatch glows;
    glows.shape = ParticleShape::soft_dot;
    glows.additive = true;
    for (const LocalLight& light : list.local_lights) {
        gl::Particle glow;
        glow.position = light.position;
        // The square root keeps strong lamps from growing huge, and the clamp bounds both ends:
        // intensity 4 gives 2, held to 1.5, so a point light's halo is 2.1 m; intensity 0.04 gives
        // 0.2, raised to 0.5.
        const float strength = std::clamp(std::sqrt(light.intensity), 0.5f, 1.5f);
        glow.size = (light.spot_angle > 0 ? kSpotGlowSize : kPointGlowSize) * strength;
        glow.color = light.color;
        glow.color.a = 0.85f * std::min(light.intensity, 1.0f);
        glows.particles.push_back(glow);
    }
    if (!glows.particles.empty()) list.particles.push_back(std::move(glows));
}

// Resets the environment but only appends to local_lights, so the caller has to clear that list
// first, as fill does.
void RenderModelAdapter::add_environment(World& world, DrawList& list) {
    const RenderSettings& settings = RenderSystem::of(world).settings();
    Environment& env = list.environment;
    env = {};
    env.sky = settings.skybox ? sky_from_material(*settings.skybox) : SkyParams::day();
    env.ambient_color = settings.ambient_light;
    env.ambient_intensity = settings.ambient_intensity;
    // Any mode other than linear and exponential ends up as exponential squared.
    env.fog.mode = !settings.fog                              ? gl::FogMode::off
                   : settings.fog_mode == tg::FogMode::Linear ? gl::FogMode::linear
                   : settings.fog_mode == tg::FogMode::Exponential
                       ? gl::FogMode::exponential
                       : gl::FogMode::exponential_squared;
    env.fog.color = settings.fog_color;
    env.fog.density = settings.fog_density;
    env.fog.start = settings.fog_start_distance;
    env.fog.end = settings.fog_end_distance;
    env.ground_height = settings.ground_height;

    // The brightest directional light is the sun (or moon); point and spot lights are local.
    env.light.intensity = 0;
    // Lights that are off or have no intensity are left out entirely, so they give neither light
    // nor halo.
    for (Light* light : RenderSystem::of(world).lights()) {
        if (!light->is_active_and_enabled() || light->intensity() <= 0) continue;
        const Transform& t = light->transform();
        if (light->type() == LightType::Directional) {
            // Only a strictly brighter light takes over, so of two equal ones the first stays.
            // With no directional light the intensity stays at the 0 set above.
            if (light->intensity() <= env.light.intensity) continue;
            env.light.direction = t.forward();
            env.light.color = light->color();
            env.light.intensity = light->intensity();
            env.light.shadows = light->shadows() != LightShadows::None;
        } else {
            LocalLight local;
            local.position = t.position();
            local.direction = t.forward();
            local.color = light->color();
            local.intensity = light->intensity();
            local.range = light->range();
            // An angle of 0 marks a light that is not a spot; add_lamp_glows picks the halo size
            // by it.
            local.spot_angle = light->type() == LightType::Spot ? light->spot_angle() : 0;
            list.local_lights.push_back(local);
        }
    }
}

// Copies each drawing camera into a view. This is more than a copy for a camera with a target
// texture, whose GPU target may be created or resized on the way.
void RenderModelAdapter::add_cameras(World& world, DrawList& list, float real_time) {
    for (Camera* camera : RenderSystem::of(world).drawing_cameras()) {
        CameraView view;
        const Transform& t = camera->transform();
        view.position = t.position();
        view.rotation = t.rotation();
        view.field_of_view = camera->field_of_view();
        view.near_clip = camera->near_clip();
        view.far_clip = camera->far_clip();
        view.orthographic = camera->orthographic();
        view.orthographic_size = camera->orthographic_size();
        const ViewportRect vp = camera->viewport();
        view.viewport = {vp.x, vp.y, vp.width, vp.height};
        view.target = target_for(camera->target_texture());
        view.clear = clear_for(camera->clear());
        view.background = camera->background();
        view.culling_mask = camera->culling_mask();
        view.depth = camera->depth();
        view.detail = camera->detail();
        if (auto* drops = camera->object().get_component<ScreenRaindrops>();
            drops && drops->is_active_and_enabled()) {
            // Strength times fade, held to 0..1: an intensity of 1.5 at a fade of 0.5 gives 0.75.
            // Without an active raindrops component the drops keep their defaults.
            view.drops.amount = std::clamp(drops->intensity() * drops->fade(), 0.0f, 1.0f);
            view.drops.quality = drops->quality();
            view.drops.blur = drops->blur();
            view.drops.time = real_time;
        }
        list.cameras.push_back(view);
    }
}

// One renderer may give several draws: one for each textured part, and one for the plain mesh if
// there is one. All of them share the matrix, layer, shadow flag and owner set here.
void RenderModelAdapter::add_mesh(const MeshRenderer& renderer, DrawList& list) {
    MeshDraw draw;
    draw.world = world_matrix(renderer.transform());
    const ModelMeshes* model = nullptr;
    if (renderer.kind() == PrimitiveKind::Model) model = model_mesh(renderer.model());
    // A model made only of textured parts has a plain mesh of 0, and the check at the end then
    // leaves that draw out.
    draw.mesh = model ? model->plain : renderer_.mesh(mesh_kind_for(renderer));
    if (renderer.kind() == PrimitiveKind::Model && !model) {
        // A model we have no mesh for shows as its bounding box.
        const Bounds b = renderer.local_bounds();
        // Read from right to left: the box is scaled to the bounds' size, moved to their centre,
        // then placed by the renderer's own matrix.
        draw.world = draw.world * Mat4::translation(b.center) * Mat4::scaling(b.size());
    }
    draw.material = material_for(renderer.material());
    draw.layer = static_cast<std::uint32_t>(renderer.object().layer());
    draw.cast_shadows = renderer.cast_shadows();
    // The address serves as a number that tells live renderers apart and stays the same from frame
    // to frame.
    draw.owner = reinterpret_cast<std::uintptr_t>(&renderer);
    if (model) {
        // The parts must be added before the emission is cleared below, since they copy this draw
        // and those with a glow map need the material's emission.
        add_textured_parts(*model, draw, list);
        // A model with glow maps shines only there (its windows), not all over.
        if (std::any_of(model->textured.begin(), model->textured.end(),
                        [](const TexturedMesh& t) { return t.glow != 0; }))
            draw.material.emission = Color::black();
    }
    if (draw.mesh != 0) list.meshes.push_back(draw);
}

// Each part starts as a copy of the plain draw and then takes its own mesh and textures. The
// material's offset and scale are reset because they belong to the material's own texture, not to
// the model's.
void RenderModelAdapter::add_textured_parts(const ModelMeshes& model, const MeshDraw& plain,
                                            DrawList& list) {
    for (const TexturedMesh& part : model.textured) {
        MeshDraw draw = plain;
        draw.mesh = part.mesh;
        SurfaceMaterial& m = draw.material;
        // Only the alpha is kept from the material, so a model made see-through stays so on its
        // textured walls.
        m.color = {1, 1, 1, plain.material.color.a};  // the texture is the colour
        m.main_texture = part.base;
        m.texture_offset = {};
        m.texture_scale = {1, 1};
        m.reflection = Color::black();
        m.glow_texture = part.glow;
        m.window_cells = part.window_cells;
        m.lit_windows = part.lit;
        if (!part.glow) m.emission = Color::black();  // only the glow map's glass shines
        list.meshes.push_back(draw);
    }
}

// Tries the file of that name, then the name with "0" added, then a built-in shape named without
// the trailing digits. For "tree07" that is tree07, tree070 and the shape "tree". The answer is
// kept under the name asked for, a miss as an empty entry, and null means no mesh was found.
const RenderModelAdapter::ModelMeshes* RenderModelAdapter::model_mesh(const std::string& name) {
    auto known = model_meshes_.find(name);
    if (known == model_meshes_.end()) {
        const ModelMeshes* found = file_mesh(name);
        if (!found) found = file_mesh(name + "0");
        std::optional<ModelMeshes> meshes;
        if (found) {
            meshes = *found;
        } else {
            std::string plain = name;
            // The cast to unsigned char is needed because isdigit is undefined for negative
            // values, which a plain char can hold for non-ASCII text.
            while (!plain.empty() && std::isdigit(static_cast<unsigned char>(plain.back())))
                plain.pop_back();
            if (auto kind = mesh_kind_from_name(plain))
                meshes = ModelMeshes{renderer_.mesh(*kind), {}};
        }
        known = model_meshes_.emplace(name, std::move(meshes)).first;
    }
    return known->second ? &*known->second : nullptr;
}

// Loads and uploads a file at most once. A failure is stored as an empty entry, so its error is
// logged once and not every frame; names that lead to the same file share its meshes.
const RenderModelAdapter::ModelMeshes* RenderModelAdapter::file_mesh(const std::string& file) {
    auto known = file_meshes_.find(file);
    if (known == file_meshes_.end()) {
        std::string error;
        // The CPU copies of the meshes and images go once the GPU has them.
        std::optional<LoadedModel> model = models_.take(file, &error);
        if (!error.empty() && log_) log_->error(error);
        std::optional<ModelMeshes> meshes;
        if (model) {
            meshes = upload_model(*model);
            // Has to happen while the loaded model is still here, as the coarse copies are
            // measured against its bounds.
            add_lods(file, *model, *meshes);
            // One draw of the model carries its core, so that each building is drawn into the
            // occlusion buffer once.
            const MeshId first = meshes->plain              ? meshes->plain
                                 : meshes->textured.empty() ? 0
                                                            : meshes->textured.front().mesh;
            if (model->occluder && first) renderer_.set_occluder(first, *model->occluder);
        }
        known = file_meshes_.emplace(file, std::move(meshes)).first;
    }
    return known->second ? &*known->second : nullptr;
}

// Used for full models and for their coarse copies alike. Parts without triangles are left out
// while the order of the rest is kept, which add_lods depends on to pair parts with meshes.
RenderModelAdapter::ModelMeshes RenderModelAdapter::upload_model(const LoadedModel& model) {
    ModelMeshes meshes;
    if (!model.mesh.indices.empty()) meshes.plain = renderer_.upload_mesh(model.mesh);
    std::vector<TextureId> textures;
    for (const Image& image : model.images) textures.push_back(model_texture(image));
    // A negative index means the part has no such image and becomes texture 0.
    auto texture = [&](int i) { return i >= 0 ? textures[static_cast<std::size_t>(i)] : 0; };
    for (const TexturedPart& part : model.textured) {
        if (part.mesh.indices.empty()) continue;
        // The index count is kept because the CPU mesh is soon gone and add_lods needs it to tell
        // a coarser copy from the same triangles.
        meshes.textured.push_back({renderer_.upload_mesh(part.mesh), texture(part.base_image),
                                   texture(part.glow_image), part.window_cells, part.lit,
                                   part.mesh.indices.size()});
    }
    return meshes;
}

namespace {

// Half the diagonal of the bounding box: sides of 3, 4 and 12 have a diagonal of 13 and so a
// radius of 6.5.
float bounds_radius(const MeshData& mesh) {
    return (mesh.bounds_max - mesh.bounds_min).length() * 0.5f;
}

// One of a model's meshes and what it gathers of its coarse copies.
struct LodChain {
    MeshId mesh = 0;
    float radius = 0;
    std::vector<MeshLod> lods;
    MeshId shadow = 0;

    // The switch size comes from the full mesh's radius and the copy's detail. Levels are added
    // from 1 upwards, so a later copy marked for shadows replaces an earlier one.
    void add(MeshId copy, const LoadedModel& from) {
        lods.push_back({copy, Renderer::lod_switch_pixels(radius, from.lod_detail)});
        if (from.lod_shadow) shadow = copy;  // the coarsest that keeps the outline
    }
};

}  // namespace

// Expects the meshes that upload_model made from this same model. It gathers the coarse copies of
// the plain mesh and of each textured part in chains, then hands each chain to the renderer in one
// go.
void RenderModelAdapter::add_lods(const std::string& file, const LoadedModel& full,
                                  const ModelMeshes& meshes) {
    constexpr int kMostLods = 3;
    LodChain plain{meshes.plain, bounds_radius(full.mesh), {}, 0};
    std::vector<LodChain> parts;
    // Counts uploaded meshes, not parts: of three parts with an empty one in the middle, the first
    // and third pair with textured[0] and textured[1]. Advancing on an empty part would shift
    // every later pair and run past the end.
    std::size_t next = 0;
    for (const TexturedPart& part : full.textured)
        if (!part.mesh.indices.empty())
            parts.push_back({meshes.textured[next++].mesh, bounds_radius(part.mesh), {}, 0});
    // Levels have to follow one another without a gap: with copies 1 and 3 but no 2, the search
    // ends after 1.
    for (int level = 1; level <= kMostLods; ++level) {
        const std::string name = ModelLibrary::lod_name(file, level);
        std::string error;
        std::optional<LoadedModel> copy = models_.take(name, &error);
        if (!error.empty() && log_) log_->error(error);
        if (!copy) break;  // no coarser copy: the finer ones (or the model itself) are drawn
        // Written as a negation so that NaN is refused along with zero and negative values. Copies
        // already gathered from finer levels stay in use.
        if (!(copy->lod_detail > 0)) {
            if (log_) log_->error("model " + name + ": a coarse copy without its lod_detail");
            break;
        }
        const ModelMeshes uploaded = upload_model(*copy);
        if (plain.mesh && uploaded.plain) plain.add(uploaded.plain, *copy);
        // A textured part's copy is the one with the same textures; the same triangles are
        // the same walls, drawn from the model's own mesh.
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // parts[i] and textured[i] are the same part. Comparing texture ids works across files
            // because model_texture gives equal images one id.
            const TexturedMesh& mine = meshes.textured[i];
            for (const TexturedMesh& theirs : uploaded.textured)
                if (theirs.base == mine.base && theirs.glow == mine.glow &&
                    theirs.index_count != mine.index_count)
                    parts[i].add(theirs.mesh, *copy);
        }
    }
    renderer_.set_lods(plain.mesh, plain.lods, plain.shadow);
    for (const LodChain& part : parts) renderer_.set_lods(part.mesh, part.lods, part.shadow);
}

// Returns one texture for equal images, whichever file they came from. An empty image gives 0,
// which is the same as having no texture.
TextureId RenderModelAdapter::model_texture(const Image& image) {
    if (image.empty()) return 0;
    // The same facade is embedded in each footprint's file: one copy on the GPU.
    std::uint64_t hash = 1469598103934665603ull;
    for (std::uint8_t byte : image.rgba) hash = (hash ^ byte) * 1099511628211ull;
    // The hash covers only the bytes, so the size is part of the key: a 2 by 8 and a 4 by 4 image
    // of one flat colour have the same bytes.
    const auto key = std::make_tuple(hash, image.width, image.height);
    auto known = model_textures_.find(key);
    if (known == model_textures_.end())
        known = model_textures_
                    .emplace(key, renderer_.upload_texture(image, true, Renderer::Mipmaps::now))
                    .first;
    return known->second;
}

// Lines need at least two points, and a shorter one is dropped before any material work. The
// material tints both end colours, so a gradient along the line is kept.
void RenderModelAdapter::add_line(const LineRenderer& renderer, DrawList& list) {
    LineDraw line;
    line.points = renderer.world_positions();
    if (line.points.size() < 2) return;
    const SurfaceMaterial material = material_for(renderer.material());
    line.width_start = renderer.start_width();
    line.width_end = renderer.end_width();
    line.color_start = multiply(renderer.start_color(), material.color);
    line.color_end = multiply(renderer.end_color(), material.color);
    line.texture = material.main_texture;
    float length = 0;
    for (std::size_t i = 1; i < line.points.size(); ++i)
        length += distance(line.points[i], line.points[i - 1]);
    // Stretch shows the texture once along the whole line; tile repeats it every width.
    line.texture_tile_length = renderer.texture_mode() == LineTextureMode::Tile
                                   ? std::max(renderer.start_width(), 0.01f)
                                   : std::max(length, 0.01f);
    // The material's U offset runs along the line (a scrolling route); repeats wrap.
    line.texture_scroll = std::fmod(material.texture_offset.x, 1.0f);
    line.alignment = renderer.alignment() == tg::LineAlignment::Flat ? gl::LineAlignment::flat
                                                                     : gl::LineAlignment::view;
    line.loop = renderer.loop();
    line.layer = static_cast<std::uint32_t>(renderer.object().layer());
    list.lines.push_back(std::move(line));
}

// Makes one batch for each system. The colour is the system's, tinted by its material if it has
// one, and only the alpha differs between particles.
void RenderModelAdapter::add_particles(const ParticleSystem& system, DrawList& list) {
    if (system.particles().empty()) return;
    ParticleBatch batch;
    batch.shape = shape_for(system.shape());
    batch.additive = system.additive();
    batch.layer = static_cast<std::uint32_t>(system.object().layer());
    Color colour = system.start_color();
    if (system.material()) colour = multiply(colour, system.material()->color);
    // The streak shape is what marks rain; each such particle becomes kDropsPerRainParticle drops,
    // and the reserve below allows for that.
    const bool rain = system.shape() == tg::ParticleShape::Streak;
    batch.particles.reserve(system.particles().size() * (rain ? kDropsPerRainParticle : 1));
    for (const tg::Particle& p : system.particles()) {
        gl::Particle out;
        out.position = p.position;
        out.velocity = p.velocity;
        out.size = p.size;
        out.rotation = p.rotation;
        out.color = colour;
        // Fade in and out over the first and last fifth of a life.
        float life = std::max(p.lifetime, 1e-3f), t = p.age / life;
        // For a life of 2 at age 0.2, t is 0.1 and the alpha is halved; it is full from 0.4 to
        // 1.6. The clamp gives 0 once a particle is past its life.
        out.color.a *= std::clamp(std::min(t, 1 - t) * 5, 0.0f, 1.0f);
        if (rain)
            add_rain_sheet(p, out, batch);
        else
            batch.particles.push_back(out);
    }
    list.particles.push_back(std::move(batch));
}

// A rain particle is a small sheet of drops falling together, as a phone's rain effect draws
// it: a few hundred particles fill the view with streaks. Each drop keeps its place in the
// sheet for the particle's life (the places come from where the particle was born).
void RenderModelAdapter::add_rain_sheet(const tg::Particle& p, const gl::Particle& drop,
                                        ParticleBatch& batch) {
    // Steps back along the velocity to the birth place, which gives the same point each frame only
    // while the velocity is constant. Rounding to steps of about a centimetre absorbs most of the
    // small float differences between frames.
    const Vec3 born = p.position - p.velocity * p.age;
    std::uint32_t h = static_cast<std::uint32_t>(std::lround(born.x * 97.0f)) * 73856093u ^
                      static_cast<std::uint32_t>(std::lround(born.z * 89.0f)) * 19349663u ^
                      static_cast<std::uint32_t>(std::lround(born.y * 83.0f)) * 83492791u;
    h = h * 2654435761u + 0x9e3779b9u;
    // The shifts and xors below turn 0 into 0 for ever, which would put all the extra drops at one
    // same offset.
    if (h == 0) h = 1;
    auto next = [&h] {
        h ^= h << 13;
        h ^= h >> 17;
        h ^= h << 5;
        return static_cast<float>(h & 0xffffu) / 65535.0f - 0.5f;  // -0.5 .. 0.5
    };
    for (int i = 0; i < kDropsPerRainParticle; ++i) {
        gl::Particle out = drop;
        // The first drop stays on the particle itself. The others lie up to 2.5 to each side and 3
        // above or below. The braces fix the order of the three calls, so each drop gets the same
        // numbers every frame.
        if (i > 0) out.position = drop.position + Vec3{next() * 5, next() * 6, next() * 5};
        batch.particles.push_back(out);
    }
}

// Without a material the defaults are used. The relief is looked for only when the main texture is
// an image, since a render target has no file beside it.
SurfaceMaterial RenderModelAdapter::material_for(const MaterialPtr& material) {
    if (!material) return {};
    SurfaceMaterial s = surface_from_material(*material);
    s.main_texture = texture_for(material->main_texture);
    // An image's relief, when there is one, lies beside it as NAME_normal.
    if (s.main_texture && !targets_.count(material->main_texture.get()))
        s.normal_texture = image_named(material->main_texture->name + "_normal");
    return s;
}

// A live render target wins over an image file of the same name. The expired check is needed
// because the key is an address, which a new texture can take over from one that has gone.
TextureId RenderModelAdapter::texture_for(const TexturePtr& texture) {
    if (!texture) return 0;
    if (auto slot = targets_.find(texture.get());
        slot != targets_.end() && !slot->second.texture.expired())
        return renderer_.render_target_texture(slot->second.target);
    return image_named(texture->name);
}

// Searches the folders in order, .png before .jpg. The result is kept even when it is 0, so an
// image added later under a name already missed isn't picked up. repeat is part of the key because
// one image may be needed both wrapped and clamped.
TextureId RenderModelAdapter::image_named(const std::string& name, bool repeat) {
    auto found = images_.find({name, repeat});
    if (found != images_.end()) return found->second;
    TextureId id = 0;
    for (const auto& folder : image_folders_) {
        for (const char* ext : {".png", ".jpg"}) {
            std::filesystem::path path = folder / (name + ext);
            std::error_code ec;
            // The error_code form reports trouble such as an unreadable folder as not existing,
            // where the other form would throw.
            if (!std::filesystem::exists(path, ec)) continue;
            std::string error;
            // Clamped images are the UI's sprites, mostly drawn near their own size.
            id = renderer_.load_texture(
                path.string(), &error, repeat,
                repeat ? Renderer::Mipmaps::now : Renderer::Mipmaps::when_drawn_small);
            if (!id && log_) log_->error("cannot load image " + name + ": " + error);
            // A file that exists but fails to load ends the search in this folder: after a broken
            // .png the .jpg beside it isn't tried, but the next folder is.
            break;
        }
        if (id) break;
    }
    images_.emplace(std::make_pair(name, repeat), id);
    return id;
}

// Finds or makes the GPU target for a camera's texture; 0 means the camera has none. Sizes below
// 16 are raised to 16. The entry holds only a weak reference, so it doesn't keep the texture
// alive.
RenderTargetId RenderModelAdapter::target_for(const TexturePtr& texture) {
    if (!texture) return 0;
    const int w = std::max(texture->width, 16), h = std::max(texture->height, 16);
    auto slot = targets_.find(texture.get());
    if (slot != targets_.end() && !slot->second.texture.expired()) {
        // Compared on each call, so a texture whose size changes gets its target resized the next
        // time a camera draws to it.
        Vec2 size = renderer_.texture_size(renderer_.render_target_texture(slot->second.target));
        if (static_cast<int>(size.x) != w || static_cast<int>(size.y) != h)
            renderer_.resize_render_target(slot->second.target, w, h);
        return slot->second.target;
    }
    // Reuse the target of a texture that has gone, else make one.
    RenderTargetId id = 0;
    // Erasing spoils the iterator, so the loop must leave straight after. The recycled target
    // still has its old size and is resized before use.
    for (auto it = targets_.begin(); it != targets_.end(); ++it)
        if (it->second.texture.expired()) {
            id = it->second.target;
            targets_.erase(it);
            renderer_.resize_render_target(id, w, h);
            break;
        }
    if (!id) id = renderer_.create_render_target(w, h);
    targets_[texture.get()] = {texture, id};
    return id;
}

}  // namespace tg::gl
