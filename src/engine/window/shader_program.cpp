/*
 * Builds GL programs from GLSL text and holds the text of the renderer's shaders. A build puts a
 * version header and a block of defines ahead of both stage sources, compiles and links them, and
 * keeps the program; after that, uniform locations are looked up by name on first use and cached.
 * The lit shader is one pair of sources compiled many ways: a feature mask becomes the defines
 * that switch its branches. The shader strings carry no version line, so they have to go through
 * the prefixing step. The GlApi given to a build is kept by pointer and has to outlive the object.
 */
#include "engine/window/shader_program.h"

#include <utility>
#include <vector>

namespace tg::gl {

// The test on program_ and gl_ lets an object that holds no program go away without a GL call.
// Where there is one, the context it was made in has to be current still, since the delete goes
// straight to GL.
ShaderProgram::~ShaderProgram() {
    if (program_ && gl_) gl_->DeleteProgram(program_);
}

// GLSL wants the version directive ahead of any other code, so the order is header, defines,
// source. The defines have to end with a newline: kLitFragment starts at once with a uniform
// declaration, which would otherwise become part of the last define. On desktop, the defines
// "#define TG_GLOW" give the version line, then that line, then the source.
std::string ShaderProgram::prefixed(GlProfile profile, const char* source,
                                    const std::string& defines) {
    // GLSL ES gives fragment shaders no default precision for floats, and gives sampler2DShadow
    // none in either stage, so the lit shader would not compile there without these lines. The
    // desktop profile needs no precision statements.
    std::string header = profile == GlProfile::es
                             ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                               "precision highp sampler2D;\nprecision highp sampler2DShadow;\n"
                             : "#version 330 core\n";
    return header + defines + source;
}

// Gives back a shader that the caller has to delete, or 0 with the compiler's message in *log. On
// failure the shader is deleted here, so the caller has nothing to release. The log pointer is
// written without a check and must not be null.
static GLuint compile_stage(const GlApi& gl, GLenum stage, const std::string& source,
                            std::string* log) {
    GLuint shader = gl.CreateShader(stage);
    const char* text = source.c_str();
    // One string with null lengths means GL reads up to the terminating zero. GL copies the text
    // during this call, so the source may be a temporary.
    gl.ShaderSource(shader, 1, &text, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    // A source that does not compile raises no GL error, so the status has to be asked for.
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The reported length counts the terminating zero, and is 0 when the driver has no
        // message. The buffer holds at least one zeroed char, so with a length of 0 nothing is
        // written and the text reads as an empty string instead of running past the end.
        std::vector<char> buffer(static_cast<std::size_t>(length > 1 ? length : 1));
        gl.GetShaderInfoLog(shader, length, nullptr, buffer.data());
        *log = buffer.data();
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

// Compiles the two stages with the same defines, links them and keeps the result. False means that
// a stage or the link failed; the message then names the program and the step that failed, and is
// dropped when error is null. The exits on failure release the GL objects made so far and come
// before program_ is assigned.
bool ShaderProgram::build(const GlApi& gl, const char* name, const char* vertex_source,
                          const char* fragment_source, std::string* error,
                          const std::string& defines) {
    // Only the address is kept: uniform() and the destructor call GL through it long after this
    // returns.
    gl_ = &gl;
    std::string log;
    GLuint vs =
        compile_stage(gl, GL_VERTEX_SHADER, prefixed(gl.profile, vertex_source, defines), &log);
    if (!vs) {
        if (error) *error = std::string("shader ") + name + " (vertex): " + log;
        return false;
    }
    GLuint fs =
        compile_stage(gl, GL_FRAGMENT_SHADER, prefixed(gl.profile, fragment_source, defines), &log);
    if (!fs) {
        // The fragment shader has already been deleted by compile_stage, which leaves just the
        // vertex shader to release.
        gl.DeleteShader(vs);
        if (error) *error = std::string("shader ") + name + " (fragment): " + log;
        return false;
    }
    GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vs);
    gl.AttachShader(program, fs);
    gl.LinkProgram(program);
    // Shaders attached to a program are only marked for deletion, and GL frees them together with
    // the program. Doing this before the link status is read means that both outcomes below have a
    // single object left to look after.
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint ok = 0;
    // Stages that compile can still fail to link, for example when the fragment stage reads an
    // input that the vertex stage does not write. That decides which strings can be paired:
    // kSkyBakeFragment and kDropsFragment read v_ndc from kSkyVertex, while kSkyFragment reads
    // v_ray from kSkyViewVertex.
    gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        // As for the compile log, at least one zeroed char, so that an empty log is still a valid
        // string.
        std::vector<char> buffer(static_cast<std::size_t>(length > 1 ? length : 1));
        gl.GetProgramInfoLog(program, length, nullptr, buffer.data());
        if (error) *error = std::string("shader ") + name + " (link): " + buffer.data();
        gl.DeleteProgram(program);
        return false;
    }
    // Assigned after the link has succeeded, so a failed build does not put an unusable program
    // here. Uniform locations belong to one linked program, which is why the cache is emptied
    // along with the change.
    program_ = program;
    uniforms_.clear();
    return true;
}

// Needs a successful build first, as it asks gl_ about program_. The first request for a name goes
// to GL and later ones are answered from the map. GL answers -1 for a uniform the program does not
// use, such as u_glow_map in a variant without TG_GLOW_MAP; that answer is cached too, and GL
// ignores values set at location -1, so callers need not know which uniforms a variant has kept.
GLint ShaderProgram::uniform(const char* name) {
    auto it = uniforms_.find(name);
    if (it != uniforms_.end()) return it->second;
    GLint location = gl_->GetUniformLocation(program_, name);
    uniforms_.emplace(name, location);
    return location;
}

// Turns a feature mask into the define block for build(): one line per feature bit set, then
// exactly one fog line, even when the mask is 0. With kLitTextured | kLitShadows and no fog bits
// the result defines TG_TEXTURED, TG_SHADOWS and TG_FOG_NONE.
std::string lit_defines(unsigned features) {
    // The names have to match the #ifdef lines in kLitVertex and kLitFragment. A feature bit
    // without a row here is dropped silently, and its variant compiles to the same program as the
    // one without the bit. The fog bits are left out because together they form a number, not
    // separate switches.
    static constexpr std::pair<LitFeature, const char*> kNames[] = {
        {kLitTextured, "TG_TEXTURED"},
        {kLitShadows, "TG_SHADOWS"},
        {kLitLocalLights, "TG_LOCAL_LIGHTS"},
        {kLitReflection, "TG_REFLECTION"},
        {kLitGlow, "TG_GLOW"},
        {kLitGlowMap, "TG_GLOW_MAP"},
        {kLitWindows, "TG_WINDOWS"},
        {kLitUnlit, "TG_UNLIT"},
        {kLitNormalMap, "TG_NORMAL_MAP"},
        {kLitInstanced, "TG_INSTANCED"},
    };
    // Indexed by the value of the fog field, so the order matters. The names must also match the
    // tests in TG_FOG_GLSL: one it does not know would fall through to the branch that reads the
    // kind from u_fog.x at run time.
    static constexpr const char* kFogNames[] = {"TG_FOG_NONE", "TG_FOG_LINEAR",
                                                "TG_FOG_EXPONENTIAL", "TG_FOG_SQUARED"};
    std::string defines;
    // Some bits act only in company. TG_GLOW_MAP and TG_WINDOWS change glow(), which is called
    // under TG_GLOW alone, and TG_UNLIT skips the code that uses shadows, local lights, reflection
    // and the normal map.
    for (const auto& [feature, name] : kNames)
        if (features & feature) defines += std::string("#define ") + name + "\n";
    // Dividing by the field's lowest bit moves the fog field down to a plain index. Bits equal to
    // kLitFogLinear give 1, TG_FOG_LINEAR; twice that gives 2, TG_FOG_EXPONENTIAL. The field must
    // not exceed 3, the last entry of the table.
    defines += std::string("#define ") + kFogNames[(features & kLitFogBits) / kLitFogLinear] + "\n";
    return defines;
}

namespace shaders {

// The instanced variant renames two attributes to the uniforms' names, so main() is the same for
// both. A mat4 attribute takes four locations and a mat3 three, so the copies' data fills 4 to 7
// and 8 to 10, and the vertex arrays must use these numbers. u_uv_transform holds the offset in xy
// and the scale in zw: a coordinate of 0.5 with scale 4 and offset 0.25 becomes 2.25. The normal
// may leave here with any length, as the fragment stage normalises it. v_shadow drops w, which
// holds only while the shadow matrix is orthographic.
const char* const kLitVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
#ifdef TG_INSTANCED
layout(location = 4) in mat4 a_model;  // four columns, one copy after another
layout(location = 8) in mat3 a_normal_matrix;
#define u_model a_model
#define u_normal_matrix a_normal_matrix
#else
uniform mat4 u_model;
uniform mat3 u_normal_matrix;
#endif
uniform mat4 u_view_proj;
uniform mat4 u_shadow_matrix;
uniform vec4 u_uv_transform;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
out vec3 v_shadow;
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_normal = u_normal_matrix * a_normal;
    v_uv = a_uv * u_uv_transform.zw + u_uv_transform.xy;
    v_color = a_color;
    v_shadow = (u_shadow_matrix * world).xyz;
    gl_Position = u_view_proj * world;
}
)";

