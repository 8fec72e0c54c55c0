// Menus and popup tracking. Menus live in a table keyed by handle; handles only grow, so a
// destroyed menu's handle never names another one. An open popup is not a window of its own:
// the tracked popups are drawn over the screen by the frame painter and take the keys the
// shell's key filter hands them.
#include "platform/user/menu.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"

namespace {

// Keeps a table of menus whose items link to submenus by handle, edits those menus through the
// Win32-style calls, and runs one popup tracking session at a time. TrackPopupMenuEx puts a
// Tracking record on its own stack, publishes it through g_tracking and blocks in a modal loop.
// Keys and taps meanwhile move the highlight, open submenus or end the session through
// endTracking, which the loop notices by polling. Any call that sends to the owner can change or
// destroy menus, so menus are looked up again by handle afterwards, and pruneStack must run after
// items or menus are removed.
struct Item {
    UINT state = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED
    bool separator = false;
    // Command id. makeItem leaves it 0 for separators and submenu items.
    UINT id = 0;
    // Held as a handle, not a pointer, so a submenu destroyed elsewhere is noticed when findMenu
    // returns null.
    HMENU submenu = nullptr;
    // The caller's value, stored and handed back without being interpreted.
    ULONG_PTR data = 0;
    std::u16string text;
};

struct Menu {
    bool popup = false;
    std::vector<Item> items;
};

// One popup on screen. The selection is an item index, or -1 when nothing is highlighted. The
// rectangle is in screen coordinates and is worked out once, at opening; later edits to the menu
// do not resize it.
struct OpenPopup {
    HMENU menu;
    int selection;
    RECT rect;
};

struct Tracking {
    HWND owner = nullptr;
    HWND modalWindow = nullptr;
    // Cleared by TPM_NONOTIFY; notifyOpen then sends no WM_INITMENUPOPUP.
    bool notify = true;
    // The modal loop polls this flag, so setting it is what makes TrackPopupMenuEx return.
    bool ended = false;
    // Id of the chosen command. 0 means nothing was chosen, so an item with id 0 ends the menu
    // just as a cancel does.
    UINT chosen = 0;
    // Outermost popup first. The last one is the innermost: it takes the keys and is drawn on top.
    std::vector<OpenPopup> stack;
};

// Built on first use and never deleted, so the table is usable during static initialisation and
// still there at exit.
std::unordered_map<std::uintptr_t, Menu>& menus() {
    static auto* table = new std::unordered_map<std::uintptr_t, Menu>();
    return *table;
}
std::uintptr_t g_nextMenu = 0x100000;
// Null when no menu is being tracked. Otherwise it points at a local of the running
// TrackPopupMenuEx, so it must not be kept beyond that call.
Tracking* g_tracking = nullptr;

constexpr int kMenuWidth = 168;
constexpr int kSubmenuShift = 14;

// The pointer stays valid while other menus are added, since unordered_map does not move its
// elements, but it dangles once this menu is erased. Null and unknown handles give null.
Menu* findMenu(HMENU handle) {
    auto it = menus().find(reinterpret_cast<std::uintptr_t>(handle));
    return it == menus().end() ? nullptr : &it->second;
}

// Handles go up in steps of 0x10: 0x100000, then 0x100010. Indexing the table with the new key is
// what creates the empty menu.
HMENU newMenu(bool popup) {
    std::uintptr_t key = g_nextMenu;
    g_nextMenu += 0x10;
    menus()[key].popup = popup;
    return reinterpret_cast<HMENU>(key);
}

// A null pointer becomes empty text, because building a u16string from null is undefined.
std::u16string toText(LPCWSTR text) { return text == nullptr ? std::u16string() : std::u16string(text); }

// Finds an item by position, or by command id in the menu and its submenus.
bool locate(HMENU handle, UINT item, bool byPosition, Menu*& owner, std::size_t& index, int depth = 0) {
    Menu* m = findMenu(handle);
    // The depth limit stops the recursion even if the submenu links were to form a loop.
    if (m == nullptr || depth > 16) return false;
    // A position counts only within the given menu; submenus are searched for command ids alone.
    if (byPosition) {
        if (item >= m->items.size()) return false;
        owner = m;
        index = item;
        return true;
    }
    // Direct items are tried before any submenu, so when an id occurs twice the one nearest the
    // top menu's own items wins. Separators and submenu items never match by id. On failure owner
    // and index are left untouched.
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        const Item& it = m->items[i];
        if (it.submenu == nullptr && !it.separator && it.id == item) {
            owner = m;
            index = i;
            return true;
        }
    }
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        if (m->items[i].submenu != nullptr &&
            locate(m->items[i].submenu, item, false, owner, index, depth + 1)) {
            return true;
        }
    }
    return false;
}

