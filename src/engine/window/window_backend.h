#pragma once
// The game's window: an SDL2 window with an OpenGL 3.3 core context (OpenGL ES 3.0 where
// core is not to be had), its events as plain data, and the renderer that draws into it.
//
// A frame:   auto& events = window->poll_events();   // platform events phase
//            ... fill a DrawList from the scene ...
//            window->draw(list);
//            window->screenshot("shot.png", &error);  // optional: the frame just drawn
//            window->present();                       // swap (waits for vsync when on)
//                                                     // or, in software, at the next draw
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/window/draw_list.h"
#include "engine/window/gl_api.h"
#include "engine/window/image_io.h"
#include "engine/window/renderer.h"

struct SDL_Window;
typedef void* SDL_GLContext;
struct _SDL_GameController;

namespace tg::gl {

struct WindowOptions {
    std::string title = "Truck Game";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;  // a borderless window over the desktop
    bool resizable = true;
    bool vsync = true;
    bool hidden = false;      // for rendering tests and screenshots
    bool controllers = true;  // open game controllers as they are connected
    bool force_es = false;    // OpenGL ES 3.0 even where desktop core exists (as on phones)
    bool paced = true;        // false: frames as fast as they come (to measure their cost)
};

enum class WindowEventType {
    quit,
    resized,     // `size` holds the new drawable size
    background,  // the window lost focus or was minimised
    foreground,  // focused and shown again
    key_down,    // `key` and `scancode` are SDL's names ("Left", "W", "Space", "F12")
    key_up,
    text_input,    // `text` (UTF-8) for focused input fields
    pointer_down,  // mouse: `button` 1 left, 2 middle, 3 right; `position` in pixels
    pointer_up,
    pointer_move,
    wheel,       // `delta`
    touch_down,  // `finger`, `position` in pixels
    touch_up,
    touch_move,
    controller_added,  // `controller` id
    controller_removed,
    controller_button_down,  // `control` is the button's name ("a", "start", "dpleft")
    controller_button_up,
    controller_axis,  // `control` ("leftx", "righttrigger"), `value` in -1..1
};

struct WindowEvent {
    WindowEventType type = WindowEventType::quit;
    std::string key;
    std::string scancode;
    bool repeat = false;
    std::string text;
    Vec2 position;  // drawable pixels from the top left
    Vec2 delta;
    Vec2 size;
    int button = 0;
    bool from_touch = false;  // a mouse event SDL made from a touch
    std::int64_t finger = 0;
    int controller = -1;
    std::string control;
    float value = 0;
};

struct ContextInfo {
    GlProfile profile = GlProfile::desktop_core;
    std::string version;   // GL_VERSION
    std::string renderer;  // GL_RENDERER
    // Drawn by the processor rather than a graphics chip (by the renderer's name).
    bool software() const {
        for (const char* name : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"})
            if (renderer.find(name) != std::string::npos) return true;
        return false;
    }
};

class WindowBackend {
  public:
    // Opens the window and its context, or returns null with the reason (no display, no
    // OpenGL 3.3 core or ES 3.0, shaders that do not compile).
    static std::unique_ptr<WindowBackend> open(const WindowOptions& options, std::string* error);
    ~WindowBackend();
    WindowBackend(const WindowBackend&) = delete;
    WindowBackend& operator=(const WindowBackend&) = delete;

    // The events since the last call, in order. Valid until the next call.
    const std::vector<WindowEvent>& poll_events();
    bool quit_requested() const { return quit_requested_; }

    void draw(const DrawList& list);
    // Under a software renderer the swap waits for the whole frame to be drawn, so there the
    // frame is handed to the rasteriser here and shown at the next draw (or when pacing finds
    // it on time): the game's next step then runs while the rasteriser threads finish it.
    void present();
    // The frame drawn last and not yet presented.
    Image capture() const;
    bool screenshot(const std::string& path, std::string* error) const;

    // Waits out the rest of a frame at `frames_per_second` (for when vsync does not pace).
    void pace(int frames_per_second);

    void set_fullscreen(bool fullscreen);
    // Text input (the on-screen keyboard on phones) for while an input field is focused.
    void set_text_input(bool on);
    int width() const { return drawable_w_; }
    int height() const { return drawable_h_; }
    const ContextInfo& context() const { return context_; }
    Renderer& renderer() { return *renderer_; }
    const GlApi& api() const { return gl_; }

  private:
    WindowBackend() = default;
    bool create(const WindowOptions& options, std::string* error);
    void refresh_size();
    void make_current() const;
    void show_held_frame();
    void set_background(bool background);
    Vec2 to_pixels(float window_x, float window_y) const;

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_handle_ = nullptr;
    std::uint32_t subsystems_ = 0;
    GlApi gl_;
    ContextInfo context_;
    std::unique_ptr<Renderer> renderer_;
    std::vector<WindowEvent> events_;
    std::map<int, _SDL_GameController*> controllers_;
    int drawable_w_ = 0, drawable_h_ = 0;
    int window_w_ = 0, window_h_ = 0;
    bool quit_requested_ = false;
    bool paced_ = true;
    bool present_late_ = false;  // see present()
    bool frame_held_ = false;
    bool focused_ = true, minimized_ = false, in_background_ = false;
    std::uint64_t last_frame_counter_ = 0;
};

}  // namespace tg::gl