// Fog and lighting are shared by the lit and unlit programs. The lit program has its fog's kind
// compiled in (TG_FOG_NONE, TG_FOG_LINEAR, TG_FOG_EXPONENTIAL or TG_FOG_SQUARED); without one,
// the kind is read from u_fog.x.
#define TG_FOG_GLSL                                                                 \
    "uniform vec4 u_fog;\n"                                                         \
    "uniform vec3 u_fog_color;\n"                                                   \
    "uniform vec3 u_camera_pos;\n"                                                  \
    "float fog_linear(float d) {\n"                                                 \
    "    return clamp((u_fog.w - d) / max(u_fog.w - u_fog.z, 0.001), 0.0, 1.0);\n"  \
    "}\n"                                                                           \
    "float fog_exponential(float d) { return exp(-u_fog.y * d); }\n"                \
    "float fog_squared(float d) { float k = u_fog.y * d; return exp(-k * k); }\n"   \
    "vec3 apply_fog(vec3 color, vec3 world) {\n"                                    \
    "#if defined(TG_FOG_NONE)\n"                                                    \
    "    return color;\n"                                                           \
    "#else\n"                                                                       \
    "    float d = length(world - u_camera_pos);\n"                                 \
    "#if defined(TG_FOG_LINEAR)\n"                                                  \
    "    float f = fog_linear(d);\n"                                                \
    "#elif defined(TG_FOG_EXPONENTIAL)\n"                                           \
    "    float f = fog_exponential(d);\n"                                           \
    "#elif defined(TG_FOG_SQUARED)\n"                                               \
    "    float f = fog_squared(d);\n"                                               \
    "#else\n"                                                                       \
    "    float mode = u_fog.x;\n"                                                   \
    "    if (mode < 0.5) return color;\n"                                           \
    "    float f = mode < 1.5 ? fog_linear(d) : mode < 2.5 ? fog_exponential(d) : " \
    "fog_squared(d);\n"                                                             \
    "#endif\n"                                                                      \
    "    return mix(u_fog_color, color, f);\n"                                      \
    "#endif\n"                                                                      \
    "}\n"

