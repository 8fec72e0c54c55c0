// The two enumerations the option dialogs walk: the served code pages and a folder's files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"

namespace {

// The callbacks receive nothing but the text, so they need a shared place to leave it.
std::vector<std::u16string>& reported() {
    static std::vector<std::u16string> texts;
    return texts;
}

// Empties the shared list before the walk and returns a copy, so a later walk cannot change a
// result that a test still holds.
std::vector<std::u16string> enumerate(CODEPAGE_ENUMPROCW procedure) {
    reported().clear();
    EXPECT_TRUE(EnumSystemCodePagesW(procedure, CP_INSTALLED));
    return reported();
}

BOOL takeAll(LPWSTR text) {
    reported().emplace_back(text);
    return TRUE;
}

// The text is stored before the size is checked: after the third page the size is 3, the answer is
// FALSE, and three entries remain.
BOOL takeThree(LPWSTR text) {
    reported().emplace_back(text);
    return reported().size() < 3 ? TRUE : FALSE;
}

// Each page once, as its decimal number, in ascending order every time; a page the kernel
// reports converts; a FALSE answer ends the walk at once.
TEST(CodePageEnumeration, ReportsEachServedPageInAStableOrderUntilTold) {
    const std::vector<std::u16string> all = enumerate(takeAll);
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(enumerate(takeAll), all);
    // Starting at 0 with a strict comparison rules out page 0 as well as duplicates and pages out
    // of order.
    unsigned long previous = 0;
    for (const std::u16string& text : all) {
        ASSERT_FALSE(text.empty());
        std::string digits;
        for (char16_t c : text) {
            // Must hold before std::stoul below, which throws on text without digits and ignores
            // trailing characters.
            ASSERT_TRUE(c >= u'0' && c <= u'9') << static_cast<int>(c);
            digits += static_cast<char>(c);
        }
        const unsigned long page = std::stoul(digits);
        EXPECT_GT(page, previous);
        previous = page;
        EXPECT_TRUE(IsValidCodePage(static_cast<UINT>(page))) << page;
    }
    // A walk that went on after the FALSE answer would leave more than three entries here.
    EXPECT_EQ(enumerate(takeThree), std::vector<std::u16string>(all.begin(), all.begin() + 3));
    EXPECT_FALSE(EnumSystemCodePagesW(nullptr, CP_INSTALLED));
}

TEST(FileEnumeration, EndsWithNoMoreFilesAndHandlesCloseOnce) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/vux-find-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    for (const char* name : {"one.wav", "two.wav"}) std::ofstream(folder + "/" + name) << "x";
    std::filesystem::create_directory(folder + "/folder.wav");
    // The search mixes a Unix folder with a backslash before the pattern, so the lookup has to
    // accept both separators.
    const std::u16string search = std::u16string(folder.begin(), folder.end()) + u"\\*.wav";

    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(search.c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // FindFirstFileW already delivers the first entry, so the list starts with it; a loop over
    // FindNextFileW alone would lose it.
    std::vector<std::pair<std::u16string, bool>> found{
        {data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0}};
    while (FindNextFileW(find, &data)) {
        found.emplace_back(data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    }
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_FALSE(FindNextFileW(find, &data)) << "stays at the end";
    EXPECT_TRUE(FindClose(find));
    // The entries were created in another order, so this also requires sorting by name. The
    // directory matches the pattern like a file and is told apart by its attribute.
    EXPECT_EQ(found, (std::vector<std::pair<std::u16string, bool>>{
                         {u"folder.wav", true}, {u"one.wav", false}, {u"two.wav", false}}));

    // A folder that is not there has nothing to list.
    const std::u16string missing = std::u16string(folder.begin(), folder.end()) + u"\\none\\*.wav";
    EXPECT_EQ(FindFirstFileW(missing.c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
    std::filesystem::remove_all(folder);
}

}  // namespace
