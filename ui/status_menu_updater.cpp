/*
 * Swaps plain status items for popups and back as custom texts come and go. The fixed serviceMenus
 * table tells where a service's submenu and each status item sit; addItem() and removeItem() then
 * ask the menu bar for the live menu, so no menu handle is kept between calls. The first custom
 * text of a type makes the popup, later ones are inserted into it, and removing the last one
 * restores the plain item. The command id ties the steps together: addAll() stores what addItem()
 * returns in the entry, and removeItem() needs it to find the item.
 */
#include "ui/status_menu_updater.h"

#include "core/session_codes.h"
#include "core/text_conversion.h"
#include "platform/shell/shell.h"
#include "ui/custom_status_store.h"

namespace {

struct CStockItem {
  std::int32_t position;
  std::int32_t commandId;
};

// Columns: online, away, not available, busy, invisible.
constexpr std::int32_t TYPE_COLUMNS = 5;
// The position of -1 is what addItem() and removeItem() test for: the service has no item for that
// status.
constexpr CStockItem NONE = {-1, -1};

struct CServiceMenu {
  std::int32_t protocol;
  std::int32_t submenuPosition;
  CStockItem items[TYPE_COLUMNS];
};

// Positions count from 0 within a submenu and must match the menu on the bar. ICQ has no row, so
// lookups for it fail. Google Talk has no item for not available, so its busy item is in column 3
// here but at position 2 in the menu.
constexpr CServiceMenu serviceMenus[] = {
    {PROTOCOL_AOL, 3, {NONE, {1, 40186}, NONE, NONE, NONE}},
    {PROTOCOL_MSN, 0, {{0, 40021}, {1, 40023}, {2, 40024}, {3, 40025}, {4, 40026}}},
    {PROTOCOL_YAHOO, 1, {{0, 40029}, {1, 40030}, {2, 40032}, {3, 40031}, {4, 40033}}},
    {PROTOCOL_JABBER, 4, {{0, 40159}, {1, 40160}, {2, 40161}, {3, 40162}, {4, 40163}}},
    {PROTOCOL_GOOGLE_TALK, 5, {{0, 40176}, {1, 40177}, NONE, {2, 40178}, NONE}},
};

const CServiceMenu* serviceMenuOf(std::int32_t protocol) {
  for (const CServiceMenu& menu : serviceMenus) {
    if (menu.protocol == protocol) return &menu;
  }
  return nullptr;
}

std::int32_t columnOf(std::int32_t type) {
  switch (type) {
    case STATUS_ONLINE: return 0;
    case STATUS_AWAY: return 1;
    case STATUS_NOT_AVAILABLE: return 2;
    case STATUS_BUSY: return 3;
    case STATUS_INVISIBLE: return 4;
    default: return -1;
  }
}

CStockItem stockItemOf(std::int32_t protocol, std::int32_t type) {
  const CServiceMenu* menu = serviceMenuOf(protocol);
  const std::int32_t column = columnOf(type);
  if (menu == nullptr || column < 0) return NONE;
  return menu->items[column];
}

// Stock item texts are short; a popup keeps the text of the item it replaced.
constexpr std::int32_t ITEM_TEXT_ROOM = 256;

struct CItemRead {
  char16_t text[ITEM_TEXT_ROOM] = {};
  HMENU submenu = nullptr;
  bool found = false;
};

CItemRead readItem(HMENU menu, std::int32_t position) {
  CItemRead item;
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_STRING | MIIM_SUBMENU;
  info.dwTypeData = item.text;
  info.cch = ITEM_TEXT_ROOM;
  item.found = GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info) != FALSE;
  item.text[ITEM_TEXT_ROOM - 1] = 0;
  item.submenu = item.found ? info.hSubMenu : nullptr;
  return item;
}

}  // namespace

CStatusMenuUpdater::CStatusMenuUpdater(HWND bar, CApplication* app)
    : menuBar(bar), application(app) {}

CStatusMenuUpdater::~CStatusMenuUpdater() {
  menuBar = nullptr;
  application = nullptr;
}

std::int32_t CStatusMenuUpdater::submenuPosition(std::int32_t protocol) {
  const CServiceMenu* menu = serviceMenuOf(protocol);
  return menu != nullptr ? menu->submenuPosition : -1;
}

std::int32_t CStatusMenuUpdater::itemPosition(std::int32_t protocol, std::int32_t type) {
  return stockItemOf(protocol, type).position;
}

std::int32_t CStatusMenuUpdater::stockCommandId(std::int32_t protocol, std::int32_t type) {
  return stockItemOf(protocol, type).commandId;
}

HMENU CStatusMenuUpdater::statusMenu() const {
  if (menuBar == nullptr) return nullptr;
  return reinterpret_cast<HMENU>(SendMessageW(menuBar, SHCMBM_GETSUBMENU, 0, STATUS_MENU_ID));
}

HMENU CStatusMenuUpdater::serviceMenu(std::int32_t protocol) const {
  const std::int32_t position = submenuPosition(protocol);
  HMENU menu = statusMenu();
  if (position < 0 || menu == nullptr) return nullptr;
  return GetSubMenu(menu, position);
}

