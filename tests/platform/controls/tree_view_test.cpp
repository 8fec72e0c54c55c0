/*
 * Tests the tree view through its messages: inserting and walking items, selection, keys, item
 * data, deletion and painting. The fixture wraps the messages in small helpers, and the fake host
 * records each notification with its code, items and action, so tests clear that record before the
 * step they check. Item handles are the thread through it all: they come from an insert, name the
 * item in later messages and must be refused once the item is gone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "platform/controls/tree_view.h"
#include "tests/platform/controls/fake_host.h"

namespace {

using vux::controls::TreeView;
using vux::controls::testing::FakeHost;
namespace wm = vux::controls::wm;

class TreeViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* dir = std::getenv("VUX_BINARY_DIR");
        vux::gdi::setImageFolder(std::string(dir ? dir : ".") + "/images");
        vux::gdi::setDefaultFont("DejaVu Sans Mono", 12);
    }
    // The default font outlives the fixture, so the change made in SetUp is undone here.
    void TearDown() override { vux::gdi::setDefaultFont("DejaVu Sans", 12); }

    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        LRESULT result = 0;
        EXPECT_TRUE(tree.handle(message, wParam, lParam, result)) << std::hex << message;
        return result;
    }
    // Inserts an item with the same picture for its normal and selected state. With no position
    // given it goes last among its siblings. The result is null when the tree refuses the insert.
    HTREEITEM add(HTREEITEM parent, const char16_t* text, int image = 0, HTREEITEM after = nullptr) {
        TVINSERTSTRUCTW in{};
        in.hParent = parent;
        in.hInsertAfter = after;
        in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        in.item.pszText = const_cast<LPWSTR>(text);
        in.item.iImage = image;
        in.item.iSelectedImage = image;
        return reinterpret_cast<HTREEITEM>(send(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    }
    // Asks for a neighbour of the item, or for the root, caret or first visible item, where no
    // starting item is needed. Null means there is none.
    HTREEITEM next(UINT code, HTREEITEM item = nullptr) {
        return reinterpret_cast<HTREEITEM>(send(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    // "(none)" stands for a failed read, which keeps a dead handle apart from an item with empty
    // text.
    std::u16string textOf(HTREEITEM item) {
        char16_t buffer[64] = {};
        TVITEMW v{};
        v.mask = TVIF_TEXT;
        v.hItem = item;
        v.pszText = buffer;
        v.cchTextMax = 64;
        return send(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&v)) ? std::u16string(buffer) : u"(none)";
    }
    void key(UINT vk) { send(wm::kKeyDown, vk); }

    FakeHost host{0x50000008};
    TreeView tree{host};
};

TEST_F(TreeViewTest, ItemsGoWhereTheyAreInsertedAndAreWalkedInOrder) {
    HTREEITEM a = add(TVI_ROOT, u"A");
    HTREEITEM c = add(nullptr, u"C");  // a null parent is the root
    // Inserted after A although C is already there. With "0" put first, the top level reads 0, A,
    // B, C.
    HTREEITEM b = add(TVI_ROOT, u"B", 0, a);
    HTREEITEM first = add(TVI_ROOT, u"0", 0, TVI_FIRST);
    HTREEITEM a1 = add(a, u"a1");
    HTREEITEM a2 = add(a, u"a2", 0, TVI_LAST);
    ASSERT_TRUE(a && b && c && first && a1 && a2);

    EXPECT_EQ(next(TVGN_ROOT), first);
    EXPECT_EQ(next(TVGN_NEXT, first), a);
    EXPECT_EQ(next(TVGN_NEXT, a), b);
    EXPECT_EQ(next(TVGN_NEXT, b), c);
    EXPECT_EQ(next(TVGN_NEXT, c), nullptr);
    EXPECT_EQ(next(TVGN_PREVIOUS, a), first);
    EXPECT_EQ(next(TVGN_CHILD, a), a1);
    EXPECT_EQ(next(TVGN_NEXT, a1), a2);
    EXPECT_EQ(next(TVGN_PARENT, a2), a);
    EXPECT_EQ(next(TVGN_PARENT, a), nullptr);
    EXPECT_EQ(next(TVGN_CHILD, b), nullptr);
    EXPECT_EQ(next(TVGN_CARET), nullptr);
    EXPECT_EQ(textOf(a2), u"a2");
    // Children count as well: four at the top and two under A.
    EXPECT_EQ(send(TVM_GETCOUNT), 6);
    // Under an item that is gone nothing is inserted.
    send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b));
    // The old handle of B must be recognised as dead, both as a parent and when read.
    EXPECT_EQ(add(b, u"orphan"), nullptr);
    EXPECT_EQ(textOf(b), u"(none)");
}

// Holders of an old handle must never reach a newer item by accident, so a handle stays used up
// after its item is deleted.
TEST_F(TreeViewTest, HandlesAreNeverReused) {
    std::set<HTREEITEM> seen;
    for (int round = 0; round < 20; ++round) {
        HTREEITEM group = add(TVI_ROOT, u"group");
        // insert reports false for a value already in the set, so a repeat fails at once. In all,
        // 20 rounds of 11 items give 220 different handles.
        ASSERT_TRUE(seen.insert(group).second);
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(seen.insert(add(group, u"contact")).second);
        // Deleting TVI_ROOT empties the whole tree.
        send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        EXPECT_EQ(next(TVGN_ROOT), nullptr);
    }
    // A second tree never hands out a handle of the first.
    FakeHost otherHost;
    TreeView other(otherHost);
    TVINSERTSTRUCTW in{};
    in.hParent = TVI_ROOT;
    LRESULT r = 0;
    other.handle(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in), r);
    EXPECT_FALSE(seen.count(reinterpret_cast<HTREEITEM>(r)));
    EXPECT_EQ(send(TVM_DELETEITEM, 0, r), FALSE) << "not this tree's item";
}

TEST_F(TreeViewTest, SelectionFromCodeNotifiesOnChangeOnlyAndExpandSendsNothing) {
    HTREEITEM group = add(TVI_ROOT, u"Friends");
    HTREEITEM bob = add(group, u"Bob");
    // Drops whatever the inserts may have sent, so that only the selection is judged.
    host.sent.clear();
    EXPECT_EQ(send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(group)), TRUE);
    ASSERT_EQ(host.codes(), std::vector<UINT>{TVN_SELCHANGEDW});
    // Notification codes are negative numbers kept in an unsigned field, so they are cast back to
    // compare with the known value.
    EXPECT_EQ(static_cast<int>(host.sent[0].code), -451);
    EXPECT_EQ(host.sent[0].itemNew, group);
    EXPECT_EQ(host.sent[0].itemOld, nullptr);
    EXPECT_EQ(host.sent[0].lParam != 0, true);
    host.sent.clear();
    send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(group));
    EXPECT_TRUE(host.sent.empty()) << "selecting the selected item sends nothing";

    EXPECT_EQ(send(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(group)), TRUE);
    // Opening a folder from code is silent, unlike opening it with a key, which sends
    // TVN_ITEMEXPANDEDW.
    EXPECT_TRUE(host.sent.empty());
    TVITEMW v{};
    v.mask = TVIF_STATE;
    v.hItem = group;
    // Names the state bits the caller wants back.
    v.stateMask = TVIS_EXPANDED;
    send(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&v));
    EXPECT_EQ(v.state, TVIS_EXPANDED);
    // The contact counts as visible only because its folder is now open.
    EXPECT_EQ(next(TVGN_NEXTVISIBLE, group), bob);

    send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(bob));
    EXPECT_EQ(next(TVGN_CARET), bob);
    EXPECT_EQ(host.sent.back().itemOld, group);
    // A made-up handle must be turned down, not followed as a pointer.
    EXPECT_EQ(send(TVM_EXPAND, TVE_EXPAND, 0x12345), FALSE);
}

TEST_F(TreeViewTest, KeysReachTheParentFirstThenMoveTheSelectionAndFolders) {
    HTREEITEM icq = add(TVI_ROOT, u"ICQ");
    HTREEITEM ann = add(icq, u"Ann");
    HTREEITEM msn = add(TVI_ROOT, u"MSN");
    send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(icq));
    host.sent.clear();

    key(VK_DOWN);
    // The key notice goes first, so the parent hears of the key before the selection moves.
    ASSERT_EQ(host.codes(), (std::vector<UINT>{TVN_KEYDOWN, TVN_SELCHANGEDW}));
    EXPECT_EQ(host.sent[0].key, VK_DOWN);
    EXPECT_EQ(host.sent[1].itemNew, msn) << "a closed folder's children are skipped";
    EXPECT_EQ(host.sent[1].action, TVC_BYKEYBOARD);

    // Puts the selection back on ICQ, still closed, so that Right has a folder to open.
    key(VK_UP);
    host.sent.clear();
    key(VK_RIGHT);
    ASSERT_EQ(host.codes(), (std::vector<UINT>{TVN_KEYDOWN, TVN_ITEMEXPANDEDW}));
    EXPECT_EQ(static_cast<int>(host.sent[1].code), -455);
    EXPECT_EQ(host.sent[1].itemNew, icq);
    EXPECT_EQ(host.sent[1].action, TVE_EXPAND);
    key(VK_DOWN);
    EXPECT_EQ(next(TVGN_CARET), ann);
    key(VK_LEFT);  // from a contact to its folder
    EXPECT_EQ(next(TVGN_CARET), icq);
    host.sent.clear();
    // The second Left finds the selection on the open folder itself and closes it, where the first
    // only moved up from the contact.
    key(VK_LEFT);
    ASSERT_EQ(host.codes(), (std::vector<UINT>{TVN_KEYDOWN, TVN_ITEMEXPANDEDW}));
    EXPECT_EQ(host.sent[1].action, TVE_COLLAPSE);

    host.sent.clear();
    key(VK_RETURN);
    // Return changes nothing in the tree; acting on it is up to the parent, which learns of it
    // from the key notice.
    ASSERT_EQ(host.codes(), std::vector<UINT>{TVN_KEYDOWN});
    EXPECT_EQ(static_cast<int>(host.sent[0].code), -412);
    EXPECT_EQ(host.sent[0].key, VK_RETURN);

    // Back is left to the dialog.
    host.sent.clear();
    send(wm::kKeyUp, VK_ESCAPE);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].message, wm::kKeyUp);
    EXPECT_EQ(host.sent[0].wParam, VK_ESCAPE);
}

TEST_F(TreeViewTest, ItemsAreReadAndChangedAndTheirTextRectangleFollowsTheImage) {
    HTREEITEM group = add(TVI_ROOT, u"Group", 0);
    HTREEITEM bob = add(group, u"Bob", 17);
    TVITEMW v{};
    v.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    v.hItem = group;
    v.iImage = 5;
    v.iSelectedImage = 5;
    EXPECT_EQ(send(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&v)), TRUE);
    // Cleared so that the fives read back must come from the tree and not from the earlier
    // request.
    v = TVITEMW{};
    v.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    v.hItem = group;
    send(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&v));
    EXPECT_EQ(v.iImage, 5);
    EXPECT_EQ(v.iSelectedImage, 5);
    TVITEMW rename{};
    rename.mask = TVIF_TEXT;
    rename.hItem = bob;
    rename.pszText = const_cast<LPWSTR>(u"Robert");
    send(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&rename));
    EXPECT_EQ(textOf(bob), u"Robert");
    // A small buffer gets as much as fits and a NUL.
    char16_t small[4];
    // With room for four characters, "Robert" is cut to three and the NUL.
    TVITEMW cut{};
    cut.mask = TVIF_TEXT;
    cut.hItem = bob;
    cut.pszText = small;
    cut.cchTextMax = 4;
    send(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&cut));
    EXPECT_EQ(std::u16string(small), u"Rob");

    RECT r{};
    // TVM_GETITEMRECT expects the handle in the first bytes of the rectangle it later fills in.
    // Each call overwrites it, so it has to be written again before the next one. memcpy does this
    // without treating a RECT as a handle through a cast pointer.
    std::memcpy(&r, &bob, sizeof bob);
    EXPECT_EQ(send(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)), FALSE) << "hidden in a closed folder";
    send(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(group));
    std::memcpy(&r, &bob, sizeof bob);
    ASSERT_EQ(send(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)), TRUE);
    int row = tree.rowHeight();
    // Bob is the second visible row, so he starts one row height down.
    EXPECT_EQ(r.top, row);
    EXPECT_EQ(r.bottom, 2 * row);
    int plainLeft = r.left;
    HIMAGELIST list = ImageList_Create(16, 16, ILC_MASK, 1, 1);
    send(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(list));
    std::memcpy(&r, &bob, sizeof bob);
    send(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    // The text moves right by the list's image width of 16 plus 2. The list holds no images yet,
    // so the space depends on the list being set and not on the item's image existing.
    EXPECT_EQ(r.left, plainLeft + 18);
    SIZE s = vux::gdi::measureText(nullptr, u"Robert");
    // The text rectangle is the measured text plus 4.
    EXPECT_EQ(r.right - r.left, s.cx + 4);
    // Setting a list returns the one before. The tree is given none before the caller destroys its
    // list.
    EXPECT_EQ(send(TVM_SETIMAGELIST, TVSIL_NORMAL, 0), reinterpret_cast<LRESULT>(list));
    ImageList_Destroy(list);
}

TEST_F(TreeViewTest, DeletingTheSelectedItemMovesTheSelectionAndTellsTheParent) {
    HTREEITEM a = add(TVI_ROOT, u"A");
    HTREEITEM b = add(TVI_ROOT, u"B");
    HTREEITEM c = add(TVI_ROOT, u"C");
    send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b));
    host.sent.clear();
    EXPECT_EQ(send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b)), TRUE);
    // The selection goes to the next sibling. When C, the last one, is deleted below, it falls
    // back to A.
    EXPECT_EQ(next(TVGN_CARET), c);
    ASSERT_EQ(host.codes(), std::vector<UINT>{TVN_SELCHANGEDW});
    EXPECT_EQ(host.sent[0].itemNew, c);
    send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(c));
    EXPECT_EQ(next(TVGN_CARET), a);
    // C is already gone, so deleting it again is refused.
    EXPECT_EQ(send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(c)), FALSE);
    send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    EXPECT_EQ(next(TVGN_CARET), nullptr);
    EXPECT_EQ(next(TVGN_FIRSTVISIBLE), nullptr);
}

TEST_F(TreeViewTest, ManyInsertsArePaintedOnceWithOnlyTheRowsThatShow) {
    HIMAGELIST list = ImageList_Create(16, 16, ILC_MASK, 63, 8);
    for (int id = 230; id <= 233; ++id) {
        HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(id));
        ImageList_AddIcon(list, icon);
        DestroyIcon(icon);
    }
    send(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(list));
    HTREEITEM group = add(TVI_ROOT, u"Everyone", 0);
    // Opened while it is still empty. The icon count below relies on its contacts showing.
    send(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(group));
    for (int i = 0; i < 5000; ++i) {
        // Images 1 to 3 are used in turn; 0 is the folder's.
        add(group, u"contact", 1 + i % 3);
        // As the contact list does after every insert.
        send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(next(TVGN_ROOT)));
    }
    // Selecting after each of the 5000 inserts must not force the rows to be rebuilt, or filling a
    // long list would slow down with the square of its length.
    EXPECT_LE(tree.rowBuilds(), 2u) << "the rows are worked out when painted, not per insert";

    HDC hdc = vux::gdi::createScreenDC(host.window(), POINT{0, 0}, RECT{0, 0, 240, 200});
    vux::gdi::clearPaintLog();
    tree.paint(hdc);
    int icons = 0;
    for (const auto& r : vux::gdi::paintLogFor(host.window()))
        if (r.kind == vux::gdi::PaintRecord::Kind::Icon) ++icons;
    // Whole rows that fit in 200 pixels. One more may show in part at the bottom, so up to rows +
    // 1 icons are right, far from the 5001 items.
    int rows = 200 / tree.rowHeight();
    EXPECT_GE(icons, rows);
    EXPECT_LE(icons, rows + 1);
    vux::gdi::releaseDC(hdc);
    ImageList_Destroy(list);
}

}  // namespace
