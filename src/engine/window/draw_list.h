#pragma once
// What the renderer draws in one frame, as plain data. An adapter fills it from the scene's
// render model each frame; the renderer owns no scene state of its own.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/window/mat4.h"
#include "engine/window/sky.h"
#include "platform/math.h"

namespace tg::gl {

// Handles into the renderer's tables. 0 means none: no texture is plain white, render target
// 0 is the window.
using MeshId = std::uint32_t;
using TextureId = std::uint32_t;
using RenderTargetId = std::uint32_t;

// A rectangle: viewports are fractions of the target with the origin at the bottom left;
// UI rects are pixels with the origin at the top left.
struct Rect {
    float x = 0, y = 0, w = 1, h = 1;
    constexpr bool operator==(const Rect&) const = default;
};

struct SurfaceMaterial {
    Color color = Color::white();
    TextureId main_texture = 0;
    Vec2 texture_offset{};
    Vec2 texture_scale{1, 1};
    Color emission = Color::black();  // added on top of lighting (emission keyword on)
    // Where the emission shows (0: everywhere). As windows, when `window_cells` (windows across
    // and up one repeat of the texture) is set: each window is lit or dark by chance, with
    // `lit_windows` of them lit, differently for every building.
    TextureId glow_texture = 0;
    Vec2 window_cells{};
    float lit_windows = 1;
    // The main texture's relief as a normal map (0: flat); only a lit, textured draw uses it.
    TextureId normal_texture = 0;
    Color reflection = Color::black();  // how much of the sky glossy paint reflects (black: matte,
                                        // no highlight either)
    bool unlit = false;                 // colour and texture only, no light or shadow

