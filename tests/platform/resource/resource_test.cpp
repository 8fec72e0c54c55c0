/*
 * Builds small resource images, loads them through the library calls and checks lookups, string
 * copying, reference counts and the refusal of damaged input. For each ResourceLibraryTest case
 * the fixture writes testImage to a temporary folder and points VUX_PLENWICK at it, so loading
 * Plenwick.dll opens that file until a test changes the variable. The damage tests spoil copies of
 * a good image or menu bar and expect every copy to be refused with an error text. The menu bar
 * tests work on encoded bytes in memory and need neither the fixture nor a file.
 */
#include "platform/resource/resource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace vux::resource;

namespace {

constexpr std::uint32_t kGreeting = 40001;
constexpr std::uint32_t kEmpty = 40002;
// Stored as a dialog only; the string test asks for the same number and must get nothing, since
// ids are separate for each type.
constexpr std::uint32_t kTemplate = 285;

std::vector<std::uint8_t> testImage() {
    Builder b;
    b.addString(kGreeting, u"Hello, world");
    b.addString(kEmpty, u"");
    b.addString(40003, u"Grüße");
    // Dialog 285 goes in before 143 so that the ascending order expected from resourceIds cannot
    // come from insertion order. The parser is not asked to understand these bytes as a template,
    // so arbitrary ones will do.
    b.add(kResourceTypeDialog, kTemplate, {1, 2, 3, 4, 5});
    b.add(kResourceTypeDialog, 143, {9});
    return b.image();
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    // Truncation matters because the damage test writes shorter images over a longer file;
    // leftover bytes would change the case being tested.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Recomputes the header's checksum after a test has changed the bytes, so the damage that
// follows is caught by the structural checks rather than by the checksum.
void reseal(std::vector<std::uint8_t>& image) {
    // This is 32-bit FNV-1a over everything from byte 24 on. The 24 header bytes, which hold the
    // result at offset 16, stay outside the sum, so storing it does not alter it.
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 24; i < image.size(); ++i) {
        h ^= image[i];
        h *= 16777619u;
    }
    std::memcpy(image.data() + 16, &h, 4);
}

// Overwrites four bytes in the machine's own byte order. There is no bounds check, so the caller
// must keep at + 4 within the image.
void put32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t v) { std::memcpy(image.data() + at, &v, 4); }

class ResourceLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time from overwriting each
        // other's files.
        dir = fs::temp_directory_path() / ("vux-resource-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        library = dir / "test.res";
        writeBytes(library, testImage());
        ::setenv("VUX_PLENWICK", library.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("VUX_PLENWICK");
        fs::remove_all(dir);
    }
    fs::path dir;
    fs::path library;
};

