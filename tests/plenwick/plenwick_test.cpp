// The library as the program loads it: by name, from the build tree, holding every string,
// menu bar and template the program asks for, with the commands and positions it relies on.
#include "plenwick/plenwick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

using namespace vux::resource;

namespace {

// Checks the library's contents as decoded data, without creating windows. One load serves the
// whole suite, and the tests only read from it.
class PlenwickTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::unsetenv("VUX_PLENWICK");
        library = LoadLibraryW(u"Plenwick.dll");
    }
    static void TearDownTestSuite() { FreeLibrary(library); }

    // A failed suite-level load surfaces here in each test, with the loader's own message, before
    // the body can use a null library.
    void SetUp() override { ASSERT_NE(library, nullptr) << lastLoadError(); }

    // Decodes a bar into a tree whose top level is the soft keys. A missing bar is reported and
    // gives an empty vector, so callers check the size, or the result of a lookup, before they
    // index.
    static std::vector<MenuNode> menuBar(WORD id) {
        std::vector<MenuNode> keys;
        HRSRC found = FindResourceW(library, MAKEINTRESOURCEW(id), RT_MENUBAR);
        if (found == nullptr) {
            // A fatal assertion is not possible in a function that returns a value, so the failure
            // is recorded and the return is explicit.
            ADD_FAILURE() << "menu bar " << id << " is missing";
            return keys;
        }
        std::string error;
        const void* data = LockResource(LoadResource(library, found));
        EXPECT_TRUE(decodeMenuBar(data, SizeofResource(library, found), keys, error)) << "menu bar " << id << ": " << error;
        return keys;
    }

    static HMODULE library;
};

HMODULE PlenwickTest::library = nullptr;

// Gathers ids depth first. A popup adds its own id only when it has one, then those of its
// children; separators add nothing. A popup 40015 holding 40013, a separator and 40085 gives
// 40015, 40013 and 40085.
void collectCommands(const MenuNode& node, std::multiset<WORD>& commands) {
    if (node.flags & kMenuItemPopup) {
        if (node.commandId != 0) commands.insert(node.commandId);
        for (const MenuNode& child : node.children) collectCommands(child, commands);
    } else if (!(node.flags & kMenuItemSeparator)) {
        // A plain item is added even when its id is 0, so an item without a command shows up in
        // the menu bar test as one that is not handled.
        commands.insert(node.commandId);
    }
}

std::multiset<WORD> commandsOf(const std::vector<MenuNode>& keys) {
    std::multiset<WORD> commands;
    for (const MenuNode& key : keys) collectCommands(key, commands);
    return commands;
}

// Searches depth first and returns the first popup with this id; a plain command with the same id
// is passed over. The result points into the caller's vector, so that vector must be a named
// object that outlives the pointer, not a temporary from menuBar().
const MenuNode* popupWithId(const std::vector<MenuNode>& nodes, WORD id) {
    for (const MenuNode& n : nodes) {
        if ((n.flags & kMenuItemPopup) && n.commandId == id) return &n;
        if (const MenuNode* inner = popupWithId(n.children, id)) return inner;
    }
    return nullptr;
}

// Every string the program loads, with the smallest buffer (in units, NUL included) any
// caller loads it into. Heads and tails of composed texts only need to fit on their own.
const std::map<std::uint32_t, int> kStringCapacities = {
    {40122, 30},  {40265, 200}, {40266, 200}, {40279, 200}, {40260, 300}, {40261, 100}, {40221, 300},
    {40222, 300}, {40120, 300}, {40253, 200}, {40254, 100}, {40227, 100}, {40228, 100}, {40128, 200},
    {40129, 200}, {40126, 220}, {40127, 220}, {40259, 255}, {40153, 100}, {40121, 255}, {40133, 100},
    {40132, 100}, {40170, 100}, {40172, 100}, {40241, 100}, {40242, 200}, {40104, 300}, {40236, 300},
    {40247, 300}, {40262, 300}, {40280, 300}, {40281, 300}, {40256, 100}, {40257, 100}, {40232, 100},
    {40258, 100}, {40233, 100}, {40238, 100}, {40246, 100}, {40249, 100}, {40250, 100}, {40251, 100},
    {40237, 300}, {40239, 300}, {40244, 300}, {40252, 300}, {40130, 300}, {40131, 300}, {40245, 300},
    {40220, 300},
    {40290, 300}, {40291, 300}, {40292, 300},
    {40283, 300},
};

