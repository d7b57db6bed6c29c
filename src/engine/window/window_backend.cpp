/*
 * Opens an SDL window with a GL context, translates SDL's event queue into plain events, and
 * carries a frame through drawing, presenting and pacing. Setting up goes from the video subsystem
 * to the window and context, then the GL functions, then the renderer; the destructor releases
 * them in the opposite order and also cleans up after an attempt that stopped half way. Under a
 * software renderer present() only flushes and marks the frame as held, and the swap happens in
 * pace() when the frame is on time, or else at the start of the next draw(). The cached window and
 * drawable sizes are shared by drawing, capturing and the conversion of pointer positions.
 */
#include "engine/window/window_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tg::gl {

namespace {

// Asks for a context of one kind; on failure the window is destroyed and null returned.
SDL_GLContext try_context(SDL_Window* window, GlProfile profile) {
    // The attributes are SDL's global state and are read when the context is created, so they must
    // be set before that call. The version asked for is 3.0 for ES and 3.3 for desktop core.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile == GlProfile::es
                                                         ? SDL_GL_CONTEXT_PROFILE_ES
                                                         : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, profile == GlProfile::es ? 0 : 3);
    return SDL_GL_CreateContext(window);
}

// These describe the framebuffer, which SDL settles when it creates the window, so create() calls
// this before SDL_CreateWindow.
void set_common_attributes() {
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
}

// GetString can return null, and building a std::string from null is undefined, so null becomes an
// empty string.
std::string gl_string(const GlApi& gl, GLenum name) {
    const GLubyte* s = gl.GetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

// SDL falls back to its offscreen driver when no display answers; a window there is never
// seen. It is taken only when asked for by name (SDL_VIDEODRIVER=offscreen, for rendering tests).
bool offscreen_unasked() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") != 0) return false;
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    // A substring test is used, so a list of drivers that includes offscreen counts as asking for
    // it.
    return !asked || !std::strstr(asked, "offscreen");
}

// In a browser each frame is an animation frame the page grants; waiting inside one would
// only hold up the page.
constexpr bool browser_paces_frames() {
#ifdef __EMSCRIPTEN__
    return true;
#else
    return false;
#endif
}

// Mesa can run the GL calls' own work (state changes, vertex shading, the software rasteriser's
// triangle set-up and binning) on a thread of its own, so that the frame's submission goes on
// beside the renderer and the world's next step; under a software renderer that is most of the
// main thread's time. It has to be asked for before the display is opened. Other drivers ignore
// it, and a setting the player or a test already made (mesa_glthread=false) stands.
void ask_for_mesa_gl_thread() {
#if !defined(__EMSCRIPTEN__) && !defined(_WIN32)
    setenv("mesa_glthread", "true", 0);
#endif
}

// Sint16 reaches one step further down than up: -32768 / 32767 falls just below -1, and the clamp
// brings it back to -1. A raw 32767 gives exactly 1.
float axis_value(Sint16 raw) {
    return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
}

}  // namespace

std::unique_ptr<WindowBackend> WindowBackend::open(const WindowOptions& options,
                                                   std::string* error) {
    // The constructor is private, so std::make_unique could not call it. If create() fails, the
    // destructor runs on return and releases whatever had been made by then.
    std::unique_ptr<WindowBackend> backend(new WindowBackend());
    if (!backend->create(options, error)) return nullptr;
    return backend;
}

