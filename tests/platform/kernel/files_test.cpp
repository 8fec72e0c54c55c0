/*
 * Checks the Windows style file calls against a real temporary folder: creating, writing, reading,
 * renaming and searching. The fixture makes the folder and points XDG_CONFIG_HOME at it before
 * each test, so the application data path leads there and not into the user's own settings. Paths
 * go in with backslashes, and stat looks at the same files from the Unix side to confirm where
 * they landed and with which permissions. A separate test checks the ranges of the local time
 * fields.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/kernel/kernel.h"

namespace {

std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the X characters in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/vux-files-XXXXXX";
        folder = mkdtemp(pattern);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    void TearDown() override { std::system(("rm -rf " + folder).c_str()); }
    std::string folder;
};

TEST_F(FilesTest, AppDataFolderIsXdgConfigHomeAndPhonePathsMapOntoIt) {
    WCHAR path[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_APPDATA, TRUE));
    std::u16string base(path);
    EXPECT_EQ(base, wide(folder));

    std::u16string dir = base + u"\\Vux";
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    // Creating a folder that already exists is reported as a failure.
    EXPECT_FALSE(CreateDirectoryW(dir.c_str(), nullptr));
    struct stat info {};
    ASSERT_EQ(stat((folder + "/Vux").c_str(), &info), 0);
    // The mask leaves only the permission bits. Settings are private, so group and others get no
    // access to the folder, nor to the file checked below.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    std::u16string file = dir + u"\\vux.cfg";
    // OPEN_ALWAYS creates the file here because it is missing; the second open below uses the same
    // mode and must keep the content.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    // 10 bytes are the nine characters of "Key:value" and the carriage return.
    ASSERT_TRUE(WriteFile(h, "Key:value\r", 10, &written, nullptr));
    EXPECT_EQ(written, 10u);
    EXPECT_TRUE(SetEndOfFile(h));
    EXPECT_TRUE(FlushFileBuffers(h));
    EXPECT_TRUE(CloseHandle(h));
    ASSERT_EQ(stat((folder + "/Vux/vux.cfg").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    char buffer[1024];
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "Key:value\r");
    // Reading at the end succeeds with a count of 0, so a reader has to look at the count and not
    // at the return value to know when to stop.
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 0u);
    CloseHandle(h);
}

TEST_F(FilesTest, ReplaceRenamesOverTheOldFile) {
    std::u16string a = wide(folder + "/a.tmp");
    std::u16string b = wide(folder + "/b");
    // Both texts are three bytes long, which the fixed length in WriteFile relies on.
    for (const auto& [path, text] : {std::pair{a, "new"}, std::pair{b, "old"}}) {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        WriteFile(h, text, 3, nullptr, nullptr);
        CloseHandle(h);
    }
    // Without the replace flag an existing target makes the move fail and leaves both files in
    // place, which the next call needs.
    EXPECT_FALSE(MoveFileExW(a.c_str(), b.c_str(), 0));
    EXPECT_TRUE(MoveFileExW(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    HANDLE h = CreateFileW(b.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    char buffer[8];
    DWORD read = 0;
    ReadFile(h, buffer, 8, &read, nullptr);
    CloseHandle(h);
    EXPECT_EQ(std::string(buffer, read), "new");
    // The old name must be gone after the move; a copy would still be found here.
    EXPECT_EQ(CreateFileW(a.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, FindListsMatchingNamesInOrder) {
    // The names differ in case and are created out of order: Alarm.WAV has to match *.wav,
    // notes.txt has to stay out, and the results come back sorted.
    for (const char* name : {"ring.wav", "Alarm.WAV", "notes.txt", "beep.wav"}) {
        HANDLE h = CreateFileW(wide(folder + "/" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(h);
    }
    WIN32_FIND_DATAW data;
    std::u16string pattern = wide(folder) + u"\\*.wav";
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    std::vector<std::u16string> names{data.cFileName};
    while (FindNextFileW(find, &data)) names.emplace_back(data.cFileName);
    FindClose(find);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Alarm.WAV", u"beep.wav", u"ring.wav"}));
    EXPECT_EQ(FindFirstFileW((wide(folder) + u"\\*.mp3").c_str(), &data), INVALID_HANDLE_VALUE);
}

TEST(LocalTime, FieldsAreInRange) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    // A year left as an offset from 1900 would fail this bound.
    EXPECT_GE(t.wYear, 2024);
    EXPECT_TRUE(t.wMonth >= 1 && t.wMonth <= 12);
    EXPECT_TRUE(t.wDay >= 1 && t.wDay <= 31);
    EXPECT_LE(t.wHour, 23);
}

}  // namespace
