/*
 * Checks how custom status texts enter and leave the stock status menu, by reading the live menu
 * back after each change. SetUp makes a menu bar from resource 100 for each test, service() finds
 * one protocol's submenu in it, and rawItem and ids read what that submenu or a popup below it
 * holds. The results are compared with the ids addItem returned. A new CStatusMenuUpdater counts
 * up from 55555, so the expected ids depend on the order of the addItem calls within a test.
 */
#include "ui/status_menu_updater.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/session_codes.h"
#include "dialog_fixture.h"
#include "ui/custom_status_store.h"

namespace {

using dialog_test::DialogFixture;

// The buffer starts zeroed, so a load that writes nothing gives an empty string.
std::u16string resourceString(std::int32_t id) {
  char16_t buffer[400] = {};
  loadString(buffer, id, 400);
  return buffer;
}

CWString wide(const std::u16string& text) {
  return CWString::fromChars(text.data(), static_cast<std::int32_t>(text.size()));
}

// An item as the menu holds it: the id (0 for a popup), the raw text and the popup.
struct RawItem {
  UINT id;
  std::u16string text;
  HMENU submenu;
};

// Reads by position, not by command id, because a popup is looked up here too. The text comes back
// as the menu stores it, with its ampersands. A failed read marks the test as failed but still
// returns, with the zeros info started with.
RawItem rawItem(HMENU menu, int position) {
  char16_t text[600] = {};
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_STRING | MIIM_SUBMENU | MIIM_ID;
  info.dwTypeData = text;
  info.cch = 600;
  EXPECT_TRUE(GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info));
  return {info.hSubMenu != nullptr ? 0u : info.wID, text, info.hSubMenu};
}

// GetMenuItemID answers 0xFFFFFFFF for an entry that opens a popup, so a stock item turned into a
// popup makes this list differ from one taken before.
std::vector<UINT> ids(HMENU menu) {
  std::vector<UINT> out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) out.push_back(GetMenuItemID(menu, i));
  return out;
}

class StatusMenuUpdaterTest : public DialogFixture {
 protected:
  // The base SetUp has to run first, since the menu bar takes mainWindow as its parent and library
  // as the source of its resource. If the bar cannot be made, the assertion keeps the test body
  // from running, so the tests can use menuBar unchecked.
  void SetUp() override {
    DialogFixture::SetUp();
    SHMENUBARINFO info{};
    info.cbSize = kMenuBarInfoPhoneSize;
    info.hwndParent = mainWindow.hwnd();
    info.nToolBarId = 100;
    info.hInstRes = library;
    ASSERT_TRUE(SHCreateMenuBar(&info));
    menuBar = info.hwndMB;
  }

  // Asks the bar for the popup of its button 40004, then takes the protocol's submenu by position.
  // The handle is fetched anew on each call. Use it only for protocols that have a place:
  // submenuPosition gives -1 for PROTOCOL_ICQ.
  HMENU service(std::int32_t protocol) {
    HMENU status = reinterpret_cast<HMENU>(SendMessageW(menuBar, SHCMBM_GETSUBMENU, 0, 40004));
    return GetSubMenu(status, CStatusMenuUpdater::submenuPosition(protocol));
  }

  HWND menuBar = nullptr;
};

struct StockCase {
  std::int32_t protocol;
  std::int32_t type;
  std::int32_t position;
  std::int32_t commandId;
};

