#pragma once
// The forward renderer: draws a DrawList with the current GL context. It owns the GPU side
// of meshes, textures, render targets and baked fonts; everything per frame comes in the
// list. One instance per context, created after the context is current.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/window/draw_list.h"
#include "engine/window/font_atlas.h"
#include "engine/window/gl_api.h"
#include "engine/window/image_io.h"
#include "engine/window/mesh_library.h"
#include "engine/window/occlusion.h"
#include "engine/window/shader_program.h"

namespace tg::gl {

struct RenderStats {
    int draw_calls = 0;
    int triangles = 0;         // the cameras' views
    int shadow_triangles = 0;  // the shadow pass
    int meshes_culled = 0;
    int meshes_occluded = 0;           // hidden behind buildings (also counted as culled)
    bool shadows_drawn_ahead = false;  // the views sampled the map drawn the frame before
};

// A coarser copy of a mesh, drawn in its place while the mesh shows on screen with a radius
// under `below_pixels`.
struct MeshLod {
    MeshId mesh = 0;
    float below_pixels = 0;
};

class Renderer {
  public:
    explicit Renderer(const GlApi& gl);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Compiles the shaders and makes the built-in resources; false with a message on failure.
    bool init(std::string* error);

    // Meshes: the built-in kinds are made on first use.
    MeshId mesh(MeshKind kind);
    MeshId upload_mesh(const MeshData& data);
    // The mesh's solid core: what lies wholly behind it from a camera is not drawn.
    void set_occluder(MeshId id, const OccluderBox& box);
    // On by default; off draws everything the buildings hide (for comparisons).
    void set_occlusion_culling(bool on) { occlusion_culling_ = on; }
    // Gives a mesh its coarser copies (in any order) and the copy the shadow pass draws in its
    // place (0: the mesh itself). Ids that name no mesh are left out.
    void set_lods(MeshId mesh, std::vector<MeshLod> lods, MeshId shadow = 0);
    // Of a mesh and its copies (coarsest last, as set_lods keeps them), the one drawn when the
    // mesh shows with this radius on screen.
    static MeshId lod_for(MeshId mesh, const std::vector<MeshLod>& lods, float radius_pixels);
    // When a copy that leaves out details of `detail_metres` is drawn for a mesh whose bounds
    // have this radius: once those details would show under kLodDetailPixels. The switch
    // happens at the same distance for every part of a model, whatever its size. Details of a
    // few pixels (window frames, sills, balcony rails) are seen as the texture's shading, not as
    // shapes, and the meshes that carry them cost the rasteriser the most for what they show.
    static constexpr float kLodDetailPixels = 4;
    static float lod_switch_pixels(float mesh_radius, float detail_metres);
    // Casters whose bounds show under this radius in the window's view leave no shadow: a
    // bench's or a bin's beyond some 30-60 m.
    static constexpr float kSmallestShadowRadiusPixels = 10;

    // Textures: RGBA rows from the top. Repeat wraps (tiled ground), else clamps (sprites).
    // Mipmaps made at once, never, or the first time the UI draws the texture well below its
    // size (a sprite drawn near its own size needs none, and they would cost a third more).
    enum class Mipmaps { now, none, when_drawn_small };
    TextureId upload_texture(const Image& image, bool repeat = false,
                             Mipmaps mipmaps = Mipmaps::now);
    TextureId load_texture(const std::string& path, std::string* error, bool repeat = false,
                           Mipmaps mipmaps = Mipmaps::now);
    void update_texture(TextureId id, const Image& image);
    Vec2 texture_size(TextureId id) const;

    // An offscreen colour target whose texture a UI quad or material can show.
    RenderTargetId create_render_target(int width, int height);
    void resize_render_target(RenderTargetId id, int width, int height);
    TextureId render_target_texture(RenderTargetId id) const;

    // A soft horizontal band (clear, white, clear) for shine sweeps over UI faces.
    TextureId shine_texture();

    FontAtlas& font() { return font_; }
    // Why texts are not drawn, when the font could not be loaded (else empty).
    const std::string& font_error() const { return font_error_; }

    // Draws every camera, then the UI, into the window's framebuffer of this size.
    void render(const DrawList& list, int width, int height);
    const RenderStats& stats() const { return stats_; }

    // The window's framebuffer as drawn (before it is presented).
    Image read_pixels(int width, int height) const;