// A popup may not hold the menu it sits in (directly or deeper): that would be a loop.
bool contains(HMENU outer, HMENU inner, int depth = 0) {
    // A menu counts as containing itself, which also stops it from being added as its own submenu.
    if (outer == inner) return true;
    Menu* m = findMenu(outer);
    if (m == nullptr || depth > 16) return false;
    for (const Item& it : m->items) {
        if (it.submenu != nullptr && contains(it.submenu, inner, depth + 1)) return true;
    }
    return false;
}

// Fills a detached item from the caller's flags, so a refusal leaves the target menu unchanged.
// For MF_POPUP, idNewItem carries a menu handle instead of a command id.
bool makeItem(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR text, Item& item) {
    item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    // Separator wins over the other kinds: text and id are ignored, and MF_POPUP along with it.
    if (flags & MF_SEPARATOR) {
        item.separator = true;
        return true;
    }
    item.text = toText(text);
    if (flags & MF_POPUP) {
        auto sub = reinterpret_cast<HMENU>(idNewItem);
        // The new submenu must exist and must not already lead to the menu it goes into. If A
        // holds B, adding A to B is refused.
        if (findMenu(sub) == nullptr || contains(sub, menu)) return false;
        item.submenu = sub;
    } else {
        item.id = static_cast<UINT>(idNewItem);
    }
    return true;
}

void destroyTree(HMENU handle, int depth = 0) {
    Menu* m = findMenu(handle);
    if (m == nullptr || depth > 16) return;
    // The submenu handles are copied first because erasing the menu frees its item list. The menu
    // goes before its children, so a submenu reached twice is simply not found the second time.
    std::vector<HMENU> subs;
    for (const Item& it : m->items) {
        if (it.submenu != nullptr) subs.push_back(it.submenu);
    }
    menus().erase(reinterpret_cast<std::uintptr_t>(handle));
    for (HMENU sub : subs) destroyTree(sub, depth + 1);
}

// Popups have no window to invalidate, so the null window asks for everything to be repainted.
void screenChanged() { InvalidateRect(nullptr, nullptr, TRUE); }

// --- tracking ---------------------------------------------------------------------------

int itemHeight(const Item& it) { return it.separator ? platform::kMenuSeparatorHeight : platform::kMenuItemHeight; }

int menuHeight(const Menu& m) {
    // Two pixels for the top and bottom border; itemRect starts its rows one pixel down to match.
    int h = 2;
    for (const Item& it : m.items) h += itemHeight(it);
    return h;
}

// Grayed items can be highlighted too; choose is what refuses to run them.
bool selectable(const Item& it) { return !it.separator; }

// Lays a popup out with its bottom-left (or by the flags) corner at the point, inside the
// work area.
RECT placePopup(const Menu& m, int x, int y, UINT flags) {
    RECT area = platform::workArea();
    // A popup larger than the work area is cut to fit, which also keeps the clamp bounds below in
    // order.
    int width = std::min<int>(kMenuWidth, area.right - area.left);
    int height = std::min<int>(menuHeight(m), area.bottom - area.top);
    // Without alignment flags the point is the top-left corner.
    int left = x;
    if (flags & TPM_RIGHTALIGN) left = x - width;
    else if (flags & TPM_CENTERALIGN) left = x - width / 2;
    int top = y;
    if (flags & TPM_BOTTOMALIGN) top = y - height;
    else if (flags & TPM_VCENTERALIGN) top = y - height / 2;
    // Moves the popup back inside. In a work area from 0 to 240, a popup 168 wide asked for at x =
    // 100 is limited to 240 - 168 = 72, so it covers 72 to 240.
    left = std::clamp<int>(left, area.left, area.right - width);
    top = std::clamp<int>(top, area.top, area.bottom - height);
    return RECT{left, top, left + width, top + height};
}