// Every defined stock item sits in the resource library's menu bar where the updater expects
// it; the undefined ones answer -1.
TEST_F(StatusMenuUpdaterTest, StockItemsAreWhereTheMenuBarHasThem) {
  // Positions count within one service's submenu and do not follow the command ids: Yahoo! has
  // 40032 at position 2 and 40031 at position 3. AOL's away item is at position 1 although its
  // online status has no position at all.
  const StockCase cases[] = {
      {PROTOCOL_AOL, STATUS_AWAY, 1, 40186},        {PROTOCOL_AOL, STATUS_ONLINE, -1, -1},
      {PROTOCOL_AOL, STATUS_INVISIBLE, -1, -1},     {PROTOCOL_MSN, STATUS_ONLINE, 0, 40021},
      {PROTOCOL_MSN, STATUS_AWAY, 1, 40023},        {PROTOCOL_MSN, STATUS_NOT_AVAILABLE, 2, 40024},
      {PROTOCOL_MSN, STATUS_BUSY, 3, 40025},        {PROTOCOL_MSN, STATUS_INVISIBLE, 4, 40026},
      {PROTOCOL_YAHOO, STATUS_ONLINE, 0, 40029},    {PROTOCOL_YAHOO, STATUS_AWAY, 1, 40030},
      {PROTOCOL_YAHOO, STATUS_NOT_AVAILABLE, 2, 40032}, {PROTOCOL_YAHOO, STATUS_BUSY, 3, 40031},
      {PROTOCOL_YAHOO, STATUS_INVISIBLE, 4, 40033}, {PROTOCOL_JABBER, STATUS_ONLINE, 0, 40159},
      {PROTOCOL_JABBER, STATUS_AWAY, 1, 40160},     {PROTOCOL_JABBER, STATUS_NOT_AVAILABLE, 2, 40161},
      {PROTOCOL_JABBER, STATUS_BUSY, 3, 40162},     {PROTOCOL_JABBER, STATUS_INVISIBLE, 4, 40163},
      {PROTOCOL_GOOGLE_TALK, STATUS_ONLINE, 0, 40176}, {PROTOCOL_GOOGLE_TALK, STATUS_AWAY, 1, 40177},
      {PROTOCOL_GOOGLE_TALK, STATUS_BUSY, 2, 40178}, {PROTOCOL_GOOGLE_TALK, STATUS_NOT_AVAILABLE, -1, -1},
      {PROTOCOL_GOOGLE_TALK, STATUS_INVISIBLE, -1, -1}, {PROTOCOL_ICQ, STATUS_AWAY, -1, -1},
      {PROTOCOL_MSN, STATUS_FREE_FOR_CHAT, -1, -1}, {PROTOCOL_MSN, STATUS_OFFLINE, -1, -1},
  };
  for (const StockCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "service " << c.protocol << " type " << c.type);
    EXPECT_EQ(CStatusMenuUpdater::itemPosition(c.protocol, c.type), c.position);
    EXPECT_EQ(CStatusMenuUpdater::stockCommandId(c.protocol, c.type), c.commandId);
    // An undefined item has no place to look up, so only the defined ones are compared with the
    // real menu.
    if (c.position >= 0) {
      EXPECT_EQ(GetMenuItemID(service(c.protocol), c.position), static_cast<UINT>(c.commandId));
    }
  }
  EXPECT_EQ(CStatusMenuUpdater::submenuPosition(PROTOCOL_ICQ), -1);
  EXPECT_EQ(CStatusMenuUpdater::submenuPosition(99), -1);
}

TEST_F(StatusMenuUpdaterTest, CustomTextsTurnTheStockItemIntoAPopupAndBack) {
  CStatusMenuUpdater updater(menuBar, nullptr);
  HMENU msn = service(PROTOCOL_MSN);
  // Taken before any change, so that the end of the test can show the submenu is back exactly as
  // it was.
  const std::vector<UINT> before = ids(msn);
  const std::u16string awayText = rawItem(msn, 1).text;

  EXPECT_EQ(updater.addItem(PROTOCOL_MSN, STATUS_AWAY, u"At lunch"_ws), 55555);
  RawItem away = rawItem(msn, 1);
  ASSERT_NE(away.submenu, nullptr);
  EXPECT_EQ(away.text, awayText);
  // The popup takes the stock item's place instead of being added beside it, so the count and the
  // positions of the other items stay the same.
  EXPECT_EQ(GetMenuItemCount(msn), static_cast<int>(before.size()));
  EXPECT_EQ(ids(away.submenu), (std::vector<UINT>{40023, 55555}));
  // The away text has moved up to the popup's title, and the stock command 40023 inside it is
  // labelled with string 40251 instead.
  EXPECT_EQ(rawItem(away.submenu, 0).text, resourceString(40251));
  EXPECT_EQ(rawItem(away.submenu, 1).text, u"At lunch");

  // The newest text comes right after the stock entry.
  EXPECT_EQ(updater.addItem(PROTOCOL_MSN, STATUS_AWAY, u"In a meeting"_ws), 55556);
  // The second text goes into the popup that is already there: the handle is the same as after the
  // first.
  EXPECT_EQ(rawItem(msn, 1).submenu, away.submenu);
  EXPECT_EQ(ids(away.submenu), (std::vector<UINT>{40023, 55556, 55555}));
  EXPECT_EQ(rawItem(away.submenu, 1).text, u"In a meeting");

  // One of two goes: the popup stays.
  updater.removeItem(PROTOCOL_MSN, STATUS_AWAY, 55555);
  EXPECT_EQ(ids(rawItem(msn, 1).submenu), (std::vector<UINT>{40023, 55556}));

  // The last goes: the plain stock item is back with its text, id and place.
  updater.removeItem(PROTOCOL_MSN, STATUS_AWAY, 55556);
  const RawItem restored = rawItem(msn, 1);
  EXPECT_EQ(restored.submenu, nullptr);
  EXPECT_EQ(restored.text, awayText);
  EXPECT_EQ(ids(msn), before);
  // The popup must be destroyed and not merely detached, or each round of adding and removing
  // would leave a menu handle behind.
  EXPECT_FALSE(IsMenu(away.submenu));

  // Ids are never given out twice.
  EXPECT_EQ(updater.addItem(PROTOCOL_MSN, STATUS_AWAY, u"Back soon"_ws), 55557);
}

