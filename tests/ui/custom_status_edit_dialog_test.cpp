/*
 * Drives the custom status edit dialog through its real message loop and checks what it lists,
 * accepts and refuses. A test sets up the dialog with a service, store, type and text, queues
 * steps with then(), and calls run(), which blocks while the steps run in queue order against the
 * window that is open at that moment. The steps press buttons by sending commands, and the last
 * one has to close the dialog or run() would not return. Results are read from the dialog object
 * afterwards. The application is shared by the tests, while the store is new for each.
 */
#include "ui/custom_status_edit_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/session_codes.h"
#include "dialog_fixture.h"
#include "ui/application.h"
#include "ui/custom_status_store.h"

namespace {

using dialog_test::DialogFixture;
using dialog_test::windowText;

std::u16string resourceString(std::int32_t id) {
  char16_t buffer[400] = {};
  loadString(buffer, id, 400);
  return buffer;
}

CWString wide(const std::u16string& text) {
  return CWString::fromChars(text.data(), static_cast<std::int32_t>(text.size()));
}

std::u16string str(const CWString& text) { return std::u16string(text.data(), text.length()); }

// The lambda initializes a static, so the core objects are created on the first call and later
// tests get the same instance. It is not deleted, which means state left in it carries over from
// one test to the next.
CApplication* sharedApplication() {
  static CApplication* application = [] {
    auto* made = new CApplication();
    made->createCoreObjects();
    return made;
  }();
  return application;
}

class CustomStatusEditDialogTest : public DialogFixture {
 protected:
  // Taking the events here and dropping the result empties the queue, so messageBoxes() later sees
  // just those the test itself caused.
  void SetUp() override {
    DialogFixture::SetUp();
    application = sharedApplication();
    // The store names the status types the list shows.
    store = new CCustomStatusStore(nullptr);
    platform::takeEvents();
  }
  // A dialog that closes too early leaves steps in the queue, and the expectations inside them
  // would be skipped unnoticed; the check on steps turns that into a failure.
  void TearDown() override {
    EXPECT_TRUE(steps.empty()) << steps.size() << " steps never ran";
    delete store;
    DialogFixture::TearDown();
  }

  // Empties the whole event queue and keeps the message boxes, so a second call reports just the
  // boxes shown since the first. Events of other kinds are lost to later callers.
  std::vector<platform::PlatformEvent> messageBoxes() {
    std::vector<platform::PlatformEvent> boxes;
    for (const platform::PlatformEvent& e : platform::takeEvents()) {
      if (e.kind == "messageBox") boxes.push_back(e);
    }
    return boxes;
  }

  static HWND listOf(HWND edit) { return GetDlgItem(edit, CCustomStatusEditDialog::TYPE_LIST_ITEM); }
  static HWND textOf(HWND edit) { return GetDlgItem(edit, CCustomStatusEditDialog::TEXT_ITEM); }
  // Reads the status code stored as item data in each row, from top to bottom, so a comparison
  // covers the order as well as the content and does not depend on the displayed names.
  static std::vector<std::int32_t> listedTypes(HWND list) {
    std::vector<std::int32_t> types;
    const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      types.push_back(static_cast<std::int32_t>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
    }
    return types;
  }
  static std::int32_t selectedType(HWND list) {
    const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    return static_cast<std::int32_t>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
  }

