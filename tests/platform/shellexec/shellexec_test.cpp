/*
 * Checks ShellExecuteEx from the call down to the child process it starts. VUX_URL_OPENER points
 * at a small shell script, and the log that script leaves shows what reached it. Each fixture test
 * goes through open, then compares the result, the last error, hInstApp, the log or the recorded
 * platform events. SetUp has to write the script and set the variable before the first call. The
 * last test uses no fixture and checks GetVersionExW alone.
 */
#include "platform/shellexec/shellexec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/kernel/kernel.h"
#include "platform/user/window_manager.h"

namespace {

// Replaces the URL opener with a script that writes its arguments, one per line, to a log.
class ShellExecuteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/vux-shellexec-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::string script = dir_ + "/opener";
        // The script prints the argument count first and then each argument in brackets, so a
        // split or trimmed argument shows up. It writes under a temporary name and renames at the
        // end, so a reader never sees half a log. The unnamed stream closes at the end of this
        // statement, before the script can be run.
        std::ofstream(script) << "#!/bin/sh\n"
                                 "{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; } > \"$0.log.tmp\"\n"
                                 "mv \"$0.log.tmp\" \"$0.log\"\n";
        ::chmod(script.c_str(), 0700);
        setenv("VUX_URL_OPENER", script.c_str(), 1);
        platform::takeEvents();
    }
    void TearDown() override {
        unsetenv("VUX_URL_OPENER");
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    BOOL open(const char16_t* verb, const char16_t* file) {
        SHELLEXECUTEINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpVerb = verb;
        info.lpFile = file;
        BOOL result = ShellExecuteEx(&info);
        // The API uses this handle field as a status number, so it is kept as an integer for the
        // tests to compare.
        hInstApp_ = reinterpret_cast<std::intptr_t>(info.hInstApp);
        return result;
    }

    // What the opener received, once it has run (empty when it did not within 10 s).
    std::string openerLog(int waitMs = 10000) {
        std::string path = dir_ + "/opener.log";
        // The opener runs as a separate process, so its log may appear after open has returned.
        // The file is polled every 20 ms.
        for (int waited = 0; waited <= waitMs; waited += 20) {
            std::ifstream in(path);
            if (in) {
                std::stringstream text;
                text << in.rdbuf();
                return text.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

    std::string dir_;
    std::intptr_t hInstApp_ = 0;
};

TEST_F(ShellExecuteTest, TheAddressReachesTheOpenerAsOneArgumentUntouched) {
    // The space, quotes, backquotes, $( and | would be split or run if a shell handled the address
    // on its way. A count of 1 in the log shows that none did.
    const char16_t* address =
        u"https://vux.example/support?ver=0.1&winCE=no&mos=notWM&dev=$(touch /tmp/x);`id` \"a b\"|c";
    ASSERT_TRUE(open(u"Open", address));
    EXPECT_GT(hInstApp_, 32);
    EXPECT_EQ(openerLog(), "1\n[https://vux.example/support?ver=0.1&winCE=no&mos=notWM&dev=$(touch /tmp/x);`id` \"a b\"|c]\n");
    auto events = platform::takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "open");
    EXPECT_EQ(events[0].text, address);
}

TEST_F(ShellExecuteTest, OnlyOpeningWebAddressesIsAccepted) {
    struct Case {
        const char16_t* verb;
        const char16_t* file;
    };
    const Case refused[] = {
        {u"Open", u"file:///etc/passwd"}, {u"Open", u"ftp://vux.example/"}, {u"Open", u"javascript:alert(1)"},
        {u"Open", u"http://"},            {u"Open", u""},                   {u"Open", u"/usr/bin/xterm"},
        {u"Open", u"-http://x"},          {u"Open", u"http://a\nb"},        {u"Print", u"http://vux.example/"},
        {u"Open", nullptr},
    };
    for (const Case& c : refused) {
        // The characters are narrowed one by one, which is enough for these ASCII cases. Null is
        // handled apart because length must not read it.
        SCOPED_TRACE(c.file != nullptr ? std::string(c.file, c.file + std::char_traits<char16_t>::length(c.file)) : "null");
        EXPECT_FALSE(open(c.verb, c.file));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(hInstApp_, SE_ERR_NOASSOC);
    }
    // The address is acceptable here, so the refusal can only come from the size field, which is
    // smaller than the structure.
    SHELLEXECUTEINFO small{};
    small.cbSize = 8;
    small.lpFile = u"http://vux.example/";
    EXPECT_FALSE(ShellExecuteEx(&small));
    EXPECT_FALSE(ShellExecuteEx(nullptr));
    EXPECT_TRUE(platform::takeEvents().empty());

    // Scheme and verb in any case are accepted; no verb means open.
    EXPECT_TRUE(open(nullptr, u"HTTP://vux.example/"));
    EXPECT_EQ(openerLog(), "1\n[HTTP://vux.example/]\n");
}

TEST_F(ShellExecuteTest, AMissingOpenerFails) {
    // Overrides the script from SetUp. The failed start must come back to the caller as an error
    // and record no event.
    setenv("VUX_URL_OPENER", (dir_ + "/no-such-opener").c_str(), 1);
    EXPECT_FALSE(open(u"Open", u"https://vux.example/"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(platform::takeEvents().empty());
}

TEST(VersionTest, TheLayerSaysItIsLinuxNotThePhone) {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_LINUX);
    EXPECT_NE(info.dwPlatformId, VER_PLATFORM_WIN32_CE);
    EXPECT_GE(info.dwMajorVersion, 2u);
    EXPECT_EQ(std::u16string(info.szCSDVersion).substr(0, 6), u"Linux ");
    // A size smaller than the structure must be refused, even though the same call has just
    // succeeded.
    info.dwOSVersionInfoSize = 12;
    EXPECT_FALSE(GetVersionExW(&info));
}

}  // namespace