  private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei index_count = 0;
        Vec3 bounds_min, bounds_max;
        std::vector<MeshLod> lods;  // drawn instead when the mesh shows small, coarsest last
        MeshId shadow = 0;          // what the shadow pass draws instead (0: the mesh)
        std::optional<OccluderBox> occluder;
    };
    struct GpuTexture {
        GLuint id = 0;
        int width = 0, height = 0;
        bool flip_y = false;  // render targets store rows from the bottom
        bool mipmaps_when_drawn_small = false;
        std::uint64_t opaque_cells = 0;  // see opaque_cells(); none known for render targets
    };
    void make_mipmaps_if_drawn_small(GpuTexture& texture, const UiQuad& quad);
    // A target a camera draws into every frame keeps two pictures: the one drawn last frame,
    // which its texture shows, and the one being drawn, so that nothing this frame samples a
    // picture still being drawn. The second is made the second time the target is drawn; a
    // target's first picture (and its first at a new size) is drawn where it is shown.
    enum class TargetUse { none, front, back };
    struct GpuTarget {
        GLuint fbo = 0, depth = 0;  // the picture the texture shows
        GLuint back_fbo = 0, back_color = 0;
        TextureId color = 0;
        int width = 0, height = 0;
        bool has_picture = false;  // the texture shows something drawn
        TargetUse this_frame = TargetUse::none;
    };
    struct CameraPass {
        Mat4 view, projection, view_proj;
        Vec3 position, forward;
        int target_width = 0, target_height = 0;
        // A metre's height in the view's pixels: one metre in front of a perspective camera,
        // anywhere in front of an orthographic one.
        float pixels_per_metre = 0;
        bool orthographic = false;
    };
    struct DynamicBuffer {
        GLuint vao = 0, vbo = 0;
        std::size_t capacity = 0;
    };
    struct WorldVertex {
        float x, y, z, u, v;
        std::uint8_t r, g, b, a;
    };
    struct UiVertex {
        float x, y, u, v;
        std::uint8_t r, g, b, a;
    };

