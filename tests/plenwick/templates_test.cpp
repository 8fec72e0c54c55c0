// The dialog templates as the dialog manager will read them from the built library.
#include "platform/resource/resource.h"
#include "tests/plenwick/plenwick_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

using namespace vux::resource;

namespace {

constexpr DWORD kAutoCheckbox = 0x0003;
// The button type is a number in the low four bits, not a set of flags, so it has to be masked out
// and compared whole. Testing the bits of 0x0003 alone would also accept types 1 and 2.
constexpr DWORD kButtonTypeMask = 0x000F;
constexpr DWORD kEditPassword = 0x0020;
constexpr DWORD kEditMultiline = 0x0004;
constexpr DWORD kEditReadOnly = 0x0800;
// Low style bits mean different things for each window class, so this one says something only
// about a LISTBOX, just as the edit bits above apply only to an EDIT.
constexpr DWORD kListNotify = 0x0001;
constexpr DWORD kVisible = 0x10000000;
constexpr DWORD kChild = 0x40000000;

using plenwick_ids::Kind;
using plenwick_ids::Required;
using plenwick_ids::kTemplates;

// Reads the templates as decoded data, without building dialogs. The library is loaded once for
// the suite, and each test decodes the templates it needs into its own objects.
class TemplatesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::unsetenv("VUX_PLENWICK");
        library = LoadLibraryW(u"Plenwick.dll");
    }
    static void TearDownTestSuite() { FreeLibrary(library); }
    void SetUp() override { ASSERT_NE(library, nullptr) << lastLoadError(); }

    // Returns false for a missing template as well as an undecodable one, and only the second also
    // records the decoder's reason. Use t only after a true result.
    static bool load(WORD id, DialogTemplate& t) {
        HRSRC found = FindResourceW(library, MAKEINTRESOURCEW(id), RT_DIALOG);
        if (found == nullptr) return false;
        std::string error;
        const bool ok = decodeDialogTemplate(LockResource(LoadResource(library, found)), SizeofResource(library, found), t, error);
        EXPECT_TRUE(ok) << "template " << id << ": " << error;
        return ok;
    }

    static HMODULE library;
};

HMODULE TemplatesTest::library = nullptr;

// Class names are compared exactly, including case, so the decoder must deliver them in this
// spelling. A button with style 0x50010003 masks to 3 and counts as a check box, while 0x50010000
// masks to 0 and does not.
bool isKind(const DialogItem& item, Kind kind) {
    switch (kind) {
    case Kind::Static: return item.className == u"STATIC";
    case Kind::Check: return item.className == u"BUTTON" && (item.style & kButtonTypeMask) == kAutoCheckbox;
    case Kind::Edit: return item.className == u"EDIT";
    case Kind::List: return item.className == u"LISTBOX";
    case Kind::Tree: return item.className == u"SysTreeView32";
    case Kind::Focusable: return item.className != u"EDIT" && item.className != u"STATIC";
    case Kind::Any: return true;
    }
    return false;
}

// Returns the first match as a pointer into t, valid while t lives and its items are unchanged, or
// null when no item has the id.
const DialogItem* itemWithId(const DialogTemplate& t, WORD id) {
    for (const DialogItem& item : t.items)
        if (item.id == id) return &item;
    return nullptr;
}

TEST_F(TemplatesTest, EveryTemplateHoldsItsControlsWithTheirKinds) {
    std::vector<std::uint32_t> ids;
    for (const auto& [id, controls] : kTemplates) ids.push_back(id);
    // The map keys come out ascending, so the library must list its dialogs in that order, with
    // none missing and none extra.
    EXPECT_EQ(resourceIds(library, kResourceTypeDialog), ids);

    for (const auto& [id, controls] : kTemplates) {
        SCOPED_TRACE(testing::Message() << "template " << id);
        DialogTemplate t;
        ASSERT_TRUE(load(id, t));
        std::set<WORD> seen;
        for (const DialogItem& item : t.items) {
            // 0xFFFF marks controls without an id of their own, such as plain labels, so it may
            // occur many times in one template.
            if (item.id != 0xFFFF) {
                EXPECT_TRUE(seen.insert(item.id).second) << "control " << item.id << " twice";
            }
            EXPECT_EQ(item.style & (kChild | kVisible), kChild | kVisible) << "control " << item.id;
            EXPECT_GE(item.x, 0);
            EXPECT_GE(item.y, 0);
            // Touching the edge is allowed: x 10 with width 90 fits a template 100 wide, and width
            // 91 does not.
            EXPECT_LE(item.x + item.width, t.width) << "control " << item.id << " sticks out";
            EXPECT_LE(item.y + item.height, t.height) << "control " << item.id << " sticks out";
        }
        for (const Required& r : controls) {
            const DialogItem* item = itemWithId(t, r.id);
            // Fatal because the item is dereferenced next.
            ASSERT_NE(item, nullptr) << "control " << r.id << " is missing";
            EXPECT_TRUE(isKind(*item, r.kind)) << "control " << r.id << " is a " << std::string(item->className.begin(), item->className.end());
        }
        // The other direction: a control with a real id that is not in the table fails, so the
        // table and the templates have to change together.
        for (const DialogItem& item : t.items) {
            if (item.id == 0xFFFF) continue;
            EXPECT_TRUE(std::any_of(controls.begin(), controls.end(), [&](const Required& r) { return r.id == item.id; }))
                << "control " << item.id << " is not one the dialog uses";
        }
    }
}

TEST_F(TemplatesTest, ControlsBehaveAsTheirDialogsNeed) {
    DialogTemplate accounts, chat, sounds, addContact, details;
    ASSERT_TRUE(load(123, accounts));
    ASSERT_TRUE(load(145, chat));
    ASSERT_TRUE(load(279, sounds));
    ASSERT_TRUE(load(141, addContact));
    ASSERT_TRUE(load(283, details));

    EXPECT_TRUE(itemWithId(accounts, 1011)->style & kEditPassword) << "the password is masked";
    // The field beside the password must stay readable, which catches a mask put on the wrong
    // control.
    EXPECT_FALSE(itemWithId(accounts, 1010)->style & kEditPassword);
    // Lists whose selection changes the dialog report it.
    EXPECT_TRUE(itemWithId(accounts, 1002)->style & kListNotify);
    EXPECT_TRUE(itemWithId(chat, 1031)->style & kListNotify);
    EXPECT_TRUE(itemWithId(sounds, 1000)->style & kListNotify);
    EXPECT_TRUE(itemWithId(sounds, 1001)->style & kListNotify);
    EXPECT_TRUE(itemWithId(addContact, 1000)->style & kListNotify);
    EXPECT_TRUE(itemWithId(chat, 1024)->style & kEditMultiline);
    // Height is in dialog units, as stored in the template, not in pixels.
    EXPECT_EQ(itemWithId(chat, 1024)->height, 40);
    // Comparing with both bits requires both; a plain test of the masked value would pass with
    // just one of them set.
    EXPECT_EQ(itemWithId(details, 1068)->style & (kEditMultiline | kEditReadOnly), kEditMultiline | kEditReadOnly);
    // The chat window is shown by the program after its set-up, the others by the dialog manager.
    EXPECT_FALSE(chat.style & kVisible);
}

}  // namespace
