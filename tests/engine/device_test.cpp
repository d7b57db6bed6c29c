// The device: which links the game may open and how it opens them, memory and frame rate.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/scratch_env.h"
#include "platform/device.h"
#include "platform/log.h"

namespace tg {
namespace {

namespace fs = std::filesystem;

TEST(Device, OnlyHttpAndHttpsLinksWithAHostAreWebLinks) {
    struct Case {
        const char* url;
        bool web;
    };
    const std::vector<Case> cases = {
        {"http://example.com", true},
        {"https://example.com/privacy-policy.html?lang=en#top", true},
        {"HTTPS://Example.COM/", true},
        {"hTtP://example.com:8080/path", true},
        {"https://user@example.com/", true},
        {"https://[2001:db8::1]/", true},
        {"ftp://example.com/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:driver@example.com", false},
        {"", false},
        {"http://", false},
        {"https:///path", false},
        {"https://:443/", false},
        {"https://user@/", false},
        {"http:/example.com", false},
        {" https://example.com", false},
        {"https://example.com/a b", false},
        {"https://example.com/\nINJECTED", false},
        {"https://example.com/\t", false},
        {"https://example.com/\x7f", false},
        {"-https://example.com", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Device::is_web_link(c.url), c.web) << '"' << c.url << '"';
    }
}

TEST(Device, OpenUrlHandsOnExactlyTheLinkAndRefusesOthers) {
    Log log;
    Device device;
    device.set_log(&log);
    std::vector<std::string> opened;
    // The lambda stands in for the system's opener, so no browser starts, and it records the
    // string exactly as the device passes it on.
    device.set_url_opener([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });

    const std::string link = "https://example.com/privacy?app=truck&v=1";
    EXPECT_TRUE(device.open_url(link));
    EXPECT_EQ(opened, std::vector<std::string>{link});
    EXPECT_EQ(device.last_opened_url(), link);

    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "http://"}) {
        // Clearing the history in each round makes the size check below count just the line this
        // refusal wrote.
        log.clear_history();
        EXPECT_FALSE(device.open_url(refused)) << refused;
        ASSERT_EQ(log.history().size(), 1u) << refused;
        EXPECT_EQ(log.history()[0].level, LogLevel::Error);
        EXPECT_NE(log.history()[0].text.find(refused), std::string::npos);
    }
    // A refused link neither reaches the opener nor replaces the last opened one.
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(device.last_opened_url(), link);
}

TEST(Device, RefusedLinkCannotForgeLogLines) {
    Log log;
    Device device;
    device.set_log(&log);
    // Logged as it stands, the newline would put "[error] forged" on a line of its own that reads
    // like a real entry.
    EXPECT_FALSE(device.open_url("file:///x\n[error] forged"));
    ASSERT_EQ(log.history().size(), 1u);
    EXPECT_EQ(log.history()[0].text.find('\n'), std::string::npos) << log.history()[0].text;
}

TEST(Device, OpenUrlRefusesWithoutALogToo) {
    Device device;
    EXPECT_FALSE(device.open_url("file:///etc/passwd"));
}

bool wait_for_file(const fs::path& path) {
    // Up to 1000 sleeps of 10 ms give the launched script at least ten seconds; the check after
    // the loop still counts a file that appears during the last sleep.
    for (int i = 0; i < 1000 && !fs::exists(path); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return fs::exists(path);
}

// Without an installed opener, links go to xdg-open as one argument with no shell in between.
TEST(Device, DefaultOpenerRunsXdgOpenWithTheLinkAsItsOnlyArgument) {
    ScratchDir bin;
    const fs::path script = bin.path() / "xdg-open";
    std::ofstream(script)
        << "#!/bin/sh\n"
           "out=\"$(dirname \"$0\")/opened\"\n"
           "printf '%s\\n%s' \"$#\" \"$1\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n";
    fs::permissions(script, fs::perms::owner_all);
    // The scratch directory comes first so that this xdg-open wins; the system directories stay
    // because the script needs dirname and mv.
    ScopedEnv path("PATH", (bin.path().string() + ":/usr/bin:/bin").c_str());

    Log log;
    Device device;
    device.set_log(&log);
    // A shell would run touch or id here. ${IFS} takes the place of a space, which the link check
    // would refuse.
    const std::string link = "https://example.com/?q=$(touch${IFS}pwned)&x=`id`;y|z";
    EXPECT_TRUE(device.open_url(link));
    ASSERT_TRUE(wait_for_file(bin.path() / "opened"));
    std::ifstream in(bin.path() / "opened");
    std::stringstream seen;
    seen << in.rdbuf();
    EXPECT_EQ(seen.str(), "1\n" + link);
    EXPECT_FALSE(fs::exists(bin.path() / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));

    // The launcher was reaped: this process has no child left, not even a zombie.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(Device, AMissingXdgOpenDoesNotHurtTheGame) {
    ScratchDir empty;
    ScopedEnv path("PATH", empty.path().c_str());
    Device device;
    device.open_url("https://example.com/");
    // With WNOHANG a running child would give 0 and a zombie its pid; -1 with ECHILD means there
    // is no child at all.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(Device, MemoryComesFromTheSystemUnlessOverridden) {
    Device device;
    const int from_system = device.system_memory_mb();
    EXPECT_GT(from_system, 0);
    // The cast comes first so that the product is 64 bits wide, and the shift turns bytes into MB:
    // 4194304 pages of 4096 bytes give 16384.
    const long long pages_mb =
        static_cast<long long>(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGE_SIZE) >> 20;
    EXPECT_NEAR(from_system, pages_mb, 2);
    device.override_system_memory_mb(2048);
    EXPECT_EQ(device.system_memory_mb(), 2048);
    // An empty optional lifts the override, so the first reading returns.
    device.override_system_memory_mb(std::nullopt);
    EXPECT_EQ(device.system_memory_mb(), from_system);
}

TEST(Device, FrameRateDefaultsTo30UnlessATargetIsSet) {
    Device device;
    EXPECT_EQ(device.effective_frame_rate(), 30);
    for (int target : {0, -1, -5}) {
        device.set_target_frame_rate(target);
        EXPECT_EQ(device.effective_frame_rate(), 30) << target;
    }
    device.set_target_frame_rate(60);
    EXPECT_EQ(device.effective_frame_rate(), 60);
}

}  // namespace
}  // namespace tg
