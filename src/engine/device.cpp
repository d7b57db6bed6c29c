#include "platform/device.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/log.h"

namespace tg {

namespace {

constexpr int kBytesPerMb = 1024 * 1024;

// MemTotal from /proc/meminfo, in MB; 0 when it cannot be read.
long meminfo_total_mb() {
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        long kb = 0;
        if (std::sscanf(line.c_str(), "MemTotal: %ld kB", &kb) == 1) return kb / 1024;
    }
    return 0;
}

long sysconf_total_mb() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return 0;
    return static_cast<long>(static_cast<long long>(pages) * page_size / kBytesPerMb);
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

bool has_control_or_space(std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) return true;
    }
    return false;
}

// The host of an authority "user@host:port", possibly empty.
std::string_view host_of(std::string_view authority) {
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    if (!authority.empty() && authority.front() == '[') {  // IPv6 literal
        auto close = authority.find(']');
        return close == std::string_view::npos ? std::string_view{}
                                               : authority.substr(1, close - 1);
    }
    return authority.substr(0, authority.find(':'));
}

// For the log: the link with anything unprintable shown as \xNN, so a hostile link cannot
// forge log lines.
std::string printable(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

// Runs xdg-open with the link as its only argument, never through a shell. The launcher is a
// grandchild: the child exits at once and is reaped here, so no zombie is left and the game
// never waits for the browser. Returns false only if the launch could not start.
bool launch_xdg_open(const std::string& url) {
    std::string program = "xdg-open";
    std::vector<char*> argv{program.data(), const_cast<char*>(url.c_str()), nullptr};
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        // Only async-signal-safe calls until exec: the game may have other threads.
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int Device::system_memory_mb() const {
    if (memory_override_mb_) return *memory_override_mb_;
    long mb = meminfo_total_mb();
    if (mb <= 0) mb = sysconf_total_mb();
    return static_cast<int>(mb);
}

int Device::effective_frame_rate() const {
    return target_frame_rate_ <= 0 ? kPlatformDefaultFrameRate : target_frame_rate_;
}

bool Device::is_web_link(std::string_view url) {
    std::string_view rest;
    if (starts_with_ignoring_case(url, "http://")) {
        rest = url.substr(7);
    } else if (starts_with_ignoring_case(url, "https://")) {
        rest = url.substr(8);
    } else {
        return false;
    }
    if (has_control_or_space(url)) return false;
    return !host_of(rest.substr(0, rest.find_first_of("/?#"))).empty();
}

bool Device::open_url(std::string_view url) {
    if (!is_web_link(url)) {
        if (log_) {
            log_->error("Refused to open the link \"" + printable(url) +
                        "\": only http and https links are opened.");
        }
        return false;
    }
    last_opened_url_ = std::string(url);
    const bool opened =
        url_opener_ ? url_opener_(last_opened_url_) : launch_xdg_open(last_opened_url_);
    if (!opened && log_) log_->error("Could not open the link \"" + last_opened_url_ + "\".");
    return opened;
}

}  // namespace tg
