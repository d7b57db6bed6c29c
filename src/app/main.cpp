/*
 * Parses the command line, answers the requests that need no game, and otherwise runs the game and
 * returns its exit code.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/browser_loop.h"
#include "app/options.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    tg::app::ParsedOptions parsed = tg::app::parse_options(args);
    // Tested before help and version, so --help beside an unknown option still ends with
    // kExitUsage.
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "truckgame: %s\n", parsed.error.c_str());
        return tg::app::kExitUsage;
    }
    if (parsed.options.help) {
        std::fputs(tg::app::usage(), stdout);
        return tg::app::kExitOk;
    }
    if (parsed.options.version) {
        std::printf("truckgame %s\n", TRUCKGAME_VERSION);
        return tg::app::kExitOk;
    }
    const int exit_code = tg::app::run(parsed.options);
    tg::app::tell_page_game_stopped(exit_code);
    return exit_code;
}
