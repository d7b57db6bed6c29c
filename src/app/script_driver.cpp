/*
 * Runs a parsed scenario script against the live world and stops at the first command that fails.
 * run() hands each command to execute(), whose handlers return nothing on success or a Failure
 * that says what was expected and what was found. Handlers look objects up by path, refuse to
 * touch what a player could not reach, and queue input before running a frame. Frames go through
 * step(), which keeps to the frame cap. The frames run, and how many sounds and ads earlier
 * expectations have used up, carry over from command to command.
 */
#include "app/script_driver.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <typeinfo>

#include "level/audio_manager.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/script_hooks.h"
#include "platform/ui.h"

namespace tg::app {

namespace {

constexpr int kDragSteps = 5;
constexpr std::size_t kMaxCandidatesShown = 12;

std::string in_quotes(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// A stream drops trailing zeros, so messages show 2 and 0.5 where std::to_string would give
// 2.000000 and 0.500000.
std::string number_text(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// The "text:" mark keeps the integer 5 and the text 5 apart in messages and dumps, in the form
// --pref takes.
std::string pref_text(const std::optional<Prefs::Value>& v) {
    if (!v) return "absent";
    if (const auto* n = std::get_if<std::int32_t>(&*v)) return std::to_string(*n);
    return "text:" + std::get<std::string>(*v);
}

// Searches all levels below the start, children before later siblings, but does not test the start
// itself. It also goes on below a match, so an object inside another of the same name is found
// too.
void collect_named(Object& from, std::string_view name, std::vector<Object*>& out) {
    for (std::size_t i = 0; i < from.child_count(); ++i) {
        Object& child = from.child(i);
        if (child.name() == name) out.push_back(&child);
        collect_named(child, name, out);
    }
}

// Keeps the first of each and their order, so that candidates are listed in tree order; sorting by
// pointer would change the messages from run to run.
void dedupe(std::vector<Object*>& objects) {
    std::vector<Object*> unique;
    for (Object* o : objects) {
        if (std::find(unique.begin(), unique.end(), o) == unique.end()) unique.push_back(o);
    }
    objects = std::move(unique);
}

std::string list_names(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size() && i < kMaxCandidatesShown; ++i) {
        out += (i ? ", " : "") + names[i];
    }
    // The count is the total, not the rest: 15 names show 12 and then "... (15 in all)".
    if (names.size() > kMaxCandidatesShown) {
        out += ", ... (" + std::to_string(names.size()) + " in all)";
    }
    return out.empty() ? "none" : out;
}

// Pools the direct children of all the parents, although the search these names explain looks
// deeper than that.
std::vector<std::string> child_names(const std::vector<Object*>& parents) {
    std::vector<std::string> names;
    for (Object* p : parents) {
        for (std::size_t i = 0; i < p->child_count(); ++i) names.push_back(p->child(i).name());
    }
    return names;
}

std::string type_name(const Component& c) {
    // Through the reference, typeid gives the component's actual class, not Component.
    const char* mangled = typeid(c).name();
    int status = 0;
    // The demangled name is allocated with malloc, hence std::free as the deleter. If demangling
    // fails the raw name is used.
    std::unique_ptr<char, void (*)(void*)> plain(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && plain ? plain.get() : mangled;
    for (std::string_view prefix : {"tg::"}) {
        // Removes the prefix wherever it occurs, template arguments included, and searches from
        // the start again after each removal.
        for (auto at = name.find(prefix); at != std::string::npos; at = name.find(prefix)) {
            name.erase(at, prefix.size());
        }
    }
    return name;
}

}  // namespace

std::string path_of(const Object& object) {
    std::string path = object.name();
    for (const Object* p = object.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

// A path may start at any depth and skip levels, since each name is looked for anywhere below the
// matches of the one before. Canvas/Ok finds Canvas/Panel/Ok, as long as just one object fits.
PathMatch resolve_path(World& world, std::string_view path) {
    std::vector<std::string> names = split_path(path);
    if (names.empty()) return {nullptr, in_quotes(path) + " is not a path of names joined by '/'"};
    std::vector<Object*> matches;
    for (Object* root : world.roots()) {
        if (root->name() == names[0]) matches.push_back(root);
        // collect_named() does not test its start, so the root was compared on its own just above.
        collect_named(*root, names[0], matches);
    }
    dedupe(matches);
    if (matches.empty()) {
        std::vector<std::string> roots;
        for (Object* root : world.roots()) roots.push_back(root->name());
        return {nullptr, "no object named " + in_quotes(names[0]) +
                             " (top-level objects: " + list_names(roots) + ")"};
    }
    std::string so_far = names[0];
    for (std::size_t i = 1; i < names.size(); ++i) {
        std::vector<Object*> next;
        for (Object* m : matches) collect_named(*m, names[i], next);
        dedupe(next);  // nested matches reach the same descendants
        if (next.empty()) {
            return {nullptr, "no object named " + in_quotes(names[i]) + " under " +
                                 in_quotes(so_far) +
                                 " (its children: " + list_names(child_names(matches)) + ")"};
        }
        matches = std::move(next);
        so_far += "/" + names[i];
    }
    // Judged only after the last name, so an early name may match several objects if later ones
    // narrow them to one. wait_until_active() looks for the word "ambiguous" in this message;
    // rewording it would turn that failure into a wait.
    if (matches.size() > 1) {
        std::vector<std::string> candidates;
        for (Object* m : matches) candidates.push_back(path_of(*m));
        return {nullptr, in_quotes(path) + " is ambiguous: " + std::to_string(matches.size()) +
                             " objects match (" + list_names(candidates) + ")"};
    }
    return {matches.front(), {}};
}

// ---- the driver --------------------------------------------------------------------------

ScriptDriver::ScriptDriver(World& world, std::ostream& out, std::ostream& err)
    : world_(world), out_(out), err_(err) {}

ScriptDriver::Result ScriptDriver::run(const Script& script) {
    for (const Command& c : script.commands) {
        auto failure = execute(c);
        // Tested before the failure: a wait cut off by the frame cap also reports its own unmet
        // condition, which would hide the real cause.
        if (capped_) {
            // The cap can be read here because step() sets capped_ only when there is a cap.
            err_ << script.file << ":" << c.line << ": stopped by --frames " << *frame_cap_
                 << " before the script ended" << std::endl;
            return kFailed;
        }
        if (failure) {
            err_ << script.file << ":" << c.line << ": " << failure->message << std::endl;
            // The failure brings its own result, which sets a script the game cannot carry out
            // apart from an expectation that did not hold.
            return failure->result;
        }
    }
    out_ << script.file << ": every expectation held (" << script.commands.size() << " commands, "
         << world_.time().frame_count() << " frames)" << std::endl;
    return kPassed;
}

std::optional<ScriptDriver::Failure> ScriptDriver::execute(const Command& c) {
    ScriptHooks& hooks = ScriptHooks::of(world_);
    switch (c.verb) {
        case Verb::Frames:
            return frames(static_cast<int>(c.number));
        case Verb::Wait:
            return wait(c.number);
        case Verb::WaitActive:
            return wait_until_active(c);
        case Verb::WaitAdsIdle:
            return wait_until_ads_idle(c);
        case Verb::Press:
            return press(c);
        case Verb::Type:
            return type(c);
        case Verb::Drag:
            return drag(c);
        case Verb::Key:
            // Only queues the key. Unlike press(), no frame is run here, so a later command has to
            // step the game.
            Input::of(world_).queue_key(c.path, c.flag);
            return std::nullopt;
        case Verb::Autopilot:
            // Hooks may be unset, and calling an empty one would throw, so it is tested before
            // use; the same goes for the hooks below.
            if (!hooks.autopilot) return unavailable("autopilot");
            return hook_result("autopilot", hooks.autopilot(c.flag));
        case Verb::Teleport: {
            if (!hooks.teleport) return unavailable("teleport");
            std::optional<Failure> failure;
            Object* target = find(c.path, failure);
            if (!target) return failure;
            return hook_result("teleport", hooks.teleport(*target));
        }
        case Verb::AppState:
            if (!hooks.app_state) return unavailable("app");
            return hook_result("app", hooks.app_state(c.flag));
        case Verb::AdFault: {
            if (!hooks.ad_fault) return unavailable("ad");
            auto error = hooks.ad_fault(c.text);
            // A refused fault counts as a mistake in the script, so it does not go through
            // hook_result().
            if (error) return Failure{"ad " + c.text + ": " + *error, kBadScript};
            return std::nullopt;
        }
        case Verb::ExpectPref:
            return expect_pref(c);
        case Verb::ExpectActive:
            return expect_active(c);
        case Verb::ExpectText:
            return expect_text(c);
        case Verb::ExpectSprite:
            return expect_sprite(c);
        case Verb::ExpectScene: {
            int actual = world_.scenes().active_index();
            if (actual == static_cast<int>(c.number)) return std::nullopt;
            return Failure{"expected scene " + number_text(c.number) + ", got scene " +
                           std::to_string(actual) + " " + in_quotes(world_.scenes().active_name())};
        }
        case Verb::ExpectTimescale: {
            float actual = world_.time().time_scale();
            // The script's number is compared with a float: 0.1 as a float is off by about 1.5e-9,
            // so an exact comparison would fail.
            if (std::abs(actual - c.number) <= 1e-4) return std::nullopt;
            return Failure{"expected time scale " + number_text(c.number) + ", got " +
                           number_text(actual)};
        }
        case Verb::ExpectSound:
            return expect_sound(c);
        case Verb::ExpectLog:
            return expect_log(c);
        case Verb::ExpectAd:
            return expect_ad(c);
        case Verb::ExpectAdCallbacksOnce: {
            if (!hooks.ad_callback_faults) return unavailable("expect ad callbacks-once");
            const std::vector<std::string> faults = hooks.ad_callback_faults();
            if (faults.empty()) return std::nullopt;
            return Failure{"expected each ad event to reach the game at most once, got " +
                           std::to_string(faults.size()) +
                           " times it did not, the first: " + faults.front()};
        }
        case Verb::Screenshot:
            // A missing hook is no failure here, so a script with screenshots can also run without
            // a window.
            if (!hooks.screenshot) {
                out_ << "screenshot " << c.path << " skipped: there is no window" << std::endl;
                return std::nullopt;
            }
            return hook_result("screenshot", hooks.screenshot(c.path));
        case Verb::Dump:
            dump(c.path);
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ScriptDriver::Failure> ScriptDriver::hook_result(
    std::string_view command, const std::optional<std::string>& error) {
    // Hooks report success by returning no value; a string is the reason for failure.
    if (!error) return std::nullopt;
    return Failure{"expected " + std::string(command) + " to succeed, got " + *error};
}

std::optional<ScriptDriver::Failure> ScriptDriver::unavailable(std::string_view command) {
    return Failure{"\"" + std::string(command) + "\" is not available in this build yet",
                   kBadScript};
}

Object* ScriptDriver::find(const std::string& path, std::optional<Failure>& failure) {
    PathMatch m = resolve_path(world_, path);
    // The failure is written only when the object is missing, so callers test the pointer first
    // and then return the failure as it is.
    if (!m.object) failure = Failure{"expected an object at " + path + ", got " + m.error};
    return m.object;
}

// ---- time --------------------------------------------------------------------------------

bool ScriptDriver::stopped() const {
    // Loops that step have to test this. Once capped, step() runs nothing and the clock stands
    // still, so a wait for a time would not end.
    return capped_ || world_.device().quit_requested();
}

void ScriptDriver::step() {
    // Checked before counting: with a cap of 3, three frames run and the fourth call sets capped_.
    // A script that needs exactly 3 frames therefore still passes.
    if (frame_cap_ && frames_run_ >= *frame_cap_) {
        capped_ = true;
        return;
    }
    ++frames_run_;
    // A front end's step takes the place of the world's. The waits read the world's clock, so it
    // has to advance that as well.
    if (frontend_.step)
        frontend_.step();
    else
        world_.step();
}

std::optional<ScriptDriver::Failure> ScriptDriver::frames(int n) {
    // Being cut short is no failure here; run() reports the cap itself.
    for (int i = 0; i < n && !stopped(); ++i) step();
    return std::nullopt;
}

std::optional<ScriptDriver::Failure> ScriptDriver::wait(double seconds) {
    // The small allowance absorbs rounding in summed frame times: ten steps of 0.1 add up to
    // 0.9999999999999999, and without it a wait of 1 second would run an eleventh frame.
    const double until = world_.time().real_time() + seconds - 1e-9;
    while (world_.time().real_time() < until && !stopped()) step();
    return std::nullopt;
}

std::optional<ScriptDriver::Failure> ScriptDriver::wait_until_active(const Command& c) {
    const double until = world_.time().real_time() + c.number - 1e-9;
    const char* wanted = c.flag ? "active" : "inactive";
    for (;;) {
        // Looked up afresh each round, since the object may appear or go away while waiting.
        PathMatch m = resolve_path(world_, c.path);
        // A missing object may still turn up, but several matches mean the path is too vague, so
        // this fails at once.
        if (!m.object && m.error.find("ambiguous") != std::string::npos) {
            return Failure{"expected an object at " + c.path + ", got " + m.error};
        }
        // A missing object counts as inactive, so waiting for "inactive" is also met when it is
        // gone.
        bool active = m.object && m.object->active_in_hierarchy();
        // Tested before the deadline, so a wait of 0 seconds checks once and runs no frame.
        if (active == c.flag) return std::nullopt;
        if (world_.time().real_time() >= until || stopped()) {
            std::string got = m.object ? (active ? "active" : "inactive") : m.error;
            return Failure{"expected " + c.path + " to be " + wanted + " within " +
                           number_text(c.number) + " s, got " + got};
        }
        step();
    }
}

std::optional<ScriptDriver::Failure> ScriptDriver::wait_until_ads_idle(const Command& c) {
    ScriptHooks& hooks = ScriptHooks::of(world_);
    if (!hooks.ads_idle) return unavailable("wait-until ads-idle");
    const double until = world_.time().real_time() + c.number - 1e-9;
    // The state is read before the deadline, so ads that are already idle cost no frame.
    while (!hooks.ads_idle()) {
        if (world_.time().real_time() >= until || stopped()) {
            return Failure{"expected the ads to be idle within " + number_text(c.number) +
                           " s, got an ad countdown or a full-screen ad still up"};
        }
        step();
    }
    return std::nullopt;
}

// ---- pointer -----------------------------------------------------------------------------

namespace {

Rect screen_rect_of(Object& o) {
    if (auto* rt = o.get_component<RectTransform>()) return rt->screen_rect();
    if (auto* w = o.get_component<Widget>()) return w->screen_rect();
    return {};
}

// Expects an object that is not active in the hierarchy, and names the nearest switched-off parent
// when the object's own flag is on.
std::string inactive_reason(Object& target) {
    if (!target.active_self()) return "inactive";
    for (Object* p = target.parent(); p; p = p->parent()) {
        if (!p->active_self())
            return "inactive (its parent " + in_quotes(p->name()) + " is inactive)";
    }
    return "inactive";
}

bool receives_clicks(Object& o) {
    for (const auto& c : o.components()) {
        auto* r = dynamic_cast<PointerReceiver*>(c.get());
        if (r && r->receives(PointerEventType::Click)) return true;
    }
    return false;
}

}  // namespace

// Returns an empty string when a pointer at the target's centre would reach it, otherwise a reason
// worded to follow "got". The particular causes are tested before the raycast, which could only
// say that something else was hit.
std::string ScriptDriver::unreachable(Object& target, bool needs_click) {
    if (!target.active_in_hierarchy()) return inactive_reason(target);
    if (needs_click && !receives_clicks(target)) return "an object that takes no clicks";
    if (auto* control = target.get_component<Control>()) {
        if (!control->enabled()) return "a disabled " + type_name(*control);
        if (!control->interactable()) return "not interactable";
        // The control's own flag can be on while a group above it is off, so the group is asked
        // separately.
        if (!group_state(target).interactable)
            return "not interactable (a canvas group above it is not interactable)";
    }
    UiSystem& ui = UiSystem::of(world_);
    Vec2 at = screen_rect_of(target).center();
    Vec2 screen = ui.screen_size();
    if (at.x < 0 || at.y < 0 || at.x > screen.x || at.y > screen.y) {
        return "off screen at (" + number_text(at.x) + ", " + number_text(at.y) + ")";
    }
    Widget* hit = ui.raycast(at);
    if (!hit) return "nothing that takes hits at its centre";
    Object& hit_object = hit->object();
    // A click has to end up at the target itself, though the widget hit may be another object. For
    // a drag it is enough to hit the target or something inside it.
    if (needs_click) {
        if (UiSystem::receiver_for(&hit_object, PointerEventType::Click) == &target) return {};
    } else if (&hit_object == &target || hit_object.is_descendant_of(target)) {
        return {};
    }
    return "blocked by " + path_of(hit_object);
}

std::optional<ScriptDriver::Failure> ScriptDriver::press(const Command& c) {
    std::optional<Failure> failure;
    Object* target = find(c.path, failure);
    if (!target) return failure;
    if (std::string why = unreachable(*target, true); !why.empty()) {
        return Failure{"expected " + c.path + " to be pressable, got " + why};
    }
    click(screen_rect_of(*target).center());
    // Runs a frame, so that the next command sees what the click did.
    step();
    return std::nullopt;
}

void ScriptDriver::click(Vec2 screen) {
    // A front end's click replaces the queued pointer events entirely.
    if (frontend_.click) {
        frontend_.click(screen);
        return;
    }
    UiSystem& ui = UiSystem::of(world_);
    ui.queue_pointer(PointerAction::Down, screen);
    ui.queue_pointer(PointerAction::Up, screen);
}

std::optional<ScriptDriver::Failure> ScriptDriver::type(const Command& c) {
    std::optional<Failure> failure;
    Object* target = find(c.path, failure);
    if (!target) return failure;
    auto* field = target->get_component<InputField>();
    // Tested before reachability, so that a wrong path is reported as such and not as a blocked
    // field.
    if (!field) return Failure{"expected an input field at " + c.path + ", got none"};
    if (std::string why = unreachable(*target, true); !why.empty()) {
        return Failure{"expected " + c.path + " to take typing, got " + why};
    }
    UiSystem::of(world_).queue_type(*field, c.text);
    step();
    return std::nullopt;
}

std::optional<ScriptDriver::Failure> ScriptDriver::drag(const Command& c) {
    std::optional<Failure> failure;
    Object* target = find(c.path, failure);
    if (!target) return failure;
    // No click receiver is asked for, as an object that can be dragged need not take clicks.
    if (std::string why = unreachable(*target, false); !why.empty()) {
        return Failure{"expected " + c.path + " to be draggable, got " + why};
    }
    UiSystem& ui = UiSystem::of(world_);
    // Measured once before the press: the path stays fixed even if the object moves with the
    // pointer.
    const Vec2 from = screen_rect_of(*target).center();
    const Vec2 by{static_cast<float>(c.number), static_cast<float>(c.number2)};
    ui.queue_pointer(PointerAction::Down, from);
    // The press gets a frame of its own, then each move and the release, so a drag takes 7 frames
    // in all.
    step();
    for (int i = 1; i <= kDragSteps; ++i) {
        // Moves in equal parts: a drag of 100 pixels visits 20, 40, 60, 80 and 100. The last one
        // is already the release point.
        ui.queue_pointer(PointerAction::Move, from + by * (static_cast<float>(i) / kDragSteps));
        step();
    }
    ui.queue_pointer(PointerAction::Up, from + by);
    step();
    return std::nullopt;
}

// ---- expectations ------------------------------------------------------------------------

std::optional<ScriptDriver::Failure> ScriptDriver::expect_pref(const Command& c) {
    // Reads the stored entries directly, so a key that was never written shows as absent.
    const auto& entries = world_.prefs().entries();
    auto it = entries.find(c.path);
    std::optional<Prefs::Value> actual;
    if (it != entries.end()) actual = it->second;
    // The type counts too: the integer 5 does not equal the text 5. An expected absence matches a
    // missing key.
    if (actual == c.pref) return std::nullopt;
    return Failure{"expected pref " + c.path + " " + pref_text(c.pref) + ", got " +
                   pref_text(actual)};
}

std::optional<ScriptDriver::Failure> ScriptDriver::expect_active(const Command& c) {
    std::optional<Failure> failure;
    Object* target = find(c.path, failure);
    if (!target) return failure;
    bool active = target->active_in_hierarchy();
    if (active == c.flag) return std::nullopt;
    return Failure{"expected " + c.path + " to be " + (c.flag ? "active" : "inactive") + ", got " +
                   (active ? "active" : inactive_reason(*target))};
}

std::optional<ScriptDriver::Failure> ScriptDriver::expect_text(const Command& c) {
    std::optional<Failure> failure;
    Object* target = find(c.path, failure);
    if (!target) return failure;
    // Looks at the object's own Text, then its InputField, then the Text components below it.
    // Those count only if there is exactly one; with several, the expectation fails and none is
    // picked.
    std::optional<std::string> actual;
    if (auto* text = target->get_component<Text>()) {
        actual = text->text();
    } else if (auto* field = target->get_component<InputField>()) {
        actual = field->text();
    } else if (auto texts = target->get_components_in_children<Text>(true); texts.size() == 1) {
        actual = texts.front()->text();
    }
    if (!actual) return Failure{"expected a text at " + c.path + ", got an object without one"};
    if (*actual == c.text) return std::nullopt;
    return Failure{"expected text " + in_quotes(c.text) + " at " + c.path + ", got " +
                   in_quotes(*actual)};
}

std::optional<ScriptDriver::Failure> ScriptDriver::expect_sprite(const Command& c) {
    std::optional<Failure> failure;
    Object* target = find(c.path, failure);
    if (!target) return failure;
    Image* image = nullptr;
    // A button's image can sit on another object, so it is preferred to an Image on the target.
    if (auto* button = target->get_component<Button>()) image = button->image();
    if (!image) image = target->get_component<Image>();
    if (!image) return Failure{"expected an image at " + c.path + ", got an object without one"};
    // An image without a sprite reads as "none", which a script can also expect.
    std::string actual = image->sprite() ? image->sprite_name() : "none";
    if (actual == c.text) return std::nullopt;
    return Failure{"expected sprite " + c.text + " at " + c.path + ", got " + actual};
}

namespace {

// The audio manager's sound names by the clips they start.
std::map<std::string, std::string, std::less<>> sound_names_by_clip(const AudioManager& audio) {
    std::map<std::string, std::string, std::less<>> names;
    auto name = [&](const AudioClipPtr& clip, const char* sound) {
        // The first name given to a clip stays, since emplace does not overwrite. The order below
        // therefore matters: a clip used both as a horn and as BGM is reported as Horn.
        if (clip) names.emplace(clip->name, sound);
    };
    for (const auto& prompt : audio.DirectionalVOClip) {
        if (prompt.clip) names.emplace(prompt.clip->name, prompt.Vo_Type);
    }
    // All horn clips share one name, so a script cannot tell which of them played; the same holds
    // for AngryVO.
    for (const auto& clip : audio.HornClip) name(clip, "Horn");
    for (const auto& clip : audio.audioClips) name(clip, "AngryVO");
    name(audio.ButtonClick, "Click");
    name(audio.ErrorBeep, "ErrorBeep");
    name(audio.ShutterUp, "ShutterUp");
    name(audio.Applause, "Applause");
    name(audio.WrongDirection, "WrongDirection");
    name(audio.ThunderSound, "Thunder");
    name(audio.RainSound, "Rain");
    name(audio.DaySound, "Day");
    name(audio.EngineStart, "EngineStart");
    name(audio.IndicatorClip, "Indicator");
    name(audio.BGM, "BGM");
    name(audio.BGMM, "BGMM");
    return names;
}

}  // namespace

// Without a hook, the sounds the audio manager started are read from the audio play log: a
// sound that was skipped (its source still busy) started nothing and is not there.
std::vector<std::string> ScriptDriver::started_sounds() {
    ScriptHooks& hooks = ScriptHooks::of(world_);
    if (hooks.started_sounds) return hooks.started_sounds();
    const AudioManager* audio = AudioManager::instance.get();
    if (!audio) return {};
    auto names = sound_names_by_clip(*audio);
    std::vector<std::string> started;
    for (const AudioLogEntry& entry : AudioSystem::of(world_).play_log()) {
        if (entry.event == AudioEvent::Stop) continue;
        // Clips the audio manager does not name are left out, so sounds started from elsewhere
        // with other clips do not appear.
        if (auto it = names.find(entry.clip); it != names.end()) started.push_back(it->second);
    }
    return started;
}

std::optional<ScriptDriver::Failure> ScriptDriver::expect_sound(const Command& c) {
    // A game without an audio manager gets its own message; started_sounds() would return an empty
    // list and it would read as silence.
    if (!ScriptHooks::of(world_).started_sounds && !AudioManager::instance) {
        return Failure{"expected sound " + c.text + ", got no audio manager in the game"};
    }
    std::vector<std::string> sounds = started_sounds();
    // The list can be shorter than last time. With 5 seen and 2 there now, starting at 5 would run
    // past the end, so the start is held at 2.
    std::size_t from = std::min(sounds_seen_, sounds.size());
    // Uses up everything so far, whether or not the expectation holds. After Horn and Click,
    // expecting Horn also consumes Click, and a following expectation of Click fails.
    sounds_seen_ = sounds.size();
    std::vector<std::string> recent(sounds.begin() + static_cast<std::ptrdiff_t>(from),
                                    sounds.end());
    if (std::find(recent.begin(), recent.end(), c.text) != recent.end()) return std::nullopt;
    return Failure{"expected sound " + c.text + " since the previous expect sound, got " +
                   (recent.empty() ? std::string("no sound") : list_names(recent))};
}

std::optional<ScriptDriver::Failure> ScriptDriver::expect_log(const Command& c) {
    // No mark is kept here, unlike for sounds and ads, so one line can satisfy several
    // expectations.
    if (world_.log().contains(c.text)) return std::nullopt;
    const auto& history = world_.log().history();
    std::string last = history.empty()
                           ? "no log line at all"
                           : "no such line (the last: " + in_quotes(history.back().text) + ")";
    return Failure{"expected a log line containing " + in_quotes(c.text) + ", got " + last};
}

std::optional<ScriptDriver::Failure> ScriptDriver::expect_ad(const Command& c) {
    ScriptHooks& hooks = ScriptHooks::of(world_);
    if (!hooks.shown_ads) return unavailable("expect ad");
    std::vector<std::string> shown = hooks.shown_ads();
    std::size_t from = std::min(ads_seen_, shown.size());
    // Works like the mark for sounds: each check uses up all the ads shown so far.
    ads_seen_ = shown.size();
    std::vector<std::string> recent(shown.begin() + static_cast<std::ptrdiff_t>(from), shown.end());
    if (std::find(recent.begin(), recent.end(), c.text) != recent.end()) return std::nullopt;
    return Failure{"expected a " + c.text + " ad shown since the previous expect ad, got " +
                   (recent.empty() ? std::string("none") : list_names(recent))};
}

// ---- dumps -------------------------------------------------------------------------------

namespace {

// Writes one line per object, two spaces deeper for each level, so a grandchild of a root starts
// after four. "(inactive)" tells of the object's own flag; one under a switched-off parent is not
// marked.
void dump_object(std::ostream& out, const Object& o, int depth) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << o.name();
    if (!o.active_self()) out << " (inactive)";
    std::string parts;
    for (const auto& c : o.components()) {
        parts += (parts.empty() ? "" : ", ") + type_name(*c);
        if (auto* text = dynamic_cast<const Text*>(c.get())) parts += " " + in_quotes(text->text());
    }
    if (!parts.empty()) out << " [" << parts << "]";
    out << "\n";
    for (std::size_t i = 0; i < o.child_count(); ++i) dump_object(out, o.child(i), depth + 1);
}

}  // namespace

void ScriptDriver::dump(const std::string& what) {
    if (what == "prefs") {
        for (const auto& [key, value] : world_.prefs().entries()) {
            out_ << key << " = " << pref_text(value) << "\n";
        }
    } else if (what == "tree") {
        for (Object* root : world_.roots()) dump_object(out_, *root, 0);
    } else {
        for (const LogLine& line : world_.log().history()) {
            out_ << to_string(line.level) << ": " << line.text << "\n";
        }
    }
    // Flushed so that the dump is out before anything later goes to the error stream.
    out_.flush();
}

}  // namespace tg::app
