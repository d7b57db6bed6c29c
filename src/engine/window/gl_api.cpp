/*
 * Fills the GlApi table from the current context, one function at a time, and stops at the first
 * name SDL cannot resolve.
 */
#include "engine/window/gl_api.h"

#include <SDL.h>

namespace tg::gl {

bool GlApi::load(GlProfile context_profile, std::string* error) {
    profile = context_profile;
// The # operator turns the entry ActiveTexture into the lookup string "glActiveTexture".
#define TG_GL_LOAD(type, name)                                              \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));       \
    if (!name) {                                                            \
        if (error) *error = "OpenGL function gl" #name " is not available"; \
        return false;                                                       \
    }
    TG_GL_FUNCTIONS(TG_GL_LOAD)
#undef TG_GL_LOAD
    return true;
}

}  // namespace tg::gl
