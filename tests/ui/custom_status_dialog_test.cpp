/*
 * Drives the custom status list dialog end to end: the tree, the store behind it, the service
 * menus and the XML file that Done writes. A test first fills the store and queues its steps with
 * then(), then calls runDialog(), which blocks until the dialog ends while the queued steps act on
 * the windows that appear. When a step opens the edit dialog, the next queued step runs inside
 * that nested dialog, and control then returns to the first step after its command() call. The
 * free helpers read trees, menus and store lists back as plain strings and numbers so that whole
 * states can be compared at once.
 */
#include "ui/custom_status_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/session_codes.h"
#include "dialog_fixture.h"
#include "platform/automation/automation.h"
#include "ui/application.h"
#include "ui/custom_status_edit_dialog.h"
#include "ui/custom_status_store.h"
#include "ui/status_menu_updater.h"

namespace {

namespace fs = std::filesystem;
using dialog_test::DialogFixture;
using dialog_test::windowText;

// The buffer starts zeroed and the result ends at the first null, so if nothing is loaded the
// string is empty.
std::u16string resourceString(std::int32_t id) {
  char16_t buffer[400] = {};
  loadString(buffer, id, 400);
  return buffer;
}

CWString wide(const std::u16string& text) {
  return CWString::fromChars(text.data(), static_cast<std::int32_t>(text.size()));
}

// Copies by length and not up to a terminator, so a stray null inside the text would show up as a
// difference in a comparison.
std::u16string str(const CWString& text) { return std::u16string(text.data(), text.length()); }

std::u16string typeName(std::int32_t type) { return str(CCustomStatusStore::statusTypeName(type)); }

// One wrapper for the tree walks: relation picks root, child, next sibling or caret. For TVGN_ROOT
// and TVGN_CARET the item plays no part, so callers pass nullptr. A null result means there is no
// such item, and that is what ends the loops in treeShape.
HTREEITEM treeNext(HWND tree, UINT relation, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

std::u16string itemText(HWND tree, HTREEITEM item) {
  char16_t buffer[600] = {};
  TVITEMW tv{};
  tv.mask = TVIF_TEXT | TVIF_HANDLE;
  tv.hItem = item;
  tv.pszText = buffer;
  // The limit counts characters including the terminating null, so it has to match the size of the
  // buffer.
  tv.cchTextMax = 600;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
  return buffer;
}

bool isExpanded(HWND tree, HTREEITEM item) {
  TVITEMW tv{};
  tv.mask = TVIF_STATE | TVIF_HANDLE;
  tv.hItem = item;
  // The state mask restricts the answer to the expanded bit; the other state bits are not asked
  // for.
  tv.stateMask = TVIS_EXPANDED;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
  return (tv.state & TVIS_EXPANDED) != 0;
}

// The tree as root texts, each with its children's texts.
using Shape = std::vector<std::pair<std::u16string, std::vector<std::u16string>>>;

// Walks two levels only, which is the depth of this tree: types as roots, texts as their children.
// Roots without children still appear, with an empty list, so a comparison also covers types that
// have no texts.
Shape treeShape(HWND tree) {
  Shape shape;
  for (HTREEITEM root = treeNext(tree, TVGN_ROOT, nullptr); root != nullptr;
       root = treeNext(tree, TVGN_NEXT, root)) {
    std::vector<std::u16string> children;
    for (HTREEITEM child = treeNext(tree, TVGN_CHILD, root); child != nullptr;
         child = treeNext(tree, TVGN_NEXT, child)) {
      children.push_back(itemText(tree, child));
    }
    shape.emplace_back(itemText(tree, root), children);
  }
  return shape;
}

// The item at a root's position, or at a child's position below it.
HTREEITEM itemAt(HWND tree, int rootIndex, int childIndex = -1) {
  // Both indexes count from zero, so itemAt(tree, 3, 0) is the first child of the fourth root.
  // Walking past the end gives nullptr instead of the last item.
  HTREEITEM item = treeNext(tree, TVGN_ROOT, nullptr);
  for (int i = 0; i < rootIndex && item != nullptr; ++i) item = treeNext(tree, TVGN_NEXT, item);
  if (childIndex < 0 || item == nullptr) return item;
  item = treeNext(tree, TVGN_CHILD, item);
  for (int i = 0; i < childIndex && item != nullptr; ++i) item = treeNext(tree, TVGN_NEXT, item);
  return item;
}

// A null item clears the selection; the preset test uses this for its case without a selection.
void selectItem(HWND tree, HTREEITEM item) {
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

// The ids come in menu order. A null menu has an item count of -1, so the loop does not run and
// the result is empty; an entry that opens a submenu reports its id as the largest UINT.
std::vector<UINT> ids(HMENU menu) {
  std::vector<UINT> out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) out.push_back(GetMenuItemID(menu, i));
  return out;
}

// Here i is the position within one service's list, not within the whole store, so the result
// shows that service's order of adding.
std::vector<std::u16string> texts(CCustomStatusStore& store, std::int32_t protocol) {
  std::vector<std::u16string> out;
  for (std::int32_t i = 0; i < store.count(protocol); ++i) out.push_back(str(store.at(i, protocol)->text));
  return out;
}

// Sends one automation command and expects success. A refused command is reported together with
// its answer, but the test goes on, so later expectations may fail as a consequence of the first
// one.
std::string request(const std::string& json) {
  const std::string answer = platform::automation::handleRequest(json);
  EXPECT_NE(answer.find("\"ok\":true"), std::string::npos) << json << " -> " << answer;
  return answer;
}

// The application lives for the whole test program, as it does in the program; each test
// gives the dialogs a store of its own over a fresh menu bar.
CApplication* sharedApplication() {
  // The initializer of the static runs on the first call only, so the core objects are created
  // once however many tests ask for the application.
  static CApplication* application = [] {
    auto* made = new CApplication();
    made->createCoreObjects();
    return made;
  }();
  return application;
}

// Gives each test a private configuration directory, a new menu bar, a menu updater and an empty
// store, all under the main window that the base fixture sets up. Because the store is new each
// time, tests can rely on exact list positions and, for the first entry, on an exact command id.
class CustomStatusDialogTest : public DialogFixture {
 protected:
  void SetUp() override {
    // The base comes first, since its main window and resource library are needed for the menu bar
    // below.
    DialogFixture::SetUp();
    // Process id and test name keep parallel runs and neighbouring tests apart. The name of a
    // parameterized test contains a slash, as in "ShowsTheServicesTypesAndTexts/AOL", so the path
    // can be more than one level deep and needs create_directories. Removing the directory first
    // clears what an earlier run with the same process id may have left.
    home = fs::temp_directory_path() /
           ("vux-custom-status-dialog-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home);
    fs::create_directories(home);
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    file = home / "Vux" / "CustomStatuses.xml";

    SHMENUBARINFO info{};
    info.cbSize = kMenuBarInfoPhoneSize;
    info.hwndParent = mainWindow.hwnd();
    info.nToolBarId = 100;
    info.hInstRes = library;
    // The order from here is fixed: the updater is built on the menu bar's window, and the store
    // on the updater. If the bar cannot be made, the fatal assertion ends SetUp and the test body
    // is skipped; TearDown still runs and then deletes a null store, which does nothing.
    ASSERT_TRUE(SHCreateMenuBar(&info));
    menuBar = info.hwndMB;
    application = sharedApplication();
    updater = new CStatusMenuUpdater(menuBar, application);
    store = new CCustomStatusStore(updater);
    platform::takeEvents();
  }

  void TearDown() override {
    // A step left in the queue means that a window or menu the test counted on never appeared.
    // Without this check the expectations inside that step would be skipped silently and the test
    // would pass.
    EXPECT_TRUE(steps.empty()) << steps.size() << " steps never ran";
    delete store;
    fs::remove_all(home);
    DialogFixture::TearDown();
  }

  void add(std::int32_t protocol, std::int32_t type, const std::u16string& text) {
    // A fatal assertion in a helper leaves only the helper, so the test continues with the entry
    // missing from the store.
    ASSERT_EQ(store->add(nullptr, type, wide(text), protocol), CUSTOM_STATUS_ADDED);
  }

  // Returns nullptr when the type's place in the service menu holds a plain item and not a
  // submenu. The delete test uses that to see the stock item return.
  HMENU popupOf(std::int32_t protocol, std::int32_t type) {
    HMENU service = updater->serviceMenu(protocol);
    return GetSubMenu(service, CStatusMenuUpdater::itemPosition(protocol, type));
  }

  bool fileExists() const { return fs::exists(file); }
  // Reads the file as UTF-16 with the low byte first: the bytes 3C 00 become '<'. A missing file
  // gives an empty string, and a leading byte order mark would stay in the text and break the
  // exact comparisons.
  std::u16string fileText() const {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::u16string text;
    // Writing the bound as i + 1 < size keeps it right for an empty file, where size - 1 would
    // wrap around, and drops an odd last byte.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      // The casts to unsigned char matter where char is signed: a byte E9 would otherwise extend
      // to FFE9 and overwrite the high byte.
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    return text;
  }

  std::vector<platform::PlatformEvent> messageBoxes() {
    std::vector<platform::PlatformEvent> boxes;
    for (const platform::PlatformEvent& e : platform::takeEvents()) {
      if (e.kind == "messageBox") boxes.push_back(e);
    }
    return boxes;
  }

  // Runs the dialog for a service over the test's store.
  INT_PTR runDialog(std::int32_t protocol) {
    INT_PTR result = 0;
    {
      CCustomStatusDialog dialog(application, protocol);
      dialog.setStore(store);
      EXPECT_EQ(CCustomStatusDialog::current(), &dialog);
      result = dialog.run();
      // After a normal end, current() must already be cleared while the dialog object still
      // exists. After a failed start this is checked only below, once the inner block has
      // destroyed the object.
      if (result == 0) {
        EXPECT_EQ(CCustomStatusDialog::current(), nullptr);
      }
    }
    EXPECT_EQ(CCustomStatusDialog::current(), nullptr);
    return result;
  }

  static HWND treeOf(HWND dialog) { return GetDlgItem(dialog, CCustomStatusDialog::TREE_ITEM); }

  fs::path home;
  fs::path file;
  HWND menuBar = nullptr;
  CApplication* application = nullptr;
  // Given to the store at construction; the tests look up service menus through it to see what the
  // store's changes did there.
  CStatusMenuUpdater* updater = nullptr;
  CCustomStatusStore* store = nullptr;
};

// One service with the types its dialog offers, listed in the expected order of the roots. The
// name becomes part of the test's name, while serviceName is the text expected in the label.
struct OpenCase {
  const char* name;
  std::int32_t protocol;
  std::u16string serviceName;
  std::vector<std::int32_t> types;
};

class CustomStatusDialogOpenTest : public CustomStatusDialogTest,
                                   public ::testing::WithParamInterface<OpenCase> {};

// One root per offered type in order, the service's own entries below their roots in list
// order, the first root selected, the tree focused; Done clears the roots and writes the file.
TEST_P(CustomStatusDialogOpenTest, ShowsTheServicesTypesAndTexts) {
  const OpenCase& c = GetParam();
  // Every offered type gets two texts, added alternately so list order is not type order.
  for (int round = 0; round < 2; ++round) {
    for (std::int32_t type : c.types) {
      // The digit comes from the round, '1' + 0 and then '1' + 1. For MSN the list therefore holds
      // all four "text 1" entries before the first "text 2", while the tree must show both texts
      // together under each type.
      add(c.protocol, type, typeName(type) + u" text " + std::u16string(1, u'1' + round));
    }
  }
  // Another service's text and, for AOL, a text of a type its menu has no place for.
  const std::int32_t other = c.protocol == PROTOCOL_MSN ? PROTOCOL_JABBER : PROTOCOL_MSN;
  // Must not turn up in the tree, yet must be in the file afterwards, since Done writes the
  // entries of all services and not just those of the one shown.
  add(other, STATUS_AWAY, u"elsewhere");
  if (c.protocol == PROTOCOL_AOL) add(PROTOCOL_AOL, STATUS_ONLINE, u"not offered");

  Shape expected;
  for (std::int32_t type : c.types) {
    expected.emplace_back(typeName(type), std::vector<std::u16string>{typeName(type) + u" text 1",
                                                                      typeName(type) + u" text 2"});
  }

  // The lambda captures locals by reference, which works because the steps run inside runDialog()
  // below, while this function's variables still exist.
  then([&](HWND shown) {
    HWND tree = treeOf(shown);
    EXPECT_EQ(windowText(shown), resourceString(40122));
    EXPECT_EQ(windowText(GetDlgItem(shown, CCustomStatusDialog::LABEL_ITEM)),
              resourceString(40238) + c.serviceName + resourceString(40246));
    EXPECT_EQ(treeShape(tree), expected);
    EXPECT_EQ(treeNext(tree, TVGN_CARET, nullptr), itemAt(tree, 0));
    EXPECT_EQ(GetFocus(), tree);
    for (std::size_t i = 0; i < c.types.size(); ++i) {
      // While the dialog is open, the store maps each offered type to its root item.
      EXPECT_EQ(store->rootItemFor(c.types[i]), itemAt(tree, static_cast<int>(i)));
    }
    // Each shown entry knows its tree item.
    for (std::int32_t i = 0; i < store->count(c.protocol); ++i) {
      CCustomStatus* entry = store->at(i, c.protocol);
      // This entry has no root to sit under, so there is no tree item to compare.
      if (entry->type == STATUS_ONLINE && c.protocol == PROTOCOL_AOL) continue;
      EXPECT_EQ(itemText(tree, entry->treeItem), str(entry->text));
    }
    // The label sits on top at full width, the tree fills the rest below it.
    RECT client{}, label{}, treeRect{};
    GetClientRect(shown, &client);
    GetWindowRect(GetDlgItem(shown, CCustomStatusDialog::LABEL_ITEM), &label);
    GetWindowRect(tree, &treeRect);
    // Window rectangles are in screen coordinates and the client rectangle is not, so widths are
    // compared as differences. Only the two window rectangles are compared edge to edge.
    EXPECT_EQ(label.right - label.left, client.right - client.left);
    EXPECT_EQ(treeRect.top, label.bottom);
    EXPECT_EQ(treeRect.right - treeRect.left, client.right - client.left);
    command(shown, CCustomStatusDialog::COMMAND_DONE);
  });

  EXPECT_EQ(runDialog(c.protocol), 0);
  // The store outlives the dialog, so root handles kept in it would refer to items of a tree that
  // is gone.
  for (std::int32_t type : c.types) EXPECT_EQ(store->rootItemFor(type), nullptr);
  ASSERT_TRUE(fileExists());
  const std::u16string written = fileText();
  EXPECT_NE(written.find(u"elsewhere"), std::u16string::npos);
  if (c.protocol == PROTOCOL_AOL) {
    // Kept though not shown: nothing of the file is lost by opening the dialog.
    EXPECT_NE(written.find(u"<status id = 'ONLINE'>not offered</status>"), std::u16string::npos);
  }
}

// Test names may hold only letters, digits and underscores, hence "GoogleTalk" and "Yahoo" as
// names beside the display texts "Google Talk" and "Yahoo!".
INSTANTIATE_TEST_SUITE_P(
    Services, CustomStatusDialogOpenTest,
    ::testing::Values(
        OpenCase{"AOL", PROTOCOL_AOL, u"AOL", {STATUS_AWAY}},
        OpenCase{"MSN", PROTOCOL_MSN, u"MSN", {STATUS_ONLINE, STATUS_AWAY, STATUS_NOT_AVAILABLE, STATUS_BUSY}},
        OpenCase{"Yahoo", PROTOCOL_YAHOO, u"Yahoo!", {STATUS_ONLINE, STATUS_AWAY}},
        OpenCase{"Jabber", PROTOCOL_JABBER, u"Jabber",
                 {STATUS_ONLINE, STATUS_AWAY, STATUS_NOT_AVAILABLE, STATUS_BUSY, STATUS_INVISIBLE}},
        OpenCase{"GoogleTalk", PROTOCOL_GOOGLE_TALK, u"Google Talk", {STATUS_ONLINE, STATUS_AWAY, STATUS_BUSY}}),
    [](const auto& info) { return std::string(info.param.name); });

// Jabber shows its five type roots even with an empty store, and closing with Done still creates
// the file, with an empty outer element.
TEST_F(CustomStatusDialogTest, NoFileBeforeDoneAndNoFileIsNoError) {
  then([&](HWND shown) {
    EXPECT_EQ(treeShape(treeOf(shown)).size(), 5u);
    EXPECT_FALSE(fileExists());
    command(shown, CCustomStatusDialog::COMMAND_DONE);
  });
  EXPECT_EQ(runDialog(PROTOCOL_JABBER), 0);
  EXPECT_EQ(fileText(), u"<statuses></statuses>");
}

// A tree position to select before New, and the type the edit dialog should then start with. A
// rootIndex of -1 takes precedence, as childIndex is not looked at in that case.
struct PresetCase {
  const char* name;
  int rootIndex;   // -1: nothing selected
  int childIndex;  // -1: the root itself
  std::int32_t expectedType;
};

class CustomStatusDialogPresetTest : public CustomStatusDialogTest,
                                     public ::testing::WithParamInterface<PresetCase> {};

// New preselects the type of the selection's root, and the first type without a selection.
TEST_P(CustomStatusDialogPresetTest, NewPreselectsTheSelectedType) {
  const PresetCase& c = GetParam();
  // Gives the fourth MSN root a child, which the EntryUnderBusy case selects at position 3, 0.
  add(PROTOCOL_MSN, STATUS_BUSY, u"Coding");
  then([&](HWND shown) {
    HWND tree = treeOf(shown);
    selectItem(tree, c.rootIndex < 0 ? nullptr : itemAt(tree, c.rootIndex, c.childIndex));
    // Does not return until the edit dialog has closed; the step queued second runs in between and
    // cancels it.
    command(shown, CCustomStatusDialog::COMMAND_NEW);
    // Back in the list after the edit dialog.
    EXPECT_EQ(GetFocus(), tree);
    EXPECT_EQ(texts(*store, PROTOCOL_MSN), (std::vector<std::u16string>{u"Coding"}));
    command(shown, CCustomStatusDialog::COMMAND_DONE);
  });
  then([&](HWND edit) {
    EXPECT_EQ(CCustomStatusEditDialog::current()->hwnd(), edit);
    HWND list = GetDlgItem(edit, CCustomStatusEditDialog::TYPE_LIST_ITEM);
    const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    // The type is read from the row's item data. The row number itself is only a position in the
    // list and differs between services for the same type.
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0), c.expectedType);
    command(edit, CCustomStatusEditDialog::COMMAND_CANCEL);
  });
  EXPECT_EQ(runDialog(PROTOCOL_MSN), 0);
}

INSTANTIATE_TEST_SUITE_P(Selections, CustomStatusDialogPresetTest,
                         ::testing::Values(PresetCase{"NothingSelected", -1, -1, STATUS_ONLINE},
                                           PresetCase{"AwayRoot", 1, -1, STATUS_AWAY},
                                           PresetCase{"EntryUnderBusy", 3, 0, STATUS_BUSY}),
                         [](const auto& info) { return std::string(info.param.name); });

// New puts the text under its root, selects it and gives it its menu item at once; the file
// waits for Done.
TEST_F(CustomStatusDialogTest, NewAddsToTreeListAndMenuAtOnce) {
  then([&](HWND shown) {
    HWND tree = treeOf(shown);
    selectItem(tree, itemAt(tree, 1));
    command(shown, CCustomStatusDialog::COMMAND_NEW);
    EXPECT_EQ(treeShape(tree)[1].second, (std::vector<std::u16string>{u"Out & about"}));
    EXPECT_EQ(treeNext(tree, TVGN_CARET, nullptr), itemAt(tree, 1, 0));
    ASSERT_EQ(store->count(PROTOCOL_MSN), 1);
    CCustomStatus* entry = store->at(0, PROTOCOL_MSN);
    EXPECT_EQ(entry->type, STATUS_AWAY);
    EXPECT_EQ(entry->treeItem, itemAt(tree, 1, 0));
    // The first entry of a new store gets this id; the menu below must carry the same number,
    // after the stock item 40023.
    EXPECT_EQ(entry->commandId, 55555);
    EXPECT_EQ(ids(popupOf(PROTOCOL_MSN, STATUS_AWAY)), (std::vector<UINT>{40023, 55555}));
    EXPECT_EQ(platform::menuItems(popupOf(PROTOCOL_MSN, STATUS_AWAY))[1].text, u"Out & about");
    EXPECT_FALSE(fileExists());
    command(shown, CCustomStatusDialog::COMMAND_DONE);
  });
  then([&](HWND edit) {
    SetDlgItemTextW(edit, CCustomStatusEditDialog::TEXT_ITEM, u"Out & about");
    command(edit, CCustomStatusEditDialog::COMMAND_OK);
  });
  EXPECT_EQ(runDialog(PROTOCOL_MSN), 0);
  // The ampersand is stored and shown as typed and is escaped only in the file.
  EXPECT_EQ(fileText(),
            u"<statuses><transport name = 'MSN'><status id = 'AWAY'>Out &amp; about</status>"
            u"</transport></statuses>");
}

// An edit is a delete and a new entry: the text moves to the end of its list and under the
// root of its new type, with a new command id; the old id no longer resolves.
TEST_F(CustomStatusDialogTest, EditReplacesTheEntryWithANewOne) {
  add(PROTOCOL_JABBER, STATUS_AWAY, u"first");
  add(PROTOCOL_JABBER, STATUS_AWAY, u"second");
  // The id is copied now because the edit removes this entry; a pointer to it would not be usable
  // afterwards.
  const std::int32_t oldId = store->at(0, PROTOCOL_JABBER)->commandId;
  then([&](HWND shown) {
    HWND tree = treeOf(shown);
    // Jabber's roots run online, away, not available, busy, invisible, so 1 is away and 3 is busy.
    // The type list in the edit dialog has the same order, which is why the same numbers appear
    // there.
    selectItem(tree, itemAt(tree, 1, 0));
    command(shown, CCustomStatusDialog::COMMAND_EDIT);
    const Shape shape = treeShape(tree);
    EXPECT_EQ(shape[1].second, (std::vector<std::u16string>{u"second"}));
    EXPECT_EQ(shape[3].second, (std::vector<std::u16string>{u"first, edited"}));
    EXPECT_EQ(treeNext(tree, TVGN_CARET, nullptr), itemAt(tree, 3, 0));
    command(shown, CCustomStatusDialog::COMMAND_DONE);
  });
  then([&](HWND edit) {
    EXPECT_EQ(windowText(GetDlgItem(edit, CCustomStatusEditDialog::TEXT_ITEM)), u"first");
    HWND list = GetDlgItem(edit, CCustomStatusEditDialog::TYPE_LIST_ITEM);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);  // away
    SendMessageW(list, LB_SETCURSEL, 3, 0);                // busy
    SetDlgItemTextW(edit, CCustomStatusEditDialog::TEXT_ITEM, u"first, edited");
    command(edit, CCustomStatusEditDialog::COMMAND_OK);
  });
  EXPECT_EQ(runDialog(PROTOCOL_JABBER), 0);
  EXPECT_EQ(texts(*store, PROTOCOL_JABBER), (std::vector<std::u16string>{u"second", u"first, edited"}));
  CCustomStatus* edited = store->at(1, PROTOCOL_JABBER);
  EXPECT_EQ(edited->type, STATUS_BUSY);
  // The replacement's id lies above that of "second", which was added after the original: it is a
  // new number and not the old one used again.
  EXPECT_GT(edited->commandId, store->at(0, PROTOCOL_JABBER)->commandId);
  EXPECT_EQ(store->findByCommandId(oldId), nullptr);
  EXPECT_EQ(store->findByCommandId(edited->commandId), edited);
  EXPECT_EQ(ids(popupOf(PROTOCOL_JABBER, STATUS_AWAY)),
            (std::vector<UINT>{40160, static_cast<UINT>(store->at(0, PROTOCOL_JABBER)->commandId)}));
  EXPECT_EQ(ids(popupOf(PROTOCOL_JABBER, STATUS_BUSY)),
            (std::vector<UINT>{40162, static_cast<UINT>(edited->commandId)}));
}

