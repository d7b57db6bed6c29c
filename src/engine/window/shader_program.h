#pragma once
// A linked GLSL program. Sources are written once in the subset that both "#version 330
// core" and "#version 300 es" accept; the version line (and ES precision) is prefixed here.
#include <string>
#include <unordered_map>

#include "engine/window/gl_api.h"

namespace tg::gl {

class ShaderProgram {
  public:
    ShaderProgram() = default;
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;
    ~ShaderProgram();

    // Compiles and links; on failure `error` holds the compiler's log and the stage.
    // `defines` ("#define X\n" lines) go after the version line, before both sources.
    bool build(const GlApi& gl, const char* name, const char* vertex_source,
               const char* fragment_source, std::string* error, const std::string& defines = {});
    void use() const { gl_->UseProgram(program_); }
    GLint uniform(const char* name);  // -1 when the program has no such uniform
    bool valid() const { return program_ != 0; }

    static std::string prefixed(GlProfile profile, const char* source,
                                const std::string& defines = {});

  private:
    const GlApi* gl_ = nullptr;
    GLuint program_ = 0;
    std::unordered_map<std::string, GLint> uniforms_;
};

// What a draw of the lit program uses. Each is compiled in only where it is used: a software
// rasteriser runs both sides of a branch for every pixel, so a feature switched off by a
// uniform would still cost its work. A variant is the OR of the features a draw needs.
enum LitFeature : unsigned {
    kLitTextured = 1u << 0,     // samples the main texture (else white)
    kLitShadows = 1u << 1,      // the sun's shadow map
    kLitLocalLights = 1u << 2,  // lamps and headlights that reach the mesh
    kLitReflection = 1u << 3,   // glossy paint and wet ground mirror the sky
    kLitGlow = 1u << 4,         // emission
    kLitGlowMap = 1u << 5,      // emission only where the glow map shows it
    kLitWindows = 1u << 6,      // the glow map's windows, each lit or dark by chance
    kLitUnlit = 1u << 7,        // colour and texture only: no light, shadow or reflection
    kLitNormalMap = 1u << 8,    // the texture's relief bends the light (a lit, textured draw)
    kLitInstanced = 1u << 9,    // copies of one mesh in one draw, each placed by its own matrices
    // The fog's kind, two bits (none, linear, exponential, squared exponential): the others'
    // sums then cost nothing.
    kLitFogLinear = 1u << 10,
    kLitFogExponential = 2u << 10,
    kLitFogSquared = 3u << 10,
    kLitFogBits = 3u << 10,
};
constexpr unsigned kLitVariantCount = 1u << 12;
// The "#define" lines of a variant.
std::string lit_defines(unsigned features);

// The renderer's programs.
namespace shaders {
extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyViewVertex;
extern const char* const kSkyFragment;
extern const char* const kSkyBakeFragment;
extern const char* const kUnlitVertex;
extern const char* const kUnlitFragment;
extern const char* const kDropsFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;
extern const char* const kCoverVertex;
extern const char* const kCoverFragment;
}  // namespace shaders

}  // namespace tg::gl