TEST_F(PlenwickTest, HoldsEveryStringWhole) {
    for (const auto& [id, capacity] : kStringCapacities) {
        SCOPED_TRACE(testing::Message() << "string " << id);
        std::vector<WCHAR> buffer(1024);
        // LoadStringW cuts a text to the buffer and returns its length without the NUL. The 1024
        // units here are larger than any capacity in the table, so a text too long for its caller
        // still measures too long.
        const int whole = LoadStringW(library, id, buffer.data(), static_cast<int>(buffer.size()));
        // Zero is what a missing string gives.
        EXPECT_GT(whole, 0);
        // Strictly less, because the NUL needs a place: with a capacity of 30 a text of 29 units
        // fits and one of 30 would lose its last.
        EXPECT_LT(whole, capacity) << "cut when loaded";
    }
    // Messages composed around a name read as one sentence.
    auto text = [](std::uint32_t id) {
        WCHAR buffer[300];
        LoadStringW(library, id, buffer, 300);
        return std::u16string(buffer);
    };
    // Nothing is inserted between the parts, so the head must end with a space and the tail must
    // begin with one.
    EXPECT_EQ(text(40133) + u"MSN" + text(40132), u"You signed in to MSN from another place.");
    EXPECT_EQ(text(40227) + u"Jabber" + text(40228), u"The Jabber account has no login or password.");
    EXPECT_EQ(text(40280) + u"ICQ" + text(40281), u"You are not connected to ICQ.");
}

// The reverse of the test above: a string added to the library needs an entry in the table with
// the smallest buffer it is loaded into.
TEST_F(PlenwickTest, EveryStringTheLibraryHoldsIsOneTheProgramUses) {
    for (std::uint32_t id : resourceIds(library, kResourceTypeString))
        EXPECT_TRUE(kStringCapacities.count(id)) << "string " << id << " is not used by the program";
}

TEST_F(PlenwickTest, MenuBarsHoldTheCommandsTheirDialogsHandle) {
    const std::map<WORD, std::set<WORD>> required = {
        {100, {}},  // every main-window command, below
        {124, {40055, 40058}},
        {144, {40074, 40066, 40166, 40154, 40155}},
        {198, {40154, 40155}},
        {185, {40075, 40078}},
        {288, {40075, 40078}},
        {189, {40055}},
        {276, {40233, 40234, 40235, 40236, 40237}},
        {284, {40055, 40253}},
        {287, {40266, 40265, 40270, 40058, 40065}},
    };
    // Includes the ids of popups such as 40004 and 40015, since collectCommands counts them along
    // with the plain items.
    const std::set<WORD> mainCommands = {
        40004, 40015, 40013, 40085, 40042, 40043, 40046, 40047, 40049, 40051, 40165, 40180, 40238, 40239, 40241,
        40242, 40243, 40240, 40248, 40249, 40250, 40256, 40053, 40007, 40089, 40090, 40091, 40092, 40093, 40094,
        40021, 40022, 40023, 40024, 40025, 40026, 40027, 40028, 40186, 40167, 40029, 40030, 40031, 40032, 40033,
        40034, 40035, 40036, 40037, 40038, 40039, 40040, 40159, 40160, 40161, 40162, 40163, 40164, 40176, 40177,
        40178, 40179,
    };

    std::vector<std::uint32_t> expectedIds;
    for (const auto& [id, commands] : required) expectedIds.push_back(id);
    // The map yields its keys in ascending order, so this needs the library's ids in the same
    // order and also fails on a bar that is not listed.
    EXPECT_EQ(resourceIds(library, kResourceTypeMenuBar), expectedIds);

    for (const auto& [id, commands] : required) {
        SCOPED_TRACE(testing::Message() << "menu bar " << id);
        const std::vector<MenuNode> keys = menuBar(id);
        EXPECT_GE(keys.size(), 1u);
        const std::multiset<WORD> held = commandsOf(keys);
        // The main bar is checked against every command of the main window, both ways.
        const std::set<WORD>& expected = id == 100 ? mainCommands : commands;
        for (WORD c : expected) EXPECT_TRUE(held.count(c)) << "command " << c << " is missing";
        // Both loops ask only whether an id is present, so a command that appears twice in a bar
        // is accepted. An unexpected one is reported once for each copy.
        for (WORD c : held) EXPECT_TRUE(expected.count(c)) << "command " << c << " is not handled there";
        // Covers the soft keys themselves; items inside the popups are not checked for text.
        for (const MenuNode& key : keys) EXPECT_FALSE(key.text.empty());
    }
}

