#pragma once
// The web pages the menus open (data/links.json): the store page for rating, the developer's
// page, another game's page, the privacy policy and the rate panel's own page. A link that is
// missing or not http / https is left empty with one clear error, so that it opens nothing.
#include <filesystem>
#include <string>
#include <vector>

namespace tg {
class Log;
}

namespace tg::content {

struct Links {
    std::string store_rating;
    std::string developer_page;
    std::string other_game;
    std::string privacy_policy;
    std::string rate_panel;
};

struct LinksResult {
    Links links;
    std::vector<std::string> errors;  // one per link left empty, or one for the whole file
};

std::filesystem::path default_links_path();
LinksResult load_links(const std::filesystem::path& file);
// The game's links from data/links.json, each error written to the log.
Links load_game_links(Log& log);

}  // namespace tg::content