TEST_F(ResourceLibraryTest, LoadsByNameCountsReferencesAndRefusesAFreedHandle) {
    HMODULE first = LoadLibraryW(u"Plenwick.dll");
    ASSERT_NE(first, nullptr) << lastLoadError();
    // The different spelling must yield the same handle, so names are matched without regard to
    // case and a repeated load only adds a reference.
    HMODULE second = LoadLibraryW(u"PLENWICK.DLL");
    EXPECT_EQ(second, first);

    WCHAR buffer[32];
    // Two loads need two frees: the first leaves one reference and the strings still readable, the
    // second drops the last, and a third has nothing to release and reports FALSE.
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(LoadStringW(first, kGreeting, buffer, 32), 12) << "still held by the second load";
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_FALSE(FreeLibrary(second));

    // The marker shows that the failing call itself writes the terminator; otherwise an already
    // empty buffer would pass.
    buffer[0] = u'x';
    EXPECT_EQ(LoadStringW(first, kGreeting, buffer, 32), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(FindResourceW(first, MAKEINTRESOURCEW(kTemplate), RT_DIALOG), nullptr);
}

TEST_F(ResourceLibraryTest, StringsAreCutToTheCapacityAndTerminated) {
    HMODULE lib = LoadLibraryW(u"Plenwick.dll");
    ASSERT_NE(lib, nullptr) << lastLoadError();
    struct Case {
        std::uint32_t id;
        int maxUnits;
        int expected;
        std::u16string text;
    };
    // The capacity counts the NUL: with room for 12 units, the 12-unit greeting is cut to 11 and
    // the result is 11, not the full length.
    const Case cases[] = {
        {kGreeting, 64, 12, u"Hello, world"},
        {kGreeting, 13, 12, u"Hello, world"},  // exactly the text plus its NUL
        {kGreeting, 12, 11, u"Hello, worl"},
        {kGreeting, 2, 1, u"H"},
        {kGreeting, 1, 0, u""},
        {40003, 10, 5, u"Grüße"},
        {kEmpty, 10, 0, u""},
        {40999, 10, 0, u""},     // missing id
        {kTemplate, 10, 0, u""},  // a dialog's id is not a string's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " maxUnits " << c.maxUnits);
        // Four spare units filled with '#' follow the capacity, so a write one unit too far
        // changes buffer[maxUnits]. With capacity 12, index 11 holds the NUL and index 12 must
        // still be '#'.
        std::vector<WCHAR> buffer(static_cast<std::size_t>(c.maxUnits) + 4, u'#');
        EXPECT_EQ(LoadStringW(lib, c.id, buffer.data(), c.maxUnits), c.expected);
        EXPECT_EQ(std::u16string(buffer.data()), c.text);
        EXPECT_EQ(buffer[static_cast<std::size_t>(c.maxUnits)], u'#') << "wrote past the capacity";
    }

    // With no capacity there is no room even for a NUL, so the buffer must stay as it was, unlike
    // a missing id, which empties it.
    WCHAR untouched[4] = {u'a', u'b', 0, 0};
    EXPECT_EQ(LoadStringW(lib, kGreeting, untouched, 0), 0);
    EXPECT_EQ(LoadStringW(lib, kGreeting, untouched, -5), 0);
    // Checked before the null-module call below, which has a real capacity and may therefore write
    // a terminator.
    EXPECT_EQ(untouched[0], u'a');
    EXPECT_EQ(LoadStringW(lib, kGreeting, nullptr, 10), 0);
    EXPECT_EQ(LoadStringW(nullptr, kGreeting, untouched, 4), 0);
    FreeLibrary(lib);
}

TEST_F(ResourceLibraryTest, FindsTemplatesByIdAndTypeAndRefusesForeignHandles) {
    HMODULE lib = LoadLibraryW(u"Plenwick.dll");
    ASSERT_NE(lib, nullptr) << lastLoadError();
    HRSRC found = FindResourceW(lib, MAKEINTRESOURCEW(kTemplate), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(SizeofResource(lib, found), 5u);
    const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(lib, found)));
    ASSERT_NE(data, nullptr);
    // The outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + 5), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % 8, 0u) << "templates are read in place";

    EXPECT_EQ(FindResourceW(lib, MAKEINTRESOURCEW(286), RT_DIALOG), nullptr);
    EXPECT_EQ(FindResourceW(lib, MAKEINTRESOURCEW(kTemplate), RT_MENUBAR), nullptr);
    // Entries are stored under numbers only, so a lookup by a text name finds nothing.
    EXPECT_EQ(FindResourceW(lib, u"named", RT_DIALOG), nullptr);
    EXPECT_EQ((resourceIds(lib, kResourceTypeDialog)), (std::vector<std::uint32_t>{143, 285}));
    std::uint32_t type = 0, id = 0;
    // The reverse lookup goes from a data pointer to its type, id and size. It accepts the start
    // of a resource only: one byte further in, or an address outside the library, is refused.
    ASSERT_TRUE(identifyResource(data, type, id));
    EXPECT_EQ(type, kResourceTypeDialog);
    EXPECT_EQ(id, kTemplate);
    std::size_t size = 0;
    ASSERT_TRUE(identifyResource(data, type, id, size));
    EXPECT_EQ(size, 5u);
    EXPECT_FALSE(identifyResource(data + 1, type, id));
    EXPECT_FALSE(identifyResource(&type, type, id));

    // A resource handle only means something to the library it came from.
    fs::path other = dir / "other.res";
    Builder b;
    b.addString(1, u"x");
    writeBytes(other, b.image());
    ::setenv("VUX_PLENWICK", other.c_str(), 1);
    // The first library is still held under this name, yet the variable now leads to another file,
    // so a new handle must come back rather than another reference to the old one.
    HMODULE otherLib = LoadLibraryW(u"Plenwick.dll");
    ASSERT_NE(otherLib, nullptr) << lastLoadError();
    ASSERT_NE(otherLib, lib);
    EXPECT_EQ(LoadResource(otherLib, found), nullptr);
    EXPECT_EQ(SizeofResource(otherLib, found), 0u);
    int notAResource = 0;
    EXPECT_EQ(LoadResource(lib, reinterpret_cast<HRSRC>(&notAResource)), nullptr);
    FreeLibrary(otherLib);
    FreeLibrary(lib);
}