// The lit program's features are compiled in only where a draw uses them (see LitFeature):
// TG_TEXTURED, TG_SHADOWS, TG_LOCAL_LIGHTS, TG_REFLECTION, TG_GLOW, TG_GLOW_MAP, TG_WINDOWS,
// TG_UNLIT (no light, shadow or reflection at all) and TG_NORMAL_MAP.
const char* const kLitFragment = TG_FOG_GLSL R"(
uniform vec4 u_color;
uniform sampler2D u_texture;
uniform vec3 u_emission;
uniform sampler2D u_glow_map;
uniform sampler2D u_normal_map;
uniform vec4 u_windows;  // windows across and up a repeat, share lit, seed
uniform vec3 u_reflection;
uniform vec3 u_sky_horizon;
uniform vec3 u_light_dir;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform sampler2DShadow u_shadow_map;
uniform float u_shadow_strength;
uniform int u_local_count;
uniform vec4 u_local_position[8];   // xyz, range
uniform vec4 u_local_color[8];      // rgb times intensity
uniform vec4 u_local_spot[8];       // direction, cosine of half the cone (-2: a point light)
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in vec3 v_shadow;
out vec4 frag_color;

float light_visibility(float ndl) {
#ifdef TG_SHADOWS
    vec3 p = v_shadow.xyz;  // the sun's projection is orthographic: w is 1
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float bias = 0.0015 + 0.003 * (1.0 - ndl);
    // One filtered tap: the map compares the four texels around the point and blends them,
    // which softens the edge enough at this map's texel size.
    float lit = texture(u_shadow_map, vec3(p.xy, p.z - bias));
    return mix(1.0, lit, u_shadow_strength);
#else
    return 1.0;
#endif
}