bool WindowBackend::create(const WindowOptions& options, std::string* error) {
    // Only records the reason; releasing anything is left to the destructor.
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    ask_for_mesa_gl_thread();
    std::uint32_t wanted = SDL_INIT_VIDEO | (options.controllers ? SDL_INIT_GAMECONTROLLER : 0);
    if (SDL_InitSubSystem(wanted) != 0) return fail(std::string("no display: ") + SDL_GetError());
    // Stored only after SDL accepted the request, and before the next check can fail, so the
    // destructor quits just what was started.
    subsystems_ = wanted;
    if (offscreen_unasked())
        return fail("no display: none answered, and the offscreen video driver shows nothing");

    std::uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    const int w = std::max(options.width, 1), h = std::max(options.height, 1);

    // Keeps the earliest failure. When both profiles fail, the message is the one from desktop
    // core, and the later ES error is dropped.
    std::string first_error;
    bool window_made = false;
    // Desktop core is tried first and ES is the fallback. Each try gets a window of its own,
    // because the GL attributes also affect how the window is made.
    for (GlProfile profile : {GlProfile::desktop_core, GlProfile::es}) {
        if (options.force_es && profile != GlProfile::es) continue;
        set_common_attributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile == GlProfile::es
                                                             ? SDL_GL_CONTEXT_PROFILE_ES
                                                             : SDL_GL_CONTEXT_PROFILE_CORE);
        window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, w, h, flags);
        if (!window_) {
            if (first_error.empty()) first_error = SDL_GetError();
            continue;
        }
        // Stays true even if this window is destroyed below, which lets the code after the loop
        // tell a missing window from a missing context.
        window_made = true;
        context_handle_ = try_context(window_, profile);
        if (context_handle_) {
            context_.profile = profile;
            break;
        }
        if (first_error.empty()) first_error = SDL_GetError();
        // The window of a failed try must go before the next one is made. The pointer is cleared
        // so that the destructor does not destroy it again if the tries run out.
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (!window_made) {
        return fail(std::string(options.fullscreen ? "the full-screen window" : "the window") +
                    " could not be created: " + first_error);
    }
    if (!context_handle_)
        return fail(std::string(options.force_es
                                    ? "no OpenGL ES 3.0 context: "
                                    : "no OpenGL 3.3 core or OpenGL ES 3.0 context: ") +
                    first_error);

    // Loading the GL functions, reading the strings and setting the swap interval below all need a
    // current context.
    SDL_GL_MakeCurrent(window_, context_handle_);
    std::string load_error;
    if (!gl_.load(context_.profile, &load_error)) return fail(load_error);
    context_.version = gl_string(gl_, GL_VERSION);
    context_.renderer = gl_string(gl_, GL_RENDERER);
    paced_ = options.paced;
    // software() searches the renderer string, so this has to come after that string has been
    // read.
    present_late_ = context_.software() && !browser_paces_frames();
    // Without pacing the interval is 0 even if vsync was asked for, since waiting for the display
    // would hide what a frame costs.
    SDL_GL_SetSwapInterval(options.vsync && paced_ ? 1 : 0);

    renderer_ = std::make_unique<Renderer>(gl_);
    std::string init_error;
    if (!renderer_->init(&init_error)) return fail(init_error);
    // Fills in the sizes now, so width() and height() are right before the first event or draw.
    refresh_size();
    // The first call to pace() measures from here.
    last_frame_counter_ = SDL_GetPerformanceCounter();
    return true;
}

// Each handle is tested because create() may have stopped at any step. The context goes before its
// window, and the video subsystem goes last because the others depend on it.
WindowBackend::~WindowBackend() {
    if (context_handle_) make_current();
    renderer_.reset();  // its GL objects go while the context is alive
    for (auto& [id, controller] : controllers_) SDL_GameControllerClose(controller);
    if (context_handle_) SDL_GL_DeleteContext(context_handle_);
    if (window_) SDL_DestroyWindow(window_);
    if (subsystems_) SDL_QuitSubSystem(subsystems_);
}

// The two sizes differ on high-density displays: a window of 1280x720 units may have 2560x1440
// pixels to draw on.
void WindowBackend::refresh_size() {
    SDL_GL_GetDrawableSize(window_, &drawable_w_, &drawable_h_);
    SDL_GetWindowSize(window_, &window_w_, &window_h_);
}

// With a window 1280 wide and a drawable 2560 wide, x 100 becomes 200. A window size of 0 keeps
// the scale at 1 instead of dividing by zero. There is no offset, so movements can be converted as
// well as positions.
Vec2 WindowBackend::to_pixels(float window_x, float window_y) const {
    float sx = window_w_ > 0 ? static_cast<float>(drawable_w_) / static_cast<float>(window_w_) : 1;
    float sy = window_h_ > 0 ? static_cast<float>(drawable_h_) / static_cast<float>(window_h_) : 1;
    return {window_x * sx, window_y * sy};
}

void WindowBackend::set_background(bool background) {
    // Only a change makes an event, so losing focus and then being minimised reports background
    // once.
    if (background == in_background_) return;
    in_background_ = background;
    WindowEvent e;
    e.type = background ? WindowEventType::background : WindowEventType::foreground;
    events_.push_back(e);
}

