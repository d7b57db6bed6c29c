/*
 * Reads a JSON file of web links into a Links value and collects the problems as messages.
 * load_links checks the file, then the object, then each field, so one bad link leaves the others
 * usable. load_game_links runs it on the default path, logs the messages and returns only the
 * links.
 */
#include "content/shared/links.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/data_dir.h"
#include "platform/device.h"
#include "platform/log.h"

namespace tg::content {

std::filesystem::path default_links_path() {
    return data_dir() / "links.json";
}

LinksResult load_links(const std::filesystem::path& file) {
    LinksResult result;
    std::ifstream in(file);
    if (!in) {
        result.errors.push_back(file.string() + " cannot be read; the menus open no pages");
        return result;
    }
    // With exceptions turned off, malformed text gives a discarded value, which is not an object,
    // so it ends in the same error as a valid array would.
    nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_object()) {
        result.errors.push_back(file.string() + " is not a JSON object; the menus open no pages");
        return result;
    }
    // Each key is paired with the member it fills, so a new link needs one more row here.
    const std::pair<const char*, std::string Links::*> fields[] = {
        {"store_rating", &Links::store_rating}, {"developer_page", &Links::developer_page},
        {"other_game", &Links::other_game},     {"privacy_policy", &Links::privacy_policy},
        {"rate_panel", &Links::rate_panel},
    };
    for (const auto& [key, field] : fields) {
        auto found = json.find(key);
        if (found == json.end() || !found->is_string()) {
            result.errors.push_back(file.string() + ": \"" + key + "\" is missing or not a text");
            continue;
        }
        const std::string link = found->get<std::string>();
        if (!Device::is_web_link(link)) {
            result.errors.push_back(file.string() + ": \"" + key +
                                    "\" is not an http or https link; it opens nothing");
            continue;
        }
        result.links.*field = link;
    }
    return result;
}

Links load_game_links(Log& log) {
    LinksResult loaded = load_links(default_links_path());
    for (const std::string& error : loaded.errors) log.error(error);
    return loaded.links;
}

}  // namespace tg::content
