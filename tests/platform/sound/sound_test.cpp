/*
 * Checks how sound names under \Windows are resolved, listed and played. A name is looked up among
 * the shipped sounds and in the user's own folder, which SetUp creates under a temporary
 * XDG_DATA_HOME. Tests put files there, call sndPlaySoundW or the FindFirstFileW family, then
 * compare platform::currentSound and the recorded events. The last test calls the name check,
 * soundFileName, directly and needs no folder or device.
 */
#include "platform/sound/sound.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "platform/kernel/kernel.h"
#include "platform/kernel/sound_folders.h"
#include "platform/user/window_manager.h"

namespace {

// The user's own sound folder in a fresh $XDG_DATA_HOME; audio on SDL's dummy device.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL picks its audio driver when audio is initialised, so this has to be set before the
        // first sound is played.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        char pattern[] = "/tmp/vux-sound-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        data_ = pattern;
        setenv("XDG_DATA_HOME", data_.c_str(), 1);
        ::mkdir((data_ + "/vux").c_str(), 0700);
        ::mkdir((data_ + "/vux/sounds").c_str(), 0700);
        platform::takeEvents();
    }
    void TearDown() override {
        unsetenv("XDG_DATA_HOME");
        std::system(("rm -rf '" + data_ + "'").c_str());
    }
    std::string userFolder() const { return data_ + "/vux/sounds"; }

    std::string data_;
};

// VUX_BINARY_DIR must be set in the environment, because a std::string cannot be built from the
// null that getenv would return.
std::string shipped(const char* name) { return std::string(std::getenv("VUX_BINARY_DIR")) + "/sounds/" + name; }

void copyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    // The output stream is a temporary, so the copy is flushed and closed before the function
    // returns.
    std::ofstream(to, std::ios::binary) << in.rdbuf();
}

TEST_F(SoundTest, TheWindowsFolderListsTheShippedAndTheUsersSounds) {
    // The upper-case extension checks that the *.wav pattern ignores case, while notes.txt below
    // must be left out.
    copyFile(shipped("vux-online.wav"), userFolder() + "/Mine.WAV");
    std::ofstream(userFolder() + "/notes.txt") << "no sound";
    std::set<std::u16string> names;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(u"\\Windows\\*.wav", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // FindFirstFileW already delivers the first entry, so the body runs once before FindNextFileW
    // is asked. A failed insert means that both folders' listings gave the same name.
    do {
        EXPECT_TRUE(names.insert(data.cFileName).second) << "listed twice";
    } while (FindNextFileW(find, &data));
    FindClose(find);
    // The comparison is exact, so adding a shipped .wav file means extending this set.
    EXPECT_EQ(names, (std::set<std::u16string>{u"Mine.WAV", u"vux-message.wav", u"vux-online.wav"}));
}

TEST_F(SoundTest, PlayingLooksTheFileUpAndANewSoundReplacesTheOld) {
    copyFile(shipped("vux-online.wav"), userFolder() + "/mine.wav");
    ASSERT_TRUE(sndPlaySoundW(u"\\Windows\\vux-message.wav", SND_FILENAME | SND_ASYNC));
    EXPECT_EQ(platform::currentSound(), shipped("vux-message.wav"));
    ASSERT_TRUE(sndPlaySoundW(u"\\Windows\\mine.wav", SND_FILENAME | SND_ASYNC));
    EXPECT_EQ(platform::currentSound(), userFolder() + "/mine.wav");
    EXPECT_TRUE(platform::soundDeviceOpen());
    // A null name stops the current sound and counts as success. It is recorded too, which makes
    // three events for two sounds.
    EXPECT_TRUE(sndPlaySoundW(nullptr, 0));
    EXPECT_EQ(platform::currentSound(), "");

    auto events = platform::takeEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, "sound");
    EXPECT_EQ(events[0].text, u"\\Windows\\vux-message.wav");
    // The flags are logged as passed: SND_FILENAME 0x20000 plus SND_ASYNC 0x1 gives 0x20001.
    EXPECT_EQ(events[0].style, 0x20001u);
    EXPECT_EQ(events[0].answer, 1);
    EXPECT_EQ(events[1].text, u"\\Windows\\mine.wav");
}

TEST_F(SoundTest, FilesThatAreMissingOrNoSoundPlayNothing) {
    // This file is found by name but cannot be played, unlike none.wav, which does not exist. Both
    // must give the same refusal.
    std::ofstream(userFolder() + "/broken.wav") << "RIFF not really";
    // Where a naive join of the sound folder and the rest would lead.
    copyFile(shipped("vux-online.wav"), data_ + "/vux/outside.wav");
    const char16_t* refused[] = {
        u"\\Windows\\none.wav",
        u"\\Windows\\broken.wav",
        u"\\Windows\\",
        // Only a plain name is looked up in the sound folders.
        u"\\Windows\\..\\outside.wav",
    };
    ASSERT_TRUE(sndPlaySoundW(u"\\Windows\\vux-online.wav", SND_FILENAME | SND_ASYNC));
    for (const char16_t* path : refused) {
        EXPECT_FALSE(sndPlaySoundW(path, SND_FILENAME | SND_ASYNC));
    }
    // What played before goes on.
    EXPECT_EQ(platform::currentSound(), shipped("vux-online.wav"));
    auto events = platform::takeEvents();
    // One event for the sound that plays and four for the refused paths. The loop starts at 1 to
    // skip the successful one.
    ASSERT_EQ(events.size(), 5u);
    for (std::size_t i = 1; i < events.size(); ++i) EXPECT_EQ(events[i].answer, 0);
}

TEST_F(SoundTest, SynchronousPlayReturnsWhenTheSoundHasPlayed) {
    // Without SND_ASYNC the call waits for the sound to end. The name stays in currentSound
    // afterwards, until another sound or a stop replaces it.
    ASSERT_TRUE(sndPlaySoundW(u"\\Windows\\vux-message.wav", SND_FILENAME));
    EXPECT_EQ(platform::currentSound(), shipped("vux-message.wav"));
}

TEST(SoundFolderTest, OnlyOneComponentUnderWindowsIsASoundName) {
    struct Case {
        const char* path;
        const char* name;  // null: not a sound name
    };
    // The folder name matches in any case and a wildcard passes as a name. An empty rest, a
    // further slash, a dot-dot or a missing separator, as in /Windowsa.wav, is refused.
    const Case cases[] = {
        {"/Windows/a.wav", "a.wav"}, {"/WINDOWS/b.wav", "b.wav"}, {"/Windows/*.wav", "*.wav"},
        {"/Windows/", nullptr},      {"/Windows/x/a.wav", nullptr}, {"/Windows/..", nullptr},
        {"/Windowsa.wav", nullptr},  {"/tmp/a.wav", nullptr},
    };
    for (const Case& c : cases) {
        // The name is read only after a positive answer, so nothing is assumed about its content
        // on refusal.
        std::string name;
        bool is = platform::soundFileName(c.path, &name);
        EXPECT_EQ(is, c.name != nullptr) << c.path;
        if (is) {
            EXPECT_EQ(name, c.name);
        }
    }
}

}  // namespace
