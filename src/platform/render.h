#pragma once
// The render model: what the world looks like, as plain state that the headless backend keeps
// and the windowed renderer draws. Render settings (sky, ambient light, fog) are world-wide;
// lights, cameras, mesh and line renderers and particle systems are components, drawn with
// their objects' world transforms.
//
// Visibility: at the end of every frame each renderer is tested against the view frustum of
// every enabled camera in an active object (and the camera's layer mask). A renderer that
// starts being seen by any camera calls on_became_visible on every component of its object;
// one that stops being seen by all of them (or is disabled, or its object deactivated) calls
// on_became_invisible. This runs headless too.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/world.h"

namespace tg {

class Camera;
class Renderer;
class Light;
class ParticleSystem;

// An axis-aligned box in world (or local) units.
struct Bounds {
    Vec3 center;
    Vec3 extents;  // half the size along each axis

    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2; }
    static Bounds from_min_max(Vec3 min, Vec3 max) {
        return {(min + max) * 0.5f, (max - min) * 0.5f};
    }
    bool contains(Vec3 p) const;
    bool intersects(const Bounds& other) const;
    void encapsulate(Vec3 p);
    bool operator==(const Bounds&) const = default;
};

// ---- render settings --------------------------------------------------------------------

enum class FogMode { Linear, Exponential, ExponentialSquared };

// The world-wide look: sky, ambient light and fog. Scene builders set them when they build;
// they are not reset by a scene load.
struct RenderSettings {
    MaterialPtr skybox;  // the sky's material; its name picks the sky (day, night, rain, snow)
    Color ambient_light{0.55f, 0.6f, 0.7f, 1};
    float ambient_intensity = 1;
    bool fog = false;
    FogMode fog_mode = FogMode::ExponentialSquared;
    Color fog_color{0.5f, 0.5f, 0.5f, 1};
    float fog_density = 0.01f;
    float fog_start_distance = 0;
    float fog_end_distance = 300;
    // The height of a ground that reaches the horizon all round: under the horizon it hides
    // the sky, which is then drawn only above. None: the sky may show anywhere.
    std::optional<float> ground_height;

    // This world's settings.
    static RenderSettings& of(World& world);
};

// ---- lights -----------------------------------------------------------------------------

enum class LightType { Directional, Point, Spot };
enum class LightShadows { None, Hard, Soft };

// A light shining along its object's forward direction (directional and spot) or from its
// position (point and spot).
class Light : public Component {
  public:
    LightType type() const { return type_; }
    void set_type(LightType type) { type_ = type; }
    Color color() const { return color_; }
    void set_color(Color color) { color_ = color; }
    float intensity() const { return intensity_; }
    void set_intensity(float intensity);
    LightShadows shadows() const { return shadows_; }
    void set_shadows(LightShadows shadows) { shadows_ = shadows; }
    float range() const { return range_; }
    void set_range(float range);
    float spot_angle() const { return spot_angle_; }
    void set_spot_angle(float degrees);

  protected:
    void awake() override;

  private:
    LightType type_ = LightType::Directional;
    Color color_ = Color::white();
    float intensity_ = 1;
    LightShadows shadows_ = LightShadows::Soft;
    float range_ = 10;
    float spot_angle_ = 30;
};

// ---- cameras ----------------------------------------------------------------------------

enum class CameraClear { Skybox, SolidColor, DepthOnly, Nothing };

// Where a camera draws on its target, in fractions with the origin at the bottom left.
struct ViewportRect {
    float x = 0, y = 0, width = 1, height = 1;
    bool operator==(const ViewportRect&) const = default;
};

// A plane n.x + d = 0; points with n.x + d >= 0 are inside.
struct Plane {
    Vec3 normal;
    float d = 0;
    float distance(Vec3 p) const { return dot(normal, p) + d; }
};

struct Frustum {
    Plane planes[6];  // near, far, left, right, bottom, top
    // Conservative: a box near a corner outside may still count as inside.
    bool intersects(const Bounds& bounds) const;
    bool contains(Vec3 point) const;
};