// A shining ground is wet: a sharp, bright highlight of the light, and the sky mirrored most
// in its darker hollows (puddles). Paint shines too, but only ground faces up.
float wetness(vec3 n) {
    return max(u_reflection.r, max(u_reflection.g, u_reflection.b)) * smoothstep(0.85, 0.97, n.y);
}
float wet_highlight(float h, float ndl, float wet) {
    float h2 = h * h, h4 = h2 * h2, h8 = h4 * h4, h16 = h8 * h8, h32 = h16 * h16;
    return h32 * h32 * h32 * ndl * 3.0 * wet;  // a power of 96, by squaring
}

// The emission where the glow map shows it; as windows, each lit or dark by its own chance.
vec3 glow() {
    vec3 g = u_emission;
#ifdef TG_GLOW_MAP
    g *= texture(u_glow_map, vec2(v_uv.x, 1.0 - v_uv.y)).rgb;
#endif
#ifdef TG_WINDOWS
    vec2 cell = floor(v_uv * u_windows.xy);
    float h = fract(sin(dot(cell, vec2(12.9898, 78.233)) + u_windows.w * 43.17) * 43758.5453);
    if (h >= u_windows.z) return vec3(0.0);
    g *= 0.7 + 0.3 * fract(h * 13.7);  // lamps of their own brightness
#endif
    return g;
}

#ifdef TG_NORMAL_MAP
// The normal map's relief (in the texture's own directions) turned onto the surface. The
// meshes carry no tangents: the texture's directions on the surface come from how the position
// and the texture coordinates change from one pixel to the next.
vec3 bumped(vec3 n) {
    vec3 m = texture(u_normal_map, vec2(v_uv.x, 1.0 - v_uv.y)).xyz * 2.0 - 1.0;
    vec3 dp1 = dFdx(v_world), dp2 = dFdy(v_world);
    vec2 duv1 = dFdx(v_uv), duv2 = dFdy(v_uv);
    vec3 dp2perp = cross(dp2, n), dp1perp = cross(n, dp1);
    vec3 t = dp2perp * duv1.x + dp1perp * duv2.x;
    vec3 b = dp2perp * duv1.y + dp1perp * duv2.y;
    float size = max(dot(t, t), dot(b, b));
    if (size <= 0.0) return n;
    // The pixel axes' turn on the surface (a view drawn upside down into a target) flips both.
    float k = inversesqrt(size) * sign(dot(n, cross(dp1, dp2)));
    return normalize(mat3(t * k, b * k, n) * m);
}
#endif

vec3 local_lighting(vec3 n) {
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 8; ++i) {
        if (i >= u_local_count) break;
        vec3 to_light = u_local_position[i].xyz - v_world;
        float range = u_local_position[i].w;
        float d = length(to_light);
        if (d >= range) continue;
        vec3 l = to_light / max(d, 0.0001);
        float x = d / range;
        float falloff = (1.0 - x * x) * (1.0 - x * x) / (1.0 + 8.0 * x * x);
        float cos_half = u_local_spot[i].w;
        if (cos_half > -1.5) {
            float c = dot(-l, u_local_spot[i].xyz);
            falloff *= smoothstep(cos_half, mix(cos_half, 1.0, 0.35), c);
        }
        sum += u_local_color[i].rgb * falloff * max(dot(n, l), 0.0);
    }
    return sum;
}