  CApplication* application = nullptr;
  CCustomStatusStore* store = nullptr;
};

// One row of the preset table. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores; listed is compared in order.
struct PresetCase {
  const char* name;
  std::int32_t protocol;
  std::int32_t preset;
  std::vector<std::int32_t> listed;
  std::int32_t selected;
};

class CustomStatusEditPresetTest : public CustomStatusEditDialogTest,
                                   public ::testing::WithParamInterface<PresetCase> {};

// The service's types in order with their names; the preset type is selected, and anything
// else selects the first. AOL's single type is shown in a disabled list and the text box has
// the focus.
TEST_P(CustomStatusEditPresetTest, ListsTheServicesTypesWithThePresetSelected) {
  const PresetCase& c = GetParam();
  CCustomStatusEditDialog dialog(c.protocol, application);
  dialog.setStore(store);
  dialog.setType(c.preset);
  // The step captures locals by reference. That works because it runs inside dialog.run() below,
  // while c and dialog are still alive.
  then([&](HWND edit) {
    EXPECT_EQ(windowText(edit), resourceString(40122));
    HWND list = listOf(edit);
    EXPECT_EQ(listedTypes(list), c.listed);
    for (std::size_t i = 0; i < c.listed.size(); ++i) {
      char16_t text[100] = {};
      SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      EXPECT_EQ(std::u16string(text), str(CCustomStatusStore::statusTypeName(c.listed[i])));
    }
    EXPECT_EQ(selectedType(list), c.selected);
    const bool aol = c.protocol == PROTOCOL_AOL;
    EXPECT_EQ(IsWindowEnabled(list) == FALSE, aol);
    // The disabled state is checked in the style bits too, so both ways of asking about the window
    // have to agree.
    EXPECT_EQ((static_cast<DWORD>(GetWindowLongW(list, GWL_STYLE)) & WS_DISABLED) != 0, aol);
    EXPECT_EQ(GetFocus(), aol ? textOf(edit) : list);
    EXPECT_EQ(windowText(textOf(edit)), u"");
    command(edit, CCustomStatusEditDialog::COMMAND_CANCEL);
  });
  // run() gives 0 for Cancel as well as for OK, so isAccepted() is what tells them apart; -1 is
  // the result when the dialog cannot open.
  EXPECT_EQ(dialog.run(), 0);
  EXPECT_FALSE(dialog.isAccepted());
  EXPECT_EQ(CCustomStatusEditDialog::current(), nullptr);
}

// MSN's list has no STATUS_INVISIBLE, which is why presetting that type below falls back to the
// first row, STATUS_ONLINE.
const std::vector<std::int32_t> kMsnTypes = {STATUS_ONLINE, STATUS_AWAY, STATUS_NOT_AVAILABLE, STATUS_BUSY};

INSTANTIATE_TEST_SUITE_P(
    Presets, CustomStatusEditPresetTest,
    ::testing::Values(
        PresetCase{"MsnNoType", PROTOCOL_MSN, CCustomStatusEditDialog::NO_TYPE, kMsnTypes, STATUS_ONLINE},
        PresetCase{"MsnMinusOne", PROTOCOL_MSN, -1, kMsnTypes, STATUS_ONLINE},
        PresetCase{"MsnBusy", PROTOCOL_MSN, STATUS_BUSY, kMsnTypes, STATUS_BUSY},
        PresetCase{"MsnInvisibleIsNotOffered", PROTOCOL_MSN, STATUS_INVISIBLE, kMsnTypes, STATUS_ONLINE},
        PresetCase{"Aol", PROTOCOL_AOL, CCustomStatusEditDialog::NO_TYPE, {STATUS_AWAY}, STATUS_AWAY},
        PresetCase{"YahooAway", PROTOCOL_YAHOO, STATUS_AWAY, {STATUS_ONLINE, STATUS_AWAY}, STATUS_AWAY},
        PresetCase{"JabberInvisible", PROTOCOL_JABBER, STATUS_INVISIBLE,
                   {STATUS_ONLINE, STATUS_AWAY, STATUS_NOT_AVAILABLE, STATUS_BUSY, STATUS_INVISIBLE}, STATUS_INVISIBLE},
        PresetCase{"GoogleBusy", PROTOCOL_GOOGLE_TALK, STATUS_BUSY, {STATUS_ONLINE, STATUS_AWAY, STATUS_BUSY},
                   STATUS_BUSY}),
    [](const auto& info) { return std::string(info.param.name); });

// A text is kept to 254 units, cut only where a character ends; the box takes no more.
TEST_F(CustomStatusEditDialogTest, TextsStayWithinTheirRoomWithoutSplittingACharacter) {
  // 253 units and a surrogate pair: the pair would end at unit 255, so it goes whole.
  const std::u16string pairAtTheEdge = std::u16string(253, u'x') + u"\U0001F600";
  CCustomStatusEditDialog dialog(PROTOCOL_MSN, application);
  dialog.setStore(store);
  // The 253 units plus the pair make 255, one over the limit. Cutting at 254 would keep half of
  // the pair, so the box must show 253 units and nothing of the tail.
  dialog.setInitialText(wide(pairAtTheEdge + u"tail"));
  then([&](HWND edit) {
    EXPECT_EQ(windowText(textOf(edit)), std::u16string(253, u'x'));
    SetFocus(textOf(edit));
    // The caret goes behind unit 253, leaving room for one more. Of the three one-unit letters
    // typed next the first fits and the other two are dropped, giving 254.
    SendMessageW(textOf(edit), EM_SETSEL, 253, 253);
    platform::deliverText(u"\u0416\u0416\u0416");
    command(edit, CCustomStatusEditDialog::COMMAND_OK);
  });
  EXPECT_EQ(dialog.run(), 0);
  ASSERT_TRUE(dialog.isAccepted());
  EXPECT_EQ(str(dialog.getText()), std::u16string(253, u'x') + u"\u0416");
}

// OK refuses an empty text with a message and a text of spaces silently with the text
// selected; the dialog stays open until a real text comes.
TEST_F(CustomStatusEditDialogTest, OkRefusesEmptyAndSpacesOnlyTexts) {
  CCustomStatusEditDialog dialog(PROTOCOL_JABBER, application);
  dialog.setStore(store);
  dialog.setType(STATUS_AWAY);
  then([&](HWND edit) { command(edit, CCustomStatusEditDialog::COMMAND_OK); });
  // The empty text opened a message box, so this step receives the box instead of the dialog. It
  // has to be answered before the next step can get the dialog back.
  then([&](HWND box) {
    EXPECT_EQ(box, platform::currentMessageBox());
    EXPECT_TRUE(platform::answerMessageBox(IDOK));
  });
  then([&](HWND edit) {
    EXPECT_EQ(CCustomStatusEditDialog::current()->hwnd(), edit);
    const std::vector<platform::PlatformEvent> boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, resourceString(CCustomStatusEditDialog::STRING_EMPTY_TEXT));
    // The mask keeps bits 4 to 7 of the style, so the other style bits may change without failing
    // the test.
    EXPECT_EQ(boxes[0].style & 0xF0u, 64u);
    SetWindowTextW(textOf(edit), u"   ");
    command(edit, CCustomStatusEditDialog::COMMAND_OK);
    EXPECT_TRUE(messageBoxes().empty());
    // The starting values differ from the expected 0 and 3, so a query that wrote nothing would
    // fail here.
    DWORD start = 1, end = 0;
    SendMessageW(textOf(edit), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 3u);
    EXPECT_FALSE(dialog.isAccepted());
    SetWindowTextW(textOf(edit), u" back at 3 ");
    // Index 3 counts from zero in Jabber's list of online, away, not available, busy, invisible.
    // It selects STATUS_BUSY, which must win over the STATUS_AWAY set before the dialog opened.
    SendMessageW(listOf(edit), LB_SETCURSEL, 3, 0);
    command(edit, CCustomStatusEditDialog::COMMAND_OK);
  });
  EXPECT_EQ(dialog.run(), 0);
  EXPECT_TRUE(dialog.isAccepted());
  EXPECT_EQ(dialog.getType(), STATUS_BUSY);
  // Kept as typed: only a text of nothing but spaces is refused.
  EXPECT_EQ(str(dialog.getText()), u" back at 3 ");
}