// A view of the world from its object's position along its forward direction. Cameras draw
// in increasing depth; one with a target texture draws into it instead of the screen.
class Camera : public Component {
  public:
    float field_of_view() const { return field_of_view_; }  // vertical, degrees
    void set_field_of_view(float degrees);
    float near_clip() const { return near_clip_; }
    void set_near_clip(float distance);
    float far_clip() const { return far_clip_; }
    void set_far_clip(float distance);
    bool orthographic() const { return orthographic_; }
    void set_orthographic(bool on) { orthographic_ = on; }
    float orthographic_size() const { return orthographic_size_; }  // half the view's height
    void set_orthographic_size(float size) { orthographic_size_ = size; }
    ViewportRect viewport() const { return viewport_; }
    void set_viewport(ViewportRect rect) { viewport_ = rect; }
    const TexturePtr& target_texture() const { return target_texture_; }
    void set_target_texture(TexturePtr texture) { target_texture_ = std::move(texture); }
    float depth() const { return depth_; }
    void set_depth(float depth) { depth_ = depth; }
    std::uint32_t culling_mask() const { return culling_mask_; }
    void set_culling_mask(std::uint32_t mask) { culling_mask_ = mask; }
    CameraClear clear() const { return clear_; }
    void set_clear(CameraClear clear) { clear_ = clear; }
    Color background() const { return background_; }
    void set_background(Color color) { background_ = color; }
    // How much of the models' fine detail its picture shows, 1 for all it can show: a map's
    // picture, which needs only the streets and the blocks, takes the models' coarse copies as
    // though it were drawn this much smaller (0.01 at the least).
    float detail() const { return detail_; }
    void set_detail(float share);

    // Width over height of what it draws into (its texture, else the screen) and viewport.
    float aspect() const;
    Frustum frustum() const;
    // Whether a world-space box on this layer is inside the view.
    bool sees(const Bounds& world_bounds, int layer = 0) const;

  protected:
    void awake() override;

  private:
    float field_of_view_ = 60;
    float near_clip_ = 0.3f;
    float far_clip_ = 1000;
    bool orthographic_ = false;
    float orthographic_size_ = 5;
    ViewportRect viewport_;
    TexturePtr target_texture_;
    float depth_ = 0;
    std::uint32_t culling_mask_ = 0xffffffffu;
    CameraClear clear_ = CameraClear::Skybox;
    Color background_ = Color::black();
    float detail_ = 1;
};

// ---- renderers --------------------------------------------------------------------------

// Anything drawn with a material. Its visibility is what the last end of frame measured.
class Renderer : public Component {
  public:
    const MaterialPtr& material() const { return material_; }
    void set_material(MaterialPtr material) { material_ = std::move(material); }
    bool cast_shadows() const { return cast_shadows_; }
    void set_cast_shadows(bool on) { cast_shadows_ = on; }

    // Seen by at least one camera at the end of the last frame. The end of frame measures only
    // renderers something listens to: a component of its object answers the visibility
    // calls, or is_visible was read before. At its first reading it is measured at once
    // against the views of the last end of frame, where it stands now.
    bool is_visible() const;
    // Whether the end of frame may measure its visibility at all (on unless turned off). Off:
    // it reads as not visible, and its object hears no visibility calls.
    void set_visibility_tracked(bool on) { visibility_tracked_ = on; }
    bool visibility_tracked() const { return visibility_tracked_; }
    // The box around what it draws, in its object's own units.
    virtual Bounds local_bounds() const = 0;
    // The world-space box around what it draws.
    virtual Bounds bounds() const;

  protected:
    void awake() override;

  private:
    friend class RenderSystem;
    Bounds world_box(const Bounds& local) const;

    MaterialPtr material_;
    bool cast_shadows_ = true;
    mutable bool visible_ = false;
    bool visibility_tracked_ = true;
    mutable bool visibility_read_ = false;
    bool visibility_measured_ = false;  // by the last end of frame
    // The last world box, kept while the pose and the local box stay the same (most
    // renderers stand still: buildings, streets, props).
    mutable bool box_kept_ = false;
    mutable std::uint64_t box_pose_revision_ = 0;
    mutable Bounds box_local_;
    mutable Bounds box_world_;
};