// Delete takes the entry from the tree, the list and the menu; the last one gives the stock
// item back. Cancelling an edit changes nothing.
TEST_F(CustomStatusDialogTest, DeleteAndCancelledEdit) {
  add(PROTOCOL_YAHOO, STATUS_AWAY, u"one");
  add(PROTOCOL_YAHOO, STATUS_AWAY, u"two");
  then([&](HWND shown) {
    HWND tree = treeOf(shown);
    selectItem(tree, itemAt(tree, 1, 1));
    command(shown, CCustomStatusDialog::COMMAND_EDIT);
    EXPECT_EQ(texts(*store, PROTOCOL_YAHOO), (std::vector<std::u16string>{u"one", u"two"}));

    selectItem(tree, itemAt(tree, 1, 0));
    command(shown, CCustomStatusDialog::COMMAND_DELETE);
    EXPECT_EQ(treeShape(tree)[1].second, (std::vector<std::u16string>{u"two"}));
    EXPECT_EQ(texts(*store, PROTOCOL_YAHOO), (std::vector<std::u16string>{u"two"}));
    EXPECT_NE(popupOf(PROTOCOL_YAHOO, STATUS_AWAY), nullptr);

    // With "one" gone, "two" has moved up to position 0.
    selectItem(tree, itemAt(tree, 1, 0));
    command(shown, CCustomStatusDialog::COMMAND_DELETE);
    EXPECT_TRUE(treeShape(tree)[1].second.empty());
    EXPECT_EQ(store->count(PROTOCOL_YAHOO), 0);
    EXPECT_EQ(popupOf(PROTOCOL_YAHOO, STATUS_AWAY), nullptr);
    // The position in the menu stays the same: place 1 held the submenu while texts existed and
    // holds the plain stock item again after the last one is deleted.
    EXPECT_EQ(GetMenuItemID(updater->serviceMenu(PROTOCOL_YAHOO), 1), 40030u);

    // On a root, Delete has nothing to act on.
    selectItem(tree, itemAt(tree, 0));
    command(shown, CCustomStatusDialog::COMMAND_DELETE);
    EXPECT_EQ(treeShape(tree).size(), 2u);
    command(shown, CCustomStatusDialog::COMMAND_DONE);
  });
  then([&](HWND edit) {
    SetDlgItemTextW(edit, CCustomStatusEditDialog::TEXT_ITEM, u"changed");
    command(edit, CCustomStatusEditDialog::COMMAND_CANCEL);
  });
  EXPECT_EQ(runDialog(PROTOCOL_YAHOO), 0);
}