RECT itemRect(const OpenPopup& p, std::size_t index) {
    const Menu* m = findMenu(p.menu);
    // Rows have two heights, so the top is found by adding up the items before this one, starting
    // inside the border.
    int y = p.rect.top + 1;
    if (m != nullptr) {
        for (std::size_t i = 0; i < index && i < m->items.size(); ++i) y += itemHeight(m->items[i]);
    }
    // An index past the end, or a destroyed menu, gives a row of zero height, which no tap can
    // hit.
    int h = (m != nullptr && index < m->items.size()) ? itemHeight(m->items[index]) : 0;
    return RECT{p.rect.left + 1, y, p.rect.right - 1, y + h};
}

// Gives -1 for an empty menu or one of separators only.
int firstSelectable(const Menu& m) {
    for (std::size_t i = 0; i < m.items.size(); ++i) {
        if (selectable(m.items[i])) return static_cast<int>(i);
    }
    return -1;
}

void notifyOpen(HMENU menu, int position) {
    // The message is sent, not posted: the owner's handler runs to its end before this returns and
    // may edit or destroy menus, or end the tracking.
    if (g_tracking != nullptr && g_tracking->notify && IsWindow(g_tracking->owner)) {
        SendMessageW(g_tracking->owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                     static_cast<LPARAM>(position));
    }
}

// Opens a submenu over its parent, beside the parent's highlighted item.
void openSubmenu(HMENU sub, std::size_t parentIndex) {
    if (g_tracking == nullptr || g_tracking->stack.empty()) return;
    notifyOpen(sub, static_cast<int>(parentIndex));
    // The owner may have ended the tracking or destroyed the menu meanwhile.
    if (g_tracking == nullptr || g_tracking->ended || g_tracking->stack.empty()) return;
    // Looked up only after the notification, so the layout uses the items the owner has just
    // filled in.
    Menu* m = findMenu(sub);
    if (m == nullptr) return;
    RECT anchor = itemRect(g_tracking->stack.back(), parentIndex);
    // Above the item it opens from, so that item stays in sight.
    RECT rect = placePopup(*m, anchor.left + kSubmenuShift, anchor.top, TPM_BOTTOMALIGN);
    // May reallocate the stack, so references to its entries held by callers are no longer valid
    // after this.
    g_tracking->stack.push_back(OpenPopup{sub, firstSelectable(*m), rect});
    screenChanged();
}

// Records the result and empties the stack, so the popups vanish at once, while g_tracking stays
// set until TrackPopupMenuEx leaves its loop. Passing 0 means cancelled.
void endTracking(UINT chosen) {
    if (g_tracking == nullptr) return;
    g_tracking->chosen = chosen;
    g_tracking->ended = true;
    g_tracking->stack.clear();
    screenChanged();
}

// Acts on an item of the innermost popup: a submenu is opened, a command ends the tracking with
// its id. False means nothing happened and the popup stays open.
bool choose(std::size_t index) {
    if (g_tracking == nullptr || g_tracking->stack.empty()) return false;
    OpenPopup& top = g_tracking->stack.back();
    Menu* m = findMenu(top.menu);
    if (m == nullptr || index >= m->items.size()) return false;
    const Item& it = m->items[index];
    // Separators and grayed or disabled items are refused before the highlight moves.
    if (it.separator || (it.state & (MF_GRAYED | MF_DISABLED)) != 0) return false;
    top.selection = static_cast<int>(index);
    if (it.submenu != nullptr) {
        // The handle and index are passed by value because the owner's handler may change the item
        // list. Neither top nor it may be used after this call.
        openSubmenu(it.submenu, index);
        return true;
    }
    endTracking(it.id);
    return true;
}

// Moves the highlight of the innermost popup by +1 or -1, skipping separators. The stack must not
// be empty.
void moveSelection(int step) {
    OpenPopup& top = g_tracking->stack.back();
    Menu* m = findMenu(top.menu);
    if (m == nullptr || m->items.empty()) return;
    int count = static_cast<int>(m->items.size());
    int at = top.selection;
    // At most one full round, so a menu of separators alone ends the loop with the highlight
    // unchanged.
    for (int tries = 0; tries < count; ++tries) {
        // Adding count keeps the remainder from going negative: with 5 items, going up from 0
        // gives (0 - 1 + 5) % 5 = 4, the last. With no highlight, down starts at the first item
        // and up at the last.
        at = at < 0 ? (step > 0 ? 0 : count - 1) : (at + step + count) % count;
        if (selectable(m->items[static_cast<std::size_t>(at)])) {
            top.selection = at;
            screenChanged();
            return;
        }
    }
}