void main() {
#ifdef TG_TEXTURED
    vec4 tex = texture(u_texture, vec2(v_uv.x, 1.0 - v_uv.y));
#else
    vec4 tex = vec4(1.0);
#endif
    vec3 paint = mix(vec3(1.0), u_color.rgb, v_color.a);
    vec3 base = v_color.rgb * paint * tex.rgb;
    float alpha = u_color.a * tex.a;
#ifdef TG_UNLIT
    vec3 color = base;
#else
    vec3 n = normalize(v_normal);
#ifdef TG_NORMAL_MAP
    n = bumped(n);
#endif
    float ndl = max(dot(n, u_light_dir), 0.0);
    float visible = light_visibility(ndl);
    vec3 sky_fill = u_ambient * (0.8 + 0.2 * n.y);
    vec3 light = sky_fill + u_light_color * ndl * visible;
#ifdef TG_LOCAL_LIGHTS
    light += local_lighting(n);
#endif
    vec3 color = base * light;
#ifdef TG_REFLECTION
    // Only glossy surfaces (paint, glass, wet ground) show the sun's highlight and mirror the
    // sky; matte ones (a material without reflection) are lit by the light alone.
    vec3 to_eye = normalize(u_camera_pos - v_world);
    vec3 half_way = normalize(u_light_dir + to_eye);
    // The highlight's power of 40 by squaring: a software rasteriser's pow is far dearer.
    float h = max(dot(n, half_way), 0.0);
    float h2 = h * h, h4 = h2 * h2, h8 = h4 * h4, h32 = h8 * h8 * h8 * h8;
    float wet = wetness(n);
    float puddle = wet * (1.0 - smoothstep(0.15, 0.45, dot(tex.rgb, vec3(0.33))));
    float spec = h32 * h8 * ndl * 0.25 + wet_highlight(h, ndl, wet);
    color += u_light_color * spec * visible;
    // Mirrored sky, most at grazing angles.
    float facing = 1.0 - max(dot(n, to_eye), 0.0);
    color += u_reflection * u_sky_horizon * (0.15 + 0.85 * facing * facing * facing) *
             (1.0 + 2.0 * puddle);
#endif
#endif
#ifdef TG_GLOW
    color += glow();
#endif
    frag_color = vec4(apply_fog(color, v_world), alpha);
}
)";

// Shadow casters are drawn instanced: each copy's model matrix is an attribute.
const char* const kDepthVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 4) in mat4 a_model;
uniform mat4 u_view_proj;
void main() { gl_Position = u_view_proj * a_model * vec4(a_position, 1.0); }
)";

// The depth comes from the rasteriser, and the white written here carries no information. Nothing
// is sampled or discarded, so a caster's shadow has the shape of its whole mesh, even where its
// material's texture is clear.
const char* const kDepthFragment = R"(
out vec4 frag_color;
void main() { frag_color = vec4(1.0); }
)";