const std::vector<WindowEvent>& WindowBackend::poll_events() {
    events_.clear();
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        // A fresh event for each SDL event, so fields that a kind does not fill keep their
        // defaults.
        WindowEvent e;
        switch (ev.type) {
            case SDL_QUIT:
                // Stays set once raised, so the request can still be seen after the event list has
                // been cleared.
                quit_requested_ = true;
                e.type = WindowEventType::quit;
                events_.push_back(e);
                break;
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        // The sizes are read again first, because the event reports them.
                        refresh_size();
                        e.type = WindowEventType::resized;
                        e.size = {static_cast<float>(drawable_w_), static_cast<float>(drawable_h_)};
                        events_.push_back(e);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        focused_ = false;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        focused_ = true;
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        minimized_ = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                        minimized_ = false;
                        break;
                    default:
                        break;
                }
                // Decided from both flags after any window event. A window restored without focus
                // therefore stays in the background until focus returns, and events that change
                // neither flag have no effect here.
                set_background(minimized_ || !focused_);
                break;
            // The mobile life-cycle events set the state directly and leave the focus and
            // minimised flags alone.
            case SDL_APP_WILLENTERBACKGROUND:
                set_background(true);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                set_background(false);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                e.type =
                    ev.type == SDL_KEYDOWN ? WindowEventType::key_down : WindowEventType::key_up;
                // The key name follows the keyboard layout, while the scancode names the physical
                // place: on a French layout the key in the W position gives key "Z" and scancode
                // "W".
                e.key = SDL_GetKeyName(ev.key.keysym.sym);
                e.scancode = SDL_GetScancodeName(ev.key.keysym.scancode);
                e.repeat = ev.key.repeat != 0;
                events_.push_back(e);
                break;
            case SDL_TEXTINPUT:
                e.type = WindowEventType::text_input;
                e.text = ev.text.text;
                events_.push_back(e);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                e.type = ev.type == SDL_MOUSEBUTTONDOWN ? WindowEventType::pointer_down
                                                        : WindowEventType::pointer_up;
                e.button = ev.button.button;
                e.position =
                    to_pixels(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
                // SDL can also report a touch as a mouse event, so one finger may arrive both as a
                // touch and as a pointer. This flag lets a reader of the events tell them apart.
                e.from_touch = ev.button.which == SDL_TOUCH_MOUSEID;
                events_.push_back(e);
                break;
            case SDL_MOUSEMOTION:
                e.type = WindowEventType::pointer_move;
                e.position =
                    to_pixels(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y));
                e.delta = to_pixels(static_cast<float>(ev.motion.xrel),
                                    static_cast<float>(ev.motion.yrel));
                e.from_touch = ev.motion.which == SDL_TOUCH_MOUSEID;
                events_.push_back(e);
                break;
            case SDL_MOUSEWHEEL:
                e.type = WindowEventType::wheel;
                // The precise values keep the fractions of a notch that smooth wheels and
                // touchpads send. They are scroll amounts, not positions, so they are not scaled
                // to pixels.
                e.delta = {ev.wheel.preciseX, ev.wheel.preciseY};
                events_.push_back(e);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION:
                e.type = ev.type == SDL_FINGERDOWN ? WindowEventType::touch_down
                         : ev.type == SDL_FINGERUP ? WindowEventType::touch_up
                                                   : WindowEventType::touch_move;
                e.finger = static_cast<std::int64_t>(ev.tfinger.fingerId);
                // SDL gives finger positions as fractions of the window, unlike the mouse's window
                // units, so they are multiplied by the drawable size: 0.5 on a width of 1920 is
                // 960.
                e.position = {ev.tfinger.x * static_cast<float>(drawable_w_),
                              ev.tfinger.y * static_cast<float>(drawable_h_)};
                e.delta = {ev.tfinger.dx * static_cast<float>(drawable_w_),
                           ev.tfinger.dy * static_cast<float>(drawable_h_)};
                events_.push_back(e);
                break;
            case SDL_CONTROLLERDEVICEADDED:
                if (SDL_GameController* c = SDL_GameControllerOpen(ev.cdevice.which)) {
                    // In the added event `which` is a device index, but the removal, button and
                    // axis events carry the instance id. The map is keyed by that id so they can
                    // find the controller.
                    int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
                    // The controller is already open. SDL counts openings, so this close only
                    // gives back the extra one, and no second added event is sent.
                    if (controllers_.count(id)) {
                        SDL_GameControllerClose(c);
                        break;
                    }
                    controllers_[id] = c;
                    e.type = WindowEventType::controller_added;
                    e.controller = id;
                    events_.push_back(e);
                }
                break;
            case SDL_CONTROLLERDEVICEREMOVED: {
                auto found = controllers_.find(ev.cdevice.which);
                if (found != controllers_.end()) {
                    SDL_GameControllerClose(found->second);
                    controllers_.erase(found);
                }
                // Sent whether or not the id was in the map, so a listener may be told of a
                // removal without having seen the controller added.
                e.type = WindowEventType::controller_removed;
                e.controller = ev.cdevice.which;
                events_.push_back(e);
                break;
            }
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                e.type = ev.type == SDL_CONTROLLERBUTTONDOWN
                             ? WindowEventType::controller_button_down
                             : WindowEventType::controller_button_up;
                e.controller = ev.cbutton.which;
                const char* name = SDL_GameControllerGetStringForButton(
                    static_cast<SDL_GameControllerButton>(ev.cbutton.button));
                // SDL returns null for a button it has no name for, and a std::string must not be
                // assigned null. The axis case below does the same.
                e.control = name ? name : "";
                events_.push_back(e);
                break;
            }
            case SDL_CONTROLLERAXISMOTION: {
                e.type = WindowEventType::controller_axis;
                e.controller = ev.caxis.which;
                const char* name = SDL_GameControllerGetStringForAxis(
                    static_cast<SDL_GameControllerAxis>(ev.caxis.axis));
                e.control = name ? name : "";
                e.value = axis_value(ev.caxis.value);
                events_.push_back(e);
                break;
            }
            default:
                break;
        }
    }
    return events_;
}