TEST_F(StatusMenuUpdaterTest, EachServiceAndTypeHasItsOwnPopup) {
  CStatusMenuUpdater updater(menuBar, nullptr);
  // One counter serves all services: Jabber gets 55555, Google Talk 55556, and Jabber again 55557.
  EXPECT_EQ(updater.addItem(PROTOCOL_JABBER, STATUS_BUSY, u"Coding"_ws), 55555);
  EXPECT_EQ(updater.addItem(PROTOCOL_GOOGLE_TALK, STATUS_BUSY, u"Coding too"_ws), 55556);
  EXPECT_EQ(updater.addItem(PROTOCOL_JABBER, STATUS_ONLINE, u"Here"_ws), 55557);
  EXPECT_EQ(ids(rawItem(service(PROTOCOL_JABBER), 3).submenu), (std::vector<UINT>{40162, 55555}));
  EXPECT_EQ(ids(rawItem(service(PROTOCOL_GOOGLE_TALK), 2).submenu),
            (std::vector<UINT>{40178, 55556}));
  EXPECT_EQ(ids(rawItem(service(PROTOCOL_JABBER), 0).submenu), (std::vector<UINT>{40159, 55557}));
  // Removing under the wrong type or service touches nothing.
  updater.removeItem(PROTOCOL_JABBER, STATUS_AWAY, 55555);
  // The id 55555 is in use under Jabber's busy popup, so these calls show that an id alone is not
  // enough: service and type must match as well.
  updater.removeItem(PROTOCOL_GOOGLE_TALK, STATUS_BUSY, 55555);
  EXPECT_EQ(ids(rawItem(service(PROTOCOL_JABBER), 3).submenu), (std::vector<UINT>{40162, 55555}));
  EXPECT_EQ(ids(rawItem(service(PROTOCOL_GOOGLE_TALK), 2).submenu),
            (std::vector<UINT>{40178, 55556}));
}

TEST_F(StatusMenuUpdaterTest, AmpersandsShowAsWrittenEvenInTheLongestText) {
  CStatusMenuUpdater updater(menuBar, nullptr);
  // A Win32 menu reads a single & as the mark of a shortcut letter and shows && as one &. A text
  // of nothing but ampersands therefore grows most when escaped, to twice MAX_TEXT_UNITS.
  const std::u16string ampersands(CCustomStatus::MAX_TEXT_UNITS, u'&');
  for (const std::u16string& text : {std::u16string(u"Tom & Jerry"), ampersands}) {
    const std::int32_t id = updater.addItem(PROTOCOL_YAHOO, STATUS_ONLINE, wide(text));
    ASSERT_GE(id, 55555);
    HMENU popup = rawItem(service(PROTOCOL_YAHOO), 0).submenu;
    const std::vector<platform::MenuItemView> shown = platform::menuItems(popup);
    ASSERT_GE(shown.size(), 2u);
    // Both passes add to the same popup and the newest text comes right after the stock entry, so
    // index 1 is this pass's text each time.
    EXPECT_EQ(shown[1].text, text);
    EXPECT_EQ(shown[1].id, static_cast<UINT>(id));
  }
}

TEST_F(StatusMenuUpdaterTest, NoMenuItemWhereTheSubmenuHasNoPlace) {
  CStatusMenuUpdater updater(menuBar, nullptr);
  HMENU aol = service(PROTOCOL_AOL);
  const std::vector<UINT> before = ids(aol);
  // Two different reasons for the answer 0: AOL has a submenu but no online item in it, while ICQ
  // has no submenu at all.
  EXPECT_EQ(updater.addItem(PROTOCOL_AOL, STATUS_ONLINE, u"Here"_ws), 0);
  EXPECT_EQ(updater.addItem(PROTOCOL_ICQ, STATUS_AWAY, u"Gone"_ws), 0);
  EXPECT_EQ(ids(aol), before);
  // A caller may hand back the 0 it got from a refused addItem; nothing is removed for it.
  updater.removeItem(PROTOCOL_AOL, STATUS_ONLINE, 0);
  EXPECT_EQ(ids(aol), before);
  // Such texts used no id.
  EXPECT_EQ(updater.addItem(PROTOCOL_AOL, STATUS_AWAY, u"Gone"_ws), 55555);

  // Without a menu bar there is no menu to change: adding answers 0 and removing does nothing.
  CStatusMenuUpdater withoutBar(nullptr, nullptr);
  EXPECT_EQ(withoutBar.addItem(PROTOCOL_MSN, STATUS_AWAY, u"Gone"_ws), 0);
  withoutBar.removeItem(PROTOCOL_MSN, STATUS_AWAY, 55555);
}