// The custom status file holds a fixed number of units; a text that would take it beyond that
// is refused with a message instead of being lost when the file is written or read. An edit
// counts the room of the entry it replaces as free.
TEST_F(CustomStatusEditDialogTest, OkRefusesATextTheFileHasNoRoomFor) {
  const std::u16string longText(CCustomStatus::MAX_TEXT_UNITS, u'\u00E9');
  HTREEITEM last = nullptr;
  // Asks fits() first and then requires add() to agree. Counting from 1 keeps the made-up tree
  // handles non-null, and last ends as the handle of the final entry that fitted.
  for (std::intptr_t i = 1; store->fits(STATUS_AWAY, wide(longText), PROTOCOL_MSN); ++i) {
    last = reinterpret_cast<HTREEITEM>(i);
    ASSERT_EQ(store->add(last, STATUS_AWAY, wide(longText), PROTOCOL_MSN), CUSTOM_STATUS_ADDED);
  }
  const std::int32_t count = store->count(PROTOCOL_MSN);

  CCustomStatusEditDialog fresh(PROTOCOL_MSN, application);
  fresh.setStore(store);
  then([&](HWND edit) {
    SetWindowTextW(textOf(edit), longText.c_str());
    command(edit, CCustomStatusEditDialog::COMMAND_OK);
  });
  then([&](HWND) { EXPECT_TRUE(platform::answerMessageBox(IDOK)); });
  then([&](HWND edit) {
    const std::vector<platform::PlatformEvent> boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, resourceString(CCustomStatusEditDialog::STRING_FILE_FULL));
    EXPECT_FALSE(boxes[0].text.empty());
    EXPECT_FALSE(fresh.isAccepted());
    command(edit, CCustomStatusEditDialog::COMMAND_CANCEL);
  });
  EXPECT_EQ(fresh.run(), 0);
  EXPECT_FALSE(fresh.isAccepted());
  EXPECT_EQ(store->count(PROTOCOL_MSN), count);

  CCustomStatusEditDialog replacing(PROTOCOL_MSN, application);
  replacing.setStore(store);
  replacing.setInitialText(wide(longText));
  // Names the entry being edited, so its room counts as free although the store is full. Without
  // it this text would be refused like the one above.
  replacing.setReplacedItem(last);
  then([&](HWND edit) {
    // Dropping one unit and appending another keeps the length at 254 while making the text differ
    // from the stored one.
    SetWindowTextW(textOf(edit), (longText.substr(1) + u"e").c_str());
    command(edit, CCustomStatusEditDialog::COMMAND_OK);
  });
  EXPECT_EQ(replacing.run(), 0);
  EXPECT_TRUE(replacing.isAccepted());
  EXPECT_TRUE(messageBoxes().empty());
}

TEST_F(CustomStatusEditDialogTest, NotAcceptedWhenItCannotOpen) {
  // Removes one resource at a time, the template and then the menu bar, to show that lacking
  // either is enough for run() to fail.
  for (std::uint32_t type : {std::uint32_t{kResourceTypeDialog}, std::uint32_t{kResourceTypeMenuBar}}) {
    useLibraryWithout(type, type == kResourceTypeDialog ? CCustomStatusEditDialog::TEMPLATE_ID
                                                        : CCustomStatusEditDialog::MENU_BAR_ID);
    CCustomStatusEditDialog dialog(PROTOCOL_MSN, application);
    dialog.setStore(store);
    EXPECT_EQ(dialog.run(), -1);
    EXPECT_FALSE(dialog.isAccepted());
    EXPECT_EQ(dialog.getType(), CCustomStatusEditDialog::NO_TYPE);
  }
}

}  // namespace