TEST_F(PlenwickTest, MainMenuBarKeepsThePositionsTheMenuCodeRelies) {
    const std::vector<MenuNode> keys = menuBar(100);
    const MenuNode* status = popupWithId(keys, 40004);
    ASSERT_NE(status, nullptr);
    // service submenu position → the stock commands at positions 0, 1, ... (0 = position free)
    const std::vector<std::vector<WORD>> stock = {
        {40021, 40023, 40024, 40025, 40026},  // MSN
        {40029, 40030, 40032, 40031, 40033},  // Yahoo!
        {},                                   // ICQ: nothing fixed
        {0, 40186},                           // AOL: away at position 1
        {40159, 40160, 40161, 40162, 40163},  // Jabber
        {40176, 40177, 40178},                // Google Talk
    };
    // Guards the indexing below. Further entries after the six service submenus are allowed.
    ASSERT_GE(status->children.size(), stock.size());
    for (std::size_t s = 0; s < stock.size(); ++s) {
        SCOPED_TRACE(testing::Message() << "status submenu " << s);
        const MenuNode& submenu = status->children[s];
        ASSERT_TRUE(submenu.flags & kMenuItemPopup);
        // More items may follow the fixed ones, but none may come before or between them, as that
        // would shift the positions.
        ASSERT_GE(submenu.children.size(), stock[s].size());
        for (std::size_t p = 0; p < stock[s].size(); ++p) {
            // For submenu 3 the entry at position 0 is free, so only position 1 is compared, with
            // 40186.
            if (stock[s][p] != 0) {
                EXPECT_EQ(submenu.children[p].commandId, stock[s][p]) << "position " << p;
            }
        }
    }

    const MenuNode* menu = popupWithId(keys, 40015);
    ASSERT_NE(menu, nullptr);
    ASSERT_GE(menu->children.size(), 4u);
    const WORD firstFour[] = {40013, 40085, 40042, 40043};
    for (std::size_t p = 0; p < 4; ++p) EXPECT_EQ(menu->children[p].commandId, firstFour[p]);

    const std::vector<MenuNode> customStatusKeys = menuBar(276);
    const MenuNode* actions = popupWithId(customStatusKeys, 40234);
    ASSERT_NE(actions, nullptr);
    // An exact count, unlike the minimum used for the main bar: an item appended to this popup
    // fails the test.
    ASSERT_EQ(actions->children.size(), 3u);
    EXPECT_EQ(actions->children[0].commandId, 40235);
    EXPECT_EQ(actions->children[1].commandId, 40236);
    EXPECT_EQ(actions->children[2].commandId, 40237);
}

TEST_F(PlenwickTest, TheConnectQuestionSaysWhichKeyConnectsAll) {
    const std::vector<MenuNode> keys = menuBar(288);
    // Fatal, because the second key is read next and a missing bar comes back as an empty vector.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].commandId, 40078);
    EXPECT_NE(keys[1].text.find(u"All"), std::u16string::npos);
    // The search is case-sensitive and matches inside words, so a label containing "Now" or "Not"
    // would fail as well.
    EXPECT_EQ(keys[1].text.find(u"No"), std::u16string::npos);
}

// Builds a second library file without dialog 285 and loads it under the usual name, to show that
// one absent template does not stop the load or hide the rest.
TEST(PlenwickCopyTest, ACopyLackingOneTemplateLoadsWithoutIt) {
    Builder builder;
    std::string error;
    // The callback is asked by type and id and returns true for what goes into the copy. Both are
    // compared because ids are separate per type.
    ASSERT_TRUE(vux::plenwick::addContents(builder, error, [](std::uint32_t type, std::uint32_t id) {
        return !(type == kResourceTypeDialog && id == 285);
    })) << error;
    const std::string path = testing::TempDir() + "plenwick-without-285.res";
    ASSERT_TRUE(builder.writeFile(path, error)) << error;
    ::setenv("VUX_PLENWICK", path.c_str(), 1);
    // The name is the usual one; the variable set just above sends the load to the copy. It is
    // cleared right after, so later loads in this process get the normal library.
    HMODULE copy = LoadLibraryW(u"Plenwick.dll");
    ::unsetenv("VUX_PLENWICK");
    // The file goes before the assertion, so it is removed even when the load failed. The lookups
    // below therefore have to work with the file already deleted.
    std::remove(path.c_str());
    ASSERT_NE(copy, nullptr) << lastLoadError();
    EXPECT_EQ(FindResourceW(copy, MAKEINTRESOURCEW(285), RT_DIALOG), nullptr);
    // Another dialog and a menu bar are still found, so the filter removed a single resource and
    // not a whole type.
    EXPECT_NE(FindResourceW(copy, MAKEINTRESOURCEW(143), RT_DIALOG), nullptr);
    EXPECT_NE(FindResourceW(copy, MAKEINTRESOURCEW(185), RT_MENUBAR), nullptr);
    FreeLibrary(copy);
}

}  // namespace
