/*
 * Turns the JSON text of the ads configuration into an AdsConfig, or into a default AdsConfig with
 * a message about the first mistake found. load_ads_config reads the file and hands its text to
 * parse_ads_config, which parses it and passes the root to from_json; that goes through the
 * sections with the small read helpers. A missing key leaves the field's default, while a value of
 * the wrong type or out of range throws ConfigError, caught only in parse_ads_config. The `where`
 * strings are prefixes for the key, giving messages such as "facade._CountdownTime must be a whole
 * number from 0 to 60".
 */
#include "content/data/ads_config.h"

#include "content/data/content_json.h"
#include "platform/data_dir.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace tg::content {

namespace {

using nlohmann::json;

// A configuration mistake, named by its path in the file.
struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The pointer leads into the document and is valid only as long as that lives. Null means the key
// is absent; a key holding a JSON null is present, and so fails the callers' type checks.
const json* member(const json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// An absent section comes back as an empty object, so every read on it keeps its default without a
// special case. That object is static because a reference to it is returned.
const json& object_at(const json& parent, const char* key, const std::string& where) {
    static const json empty = json::object();
    const json* v = member(parent, key);
    if (!v) return empty;
    if (!v->is_object()) throw ConfigError(where + key + " must be an object");
    return *v;
}

// Nothing is converted: 1 or "true" in quotes is refused.
void read(const json& obj, const char* key, bool& out, const std::string& where) {
    if (const json* v = member(obj, key)) {
        if (!v->is_boolean()) throw ConfigError(where + key + " must be true or false");
        out = v->get<bool>();
    }
}

void read(const json& obj, const char* key, int& out, const std::string& where, int min, int max) {
    if (const json* v = member(obj, key)) {
        // The range is checked as long long before narrowing, so 5000000000 is refused rather than
        // cut down to fit an int. 5.0 is held as a floating-point number and is refused too.
        if (!v->is_number_integer() || v->get<long long>() < min || v->get<long long>() > max) {
            throw ConfigError(where + key + " must be a whole number from " + std::to_string(min) +
                              " to " + std::to_string(max));
        }
        out = v->get<int>();
    }
}

void read(const json& obj, const char* key, std::string& out, const std::string& where) {
    if (const json* v = member(obj, key)) {
        if (!v->is_string()) throw ConfigError(where + key + " must be a text");
        out = v->get<std::string>();
    }
}

// Names must match exactly, case included. Only an absent key gives the fallback: a value that is
// not a string skips the search and ends in the same error as an unknown name, which lists the
// accepted names in table order.
template <typename Enum, std::size_t N>
Enum read_enum(const json& obj, const char* key, Enum fallback,
               const std::pair<const char*, Enum> (&names)[N], const std::string& where) {
    const json* v = member(obj, key);
    if (!v) return fallback;
    if (v->is_string()) {
        for (const auto& [name, value] : names) {
            if (v->get<std::string>() == name) return value;
        }
    }
    std::string known;
    for (const auto& [name, value] : names)
        known += (known.empty() ? "" : ", ") + std::string(name);
    throw ConfigError(where + key + " must be one of " + known);
}

constexpr std::pair<const char*, AdPosition> kPositions[] = {
    {"Top", AdPosition::Top},
    {"Bottom", AdPosition::Bottom},
    {"TopLeft", AdPosition::TopLeft},
    {"TopRight", AdPosition::TopRight},
    {"BottomLeft", AdPosition::BottomLeft},
    {"BottomRight", AdPosition::BottomRight},
    {"Center", AdPosition::Center},
};

constexpr std::pair<const char*, BannerAdSize> kSizes[] = {
    {"Banner", BannerAdSize::Banner},
    {"MediumRectangle", BannerAdSize::MediumRectangle},
    {"IABBanner", BannerAdSize::IABBanner},
    {"Leaderboard", BannerAdSize::Leaderboard},
    {"adaptiveSize", BannerAdSize::adaptiveSize},
    {"adaptiveCustomSize_500", BannerAdSize::adaptiveCustomSize_500},
    {"collapsible", BannerAdSize::collapsible},
};

// As the only entry, it makes any other name in facade.adPriority an error.
constexpr std::pair<const char*, AdNetwork> kNetworks[] = {{"AdMob", AdNetwork::AdMob}};

// A missing list gives no units, but a single bad entry throws and so rejects the whole
// configuration. `fill` runs after the two ids and reads whatever further fields the format has.
template <typename Unit, typename Fill>
std::vector<Unit> read_units(const json& units, const char* key, Fill fill) {
    std::vector<Unit> out;
    const json* list = member(units, key);
    if (!list) return out;
    const std::string where = std::string("units.") + key;
    if (!list->is_array()) throw ConfigError(where + " must be a list");
    for (std::size_t i = 0; i < list->size(); ++i) {
        const json& entry = (*list)[i];
        // The trailing dot lets the readers append the key: a wrong id in the second banner is
        // reported as "units.banner[1].ANDROID must be a text".
        const std::string at = where + "[" + std::to_string(i) + "].";
        if (!entry.is_object())
            throw ConfigError(where + "[" + std::to_string(i) + "] must be an object");
        Unit unit;
        read(entry, "ANDROID", unit.ANDROID, at);
        read(entry, "IOS", unit.IOS, at);
        fill(entry, unit, at);
        out.push_back(std::move(unit));
    }
    return out;
}

// The first ConfigError leaves the function, so the order of the reads decides which of several
// mistakes is reported.
AdsConfig from_json(const json& root) {
    if (!root.is_object()) throw ConfigError("the file must hold one JSON object");
    AdsConfig c;
    read(root, "TestMode", c.TestMode, "");
    read(root, "DebugMode", c.DebugMode, "");
    read(root, "Android_AppId", c.Android_AppId, "");
    read(root, "IOS_AppId", c.IOS_AppId, "");

    const json& samples = object_at(root, "sample_unit_ids", "");
    read(samples, "banner", c.sample_unit_ids.banner, "sample_unit_ids.");
    read(samples, "interstitial", c.sample_unit_ids.interstitial, "sample_unit_ids.");
    read(samples, "rewarded", c.sample_unit_ids.rewarded, "sample_unit_ids.");
    read(samples, "rewarded_interstitial", c.sample_unit_ids.rewarded_interstitial,
         "sample_unit_ids.");
    read(samples, "app_open", c.sample_unit_ids.app_open, "sample_unit_ids.");

    const json& facade = object_at(root, "facade", "");
    const std::string f = "facade.";
    read(facade, "isAdMobActive", c.isAdMobActive, f);
    read(facade, "isCorvaneActive", c.isCorvaneActive, f);
    read(facade, "isMaxActive", c.isMaxActive, f);
    if (const json* list = member(facade, "adPriority")) {
        if (!list->is_array()) throw ConfigError("facade.adPriority must be a list");
        for (std::size_t i = 0; i < list->size(); ++i) {
            // read_enum looks its value up by key, so each list item is wrapped in an object with
            // one key. An unknown first item is reported as "facade.adPriority[0] network must be
            // one of AdMob". The list's order is kept, and so are duplicates.
            json wrapper = {{"network", (*list)[i]}};
            c.adPriority.push_back(read_enum(wrapper, "network", AdNetwork::AdMob, kNetworks,
                                             "facade.adPriority[" + std::to_string(i) + "] "));
        }
    }
    read(facade, "ShowLoadingBar", c.ShowLoadingBar, f);
    read(facade, "ShowWhenLoaded", c.ShowWhenLoaded, f);
    read(facade, "ShowBackground", c.ShowBackground, f);
    read(facade, "PauseTimeScale", c.PauseTimeScale, f);
    // Both limits are allowed: 0 and 60 pass, 61 is refused.
    read(facade, "_CountdownTime", c._CountdownTime, f, 0, 60);

    const json& manager = object_at(root, "manager", "");
    const std::string m = "manager.";
    read(manager, "_UseMediation", c._UseMediation, m);
    read(manager, "_ExtraErrorLogs", c._ExtraErrorLogs, m);
    read(manager, "StopShowingAdsOnLowEndDevices", c.StopShowingAdsOnLowEndDevices, m);
    read(manager, "minRamSize_GB", c.minRamSize_GB, m, 0, 1024);
    read(manager, "CanShowAppOpen", c.CanShowAppOpen, m);
    read(manager, "CanShowAppOpenAtStartup", c.CanShowAppOpenAtStartup, m);
    read(manager, "HideAllBannersWhenFullScreenAdShown",
         c.Advanced.HideAllBannersWhenFullScreenAdShown, m);
    read(manager, "OnlyHideTopBannersWhenAppOpenShown",
         c.Advanced.OnlyHideTopBannersWhenAppOpenShown, m);

    const json& units = object_at(root, "units", "");
    // Generic in the unit type, so that one empty function serves all the formats for which only
    // the two ids are read.
    auto no_more = [](const json&, auto&, const std::string&) {};
    // Banners also have a position and a size; either may be left out and then becomes Top or
    // Banner.
    c.banners = read_units<_bannerAd>(
        units, "banner", [](const json& e, _bannerAd& u, const std::string& at) {
            u._AdPosition = read_enum(e, "_AdPosition", AdPosition::Top, kPositions, at);
            u.adSize = read_enum(e, "adSize", BannerAdSize::Banner, kSizes, at);
        });
    c.interstitials = read_units<_InterstitialAd>(units, "interstitial", no_more);
    c.rewarded = read_units<_RewardedAd>(units, "rewarded", no_more);
    c.rewarded_interstitials =
        read_units<_RewardedInterstitalAd>(units, "rewarded_interstitial", no_more);
    c.app_open = read_units<_appOpen>(units, "app_open", no_more);
    return c;
}

}  // namespace

AdsConfigResult parse_ads_config(std::string_view json_text) {
    // The last argument turns exceptions off, so malformed text yields a discarded value, tested
    // on the next line.
    json root = json::parse(json_text, nullptr, false);
    if (root.is_discarded()) return {AdsConfig{}, "it is not valid JSON"};
    try {
        // An empty message marks success. The texts are copied out of `root`, so the result does
        // not depend on it.
        return {from_json(root), {}};
    } catch (const ConfigError& e) {
        // Whatever from_json had filled in before the mistake is dropped, so the caller gets plain
        // defaults and not a half-read configuration.
        return {AdsConfig{}, e.what()};
    }
}

AdsConfigResult load_ads_config(const std::filesystem::path& file) {
    std::string error;
    const auto text = read_content_file(file, error);
    // The reason given by read_content_file is passed on unchanged, again with a default
    // configuration.
    if (!text) return {AdsConfig{}, error};
    return parse_ads_config(*text);
}

std::filesystem::path default_ads_config_path() {
    return tg::data_dir() / "ads.json";
}

}  // namespace tg::content
