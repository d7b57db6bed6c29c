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
    bool build(const GlApi& gl, const char* name, const char* vertex_source,
               const char* fragment_source, std::string* error);
    void use() const { gl_->UseProgram(program_); }
    GLint uniform(const char* name);  // -1 when the program has no such uniform
    bool valid() const { return program_ != 0; }

    static std::string prefixed(GlProfile profile, const char* source);

  private:
    const GlApi* gl_ = nullptr;
    GLuint program_ = 0;
    std::unordered_map<std::string, GLint> uniforms_;
};

// The renderer's programs.
namespace shaders {
extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kSkyBakeFragment;
extern const char* const kUnlitVertex;
extern const char* const kUnlitFragment;
extern const char* const kDropsFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;
}  // namespace shaders

}  // namespace tg::gl