// Closes one level and returns to the parent popup; closing the last one cancels the tracking. The
// stack must not be empty.
void closeInnermost() {
    g_tracking->stack.pop_back();
    if (g_tracking->stack.empty()) endTracking(0);
    screenChanged();
}

// Drops popups whose menu was destroyed while open, and fixes highlights past the end.
// Popups not open yet (the owner edits the menu while WM_INITMENUPOPUP announces it) are left
// alone.
void pruneStack() {
    // The stack is also empty while the outermost menu is being announced, and that must not count
    // as a cancel.
    if (g_tracking == nullptr || g_tracking->stack.empty()) return;
    auto& stack = g_tracking->stack;
    for (std::size_t i = 0; i < stack.size(); ++i) {
        Menu* m = findMenu(stack[i].menu);
        if (m == nullptr) {
            // Popups after a destroyed one were opened from it, so they go too, even if their own
            // menus still exist.
            stack.resize(i);
            break;
        }
        // Keeps each highlight a valid index or -1, which menuKey relies on when it indexes the
        // items. With the highlight at 4 and the menu cut to 3 items, it goes to the first
        // selectable one.
        if (stack[i].selection >= static_cast<int>(m->items.size())) stack[i].selection = firstSelectable(*m);
    }
    if (stack.empty() && !g_tracking->ended) endTracking(0);
}

std::u16string displayText(const std::u16string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            // A doubled ampersand stands for a real one and a single one is dropped: "Save &&
            // E&xit" becomes "Save & Exit".
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        if (text[i] == u'\t') break;  // an accelerator hint after a tab is not shown
        out += text[i];
    }
    return out;
}

}  // namespace

HMENU CreateMenu() { return newMenu(false); }
HMENU CreatePopupMenu() { return newMenu(true); }

// Submenus are destroyed along with the menu. The stack is pruned last, so popups of any destroyed
// menu close.
BOOL DestroyMenu(HMENU menu) {
    if (findMenu(menu) == nullptr) return FALSE;
    destroyTree(menu);
    pruneStack();
    return TRUE;
}