TEST_F(ResourceLibraryTest, AMissingFileOrABadNameFailsToLoad) {
    ::setenv("VUX_PLENWICK", (dir / "absent.res").c_str(), 1);
    EXPECT_EQ(LoadLibraryW(u"Plenwick.dll"), nullptr);
    // The error must name the path that was tried, not just the library asked for.
    EXPECT_NE(lastLoadError().find("absent.res"), std::string::npos) << lastLoadError();
    ::setenv("VUX_PLENWICK", dir.c_str(), 1);
    EXPECT_EQ(LoadLibraryW(u"Plenwick.dll"), nullptr) << "a folder is not a library";

    // Only bare names are accepted: null, empty, and anything with a folder part or made of dots
    // gives null. The casts give the braced list one element type, which nullptr and literals of
    // different lengths would not.
    for (LPCWSTR name : {static_cast<LPCWSTR>(nullptr), static_cast<LPCWSTR>(u""), static_cast<LPCWSTR>(u"../Plenwick.dll"),
                         static_cast<LPCWSTR>(u"/tmp/Plenwick.dll"), static_cast<LPCWSTR>(u"..")})
        EXPECT_EQ(LoadLibraryW(name), nullptr);
}

TEST_F(ResourceLibraryTest, ALibraryBesideTheProgramIsFoundByName) {
    char exe[4096];
    // readlink does not terminate its result, so the path is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    const fs::path beside = fs::path(std::string(exe, static_cast<std::size_t>(n))).parent_path() / "VuxBesideTest.res";
    writeBytes(beside, testImage());
    HMODULE lib = LoadLibraryW(u"VuxBesideTest.dll");
    // Removed before the assertion, which would leave the test early, because TearDown only clears
    // the temporary folder. The string read below also shows that a loaded library outlives its
    // file's name.
    fs::remove(beside);
    ASSERT_NE(lib, nullptr) << lastLoadError();
    WCHAR buffer[32];
    EXPECT_EQ(LoadStringW(lib, kGreeting, buffer, 32), 12);
    FreeLibrary(lib);
}

TEST_F(ResourceLibraryTest, DamagedFilesFailToLoad) {
    const std::vector<std::uint8_t> good = testImage();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"header only in part", std::vector<std::uint8_t>(good.begin(), good.begin() + 10)});
    // Together with the trailing byte below, this requires the file to have exactly the length of
    // its image.
    cases.push_back({"truncated", std::vector<std::uint8_t>(good.begin(), good.end() - 3)});
    {
        auto b = good;
        b.push_back(0);
        cases.push_back({"trailing byte", b});
    }
    {
        auto b = good;
        // Left without a reseal, so the stored checksum no longer matches the data.
        b[b.size() - 8] ^= 0x40;
        cases.push_back({"flipped data bit", b});
    }
    {
        auto b = good;
        b[0] = 'X';
        cases.push_back({"wrong magic", b});
    }
    {
        auto b = good;
        b[4] = 2;
        cases.push_back({"unknown version", b});
    }
    {
        auto b = good;
        // Entries take 16 bytes, and 0x10000000 * 16 is 2^32, which is 0 in 32 bits; a check using
        // 32-bit arithmetic would see an empty directory.
        put32(b, 8, 0x10000000u);  // entry count far beyond the file
        reseal(b);
        cases.push_back({"directory past the end", b});
    }
    {
        auto b = good;
        // An entry keeps its data offset at +8 and its size at +12, and the directory starts at
        // 24. Data starting at the end of the file with size 16 ends 16 bytes beyond it.
        put32(b, 24 + 8, static_cast<std::uint32_t>(b.size()));  // first entry's data at the very end
        put32(b, 24 + 12, 16);
        reseal(b);
        cases.push_back({"data past the end", b});
    }
    {
        auto b = good;
        // An offset of 104, for example, would give an end of 96 in 32 bits, which looks well
        // inside the file.
        put32(b, 24 + 12, 0xFFFFFFF8u);  // offset + size wraps in 32 bits
        reseal(b);
        cases.push_back({"size that wraps", b});
    }
    {
        auto b = good;
        put32(b, 24 + 8, 0);  // data inside the header
        reseal(b);
        cases.push_back({"data over the header", b});
    }
    {
        auto b = good;
        std::memcpy(b.data() + 24 + 16, b.data() + 24, 16);  // the same (type, id) twice
        reseal(b);
        cases.push_back({"duplicate id", b});
    }

    std::vector<Entry> entries;
    std::string error;
    // The undamaged image must parse first, so that the refusals below can be put down to the
    // damage.
    ASSERT_TRUE(parseImage(good.data(), good.size(), entries, error)) << error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(parseImage(c.bytes.data(), c.bytes.size(), entries, error));
        EXPECT_FALSE(error.empty());
        // Each case is also tried through the loader, by replacing the file that VUX_PLENWICK
        // names.
        writeBytes(library, c.bytes);
        EXPECT_EQ(LoadLibraryW(u"Plenwick.dll"), nullptr);
    }
}

