// Running the game (or its scenario runner) through the shell from a test.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace tg::test {

// `path` as one shell word, whatever characters it holds.
inline std::string shell_quoted(const std::filesystem::path& path) {
    std::string out = "'";
    for (char c : path.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Outcome {
    int status = -1;  // the exit code, or -1 when the command could not run or was killed
    std::string output;
};

// Runs `cmd` through the shell with its error output joined to its output; `on_line` sees each
// line as it comes.
inline Outcome run_command(const std::string& cmd,
                           const std::function<void(const std::string&)>& on_line = {}) {
    Outcome o;
    FILE* pipe = ::popen((cmd + " 2>&1").c_str(), "r");
    if (!pipe) return o;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        o.output += line;
        if (on_line) on_line(line);
    }
    const int status = ::pclose(pipe);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

}  // namespace tg::test