std::vector<UINT> openMenuIds() {
  std::vector<UINT> out;
  const std::vector<HMENU> open = platform::openMenus();
  // Returning early keeps back() off an empty vector; the caller's comparison then fails with an
  // empty list, which tells that no menu was open.
  if (open.empty()) return out;
  for (const platform::MenuItemView& item : platform::menuItems(open.back())) out.push_back(item.id);
  return out;
}

// The action soft key, as a person uses it: Edit and Delete are there only on an entry, and
// the chosen New runs the edit dialog.
TEST_F(CustomStatusDialogTest, ActionMenuOffersEditAndDeleteOnlyOnAnEntry) {
  add(PROTOCOL_GOOGLE_TALK, STATUS_ONLINE, u"here");
  // Declared outside the steps because the first step looks the tree up and the last one reads it
  // again, after menus and the edit dialog have come and gone.
  HWND tree = nullptr;
  then([&](HWND shown) {
    tree = treeOf(shown);
    request(R"({"op":"softkey","n":2})");
  });
  then([&](HWND) {
    EXPECT_EQ(openMenuIds(), (std::vector<UINT>{40235}));
    platform::cancelMenus();
  });
  then([&](HWND) {
    // The path names the item by its texts, root first, so this selects the entry "here" below
    // Online.
    request(R"({"op":"treeSelect","id":1057,"path":["Online","here"]})");
  });
  then([&](HWND) { request(R"({"op":"softkey","n":2})"); });
  then([&](HWND) {
    EXPECT_EQ(openMenuIds(), (std::vector<UINT>{40235, 40236, 40237}));
    const std::vector<platform::MenuItemView> items = platform::menuItems(platform::openMenus().back());
    EXPECT_EQ(items[1].text, resourceString(40249));
    EXPECT_EQ(items[2].text, resourceString(40250));
    platform::cancelMenus();
  });
  // Goes back from an entry to a root, so the next menu shows that Edit and Delete disappear
  // again. Busy then also becomes the preselected type of the new entry.
  then([&](HWND) { request(R"({"op":"treeSelect","id":1057,"path":["Busy"]})"); });
  then([&](HWND) { request(R"({"op":"softkey","n":2})"); });
  then([&](HWND) {
    EXPECT_EQ(openMenuIds(), (std::vector<UINT>{40235}));
    request(R"({"op":"choose","id":40235})");
  });
  then([&](HWND edit) {
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), CCustomStatusEditDialog::TYPE_LIST_ITEM);
    // Typed while the type list has the focus, so none of it may reach the text field; the next
    // step finds that field empty before typing the same text there.
    request(R"({"op":"type","text":"Do not disturb"})");
  });
  then([&](HWND edit) {
    EXPECT_EQ(windowText(GetDlgItem(edit, CCustomStatusEditDialog::TEXT_ITEM)), u"");
    SetFocus(GetDlgItem(edit, CCustomStatusEditDialog::TEXT_ITEM));
    request(R"({"op":"type","text":"Do not disturb"})");
  });
  then([&](HWND) { request(R"({"op":"command","id":40055})"); });
  then([&](HWND shown) {
    // Google Talk offers online, away and busy, so index 2 is the Busy root that was selected
    // before New.
    EXPECT_EQ(treeShape(tree)[2].second, (std::vector<std::u16string>{u"Do not disturb"}));
    request(R"({"op":"softkey","n":1})");
  });
  EXPECT_EQ(runDialog(PROTOCOL_GOOGLE_TALK), 0);
  EXPECT_EQ(texts(*store, PROTOCOL_GOOGLE_TALK), (std::vector<std::u16string>{u"here", u"Do not disturb"}));
  EXPECT_TRUE(fileExists());
}