TEST(MenuBarResourceTest, RoundTripsSoftKeysAndNestedMenus) {
    // Status and MSN have children but no popup flag, while Menu has the flag but no children.
    // Both kinds must decode as popups, so the encoder has to set the flag from the children as
    // well as keep a given one.
    const std::vector<MenuNode> keys = {
        {u"Status", 40004, 0, {{u"MSN", 0, 0, {{u"Online", 40021, 0, {}}, {u"", 0, kMenuItemSeparator, {}}}}, {u"Away all", 40091, kMenuItemGrayed, {}}}},
        {u"Menu", 40015, kMenuItemPopup, {}},
    };
    const std::vector<std::uint8_t> blob = encodeMenuBar(keys);
    EXPECT_EQ(blob.size() % 4, 0u);
    std::vector<MenuNode> back;
    std::string error;
    ASSERT_TRUE(decodeMenuBar(blob.data(), blob.size(), back, error)) << error;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].text, u"Status");
    EXPECT_EQ(back[0].commandId, 40004);
    EXPECT_TRUE(back[0].flags & kMenuItemPopup);
    ASSERT_EQ(back[0].children.size(), 2u);
    EXPECT_EQ(back[0].children[0].text, u"MSN");
    ASSERT_EQ(back[0].children[0].children.size(), 2u);
    EXPECT_EQ(back[0].children[0].children[0].commandId, 40021);
    EXPECT_TRUE(back[0].children[0].children[1].flags & kMenuItemSeparator);
    EXPECT_EQ(back[0].children[1].commandId, 40091);
    EXPECT_TRUE(back[0].children[1].flags & kMenuItemGrayed);
    EXPECT_TRUE(back[1].flags & kMenuItemPopup) << "an empty popup stays a popup";
    EXPECT_TRUE(back[1].children.empty());
}

TEST(MenuBarResourceTest, MalformedMenuBarsAreRefused) {
    const std::vector<MenuNode> keys = {{u"OK", 40055, 0, {}}, {u"More", 1, 0, {{u"Cancel", 40058, 0, {}}}}};
    const std::vector<std::uint8_t> good = encodeMenuBar(keys);
    // Byte position of the i-th item. In the good bar item 0 is OK, item 1 is More and item 2 is
    // Cancel, the child of More.
    auto item = [](std::size_t i) { return sizeof(MenuBarHeader) + i * sizeof(MenuBarItem); };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"too short", std::vector<std::uint8_t>(good.begin(), good.begin() + 4)});
    // Stops one byte short of the end of item 1, so even a partly present item is refused.
    cases.push_back({"items cut off", std::vector<std::uint8_t>(good.begin(), good.begin() + item(2) - 1)});
    {
        auto b = good;
        b[0] ^= 1;
        cases.push_back({"wrong magic", b});
    }
    {
        auto b = good;
        // Byte 6 of the header counts the soft keys; two are accepted in the round trip above,
        // three are not.
        b[6] = 3;  // three soft keys
        cases.push_back({"too many soft keys", b});
    }
    {
        auto b = good;
        b[item(1) + 4] = 5;  // the popup claims five items
        cases.push_back({"children beyond the items", b});
    }
    {
        auto b = good;
        b[item(0) + 4] = 1;  // a command with an item of its own
        cases.push_back({"command with children", b});
    }
    {
        auto b = good;
        b[item(2) + 6] = 200;  // text runs far past the end
        cases.push_back({"text past the end", b});
    }
    {
        auto b = good;
        b[item(0) + 8] = 0;  // text inside the header
        b[item(0) + 9] = 0;
        cases.push_back({"text over the items", b});
    }
    {
        auto b = good;
        // Only OK is then a soft key and it has no children, so More and Cancel belong to nothing.
        // Every item must be reached from a soft key.
        b[6] = 1;  // one soft key, leaving items nobody owns
        cases.push_back({"unowned items", b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<MenuNode> out;
        std::string error;
        EXPECT_FALSE(decodeMenuBar(c.bytes.data(), c.bytes.size(), out, error));
        EXPECT_FALSE(error.empty());
        // A refused bar must leave no partly decoded nodes behind for the caller.
        EXPECT_TRUE(out.empty());
    }
}

}  // namespace