// The shapes a mesh renderer draws. Sizes: a 1 m cube, a 1 m sphere, a cylinder and a
// capsule 2 m tall and 1 m across, a 10 m plane facing up, a 1 m quad facing -Z, a flat
// arrow 1 m long along +Z; a named model ("truck", "trailer", "car", "pedestrian") stands
// on the ground at its origin facing +Z.
enum class PrimitiveKind { Box, Cylinder, Sphere, Capsule, Plane, Quad, Arrow, Model };
const char* to_string(PrimitiveKind kind);

class MeshRenderer : public Renderer {
  public:
    PrimitiveKind kind() const { return kind_; }
    void set_primitive(PrimitiveKind kind) { kind_ = kind; }
    const std::string& model() const { return model_; }
    // A named model with the box around it in its own units.
    void set_model(const std::string& name, Bounds local_bounds);

    Bounds local_bounds() const override;
    // Replaces the shape's own box (for models and scaled content).
    void set_local_bounds(Bounds bounds);

  private:
    PrimitiveKind kind_ = PrimitiveKind::Box;
    std::string model_;
    bool has_bounds_ = false;
    Bounds bounds_;
};

// A mesh renderer of a character's body.
class SkinnedMeshRenderer : public MeshRenderer {};

enum class LineAlignment { View, Flat };  // facing the camera, or lying flat facing up
enum class LineTextureMode { Stretch, Tile };

// A ribbon through a list of points.
class LineRenderer : public Renderer {
  public:
    int position_count() const { return static_cast<int>(positions_.size()); }
    // New points are at the origin; extra points are dropped. Negative counts are refused.
    void set_position_count(int count);
    Vec3 position(int index) const;
    // Out-of-range indices are refused with an error and change nothing.
    void set_position(int index, Vec3 point);
    const std::vector<Vec3>& positions() const { return positions_; }
    void set_positions(std::vector<Vec3> points) { positions_ = std::move(points); }

    bool use_world_space() const { return use_world_space_; }
    void set_use_world_space(bool on) { use_world_space_ = on; }
    bool loop() const { return loop_; }
    void set_loop(bool on) { loop_ = on; }
    float start_width() const { return start_width_; }
    float end_width() const { return end_width_; }
    void set_width(float start, float end);
    Color start_color() const { return start_color_; }
    Color end_color() const { return end_color_; }
    void set_colors(Color start, Color end);
    LineAlignment alignment() const { return alignment_; }
    void set_alignment(LineAlignment alignment) { alignment_ = alignment; }
    LineTextureMode texture_mode() const { return texture_mode_; }
    void set_texture_mode(LineTextureMode mode) { texture_mode_ = mode; }

    // The points in world space.
    std::vector<Vec3> world_positions() const;
    Bounds local_bounds() const override;
    Bounds bounds() const override;

  private:
    std::vector<Vec3> positions_;
    bool use_world_space_ = true;
    bool loop_ = false;
    float start_width_ = 0.2f;
    float end_width_ = 0.2f;
    Color start_color_ = Color::white();
    Color end_color_ = Color::white();
    LineAlignment alignment_ = LineAlignment::View;
    LineTextureMode texture_mode_ = LineTextureMode::Stretch;
};

// ---- particles --------------------------------------------------------------------------

enum class ParticleShape {
    SoftDot,  // snow
    Streak,   // rain: stretched along its velocity
    Flake,    // confetti: a flat spinning square
};

struct Particle {
    Vec3 position;  // world space
    Vec3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 0.1f;
    float rotation = 0;  // degrees
};

struct EmissionModule {
    bool enabled = true;
    float rate_over_time = 10;  // particles per second
};

// Particles emitted inside a box around its object, moving with a start velocity and gravity.
// The particles are simulated at the end of each frame in scaled time, headless too.
class ParticleSystem : public Component {
  public:
    void play();
    // Stops emitting; the live particles are cleared too.
    void stop();
    bool is_playing() const { return playing_; }
    bool play_on_awake() const { return play_on_awake_; }
    void set_play_on_awake(bool on) { play_on_awake_ = on; }

    int max_particles() const { return max_particles_; }
    void set_max_particles(int count);
    EmissionModule& emission() { return emission_; }
    const EmissionModule& emission() const { return emission_; }