// Back reaches the focused tree as Escape and closes the dialog as Done does; left and right
// collapse and expand the selected item.
TEST_F(CustomStatusDialogTest, TreeKeysAndBack) {
  // The root needs a child, since an item without children has nothing to expand.
  add(PROTOCOL_JABBER, STATUS_ONLINE, u"here");
  then([&](HWND shown) {
    HWND tree = treeOf(shown);
    // With this answer the tree receives all keys itself; otherwise the dialog's own key handling
    // would take the arrows and Escape for navigation and cancelling.
    EXPECT_EQ(SendMessageW(tree, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_WANTALLKEYS));
    selectItem(tree, itemAt(tree, 0));
    platform::deliverKey(VK_RIGHT, true);
    platform::deliverKey(VK_RIGHT, false);
    EXPECT_TRUE(isExpanded(tree, itemAt(tree, 0)));
    platform::deliverKey(VK_LEFT, true);
    platform::deliverKey(VK_LEFT, false);
    EXPECT_FALSE(isExpanded(tree, itemAt(tree, 0)));
    EXPECT_FALSE(fileExists());
    request(R"({"op":"key","key":"back"})");
  });
  EXPECT_EQ(runDialog(PROTOCOL_JABBER), 0);
  EXPECT_EQ(fileText(),
            u"<statuses><transport name = 'Jabber'><status id = 'ONLINE'>here</status>"
            u"</transport></statuses>");
  // Closing by the back key must also clear the store's root handles, not only save the file.
  EXPECT_EQ(store->rootItemFor(STATUS_ONLINE), nullptr);
}

// When the menu bar resource is absent, the dialog ends before any step could act, so none is
// queued. The failed start must leave no root handles in the store and must not write the file.
TEST_F(CustomStatusDialogTest, EndsWithMinusOneWithoutItsMenuBar) {
  useLibraryWithout(kResourceTypeMenuBar, CCustomStatusDialog::MENU_BAR_ID);
  EXPECT_EQ(runDialog(PROTOCOL_MSN), -1);
  EXPECT_EQ(store->rootItemFor(STATUS_ONLINE), nullptr);
  EXPECT_FALSE(fileExists());
}

}  // namespace