// One triangle with corners (-1, -1), (3, -1) and (-1, 3) covers the whole view, and v_ndc runs
// from -1 to 1 over the visible part. The corners come from gl_VertexID, so the draw is three
// vertices with no attributes. The depth is that of the far plane: with depth testing on, it
// passes against a cleared buffer only if equal depths pass.
const char* const kSkyVertex = R"(
out vec2 v_ndc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    v_ndc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The sky pass's full-screen triangle carries the view ray. The ray from the near plane to
// the far plane is linear in the screen position for both projections, so it is found at the
// three corners (turned by the material's rotation) and the rasteriser spreads it.
const char* const kSkyViewVertex = R"(
uniform mat4 u_inv_view_proj;
uniform vec2 u_turn;  // cos and sin of the rotation
out vec3 v_ray;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vec4 near_p = u_inv_view_proj * vec4(p, -1.0, 1.0);
    vec4 far_p = u_inv_view_proj * vec4(p, 1.0, 1.0);
    vec3 ray = far_p.xyz / far_p.w - near_p.xyz / near_p.w;
    v_ray = vec3(u_turn.x * ray.x - u_turn.y * ray.z, ray.y, u_turn.y * ray.x + u_turn.x * ray.z);
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The sky in two steps. The bake renders the slow part (gradient, glow and clouds) into a
// panorama whenever the sky changes; its alpha is how far above the horizon a direction is,
// which fades the stars and the disc out below it. The sky pass looks the panorama up per
// pixel and adds what must stay sharp (the sun or moon disc, stars), with the tint, exposure
// and rotation a material animates.
//
// The panorama's layout needs no trigonometry to look up. Across, the compass direction as
// a point on the diamond |x| + |z| = 1, measured along its edge from +x (0) through +z (1),
// -x (2) and -z (3) back round; up, the height y / (|x| + |y| + |z|), from -1 straight down
// to 1 straight up. Rows run along the horizon, as the texels do, so the bilinear filter
// leaves no steps across it.
#define TG_SKY_COMMON_GLSL                                     \
    "float hash(vec3 p) {\n"                                   \
    "    p = fract(p * 0.3183099 + vec3(0.1, 0.2, 0.3));\n"    \
    "    p *= 17.0;\n"                                         \
    "    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));\n" \
    "}\n"

// panorama_direction() is the inverse of the lookup in kSkyFragment, so the two must change
// together. Across, p.x = -1 gives +x, -0.5 gives +z, 0 gives -x and 0.5 gives -z; both ends of a
// row meet at +x. The 0.12 added to dir.y keeps the cloud coordinates finite at the horizon, where
// the clouds are faded out anyway. More cover lowers the noise a cloud needs: at 0.5 the
// smoothstep runs from 0.5 to 0.8 over n + 0.125, so clouds begin at n = 0.375 and are full at
// 0.675.
const char* const kSkyBakeFragment = TG_SKY_COMMON_GLSL R"(
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
uniform vec4 u_sky_params;  // sun size, glow, stars, clouds
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform vec3 u_cloud_color;
in vec2 v_ndc;
out vec4 frag_color;

float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float a = hash(vec3(i, 0.0));
    float b = hash(vec3(i + vec2(1.0, 0.0), 0.0));
    float c = hash(vec3(i + vec2(0.0, 1.0), 0.0));
    float d = hash(vec3(i + vec2(1.0, 1.0), 0.0));
    return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}
float fbm(vec2 p) {
    float sum = 0.0;
    float amp = 0.5;
    for (int i = 0; i < 4; ++i) {
        sum += amp * noise(p);
        p = p * 2.03 + vec2(1.7, 9.2);
        amp *= 0.5;
    }
    return sum;
}

// The direction a texel of the panorama shows (p from -1 to 1 across and up).
vec3 panorama_direction(vec2 p) {
    float round_edge = 2.0 * p.x + 2.0;  // 0..4 along the diamond
    float x = round_edge < 2.0 ? 1.0 - round_edge : round_edge - 3.0;
    float z = (1.0 - abs(x)) * (round_edge < 2.0 ? 1.0 : -1.0);
    float level = 1.0 - abs(p.y);
    return normalize(vec3(x * level, p.y, z * level));
}

void main() {
    vec3 dir = panorama_direction(v_ndc);
    vec3 color;
    if (dir.y >= 0.0) color = mix(u_horizon, u_zenith, pow(min(dir.y, 1.0), 0.6));
    else color = mix(u_horizon, u_ground, min(1.0, -dir.y * 4.0));
    float above = smoothstep(-0.02, 0.06, dir.y);
    float d = dot(dir, normalize(u_sun_dir));
    float glow = u_sky_params.y * (pow(max(d, 0.0), 48.0) + 0.25 * pow(max(d, 0.0), 6.0));
    color += u_sun_color * glow * above;
    if (u_sky_params.w > 0.0 && dir.y > 0.0) {
        vec2 uv = dir.xz / (dir.y + 0.12) * 1.6;
        float n = fbm(uv);
        float cover = u_sky_params.w;
        float cloud = smoothstep(1.0 - cover * 0.9 - 0.05, 1.15 - cover * 0.7, n + cover * 0.25);
        cloud *= smoothstep(0.0, 0.25, dir.y);
        color = mix(color, u_cloud_color * (0.85 + 0.3 * n), cloud * 0.9);
    }
    frag_color = vec4(color, above);
}
)";