    void make_dynamic_buffer(DynamicBuffer& buffer, bool ui);
    void upload_dynamic(DynamicBuffer& buffer, const void* data, std::size_t bytes);
    // Two shadow maps taking turns, each drawn a frame ahead: its casters stand where they
    // will be the next frame (each moved on by its last step), and the next frame's views
    // sample it, so that a software rasteriser never waits for the map it is still drawing.
    // Where the one drawn the frame before does not cover this frame (the camera cut away, the
    // sun turned), the views sample the fresh one.
    struct ShadowMap {
        GLuint fbo = 0, texture = 0;
        Mat4 matrix;  // world to the map's texture coordinates and depth
        Vec3 focus;   // the centre of the square it covers
        Vec3 light_direction;
        // Every caster had an owner, so each stands where it will the next frame.
        bool drawn_ahead = false;
        // Nearly all its casters were casters the frame before (not a new scene).
        bool continues = false;
    };
    void make_shadow_maps();
    // Whether the map was drawn (a light without a direction casts no shadows).
    bool shadow_pass(const DrawList& list, const CameraView& main_camera, int window_height,
                     ShadowMap& map);
    static bool covers_in_turn(const ShadowMap& before, const ShadowMap& fresh);
    // Where a caster will stand the next frame, if it was a caster the frame before too;
    // remembers where it stands now.
    std::optional<Mat4> caster_world_ahead(const MeshDraw& draw, MeshId shadow_mesh);
    void sample_shadows_from(int map);  // -1: none
    // Rows of the window that opaque full-width UI bars (banners) hide at its top and bottom:
    // the 3D views leave them undrawn.
    struct HiddenRows {
        int top = 0, bottom = 0;
    };
    static HiddenRows rows_under_opaque_bars(const DrawList& list, int width, int height);
    static bool any_window_camera_clears_all(const DrawList& list);
    // Where the window's cameras draw this frame: the window itself, or a smaller picture
    // that is stretched over it before the UI.
    struct WindowView {
        GLuint framebuffer = 0;
        int width = 0, height = 0;
        HiddenRows hidden;
    };
    static constexpr float kMinViewScale = 0.25f;
    void begin_window_view(float scale, int width, int height);
    void finish_window_view(int width, int height);
    void camera_pass(const DrawList& list, const CameraView& camera, int width, int height);
    GLuint framebuffer_to_draw(GpuTarget& target);
    void make_back_picture(GpuTarget& target);
    void finish_target_frames();
    // Draws the nearest occluders in view into the pass's occlusion buffer.
    void gather_occluders(const DrawList& list, const CameraView& camera, const CameraPass& pass);
    // Whether the pass's occluders hide the mesh (counted when they do).
    bool occluded(const GpuMesh& mesh, const Mat4& world);
    void draw_meshes(const DrawList& list, const CameraView& camera, const CameraPass& pass,
                     bool transparent);
    // Copies of one small mesh with one look, drawn together in one instanced draw. A copy's
    // look is its mesh, its program variant and its material; `look` hashes them.
    struct CopyKey {
        std::uint64_t look;
        std::uint32_t draw;  // index in the pass's near-to-far order
    };
    static std::uint64_t look_hash(const void* mesh, unsigned features, const SurfaceMaterial& mat);
    // Sorts the keys into runs of one look, nearest copy first, and marks in `runs` each
    // run's first (nearest) draw with the run's range in `keys`; the others stay {0, 0}.
    static void group_copies(std::vector<CopyKey>& keys,
                             std::vector<std::pair<std::uint32_t, std::uint32_t>>& runs);
    // Draws copies of one mesh, placed by their world matrices, with an instanced program.
    void draw_copies(const GpuMesh& mesh, const std::vector<const Mat4*>& worlds);
    // A vertex attribute read once per copy from the instance buffer, `floats` wide, starting
    // `first_float` floats in and `stride` bytes from one copy to the next.
    void per_copy_attribute(GLuint attribute, GLint floats, GLsizei stride,
                            std::size_t first_float);
    bool build_sky_programs(std::string* error);
    void draw_sky(const SkyParams& sky, const CameraPass& pass);
    // The lowest row of a view (y0 to y1) in which the sky can show.
    static int lowest_sky_row(const Environment& env, const CameraView& camera,
                              const CameraPass& pass, int y0, int y1);
    void bake_sky(const SkyParams& sky);
    // A variant of the lit program, and the camera pass its pass uniforms were set for.
    struct LitVariant {
        ShaderProgram program;
        unsigned pass_serial = 0;
    };
    static constexpr unsigned kLitAllLit = kLitTextured | kLitShadows | kLitLocalLights |
                                           kLitReflection | kLitGlow | kLitGlowMap | kLitWindows |
                                           kLitNormalMap | kLitInstanced;
    static constexpr unsigned kLitAllUnlit =
        kLitUnlit | kLitTextured | kLitGlow | kLitGlowMap | kLitWindows;
    // The variant of these features, built on first use; null when it does not compile.
    LitVariant* lit_program(unsigned features, std::string* error);
    // `shadowed`: the draw reaches into the shadow map's box.
    unsigned lit_features(const SurfaceMaterial& material, bool lights_reach, bool shadowed) const;
    void start_lit_pass(LitVariant& variant, const Environment& env, const CameraPass& pass);
    struct Sphere {
        Vec3 centre;
        float radius;
    };
    bool in_shadow_box(const Sphere& bounds) const;
    static unsigned fog_bits(FogMode mode);
    static Sphere world_bounds(const GpuMesh& mesh, const Mat4& world);
    static Sphere world_bounds(Vec3 min, Vec3 max, const Mat4& world);
    // The radius the bounds show with in the pass's pixels; infinite around the camera.
    static float radius_on_screen(const Sphere& bounds, const CameraPass& pass);
    void choose_local_lights(const DrawList& list, const CameraPass& pass);
    // Gathers the pass's lights that reach these bounds for set_local_lights; how many.
    std::size_t lights_reaching(const Sphere& bounds);
    void set_local_lights(ShaderProgram& lit, std::size_t count);
    // The glow map and window lighting of a material, for the lit program.
    void set_material_glow(ShaderProgram& lit, const SurfaceMaterial& material, const Mat4& world);
    void draw_drops(const ScreenDrops& drops, int viewport_w, int viewport_h);
    void draw_lines(const DrawList& list, const CameraView& camera, const CameraPass& pass);
    void draw_particles(const DrawList& list, const CameraView& camera, const CameraPass& pass);
    void draw_ui(const DrawList& list, int width, int height);
    struct PixelBox {
        int x, y, w, h;  // from the window's bottom left
    };
    static PixelBox pixels_of(const Rect& rect, int height);
    static PixelBox clip_box(const Rect& clip, int height);
    static std::optional<PixelBox> solid_box(const UiQuad& quad, int height);
    void clear_box(const PixelBox& box, Color colour);
    void set_environment_uniforms(ShaderProgram& program, const Environment& env,
                                  const CameraPass& pass);
    struct FrustumPlane {
        Vec3 n;
        float d;
    };
    static std::array<FrustumPlane, 6> frustum_planes(const Mat4& view_proj);
    // `viewer` is the window's camera: small casters far from it are left out.
    void draw_shadow_casters(const DrawList& list, const std::array<FrustumPlane, 6>& light_planes,
                             const CameraPass& viewer, ShadowMap& map);
    static bool sphere_visible(Vec3 centre, float radius,
                               const std::array<FrustumPlane, 6>& planes);
    GLuint gl_texture(TextureId id) const;
    TextureId font_texture(int atlas_size);

