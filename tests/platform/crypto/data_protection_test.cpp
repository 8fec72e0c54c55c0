/*
 * Checks that saved passwords are sealed into marked text and opened again only with the same key
 * name, unchanged text and the right backend. One shared routine runs against the in-memory and
 * the key file protector; further tests cover file permissions, the size limits of the settings
 * and which backend is chosen by default. Sealing and opening report failure by returning false
 * and leave the output string as it was.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/crypto/crypto.h"

namespace {

class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the final name into its argument, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/vux-crypto-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

// Gives the permission bits alone, without the file type. A missing file yields 0, which matches
// none of the modes expected below.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// The same checks for every backend that can run here.
void expectSoundProtector(IDataProtector& protector, std::string_view mark) {
    // An ASSERT leaves only this function, not the test that called it, and therefore needs a void
    // return type.
    ASSERT_TRUE(protector.available());
    for (std::size_t n = 0; n <= 40; ++n) {
        std::string plain(n, '\0');
        // Covers bytes above 127 too: i = 4 gives 149. Lengths from 0 to 40 include the empty
        // value.
        for (std::size_t i = 0; i < n; ++i) plain[i] = static_cast<char>(i * 37 + 1);
        std::string text;
        ASSERT_TRUE(protector.protect(plain, "MSN_passwd", text)) << n;
        EXPECT_EQ(text.substr(0, 4), mark);
        EXPECT_EQ(text.size(), protectedTextLength(n));
        std::string back;
        ASSERT_TRUE(protector.unprotect(text, "MSN_passwd", back)) << n;
        EXPECT_EQ(back, plain);
    }

    std::string text;
    ASSERT_TRUE(protector.protect("secret", "MSN_passwd", text));
    // Every refusal below must leave this alone; the last line checks it once for all of them.
    std::string back = "untouched";
    EXPECT_FALSE(protector.unprotect(text, "AOL_passwd", back)) << "a value moved to another key";
    EXPECT_FALSE(protector.unprotect("secret", "MSN_passwd", back)) << "a plain value";
    EXPECT_FALSE(protector.unprotect(text.substr(0, text.size() - 4), "MSN_passwd", back)) << "cut short";
    // Starts after the four characters of the mark and changes one character at a time, so each
    // position of the sealed part is shown to matter.
    for (std::size_t at = 4; at < text.size(); ++at) {
        std::string tampered = text;
        // Picks a letter that differs from the one there, so the text really changes.
        tampered[at] = tampered[at] == 'A' ? 'B' : 'A';
        EXPECT_FALSE(protector.unprotect(tampered, "MSN_passwd", back)) << "changed at " << at;
    }
    EXPECT_FALSE(protector.unprotect(std::string(mark) + "!!!!", "MSN_passwd", back));
    EXPECT_EQ(back, "untouched");
}

TEST(MemoryProtector, SealsAndOpensAndRefusesForeignOrChangedValues) {
    MemoryProtector protector;
    expectSoundProtector(protector, KEYRING_MARK);
}

TEST(MemoryProtector, UnavailableLikeALockedKeyring) {
    MemoryProtector protector;
    std::string text;
    ASSERT_TRUE(protector.protect("secret", "MSN_passwd", text));
    protector.setAvailable(false);
    std::string other = "kept";
    EXPECT_FALSE(protector.available());
    EXPECT_FALSE(protector.protect("secret", "MSN_passwd", other));
    EXPECT_EQ(other, "kept");
    EXPECT_FALSE(protector.unprotect(text, "MSN_passwd", other));
    protector.setAvailable(true);
    // Text sealed before the outage opens again, so being unavailable must not lose the key.
    EXPECT_TRUE(protector.unprotect(text, "MSN_passwd", other));
    EXPECT_EQ(other, "secret");
}

TEST(DataProtection, LongestPasswordRecordFitsTheSettingsLimits) {
    // An account password is cut at 35 bytes; a settings value at 100 and a record (key, ':',
    // value, CR) at 128.
    MemoryProtector protector;
    std::string text;
    ASSERT_TRUE(protector.protect(std::string(35, 'x'), "Jabber_passwd", text));
    EXPECT_EQ(text.size(), 88u);
    EXPECT_LE(text.size(), 100u);
    for (std::string key : {"ICQ_passwd", "AOL_passwd", "MSN_passwd", "Yahoo_passwd", "Jabber_passwd",
                            "Google_passwd"}) {
        // The longest names here have 13 characters: 13 + 1 + 88 + 1 = 103, within the 128.
        EXPECT_LE(key.size() + 1 + text.size() + 1, 128u) << key;
    }
    // The length can be computed at compile time, so a change to the format that breaks the limit
    // stops the build.
    static_assert(protectedTextLength(35) == 88);
}

TEST(KeyFileProtector, KeyMadeOnceReadableOnlyByTheUserAndSharedByLaterRuns) {
    TempFolder folder;
    const std::string keyPath = folder.path + "/vux.key";
    auto first = newKeyFileProtector(keyPath);
    expectSoundProtector(*first, KEY_FILE_MARK);
    EXPECT_EQ(modeOf(keyPath), 0600u);

    std::string a, b;
    ASSERT_TRUE(first->protect("secret", "MSN_passwd", a));
    ASSERT_TRUE(first->protect("secret", "MSN_passwd", b));
    EXPECT_NE(a, b) << "each value gets a fresh nonce";

    auto later = newKeyFileProtector(keyPath);
    std::string back;
    // A second protector on the same path has to read the existing key; making a new one would
    // leave all saved values unreadable.
    ASSERT_TRUE(later->unprotect(a, "MSN_passwd", back));
    EXPECT_EQ(back, "secret");
    // The body is unchanged and the key is right, so the mark alone causes the refusal.
    EXPECT_FALSE(later->unprotect("dp1:" + a.substr(4), "MSN_passwd", back)) << "the keyring's mark";
}

TEST(KeyFileProtector, RefusesAKeyFileOthersCouldRead) {
    TempFolder folder;
    const std::string keyPath = folder.path + "/vux.key";
    {
        auto maker = newKeyFileProtector(keyPath);
        ASSERT_TRUE(maker->available());
    }
    ASSERT_EQ(::chmod(keyPath.c_str(), 0644), 0);
    auto reader = newKeyFileProtector(keyPath);
    EXPECT_FALSE(reader->available());
    EXPECT_EQ(modeOf(keyPath), 0644u) << "the refused key is left alone, not replaced";

    const std::string shortPath = folder.path + "/short.key";
    { std::ofstream(shortPath) << "short"; }
    // The permissions are made correct here, which leaves the length as the reason to refuse the
    // file.
    ASSERT_EQ(::chmod(shortPath.c_str(), 0600), 0);
    EXPECT_FALSE(newKeyFileProtector(shortPath)->available());

    // A missing parent folder is not created for the key file and makes the protector unavailable.
    EXPECT_FALSE(newKeyFileProtector(folder.path + "/missing/vux.key")->available());
}

TEST(DataProtection, WithoutASessionBusTheKeyFileInTheConfigFolderIsUsed) {
    TempFolder folder;
    ::setenv("XDG_CONFIG_HOME", folder.path.c_str(), 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // The environment is set before this call because the choice of backend and the place of the
    // key file depend on it.
    IDataProtector& protector = dataProtector();
    std::string text;
    ASSERT_TRUE(protector.protect("secret", "MSN_passwd", text));
    EXPECT_EQ(text.substr(0, 4), KEY_FILE_MARK);
    EXPECT_EQ(modeOf(folder.path + "/Vux"), 0700u);
    EXPECT_EQ(modeOf(folder.path + "/Vux/vux.key"), 0600u);
    std::string back;
    ASSERT_TRUE(protector.unprotect(text, "MSN_passwd", back));
    EXPECT_EQ(back, "secret");
    EXPECT_FALSE(protector.unprotect("dp1:" + text.substr(4), "MSN_passwd", back));
    EXPECT_TRUE(hasProtectionMark(text));
    EXPECT_FALSE(hasProtectionMark("secret"));

    MemoryProtector replacement;
    setDataProtector(&replacement);
    EXPECT_EQ(&dataProtector(), &replacement);
    // The replacement lives on this test's stack and is held by address, so it must be taken out
    // before the test ends. Null brings back the same default object as before.
    setDataProtector(nullptr);
    EXPECT_EQ(&dataProtector(), &protector);
}

}  // namespace