    constexpr bool operator==(const SurfaceMaterial&) const = default;
};

struct MeshDraw {
    MeshId mesh = 0;
    Mat4 world;
    SurfaceMaterial material;
    std::uint32_t layer = 0;  // 0..31, matched against each camera's culling mask
    bool cast_shadows = true;
    // Whose draw it is, the same from frame to frame (0: no one's): the shadow pass tells from
    // it how a caster moves.
    std::uintptr_t owner = 0;
};

enum class LineAlignment {
    view,  // the ribbon turns to face the camera
    flat,  // the ribbon lies flat, facing up (route lines on the road)
};

struct LineDraw {
    std::vector<Vec3> points;
    float width_start = 0.2f;
    float width_end = 0.2f;
    Color color_start = Color::white();
    Color color_end = Color::white();
    TextureId texture = 0;  // repeats once per `texture_tile_length` metres
    float texture_tile_length = 1;
    float texture_scroll = 0;  // shift of the texture along the line, in repeats
    LineAlignment alignment = LineAlignment::view;
    bool loop = false;
    std::uint32_t layer = 0;
};

enum class ParticleShape {
    soft_dot,  // snow
    streak,    // rain: stretched along its velocity
    flake,     // confetti: a flat, spinning square
};

struct Particle {
    Vec3 position;
    Vec3 velocity;  // streaks stretch along it
    float size = 0.1f;
    float rotation = 0;  // degrees, flakes only
    Color color = Color::white();
};

struct ParticleBatch {
    ParticleShape shape = ParticleShape::soft_dot;
    std::vector<Particle> particles;
    bool additive = false;
    std::uint32_t layer = 0;
};

struct DirectionalLight {
    Vec3 direction = Vec3{-0.4f, -0.8f, 0.45f}.normalized();  // the way the light travels
    Color color = Color::white();
    float intensity = 1;
    bool shadows = true;
};

// A point light, or a spot light when it has a cone (headlights, street lamps).
struct LocalLight {
    Vec3 position;
    Vec3 direction = Vec3::forward();  // where a spot light points
    Color color = Color::white();
    float intensity = 1;
    float range = 10;      // no light beyond it
    float spot_angle = 0;  // the cone's full angle in degrees; 0 for a point light
};

enum class FogMode { off, linear, exponential, exponential_squared };

struct Fog {
    FogMode mode = FogMode::off;
    std::optional<Color> color;   // the sky's horizon colour when not given
    float density = 0.01f;        // exponential modes
    float start = 50, end = 300;  // linear mode, metres
};

struct Environment {
    Color ambient_color{0.55f, 0.6f, 0.7f, 1};
    float ambient_intensity = 1;
    DirectionalLight light;
    Fog fog;
    SkyParams sky = SkyParams::day();
    std::optional<float> ground_height;  // a ground reaching the horizon hides the sky below it
};

enum class CameraClear {
    sky,          // the procedural sky behind everything
    solid_color,  // `background`
    depth_only,   // keep what earlier cameras drew (dashboard and mirror views)
    nothing,
};

// Raindrops running down a camera's view.
struct ScreenDrops {
    float amount = 0;   // 0 none .. 1 a wet windscreen (intensity times fade)
    int quality = 1;    // 1..3: finer drops
    bool blur = false;  // a wet haze over the view behind the drops
    float time = 0;     // seconds, for the drops to run
};

struct CameraView {
    Vec3 position;
    Quat rotation;
    float field_of_view = 60;  // vertical, degrees
    float near_clip = 0.3f;
    float far_clip = 1000;
    bool orthographic = false;
    float orthographic_size = 5;  // half the view's height in metres
    Rect viewport;                // fraction of the target, origin bottom left
    RenderTargetId target = 0;
    CameraClear clear = CameraClear::sky;
    Color background = Color::black();
    std::uint32_t culling_mask = 0xffffffffu;
    float depth = 0;  // cameras draw in increasing depth; ties keep list order
    ScreenDrops drops;
    // Models take their coarse copies as though drawn this much smaller (a map's picture).
    float detail = 1;
};

// 2D drawing in window pixels, origin at the top left, painted in list order.
enum class FillMethod { none, horizontal, vertical, radial360 };

// Where a fill starts: horizontal left or right, vertical bottom or top, radial from the
// bottom, right, top or left edge's middle.
enum class FillOrigin { automatic, left, right, bottom, top };  // automatic: left, bottom, bottom

struct UiQuad {
    Rect rect;
    Color color = Color::white();
    TextureId texture = 0;
    Rect uv{0, 0, 1, 1};  // texture rows from the image's top
    FillMethod fill = FillMethod::none;
    FillOrigin fill_origin = FillOrigin::automatic;
    float fill_amount = 1;
    bool fill_clockwise = true;
    float rotation = 0;        // degrees, clockwise on screen, about `pivot`
    Vec2 pivot{0.5f, 0.5f};    // fraction of rect from its top left
    std::optional<Rect> clip;  // pixels outside are not drawn
};

enum class TextAlign { left, center, right };
enum class TextVerticalAlign { top, middle, bottom };

struct UiText {
    std::string text;  // UTF-8; '\n' breaks lines
    Rect rect;
    float font_size = 32;  // pixels
    Color color = Color::white();
    TextAlign align = TextAlign::left;
    TextVerticalAlign vertical_align = TextVerticalAlign::top;
    bool wrap = true;       // break lines at the rect's width
    bool truncate = false;  // drop lines that do not fit the rect's height
    float line_spacing = 1;
    std::optional<Rect> clip;
};

// One line of text already laid out by the UI toolkit: drawn from the left end of its
// baseline with the same advances and kerning the toolkit measured it with.
struct UiTextRun {
    std::string text;      // UTF-8, one line
    Vec2 baseline_origin;  // pixels, top-left origin
    float font_size = 32;  // pixels
    Color color = Color::white();
    std::optional<Rect> clip;
};

using UiItem = std::variant<UiQuad, UiText, UiTextRun>;

struct DrawList {
    Environment environment;
    std::vector<CameraView> cameras;
    std::vector<MeshDraw> meshes;
    std::vector<LocalLight> local_lights;  // the nearest few to each camera are used
    std::vector<LineDraw> lines;
    std::vector<ParticleBatch> particles;
    std::vector<UiItem> ui;               // over everything, in the window
    Color screen_flash = Color::clear();  // added over the 3D view (lightning)
    // The window's 3D view is drawn at this share of the window's width and height, then
    // stretched to fill it (a graphics-quality choice); the UI is always drawn sharp.
    float view_scale = 1;

    void clear() {
        cameras.clear();
        meshes.clear();
        local_lights.clear();
        lines.clear();
        particles.clear();
        ui.clear();
        screen_flash = Color::clear();
        view_scale = 1;
    }
};

}  // namespace tg::gl