    static constexpr std::size_t kMaxLocalLights = 8;  // as the lit shader's arrays

    const GlApi& gl_;
    std::array<std::unique_ptr<LitVariant>, kLitVariantCount> lit_variants_;
    unsigned pass_serial_ = 0;  // counts the lit draws' passes
    struct PassLight {
        std::array<float, 4> position, colour, spot;
    };
    std::vector<PassLight> pass_lights_;  // nearest the camera first
    std::vector<float> draw_position_, draw_colour_, draw_spot_;
    ShaderProgram depth_, sky_bake_, drops_, unlit_, ui_, cover_;
    // The window's pixels its UI hides wholly (UI pixels, y down), gathered once a frame and
    // marked nearest in each window view's depth before it is drawn.
    void gather_ui_cover(const DrawList& list);
    void draw_ui_cover(int window_w, int window_h, int target_w, int target_h);
    // A picture cleared opaque keeps its alpha at 1 while it is drawn, and its texture says so.
    void keep_picture_opaque(const CameraView& camera);
    std::vector<Rect> ui_cover_;
    // The sky pass with stars and the sun or moon disc compiled in or left out.
    static constexpr unsigned kSkyStars = 1, kSkyDisc = 2;
    std::array<ShaderProgram, 4> sky_programs_;
    std::vector<GpuMesh> meshes_;  // MeshId - 1
    std::map<MeshKind, MeshId> builtin_meshes_;
    std::vector<GpuTexture> textures_;  // TextureId - 1; the first is plain white
    std::vector<GpuTarget> targets_;    // RenderTargetId - 1
    std::map<int, std::pair<TextureId, int>> font_textures_;  // size -> texture, revision
    TextureId white_ = 0;
    TextureId shine_ = 0;
    RenderTargetId sky_panorama_ = 0;
    std::optional<SkyParams> baked_sky_;  // what the panorama shows
    GLuint empty_vao_ = 0;
    DynamicBuffer world_buffer_, ui_buffer_;
    DynamicBuffer instance_buffer_;  // per-copy model matrices (no vertex array of its own)
    struct ShadowCaster {
        MeshId mesh;  // the copy drawn for the shadow
        const MeshDraw* draw;
    };
    std::vector<ShadowCaster> shadow_casters_;
    // Planes too wide to cull, order or light as one (the ground) are drawn as tiles, each on
    // its own; `tiled_` marks the list's draws they stand for.
    void tile_wide_planes(const DrawList& list);
    std::vector<MeshDraw> plane_tiles_;
    std::vector<char> tiled_;
    std::vector<CopyKey> copy_keys_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> copy_runs_;
    std::vector<char> drawn_;
    std::vector<const Mat4*> copy_worlds_;
    std::vector<float> instance_matrices_;
    std::array<ShadowMap, 2> shadow_maps_;
    int shadow_size_ = 768;  // 9 cm a texel over the shadowed 68 m, one filtered tap
    int draws_since_hand_over_ = 0;
    int fresh_shadow_ = -1;    // the map drawn this frame
    int last_shadow_ = -1;     // the map drawn the frame before
    int sampled_shadow_ = -1;  // the map this frame's views sample
    // Where each owner's shadow casters stood, the frame before and this frame.
    std::unordered_map<std::uint64_t, Mat4> casters_before_, casters_now_;
    // What the pass being drawn samples.
    GLuint shadow_texture_ = 0;
    Mat4 shadow_matrix_;
    unsigned fog_features_ = 0;  // the lit program's fog bits for the list being drawn
    bool shadows_active_ = false;
    HiddenRows hidden_rows_;
    WindowView window_view_;
    RenderTargetId scaled_view_ = 0;  // made when a smaller view is first asked for
    FontAtlas font_;
    std::string font_error_;
    RenderStats stats_;
    bool occlusion_culling_ = true;
    bool occlusion_active_ = false;  // for the pass being drawn
    OcclusionBuffer occlusion_;
    std::vector<std::pair<float, const MeshDraw*>> occluder_queue_;
    std::vector<WorldVertex> world_vertices_;
    std::vector<UiVertex> ui_vertices_;
};

}  // namespace tg::gl