// Stars (TG_SKY_STARS) and the sun or moon disc (TG_SKY_DISC) are compiled in only for skies
// that show them.
const char* const kSkyFragment = TG_SKY_COMMON_GLSL R"(
uniform sampler2D u_panorama;
uniform vec3 u_sky_scale;  // tint times exposure
#ifdef TG_SKY_STARS
uniform float u_star_light;
#endif
#ifdef TG_SKY_DISC
uniform vec3 u_sun_dir;
uniform vec3 u_disc_color;
uniform vec2 u_disc_edge;  // cosines of the disc's outer and inner radius
#endif
in vec3 v_ray;
out vec4 frag_color;

void main() {
    float level = max(abs(v_ray.x) + abs(v_ray.z), 1e-20);  // a view straight up or down
    float across = v_ray.x / level;
    float round_edge = v_ray.z >= 0.0 ? 1.0 - across : 3.0 + across;
    float height = v_ray.y / (level + abs(v_ray.y));
    vec4 texel = textureLod(u_panorama, vec2(round_edge * 0.25, height * 0.5 + 0.5), 0.0);
    vec3 color = texel.rgb;
#if defined(TG_SKY_STARS) || defined(TG_SKY_DISC)
    vec3 dir = normalize(v_ray);
    float above = texel.a;
#endif
#ifdef TG_SKY_STARS
    vec3 cell = floor(dir * 220.0);
    float star = step(0.9965, hash(cell)) * (0.5 + 0.5 * hash(cell + 7.0));
    color += vec3(star * u_star_light * above);
#endif
#ifdef TG_SKY_DISC
    float disc = smoothstep(u_disc_edge.x, u_disc_edge.y, dot(dir, u_sun_dir));
    color = mix(color, u_disc_color, disc * above);
#endif
    frag_color = vec4(color * u_sky_scale, 1.0);
}
)";

#undef TG_SKY_COMMON_GLSL

// Drops on glass over a viewport: still beads in a grid of cells plus drops that run down in
// columns, each catching light at its top and shading at its rim. Drawn with the sky's
// full-screen triangle.
const char* const kDropsFragment = R"(
uniform vec4 u_viewport;  // x, y, width, height in pixels
uniform float u_time;
uniform float u_amount;
uniform float u_cell;     // pixels
uniform float u_haze;
in vec2 v_ndc;
out vec4 frag_color;

float hash2(vec2 p) {
    p = fract(p * vec2(123.34, 456.21));
    p += dot(p, p + 45.32);
    return fract(p.x * p.y);
}

// Coverage and light of the drop in this cell, if the cell has one.
vec2 drop(vec2 px, float cell, float speed, float threshold) {
    vec2 g = px / cell;
    float column = floor(g.x);
    g.y += u_time * speed * (0.6 + hash2(vec2(column, 3.1)));
    vec2 id = floor(g);
    vec2 f = fract(g) - 0.5;
    float h = hash2(id);
    if (h > threshold) return vec2(0.0);
    vec2 centre = vec2(hash2(id + 7.7) - 0.5, hash2(id + 3.3) - 0.5) * 0.5;
    float radius = 0.12 + 0.18 * hash2(id + 1.9);
    vec2 d = (f - centre) / radius;
    d.y *= speed > 0.0 ? 0.8 : 1.0;
    float r = length(d);
    if (r >= 1.0) return vec2(0.0);
    float edge = smoothstep(1.0, 0.75, r);
    float light = clamp(0.6 - d.y * 0.5 - d.x * 0.2, 0.0, 1.0);
    return vec2(edge, light);
}

void main() {
    vec2 px = (v_ndc * 0.5 + 0.5) * u_viewport.zw;
    px.y = u_viewport.w - px.y;  // drops run down the screen
    vec2 still = drop(px, u_cell, 0.0, u_amount * 0.55);
    vec2 running = drop(px, u_cell * 2.3, -0.35, u_amount * 0.3);
    vec2 d = still.x > running.x ? still : running;
    float alpha = d.x * (0.25 + 0.35 * d.y) * min(u_amount * 2.0, 1.0);
    vec3 color = mix(vec3(0.05, 0.06, 0.08), vec3(0.95), d.y);
    float haze = u_haze * u_amount;
    frag_color = vec4(mix(vec3(0.7, 0.72, 0.75), color, d.x), max(alpha, haze));
}
)";

