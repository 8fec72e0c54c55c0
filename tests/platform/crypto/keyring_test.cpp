// The keyring backend against a real Secret Service: gnome-keyring in a private D-Bus session,
// with its keyrings in a temporary folder. The test program runs itself inside that session.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/crypto/crypto.h"

namespace {

std::string selfPath() {
    std::array<char, 4096> buffer{};
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
}

bool onPath(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// Run only inside the session the test below makes.
TEST(DISABLED_KeyringSession, RoundTripThroughTheSecretService) {
    auto first = newKeyringProtector();
    if (!first->available()) {
        std::printf("KEYRING-UNAVAILABLE\n");
        return;
    }
    std::string text;
    ASSERT_TRUE(first->protect("secret", "MSN_passwd", text));
    EXPECT_EQ(text.substr(0, 4), KEYRING_MARK);

    // A later run finds the same master key in the keyring.
    auto later = newKeyringProtector();
    std::string back;
    ASSERT_TRUE(later->unprotect(text, "MSN_passwd", back));
    EXPECT_EQ(back, "secret");
    EXPECT_FALSE(later->unprotect(text, "AOL_passwd", back));
    std::printf("KEYRING-OK\n");
}

TEST(Keyring, MasterKeyKeptInTheSecretService) {
    if (!onPath("dbus-run-session") || !onPath("gnome-keyring-daemon")) {
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
    }
    char pattern[] = "/tmp/vux-keyring-XXXXXX";
    const std::string home = mkdtemp(pattern);
    const std::string log = home + "/out.txt";
    const std::string script =
        "echo test-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || exit 3; "
        "exec '" + selfPath() +
        "' --gtest_also_run_disabled_tests --gtest_filter=DISABLED_KeyringSession.*";
    const std::string command = "env HOME='" + home + "' XDG_DATA_HOME='" + home + "/data' XDG_RUNTIME_DIR='" + home +
                                "' XDG_CONFIG_HOME='" + home + "/config' timeout 60 dbus-run-session -- sh -c \"" +
                                script + "\" >'" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    std::stringstream out;
    out << std::ifstream(log).rdbuf();
    // The daemon ends with its D-Bus session.
    std::system(("rm -rf '" + home + "'").c_str());
    if (out.str().find("KEYRING-OK") == std::string::npos &&
        (out.str().find("KEYRING-UNAVAILABLE") != std::string::npos || WEXITSTATUS(status) == 3)) {
        GTEST_SKIP() << "no Secret Service could be started here:\n" << out.str();
    }
    EXPECT_EQ(status, 0) << out.str();
    EXPECT_NE(out.str().find("KEYRING-OK"), std::string::npos) << out.str();
}

}  // namespace