BOOL IsMenu(HMENU menu) { return findMenu(menu) != nullptr ? TRUE : FALSE; }

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR text) {
    // This position is never below the item count, so InsertMenuW takes it as the end.
    return InsertMenuW(menu, 0xFFFFFFFFu, flags | MF_BYPOSITION, idNewItem, text);
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCWSTR text) {
    Menu* target = findMenu(menu);
    if (target == nullptr) return FALSE;
    HMENU targetHandle = menu;
    // A position past the end keeps this default and appends. By command, an id that is not found
    // fails instead.
    std::size_t index = target->items.size();
    if (flags & MF_BYPOSITION) {
        if (position < target->items.size()) index = position;
    } else {
        Menu* owner = nullptr;
        if (!locate(menu, position, false, owner, index)) return FALSE;
        target = owner;
        // The item may lie in a submenu, and locate gives only a pointer. The handle is needed for
        // the loop check in makeItem, so the table is searched by address.
        for (auto& entry : menus()) {
            if (&entry.second == owner) targetHandle = reinterpret_cast<HMENU>(entry.first);
        }
    }
    Item item;
    if (!makeItem(targetHandle, flags, idNewItem, text, item)) return FALSE;
    target->items.insert(target->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    screenChanged();
    return TRUE;
}

// Translates the masked fields into InsertMenuW flags. Fields whose mask bit is missing are not
// read, so they may hold anything.
BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info) {
    if (info == nullptr) return FALSE;
    UINT flags = byPosition ? MF_BYPOSITION : MF_BYCOMMAND;
    UINT_PTR id = (info->fMask & MIIM_ID) ? info->wID : 0;
    if ((info->fMask & MIIM_SUBMENU) && info->hSubMenu != nullptr) {
        flags |= MF_POPUP;
        // The submenu handle takes the id's place, so an id given along with it is not stored.
        id = reinterpret_cast<UINT_PTR>(info->hSubMenu);
    }
    if ((info->fMask & (MIIM_TYPE | MIIM_FTYPE)) && (info->fType & MFT_SEPARATOR)) flags |= MF_SEPARATOR;
    if (info->fMask & MIIM_STATE) flags |= info->fState & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    LPCWSTR text = (info->fMask & (MIIM_TYPE | MIIM_STRING)) ? info->dwTypeData : nullptr;
    if (!InsertMenuW(menu, item, flags, id, text)) return FALSE;
    if (info->fMask & MIIM_DATA) {
        Menu* owner = nullptr;
        std::size_t index = 0;
        if (byPosition) {
            Menu* m = findMenu(menu);
            // InsertMenuW appended if the position was past the end, so the index is limited the
            // same way: position 99 in a menu of 3 lands at index 3 of the 4 items.
            index = std::min<std::size_t>(item, m->items.size() - 1);
            m->items[index].data = info->dwItemData;
        } else if (locate(menu, info->wID, false, owner, index)) {
            owner->items[index].data = info->dwItemData;
        }
    }
    return TRUE;
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOW* info) {
    if (info == nullptr) return FALSE;
    Menu* owner = nullptr;
    std::size_t index = 0;
    if (!locate(menu, item, byPosition != FALSE, owner, index)) return FALSE;
    const Item& it = owner->items[index];
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it.separator ? MFT_SEPARATOR : MFT_STRING;
    if (info->fMask & MIIM_STATE) info->fState = it.state;
    // A submenu item reports the low 32 bits of its submenu handle in place of an id.
    if (info->fMask & MIIM_ID) info->wID = it.submenu != nullptr ? reinterpret_cast<std::uintptr_t>(it.submenu) & 0xFFFFFFFFu : it.id;
    if (info->fMask & MIIM_SUBMENU) info->hSubMenu = it.submenu;
    if (info->fMask & MIIM_DATA) info->dwItemData = it.data;
    if (info->fMask & MIIM_CHECKMARKS) {
        info->hbmpChecked = nullptr;
        info->hbmpUnchecked = nullptr;
    }
    if (info->fMask & (MIIM_TYPE | MIIM_STRING)) {
        UINT length = static_cast<UINT>(it.text.size());
        // On input cch is the buffer size including the terminator, on output the length copied.
        // "Options" with cch 5 gives "Opti" and cch 4. Without a buffer, cch returns the full
        // length, so the caller can allocate that plus one.
        if (info->dwTypeData != nullptr && info->cch > 0) {
            UINT copy = std::min<UINT>(length, info->cch - 1);
            std::copy(it.text.begin(), it.text.begin() + copy, info->dwTypeData);
            info->dwTypeData[copy] = u'\0';
            info->cch = copy;
        } else {
            info->cch = length;
        }
    }
    return TRUE;
}

BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info) {
    if (info == nullptr) return FALSE;
    Menu* owner = nullptr;
    std::size_t index = 0;
    if (!locate(menu, item, byPosition != FALSE, owner, index)) return FALSE;
    Item& it = owner->items[index];
    // Checked before anything is written, so a refused submenu leaves the item as it was. The
    // submenu being replaced is detached, not destroyed.
    if (info->fMask & MIIM_SUBMENU) {
        if (info->hSubMenu != nullptr && (findMenu(info->hSubMenu) == nullptr || contains(info->hSubMenu, menu))) {
            return FALSE;
        }
        it.submenu = info->hSubMenu;
    }
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) it.separator = (info->fType & MFT_SEPARATOR) != 0;
    if (info->fMask & MIIM_STATE) it.state = info->fState & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    if (info->fMask & MIIM_ID) it.id = info->wID;
    if (info->fMask & MIIM_DATA) it.data = info->dwItemData;
    if (info->fMask & (MIIM_TYPE | MIIM_STRING)) it.text = toText(info->dwTypeData);
    screenChanged();
    return TRUE;
}

