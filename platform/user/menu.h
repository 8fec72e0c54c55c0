// Menus: menu bars' popups and the popup menus the program builds itself, and tracking a popup
// as a person uses it (keys, taps and tests). A menu handle is never reused within a run, so a
// stale handle is simply invalid; every call on an unknown handle fails harmlessly.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

// Menu item flags (the platform's values).
inline constexpr UINT MF_INSERT = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_HILITE = 0x0080;
inline constexpr UINT MF_SEPARATOR = 0x0800;

// MENUITEMINFOW masks, types and states.
inline constexpr UINT MIIM_STATE = 0x0001;
inline constexpr UINT MIIM_ID = 0x0002;
inline constexpr UINT MIIM_SUBMENU = 0x0004;
inline constexpr UINT MIIM_CHECKMARKS = 0x0008;
inline constexpr UINT MIIM_TYPE = 0x0010;
inline constexpr UINT MIIM_DATA = 0x0020;
inline constexpr UINT MIIM_STRING = 0x0040;
inline constexpr UINT MIIM_FTYPE = 0x0100;
inline constexpr UINT MFT_STRING = 0x0000;
inline constexpr UINT MFT_SEPARATOR = 0x0800;
inline constexpr UINT MFS_ENABLED = 0x0000;
inline constexpr UINT MFS_UNCHECKED = 0x0000;
inline constexpr UINT MFS_GRAYED = 0x0003;
inline constexpr UINT MFS_DISABLED = MFS_GRAYED;
inline constexpr UINT MFS_CHECKED = 0x0008;

struct MENUITEMINFOW {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPWSTR dwTypeData;  // the text; on reading, a buffer of cch units
    UINT cch;           // on reading: the buffer's units in, the text's length out
};

// TrackPopupMenuEx options.
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_TOPALIGN = 0x0000;
inline constexpr UINT TPM_VCENTERALIGN = 0x0010;
inline constexpr UINT TPM_BOTTOMALIGN = 0x0020;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

struct TPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
};

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and every submenu it holds.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// With MF_POPUP the id is the submenu's handle; the menu then owns the submenu.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR text);
// Inserts before the item at a position (past the end appends), or before the item with a
// command id (searched in submenus too).
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCWSTR text);
BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info);
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOW* info);
BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info);
// RemoveMenu takes the item out and leaves a submenu alive (the caller destroys it);
// DeleteMenu destroys the submenu with the item.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
// Both return the previous state (MF_CHECKED / MF_GRAYED bits), or 0xFFFFFFFF for no item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
// The item's MF_ flags; for a popup also its item count in the high byte. 0xFFFFFFFF for no item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
// The command id at a position; 0xFFFFFFFF for a popup or no item.
UINT GetMenuItemID(HMENU menu, int position);

// Shows the popup at (x, y) (screen pixels, by the alignment flags) and tracks it in a modal
// loop: WM_INITMENUPOPUP goes to the owner first (for every submenu as it opens, too). With
// TPM_RETURNCMD the chosen id is returned; otherwise WM_COMMAND with it is posted to the owner
// and the result is TRUE when something was chosen. 0 when the menu was cancelled.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params);
BOOL EndMenu();

namespace platform {

// One item as a person sees it: the text has its "&" markers taken out ("&&" shows one "&").
struct MenuItemView {
    UINT id = 0;
    std::u16string text;
    bool separator = false;
    bool grayed = false;
    bool checked = false;
    bool submenu = false;
};

// The popups open now, the outermost first; empty when no menu is tracked.
std::vector<HMENU> openMenus();
std::vector<MenuItemView> menuItems(HMENU menu);
// The highlighted position of an open popup, or -1.
int menuSelection(HMENU menu);
// Acts on the innermost open popup as a person would: up and down move the highlight,
// Enter and right choose (a submenu opens), left closes a submenu, Escape closes the popup.
// True when a popup was open and took the key.
bool menuKey(UINT virtualKey);
// Chooses the item at a position of the innermost open popup; a submenu opens. False for a
// grayed item, a separator or no item.
bool chooseMenuItem(int position);
// Closes every open popup without a choice.
void cancelMenus();
// A tap while a popup is open: on an item chooses it, outside every popup cancels. True when a
// popup was open.
bool menuTap(int x, int y);
// Where an open popup is drawn, in screen pixels; empty when it is not open.
RECT menuRect(HMENU menu);
// Draws the open popups over the screen (called by the frame painter, last).
void paintOpenMenus();
// The text with "&" markers taken out.
std::u16string menuDisplayText(const std::u16string& text);

inline constexpr int kMenuItemHeight = 20;
inline constexpr int kMenuSeparatorHeight = 7;

}  // namespace platform