// Positions are already in world space: there is no model matrix, and the same value serves the
// fog distance. The attributes are numbered differently from the lit mesh's, with the texture
// coordinate at 1 and the colour at 2, so a mesh's vertex array does not fit this program.
const char* const kUnlitVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_view_proj;
out vec3 v_world;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_world = a_position;
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_view_proj * vec4(a_position, 1.0);
}
)";

// A flake (3) matches no branch and keeps its plain vertex colour. Pixels with an alpha under
// 0.004, about one step of an 8-bit channel, are dropped as they would not show. Without a fog
// define the kind comes from u_fog.x: 0 none, 1 linear, 2 exponential, 3 squared; y is the
// density, z and w the start and end. Linear fog from 50 to 250 leaves a point at distance 100
// with 150 / 200 = 0.75 of its own colour. Fog changes the colour and leaves the alpha alone.
const char* const kUnlitFragment = TG_FOG_GLSL R"(
uniform sampler2D u_texture;
uniform float u_shape;  // 0 textured ribbon, 1 soft dot, 2 streak, 3 flake
in vec3 v_world;
in vec2 v_uv;
in vec4 v_color;
out vec4 frag_color;
void main() {
    vec4 c = v_color;
    if (u_shape < 0.5) {
        c *= texture(u_texture, v_uv);
    } else if (u_shape < 1.5) {
        float r = length(v_uv * 2.0 - 1.0);
        c.a *= smoothstep(1.0, 0.2, r);
    } else if (u_shape < 2.5) {
        float across = 1.0 - abs(v_uv.x * 2.0 - 1.0);
        float along = smoothstep(0.0, 0.3, v_uv.y) * smoothstep(1.0, 0.7, v_uv.y);
        c.a *= across * along;
    }
    if (c.a < 0.004) discard;
    frag_color = vec4(apply_fog(c.rgb, v_world), c.a);
}
)";

// Positions are in UI pixels from the top left with y down, and u_screen is the screen's size in
// the same unit, neither side zero. On an 800 by 600 screen the point (200, 150) lands at (-0.5,
// 0.5) in clip space; the y term is subtracted from 1 to turn the axis up.
const char* const kUiVertex = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_position.x / u_screen.x * 2.0 - 1.0, 1.0 - a_position.y / u_screen.y * 2.0,
                       0.0, 1.0);
}
)";

// The UI's wholly opaque parts, nearest in the depth buffer and nothing in colour.
const char* const kCoverVertex = R"(
layout(location = 0) in vec2 a_position;
uniform vec2 u_screen;
void main() {
    gl_Position = vec4(a_position.x / u_screen.x * 2.0 - 1.0, 1.0 - a_position.y / u_screen.y * 2.0,
                       -1.0, 1.0);
}
)";

// The output is zero in colour and alpha, but it is still an output: whether the picture's colour
// stays as it was rests on the draw's colour mask or blending. The useful result is the depth from
// kCoverVertex, at the near plane, which makes later geometry behind it fail a less-than depth
// test.
const char* const kCoverFragment = R"(
out vec4 frag_color;
void main() { frag_color = vec4(0.0); }
)";

// A single product serves textured and flat quads: with a plain white texture the vertex colour
// comes through unchanged, and with a white vertex colour the texture does. Alphas multiply as
// well, so 0.5 in both gives 0.25. The texture coordinate is used as it comes, without the
// vertical flip that the lit shader makes, so the vertices have to allow for the texture's row
// order.
const char* const kUiFragment = R"(
uniform sampler2D u_texture;
in vec2 v_uv;
in vec4 v_color;
out vec4 frag_color;
void main() { frag_color = texture(u_texture, v_uv) * v_color; }
)";

#undef TG_FOG_GLSL

}  // namespace shaders

}  // namespace tg::gl