// Command messages carry 16-bit ids: once they are used up, texts get no further item rather
// than an id the main window would read as another command.
TEST_F(StatusMenuUpdaterTest, IdsEndAtTheLastSixteenBitCommand) {
  CStatusMenuUpdater updater(menuBar, nullptr);
  std::int32_t last = 0;
  // Walks through all 9981 ids from 55555 to 65535. Removing each text at once keeps the popup
  // from growing and also shows that a freed id is not handed out again.
  for (std::int32_t id = 55555; id <= 0xFFFF; ++id) {
    last = updater.addItem(PROTOCOL_JABBER, STATUS_AWAY, u"x"_ws);
    ASSERT_EQ(last, id);
    updater.removeItem(PROTOCOL_JABBER, STATUS_AWAY, last);
  }
  EXPECT_EQ(last, 0xFFFF);
  EXPECT_EQ(updater.addItem(PROTOCOL_JABBER, STATUS_AWAY, u"x"_ws), 0);
  // The refused text must not leave a popup holding only the stock entry: the plain item 40160
  // stays in its place.
  EXPECT_EQ(rawItem(service(PROTOCOL_JABBER), 1).submenu, nullptr);
  EXPECT_EQ(GetMenuItemID(service(PROTOCOL_JABBER), 1), 40160u);
}

// Every entry of the store, Jabber first, then Google Talk, Yahoo!, AOL and MSN, each in list
// order; the store resolves the ids to the entries.
TEST_F(StatusMenuUpdaterTest, AddAllNumbersTheStoreInServiceOrder) {
  CCustomStatusStore store(nullptr);
  // The entries are added in nearly the reverse of the expected numbering, so ids given in order
  // of insertion would fail the test.
  ASSERT_EQ(store.add(nullptr, STATUS_AWAY, u"msn one"_ws, PROTOCOL_MSN), CUSTOM_STATUS_ADDED);
  ASSERT_EQ(store.add(nullptr, STATUS_BUSY, u"msn two"_ws, PROTOCOL_MSN), CUSTOM_STATUS_ADDED);
  ASSERT_EQ(store.add(nullptr, STATUS_AWAY, u"aol"_ws, PROTOCOL_AOL), CUSTOM_STATUS_ADDED);
  ASSERT_EQ(store.add(nullptr, STATUS_ONLINE, u"yahoo"_ws, PROTOCOL_YAHOO), CUSTOM_STATUS_ADDED);
  ASSERT_EQ(store.add(nullptr, STATUS_ONLINE, u"jabber"_ws, PROTOCOL_JABBER), CUSTOM_STATUS_ADDED);
  ASSERT_EQ(store.add(nullptr, STATUS_AWAY, u"google"_ws, PROTOCOL_GOOGLE_TALK),
            CUSTOM_STATUS_ADDED);

  CStatusMenuUpdater updater(menuBar, nullptr);
  updater.addAll(store);
  struct Expected {
    std::int32_t protocol;
    std::int32_t index;
    std::int32_t id;
  };
  for (const Expected& e : {Expected{PROTOCOL_JABBER, 0, 55555}, Expected{PROTOCOL_GOOGLE_TALK, 0, 55556},
                            Expected{PROTOCOL_YAHOO, 0, 55557}, Expected{PROTOCOL_AOL, 0, 55558},
                            Expected{PROTOCOL_MSN, 0, 55559}, Expected{PROTOCOL_MSN, 1, 55560}}) {
    SCOPED_TRACE(testing::Message() << "service " << e.protocol << " entry " << e.index);
    // addAll leaves each id in the entry's commandId, which is how a menu command is traced back
    // to its text.
    EXPECT_EQ(store.at(e.index, e.protocol)->commandId, e.id);
    EXPECT_EQ(store.findByCommandId(e.id), store.at(e.index, e.protocol));
  }
  // Six entries take 55555 to 55560, so 55561 is the first id that belongs to none.
  EXPECT_EQ(store.findByCommandId(55561), nullptr);
  EXPECT_EQ(ids(rawItem(service(PROTOCOL_MSN), 3).submenu), (std::vector<UINT>{40025, 55560}));
}

}  // namespace