std::int32_t CStatusMenuUpdater::addItem(std::int32_t protocol, std::int32_t type,
                                         const CWString& text) {
  HMENU submenu = serviceMenu(protocol);
  const std::int32_t position = itemPosition(protocol, type);
  // A type the submenu has no item for gets no menu item (and no id that could resolve).
  if (submenu == nullptr || position < 0) return 0;
  // Ids run from 55555 to 65535, 9981 in all. The failure returns below come before the increment,
  // so a failed call uses up no id.
  if (nextCommandId > LAST_COMMAND_ID) return 0;

  // Every "&" doubled, so the text shows as written: room for the whole text doubled.
  CWStringBuf<2 * CCustomStatus::TEXT_CAPACITY + 1> menuText;
  // The cut comes before the doubling, because a later cut could split a pair: "R&&D" shortened to
  // "R&" would end in a lone prefix character.
  menuText.assign(text.left(CCustomStatus::MAX_TEXT_UNITS));
  replaceAll(menuText, u"&", u"&&");
  const UINT_PTR id = static_cast<UINT_PTR>(nextCommandId);

  // Read before anything is removed, because the stock text is needed again as the popup's label.
  // A submenu found here means that the popup already exists.
  const CItemRead stock = readItem(submenu, position);
  if (!stock.found) return 0;
  if (stock.submenu != nullptr) {
    // Newest first, right after the stock entry.
    if (!InsertMenuW(stock.submenu, 1, MF_BYPOSITION | MF_STRING, id, menuText.cStr())) return 0;
  } else {
    HMENU popup = CreatePopupMenu();
    if (popup == nullptr) return 0;
    CWStringBuf<ITEM_TEXT_ROOM> stockEntry;
    stockEntry.loadString(STOCK_ENTRY_STRING);
    // Both entries go in at position 0, so the stock entry, inserted second, ends up on top.
    InsertMenuW(popup, 0, MF_BYPOSITION | MF_STRING, id, menuText.cStr());
    InsertMenuW(popup, 0, MF_BYPOSITION | MF_STRING,
                static_cast<UINT_PTR>(stockCommandId(protocol, type)), stockEntry.cStr());
    // Taking the plain item out and putting the popup in at the same position keeps the other
    // items where serviceMenus expects them.
    RemoveMenu(submenu, static_cast<UINT>(position), MF_BYPOSITION);
    if (!InsertMenuW(submenu, static_cast<UINT>(position), MF_BYPOSITION | MF_POPUP,
                     reinterpret_cast<UINT_PTR>(popup), stock.text)) {
      // Put the plain stock item back rather than lose it.
      DestroyMenu(popup);
      InsertMenuW(submenu, static_cast<UINT>(position), MF_BYPOSITION | MF_STRING,
                  static_cast<UINT_PTR>(stockCommandId(protocol, type)), stock.text);
      return 0;
    }
  }
  return nextCommandId++;
}

void CStatusMenuUpdater::removeItem(std::int32_t protocol, std::int32_t type,
                                    std::int32_t commandId) {
  // addItem() returns 0 for a text that got no menu item. The check also keeps the stock commands,
  // whose ids are lower, from being removed.
  if (commandId < FIRST_COMMAND_ID) return;
  HMENU submenu = serviceMenu(protocol);
  const std::int32_t position = itemPosition(protocol, type);
  if (submenu == nullptr || position < 0) return;
  const CItemRead item = readItem(submenu, position);
  if (!item.found || item.submenu == nullptr) return;
  if (!RemoveMenu(item.submenu, static_cast<UINT>(commandId), MF_BYCOMMAND)) return;
  // The stock entry counts too: with two custom texts, removing one leaves 2 entries and the popup
  // stays; removing the other leaves 1.
  if (GetMenuItemCount(item.submenu) > 1) return;
  // The last custom text went: the plain stock item comes back in the popup's place.
  DeleteMenu(submenu, static_cast<UINT>(position), MF_BYPOSITION);
  // DeleteMenu destroyed the popup together with its item, but the label survives in item.text,
  // which was read beforehand.
  InsertMenuW(submenu, static_cast<UINT>(position), MF_BYPOSITION | MF_STRING,
              static_cast<UINT_PTR>(stockCommandId(protocol, type)), item.text);
}

// Each text goes in right under the stock entry, so A, B and C of one type end up as C, B, A. An
// entry without a menu item gets id 0. A second call would insert the texts again and overwrite
// the ids that removeItem() needs for the earlier items.
void CStatusMenuUpdater::addAll(CCustomStatusStore& store) {
  for (std::int32_t protocol : {PROTOCOL_JABBER, PROTOCOL_GOOGLE_TALK, PROTOCOL_YAHOO,
                                PROTOCOL_AOL, PROTOCOL_MSN}) {
    for (std::int32_t i = 0; i < store.count(protocol); ++i) {
      CCustomStatus* entry = store.at(i, protocol);
      if (entry == nullptr) continue;
      entry->commandId = addItem(entry->protocol, entry->type, entry->text);
    }
  }
}