void WindowBackend::make_current() const {
    // Switching contexts can be costly, so it is done only when another one, or none, is current
    // on this thread.
    if (SDL_GL_GetCurrentContext() != context_handle_) SDL_GL_MakeCurrent(window_, context_handle_);
}

void WindowBackend::draw(const DrawList& list) {
    make_current();
    // The held frame is still in the back buffer. It has to be swapped out before rendering
    // starts, or the new frame would overwrite it unseen.
    show_held_frame();
    // Read on each draw, so the frame fits the window even if its size changed since the last
    // events were polled.
    refresh_size();
    renderer_->render(list, drawable_w_, drawable_h_);
}

void WindowBackend::present() {
    make_current();
    if (!present_late_) {
        SDL_GL_SwapWindow(window_);
        return;
    }
    gl_.Flush();  // the rasteriser starts on the frame's last draws at once
    frame_held_ = true;
}

void WindowBackend::show_held_frame() {
    if (!frame_held_) return;
    // Clearing the mark makes the swap happen once per held frame, whichever of pace() and draw()
    // gets here first.
    frame_held_ = false;
    SDL_GL_SwapWindow(window_);
}

Image WindowBackend::capture() const {
    // Must come between draw() and the swap, because the back buffer's contents are undefined
    // after a swap.
    make_current();
    return renderer_->read_pixels(drawable_w_, drawable_h_);
}

bool WindowBackend::screenshot(const std::string& path, std::string* error) const {
    return write_png(capture(), path, error);
}

void WindowBackend::pace(int frames_per_second) {
    if (frames_per_second <= 0 || !paced_ || browser_paces_frames()) {
        // The clock is moved on even without waiting, so that pacing switched on later does not
        // measure from some long past frame.
        last_frame_counter_ = SDL_GetPerformanceCounter();
        return;
    }
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    const double frame = 1.0 / frames_per_second;
    // A frame on time is shown as soon as it is drawn; a late one stays held back so that the
    // next frame's step overlaps its drawing.
    const double drawn_in =
        static_cast<double>(SDL_GetPerformanceCounter() - last_frame_counter_) / frequency;
    // At 60 frames a second the limit is about 16.7 ms: a frame at 10 ms is swapped now, while one
    // at 20 ms stays held and the loop below ends at once.
    if (drawn_in < frame) show_held_frame();
    for (;;) {
        double elapsed =
            static_cast<double>(SDL_GetPerformanceCounter() - last_frame_counter_) / frequency;
        double left = frame - elapsed;
        if (left <= 0) break;
        // Sleep most of what is left, then spin the last millisecond for an even pace.
        if (left > 0.002) SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000));
    }
    // The next frame counts from the actual end of the wait, not the planned one, so a late frame
    // is not made up for by shorter ones afterwards.
    last_frame_counter_ = SDL_GetPerformanceCounter();
}

void WindowBackend::set_text_input(bool on) {
    // SDL's own state is compared first, so calling this every frame with the same value starts or
    // stops nothing.
    if (on == (SDL_IsTextInputActive() == SDL_TRUE)) return;
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

void WindowBackend::set_fullscreen(bool fullscreen) {
    SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Reads the sizes straight away, without waiting for the size event to be polled.
    refresh_size();
}

}  // namespace tg::gl