// Only takes the item out. A submenu it held lives on under its handle and can be inserted
// elsewhere; DeleteMenu is the call that destroys it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    Menu* owner = nullptr;
    std::size_t index = 0;
    if (!locate(menu, position, (flags & MF_BYPOSITION) != 0, owner, index)) return FALSE;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    pruneStack();
    screenChanged();
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    Menu* owner = nullptr;
    std::size_t index = 0;
    if (!locate(menu, position, (flags & MF_BYPOSITION) != 0, owner, index)) return FALSE;
    // Read before the erase, which destroys the item holding the handle.
    HMENU sub = owner->items[index].submenu;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    if (sub != nullptr) destroyTree(sub);
    pruneStack();
    screenChanged();
    return TRUE;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    Menu* owner = nullptr;
    std::size_t index = 0;
    if (!locate(menu, item, (flags & MF_BYPOSITION) != 0, owner, index)) return 0xFFFFFFFFu;
    Item& it = owner->items[index];
    DWORD previous = it.state & MF_CHECKED;
    // Only the check bit changes; a call without MF_CHECKED clears it. The earlier bit is
    // returned, and all ones mean the item was not found.
    it.state = (it.state & ~MF_CHECKED) | (flags & MF_CHECKED);
    screenChanged();
    return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    Menu* owner = nullptr;
    std::size_t index = 0;
    if (!locate(menu, item, (flags & MF_BYPOSITION) != 0, owner, index)) return -1;
    Item& it = owner->items[index];
    BOOL previous = static_cast<BOOL>(it.state & (MF_GRAYED | MF_DISABLED));
    // Both bits are replaced together, so flags with neither of them enable the item. The earlier
    // bits are returned, or -1 if there is no such item.
    it.state = (it.state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    screenChanged();
    return previous;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    Menu* owner = nullptr;
    std::size_t index = 0;
    if (!locate(menu, item, (flags & MF_BYPOSITION) != 0, owner, index)) return 0xFFFFFFFFu;
    const Item& it = owner->items[index];
    UINT state = it.state;
    if (it.separator) state |= MF_SEPARATOR;
    if (it.submenu != nullptr) {
        state |= MF_POPUP;
        if (const Menu* sub = findMenu(it.submenu)) {
            // A submenu's item count goes into bits 8 to 15, capped at 255 so that it cannot spill
            // higher: 3 items add 0x300.
            state |= (static_cast<UINT>(std::min<std::size_t>(sub->items.size(), 0xFF)) << 8);
        }
    }
    if (g_tracking != nullptr) {
        for (const OpenPopup& p : g_tracking->stack) {
            // Menus are compared as well as indexes, since an item found by id may sit in a
            // submenu with its own popup and highlight.
            if (findMenu(p.menu) == owner && p.selection == static_cast<int>(index)) state |= MF_HILITE;
        }
    }
    return state;
}

HMENU GetSubMenu(HMENU menu, int position) {
    Menu* m = findMenu(menu);
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (m == nullptr || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) return nullptr;
    return m->items[static_cast<std::size_t>(position)].submenu;
}

int GetMenuItemCount(HMENU menu) {
    Menu* m = findMenu(menu);
    // -1 tells a bad handle from an empty menu, which gives 0.
    return m == nullptr ? -1 : static_cast<int>(m->items.size());
}

UINT GetMenuItemID(HMENU menu, int position) {
    Menu* m = findMenu(menu);
    if (m == nullptr || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) return 0xFFFFFFFFu;
    const Item& it = m->items[static_cast<std::size_t>(position)];
    return it.submenu != nullptr ? 0xFFFFFFFFu : it.id;
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS*) {
    // Tracking cannot nest: a second call while a menu is open fails at once and leaves the first
    // one running.
    if (findMenu(menu) == nullptr || !IsWindow(owner) || g_tracking != nullptr) return FALSE;
    Tracking tracking;
    tracking.owner = owner;
    tracking.notify = (flags & TPM_NONOTIFY) == 0;
    tracking.modalWindow = owner;
    g_tracking = &tracking;
    // Sent before the layout so the owner can fill the menu first. It may also destroy it or call
    // EndMenu, hence the fresh lookup and the test of ended.
    notifyOpen(menu, 0);
    Menu* m = findMenu(menu);
    if (m != nullptr && !tracking.ended) {
        tracking.stack.push_back(OpenPopup{menu, firstSelectable(*m), placePopup(*m, x, y, flags)});
        screenChanged();
        // Blocks here while messages are handled. Losing the owner window also ends the wait, with
        // nothing chosen.
        platform::runModalLoop(owner, [&tracking] { return tracking.ended || !IsWindow(tracking.owner); });
    }
    // Must be cleared before returning, because tracking is a local and the pointer would dangle.
    g_tracking = nullptr;
    screenChanged();
    UINT chosen = tracking.chosen;
    if (chosen == 0) return FALSE;
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    // Posted, so the owner handles the command after this call has returned. Only the low 16 bits
    // of the id travel: 0x12345 arrives as 0x2345.
    PostMessageW(owner, WM_COMMAND, static_cast<WPARAM>(chosen & 0xFFFF), 0);
    return TRUE;
}

