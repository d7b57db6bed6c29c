#pragma once
// What the game may ask of the device: memory, frame rate, screen sleep, links, quitting.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tg {

class Log;

class Device {
  public:
    static constexpr int kPlatformDefaultFrameRate = 30;  // phones run at 30 unless told
    static constexpr int kSleepNever = -1;
    static constexpr int kSleepSystemSetting = -2;

    // Physical memory in MB, from the OS unless `--memory-mb` overrode it.
    int system_memory_mb() const;
    void override_system_memory_mb(std::optional<int> mb) { memory_override_mb_ = mb; }

    // How busy the city is, when a benchmark asks for more (or less) than the game chooses:
    // the most traffic cars at once and the most pedestrians (`--traffic-budget`,
    // `--pedestrians`). Empty: the game's own choice.
    struct CityLoad {
        std::optional<int> traffic_budget;
        std::optional<int> pedestrians;
    };
    void override_city_load(CityLoad load) { city_load_ = load; }
    const CityLoad& city_load() const { return city_load_; }

    // -1 asks for the platform default.
    void set_target_frame_rate(int fps) { target_frame_rate_ = fps; }
    int target_frame_rate() const { return target_frame_rate_; }
    int effective_frame_rate() const;

    void set_sleep_timeout(int value) { sleep_timeout_ = value; }
    int sleep_timeout() const { return sleep_timeout_; }

    bool is_authoring_tool() const { return false; }

    // Opens an http or https link in the browser; anything else is refused with an error.
    // Returns whether the link was handed on.
    bool open_url(std::string_view url);
    // Who opens links: the window backend installs SDL's; the default runs xdg-open.
    using UrlOpener = std::function<bool(const std::string&)>;
    void set_url_opener(UrlOpener opener) { url_opener_ = std::move(opener); }
    const std::string& last_opened_url() const { return last_opened_url_; }

    void quit() { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_; }

    void set_log(Log* log) { log_ = log; }

    static bool is_web_link(std::string_view url);

  private:
    std::optional<int> memory_override_mb_;
    CityLoad city_load_;
    int target_frame_rate_ = -1;
    int sleep_timeout_ = kSleepSystemSetting;
    UrlOpener url_opener_;
    std::string last_opened_url_;
    bool quit_requested_ = false;
    Log* log_ = nullptr;
};

}  // namespace tg