    ParticleShape shape() const { return shape_; }
    void set_shape(ParticleShape shape) { shape_ = shape; }
    Color start_color() const { return start_color_; }
    void set_start_color(Color color) { start_color_ = color; }
    float start_size() const { return start_size_; }
    void set_start_size(float size) { start_size_ = size; }
    float start_lifetime() const { return start_lifetime_; }
    void set_start_lifetime(float seconds);
    Vec3 start_velocity() const { return start_velocity_; }
    void set_start_velocity(Vec3 velocity) { start_velocity_ = velocity; }
    Vec3 gravity() const { return gravity_; }
    void set_gravity(Vec3 gravity) { gravity_ = gravity; }
    Vec3 emitter_size() const { return emitter_size_; }  // the box particles start in
    void set_emitter_size(Vec3 size) { emitter_size_ = size; }
    const MaterialPtr& material() const { return material_; }
    void set_material(MaterialPtr material) { material_ = std::move(material); }
    bool additive() const { return additive_; }
    void set_additive(bool on) { additive_ = on; }

    const std::vector<Particle>& particles() const { return particles_; }
    void simulate(float dt, std::mt19937& random);

  protected:
    void awake() override;
    void on_enable() override;   // plays when it plays on awake
    void on_disable() override;  // stops

  private:
    bool playing_ = false;
    bool play_on_awake_ = true;
    int max_particles_ = 1000;
    EmissionModule emission_;
    ParticleShape shape_ = ParticleShape::SoftDot;
    Color start_color_ = Color::white();
    float start_size_ = 0.1f;
    float start_lifetime_ = 5;
    Vec3 start_velocity_{0, -5, 0};
    Vec3 gravity_{};
    Vec3 emitter_size_{10, 0, 10};
    MaterialPtr material_;
    bool additive_ = false;
    float emit_debt_ = 0;
    std::vector<Particle> particles_;
};

// ---- the render system ------------------------------------------------------------------

// Keeps the world's render settings and every light, camera, renderer and particle system
// that has woken, and runs visibility and particles at the end of each frame.
class RenderSystem : public System {
  public:
    static constexpr SystemSlot kSlot = SystemSlot::render;
    static constexpr Vec2 kHeadlessScreen{1280, 720};

    // This world's render system (created on first use).
    static RenderSystem& of(World& world);
    explicit RenderSystem(World& world);

    RenderSettings& settings() { return settings_; }
    Vec2 screen_size() const { return screen_size_; }
    void set_screen_size(Vec2 size);

    // Live components, in the order they woke (enabled or not).
    std::vector<Camera*> cameras() const;
    void cameras(std::vector<Camera*>& out) const;  // into a list the caller keeps
    std::vector<Renderer*> renderers() const;
    std::vector<Light*> lights() const;
    std::vector<ParticleSystem*> particle_systems() const;
    // The enabled cameras of active objects, in drawing order (increasing depth).
    std::vector<Camera*> drawing_cameras() const;

    // Re-measures the visibility of every renderer something listens to and raises the
    // visibility callbacks.
    void update_visibility();
    // Whether the views of the last end of frame see `renderer` where it is now.
    bool seen_by_last_views(const Renderer& renderer) const;

    void end_frame(World& world) override;

    // Registration (called by the components when they wake).
    void add(Camera& camera) { cameras_.emplace_back(camera); }
    void add(Renderer& renderer) { renderers_.emplace_back(renderer); }
    void add(Light& light) { lights_.emplace_back(light); }
    void add(ParticleSystem& particles) { particle_systems_.emplace_back(particles); }

  private:
    template <typename T>
    static std::vector<T*> live(std::vector<Ref<T>>& list);

    RenderSettings settings_;
    Vec2 screen_size_ = kHeadlessScreen;
    mutable std::vector<Ref<Camera>> cameras_;
    mutable std::vector<Ref<Renderer>> renderers_;
    mutable std::vector<Ref<Light>> lights_;
    mutable std::vector<Ref<ParticleSystem>> particle_systems_;
    struct VisibilityView {
        Frustum frustum;
        std::uint32_t mask;
    };
    std::vector<VisibilityView> visibility_views_;  // kept between frames to spare allocations
    std::mt19937 random_;
};

}  // namespace tg