BOOL EndMenu() {
    if (g_tracking == nullptr) return FALSE;
    // Only marks the tracking as ended; TrackPopupMenuEx returns once its loop sees the flag.
    endTracking(0);
    return TRUE;
}

namespace platform {

std::vector<HMENU> openMenus() {
    std::vector<HMENU> out;
    if (g_tracking == nullptr) return out;
    for (const OpenPopup& p : g_tracking->stack) out.push_back(p.menu);
    return out;
}

std::vector<MenuItemView> menuItems(HMENU menu) {
    std::vector<MenuItemView> out;
    Menu* m = findMenu(menu);
    if (m == nullptr) return out;
    for (const Item& it : m->items) {
        MenuItemView v;
        // A submenu item reports id 0, so callers should go by its submenu flag. Disabled and
        // grayed both show up as grayed.
        v.id = it.submenu != nullptr ? 0 : it.id;
        v.text = displayText(it.text);
        v.separator = it.separator;
        v.grayed = (it.state & (MF_GRAYED | MF_DISABLED)) != 0;
        v.checked = (it.state & MF_CHECKED) != 0;
        v.submenu = it.submenu != nullptr;
        out.push_back(std::move(v));
    }
    return out;
}

// -1 covers both a menu that is not open and an open one without a highlight.
int menuSelection(HMENU menu) {
    if (g_tracking == nullptr) return -1;
    for (const OpenPopup& p : g_tracking->stack) {
        if (p.menu == menu) return p.selection;
    }
    return -1;
}

// True means the key was used up. While a menu is tracked that holds for every key, including
// those it has no action for.
bool menuKey(UINT virtualKey) {
    if (g_tracking == nullptr) return false;
    pruneStack();
    // The session may have ended while its loop has not yet returned; keys are still swallowed in
    // that gap.
    if (g_tracking == nullptr || g_tracking->stack.empty()) return g_tracking != nullptr;
    OpenPopup& top = g_tracking->stack.back();
    switch (virtualKey) {
        case VK_UP:
            moveSelection(-1);
            break;
        case VK_DOWN:
            moveSelection(1);
            break;
        case VK_RETURN:
            // On a grayed item choose refuses and the menu stays open.
            if (top.selection >= 0) choose(static_cast<std::size_t>(top.selection));
            break;
        case VK_RIGHT: {
            Menu* m = findMenu(top.menu);
            // Right only opens submenus and never runs a command. The index is in range because
            // pruneStack has just corrected it.
            if (m != nullptr && top.selection >= 0 &&
                m->items[static_cast<std::size_t>(top.selection)].submenu != nullptr) {
                choose(static_cast<std::size_t>(top.selection));
            }
            break;
        }
        case VK_LEFT:
            // Left never closes the outermost popup; Escape and Back do, and that cancels the
            // menu.
            if (g_tracking->stack.size() > 1) closeInnermost();
            break;
        case VK_ESCAPE:
        case VK_BACK:
            closeInnermost();
            break;
        default:
            break;
    }
    return true;
}

// The position counts in the innermost open popup, separators included.
bool chooseMenuItem(int position) {
    if (g_tracking == nullptr || position < 0) return false;
    pruneStack();
    return choose(static_cast<std::size_t>(position));
}

void cancelMenus() {
    if (g_tracking != nullptr) endTracking(0);
}

bool menuTap(int x, int y) {
    if (g_tracking == nullptr) return false;
    pruneStack();
    // Innermost first, the reverse of the drawing order, so where popups overlap the tap goes to
    // the one on top.
    for (std::size_t depth = g_tracking->stack.size(); depth-- > 0;) {
        // A copy, because choose may grow or clear the stack while the rectangle is still in use.
        OpenPopup p = g_tracking->stack[depth];
        if (x < p.rect.left || x >= p.rect.right || y < p.rect.top || y >= p.rect.bottom) continue;
        // A tap on an outer popup closes the popups opened from it first.
        g_tracking->stack.resize(depth + 1);
        Menu* m = findMenu(p.menu);
        for (std::size_t i = 0; m != nullptr && i < m->items.size(); ++i) {
            RECT r = itemRect(p, i);
            // A tap on the border matches no row, and one on a separator or grayed item is refused
            // by choose; either way the popup stays open and the tap is used up.
            if (y >= r.top && y < r.bottom) {
                choose(i);
                break;
            }
        }
        screenChanged();
        return true;
    }
    // A tap outside all popups cancels the menu and is not passed on to what lies beneath.
    endTracking(0);
    return true;
}

RECT menuRect(HMENU menu) {
    if (g_tracking != nullptr) {
        for (const OpenPopup& p : g_tracking->stack) {
            if (p.menu == menu) return p.rect;
        }
    }
    return RECT{0, 0, 0, 0};
}

std::u16string menuDisplayText(const std::u16string& text) { return displayText(text); }

void paintOpenMenus() {
    if (g_tracking == nullptr) return;
    HDC dc = vux::gdi::createScreenDC(nullptr, POINT{0, 0}, RECT{0, 0, vux::gdi::kScreenWidth, vux::gdi::kScreenHeight});
    if (dc == nullptr) return;
    HBRUSH face = CreateSolidBrush(RGB(250, 250, 250));
    HBRUSH frame = CreateSolidBrush(RGB(60, 60, 60));
    HBRUSH highlight = CreateSolidBrush(RGB(40, 90, 170));
    HBRUSH rule = CreateSolidBrush(RGB(190, 190, 190));
    SetBkMode(dc, TRANSPARENT);
    // Outermost first, so submenus are drawn over their parents.
    for (const OpenPopup& p : g_tracking->stack) {
        const Menu* m = findMenu(p.menu);
        if (m == nullptr) continue;
        // The whole box is filled with the frame colour and then all but one pixel on each side is
        // covered, which leaves the border.
        FillRect(dc, &p.rect, frame);
        RECT inner{p.rect.left + 1, p.rect.top + 1, p.rect.right - 1, p.rect.bottom - 1};
        FillRect(dc, &inner, face);
        for (std::size_t i = 0; i < m->items.size(); ++i) {
            const Item& it = m->items[i];
            RECT r = itemRect(p, i);
            // Rows that start below a popup cut to the work area are not drawn.
            if (r.top >= p.rect.bottom - 1) break;
            if (it.separator) {
                RECT line{r.left + 4, (r.top + r.bottom) / 2, r.right - 4, (r.top + r.bottom) / 2 + 1};
                FillRect(dc, &line, rule);
                continue;
            }
            bool selected = p.selection == static_cast<int>(i);
            if (selected) FillRect(dc, &r, highlight);
            bool grayed = (it.state & (MF_GRAYED | MF_DISABLED)) != 0;
            SetTextColor(dc, grayed ? RGB(150, 150, 150) : (selected ? RGB(255, 255, 255) : RGB(0, 0, 0)));
            if (it.state & MF_CHECKED) {
                RECT mark{r.left + 2, r.top, r.left + 16, r.bottom};
                DrawTextW(dc, u"\u2713", -1, &mark, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
            }
            // The left 16 pixels are kept for the check mark and the right 14 for the arrow on
            // every row, so the texts line up.
            RECT text{r.left + 16, r.top, r.right - 14, r.bottom};
            DrawTextW(dc, it.text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
            if (it.submenu != nullptr) {
                RECT arrow{r.right - 14, r.top, r.right - 2, r.bottom};
                DrawTextW(dc, u"\u25B8", -1, &arrow, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
            }
        }
    }
    DeleteObject(face);
    DeleteObject(frame);
    DeleteObject(highlight);
    DeleteObject(rule);
    vux::gdi::releaseDC(dc);
}

}  // namespace platform
