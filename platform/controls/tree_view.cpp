/*
 * Keeps a tree of items, answers the TVM_ messages on it and paints its open part as a list of
 * rows. items_ owns each item under its handle, while roots_, the children lists, rows_ and
 * selected_ hold bare pointers, so removing an item must also unlink it and mark the rows dirty.
 * The row list is built lazily: a change of structure or open state sets rowsDirty_, and the next
 * call of rows() flattens the tree again. Keys and clicks end in select() and expand(), which the
 * messages use too and which notify the parent.
 */
#include "platform/controls/tree_view.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace vux::controls {

namespace {

// Shared by every tree, so that a handle never names two items in one run.
std::atomic<std::uintptr_t> nextHandle{0x20000};

constexpr int kIndent = 16;
constexpr int kImageWidth = 16;
constexpr std::size_t kMaxText = 4096;
// Contact lists come from servers; the tree stays bounded whatever they send.
constexpr std::size_t kMaxItems = 100000;

// Copies up to the terminator or kMaxText units, whichever comes first, so a longer text is cut. A
// null pointer gives an empty string.
std::u16string copyText(LPCWSTR text) {
    std::u16string s;
    if (!text) return s;
    while (*text && s.size() < kMaxText) s.push_back(*text++);
    return s;
}

}  // namespace

TreeView::TreeView(ControlHost& host) : Control(host) {}
TreeView::~TreeView() = default;

// Handles are looked up as keys and not dereferenced, so a stale one from the parent yields null
// instead of a freed item.
TreeView::Item* TreeView::find(HTREEITEM handle) const {
    auto it = items_.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == items_.end() ? nullptr : it->second.get();
}

std::vector<TreeView::Item*>& TreeView::siblingsOf(Item* item) { return item->parent ? item->parent->children : roots_; }

void TreeView::changed() {
    rowsDirty_ = true;
    host_.invalidate();
}

int TreeView::rowHeight() const {
    SIZE s = gdi::measureText(font_, u"Ag");
    return std::max<int>(kImageWidth, s.cy) + 2;
}

// Counts whole rows only, so 100 pixels at 18 each give 5. The answer is at least 1, so that
// paging still moves in a window lower than one row.
int TreeView::visibleRows() const {
    RECT r = host_.clientRect();
    return std::max(1, static_cast<int>((r.bottom - r.top) / rowHeight()));
}

// Lists the items whose ancestors are all open, top to bottom. The stack takes siblings in reverse
// so that the first is popped first: with roots A and B, and A open over a1, it holds B A, then B
// a1, and yields A, a1, B. The reference is to rows_ itself, so its contents change at the next
// rebuild.
const std::vector<TreeView::Item*>& TreeView::rows() {
    if (!rowsDirty_) return rows_;
    rows_.clear();
    std::vector<Item*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        Item* item = stack.back();
        stack.pop_back();
        rows_.push_back(item);
        if (item->expanded) stack.insert(stack.end(), item->children.rbegin(), item->children.rend());
    }
    rowsDirty_ = false;
    ++rowBuilds_;
    // Rows may have gone since topRow_ was set. With topRow_ at 9 and 4 rows left it becomes 3;
    // with no rows it becomes 0.
    topRow_ = std::clamp(topRow_, 0, std::max(0, static_cast<int>(rows_.size()) - 1));
    return rows_;
}

// -1 means the item has no row: it is null or lies under a closed folder. The call may rebuild the
// rows and so move topRow_, which should be read only afterwards.
int TreeView::rowOf(const Item* item) {
    const auto& r = rows();
    auto it = std::find(r.begin(), r.end(), item);
    return it == r.end() ? -1 : static_cast<int>(it - r.begin());
}

int TreeView::depthOf(const Item* item) const {
    int depth = 0;
    for (const Item* p = item->parent; p; p = p->parent) ++depth;
    return depth;
}

int TreeView::indentOf(const Item* item) const {
    DWORD style = host_.style();
    int depth = depthOf(item);
    // Room for the buttons at the root only when the tree asks for it.
    if (style & TVS_LINESATROOT) ++depth;
    // Without TVS_LINESATROOT a root item starts at 2 and its child at 18; with it they start at
    // 18 and 34, which brings the root's button, drawn from 12 pixels further left, inside the
    // window.
    return 2 + depth * kIndent;
}

// Opens closed ancestors, then scrolls by the least that shows the row: with topRow_ at 3 and 5
// rows shown, row 12 sets it to 8, so rows 8 to 12 show. It neither repaints nor sends
// TVN_ITEMEXPANDEDW; the callers invalidate.
void TreeView::ensureVisible(Item* item) {
    for (Item* p = item ? item->parent : nullptr; p; p = p->parent)
        if (!p->expanded) {
            p->expanded = true;
            rowsDirty_ = true;
        }
    int row = rowOf(item);
    if (row < 0) return;
    int shown = visibleRows();
    if (row < topRow_) topRow_ = row;
    else if (row >= topRow_ + shown) topRow_ = row - shown + 1;
}

// A null item leaves the struct zeroed, which is how a notification says that nothing was or is
// selected. Text is not filled in and its mask bit stays off, so a receiver has to ask for it
// separately.
void TreeView::fillItem(const Item* item, TVITEMW& out) const {
    out = TVITEMW{};
    if (!item) return;
    out.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    out.hItem = item->handle;
    out.state = (item == selected_ ? TVIS_SELECTED : 0) | (item->expanded ? TVIS_EXPANDED : 0);
    out.stateMask = TVIS_SELECTED | TVIS_EXPANDED;
    out.lParam = item->param;
    out.iImage = item->image;
    out.iSelectedImage = item->selectedImage;
}

LRESULT TreeView::insert(const TVINSERTSTRUCTW* in) {
    if (!in || items_.size() >= kMaxItems) return 0;
    Item* parent = nullptr;
    if (in->hParent && in->hParent != TVI_ROOT) {
        parent = find(in->hParent);
        if (!parent) return 0;
    }
    auto item = std::make_unique<Item>();
    item->handle = reinterpret_cast<HTREEITEM>(nextHandle.fetch_add(16));
    item->parent = parent;
    const TVITEMW& v = in->item;
    if (v.mask & TVIF_TEXT) item->text = copyText(v.pszText);
    if (v.mask & TVIF_IMAGE) item->image = v.iImage;
    if (v.mask & TVIF_SELECTEDIMAGE) item->selectedImage = v.iSelectedImage;
    if (v.mask & TVIF_PARAM) item->param = v.lParam;
    if (v.mask & TVIF_CHILDREN) item->childrenFlag = v.cChildren;
    // An item may be stored as open before it has children; they then get rows as soon as they are
    // inserted.
    if ((v.mask & TVIF_STATE) && (v.stateMask & TVIS_EXPANDED)) item->expanded = (v.state & TVIS_EXPANDED) != 0;

    auto& siblings = parent ? parent->children : roots_;
    auto at = siblings.end();
    if (in->hInsertAfter == TVI_FIRST) {
        at = siblings.begin();
    } else if (in->hInsertAfter == TVI_SORT) {
        // Goes before the first greater text, so equal texts keep their order of arrival. The
        // comparison is by code unit, which puts "a" after "Z".
        at = std::find_if(siblings.begin(), siblings.end(), [&](Item* s) { return s->text > item->text; });
    } else if (in->hInsertAfter && in->hInsertAfter != TVI_LAST) {
        // After a given sibling; one that is not a sibling appends, as no insert-after does.
        auto after = std::find_if(siblings.begin(), siblings.end(), [&](Item* s) { return s->handle == in->hInsertAfter; });
        if (after != siblings.end()) at = after + 1;
    }
    Item* raw = item.get();
    siblings.insert(at, raw);
    items_.emplace(reinterpret_cast<std::uintptr_t>(raw->handle), std::move(item));
    if (!parent || parent->expanded) changed();
    else rowsDirty_ = true;
    return reinterpret_cast<LRESULT>(raw->handle);
}

// Erases everything below the item before the item itself, because the list of children dies with
// it. The pointer in the parent's list or in roots_ is left for the caller to drop.
void TreeView::destroy(Item* item) {
    for (Item* child : item->children) destroy(child);
    if (item == selected_) selected_ = nullptr;
    items_.erase(reinterpret_cast<std::uintptr_t>(item->handle));
}

LRESULT TreeView::remove(HTREEITEM handle) {
    // Both values clear the whole tree, and the lost selection is not notified on this path.
    if (!handle || handle == TVI_ROOT) {
        for (Item* root : std::vector<Item*>(roots_)) destroy(root);
        roots_.clear();
        selected_ = nullptr;
        topRow_ = 0;
        changed();
        return TRUE;
    }
    Item* item = find(handle);
    if (!item) return FALSE;
    // A selection inside what goes moves to the next row, else the previous one.
    bool selectionGoes = false;
    // Walks up from the selection, so it matches when the item itself is selected and when a
    // descendant is. It has to run before destroy(), which clears selected_.
    for (Item* s = selected_; s; s = s->parent)
        if (s == item) selectionGoes = true;
    Item* successor = nullptr;
    if (selectionGoes) {
        auto& siblings = siblingsOf(item);
        auto it = std::find(siblings.begin(), siblings.end(), item);
        // Of siblings A, B and C, removing B picks C and removing C picks B. An only child hands
        // the selection to its parent, and an only root leaves none.
        if (it + 1 != siblings.end()) successor = *(it + 1);
        else if (it != siblings.begin()) successor = *(it - 1);
        else successor = item->parent;
    }
    auto& siblings = siblingsOf(item);
    siblings.erase(std::find(siblings.begin(), siblings.end(), item));
    // After destroy() this may point to a freed item, so it is only tested for null and not
    // followed.
    Item* oldSelected = selected_;
    destroy(item);
    changed();
    if (selectionGoes) {
        selected_ = nullptr;
        if (successor) {
            // Set before the notification, so a handler that asks for TVGN_CARET gets the
            // successor.
            selected_ = successor;
            NMTREEVIEWW nm{};
            nm.action = TVC_UNKNOWN;
            nm.itemOld.hItem = oldSelected ? handle : nullptr;
            fillItem(successor, nm.itemNew);
            notify(nm.hdr, TVN_SELCHANGEDW);
        }
    }
    return TRUE;
}

LRESULT TreeView::nextItem(UINT code, HTREEITEM handle) {
    Item* item = find(handle);
    auto out = [](Item* i) { return reinterpret_cast<LRESULT>(i ? i->handle : nullptr); };
    switch (code) {
        case TVGN_ROOT: return out(roots_.empty() ? nullptr : roots_.front());
        case TVGN_CARET: return out(selected_);
        case TVGN_FIRSTVISIBLE: {
            // Fetched before topRow_ is used, because a rebuild may pull that index back into
            // range.
            const auto& r = rows();
            return out(r.empty() ? nullptr : r[static_cast<std::size_t>(topRow_)]);
        }
        case TVGN_CHILD:
            if (!handle || handle == TVI_ROOT) return out(roots_.empty() ? nullptr : roots_.front());
            return out(item && !item->children.empty() ? item->children.front() : nullptr);
        case TVGN_PARENT: return out(item ? item->parent : nullptr);
        case TVGN_NEXT:
        case TVGN_PREVIOUS: {
            if (!item) return 0;
            auto& siblings = siblingsOf(item);
            auto it = std::find(siblings.begin(), siblings.end(), item);
            if (code == TVGN_NEXT) return out(it + 1 != siblings.end() ? *(it + 1) : nullptr);
            return out(it != siblings.begin() ? *(it - 1) : nullptr);
        }
        // Visible here means having a row, with all ancestors open; that row may still be scrolled
        // out of the window.
        case TVGN_NEXTVISIBLE:
        case TVGN_PREVIOUSVISIBLE: {
            if (!item) return 0;
            int row = rowOf(item);
            if (row < 0) return 0;
            int next = row + (code == TVGN_NEXTVISIBLE ? 1 : -1);
            const auto& r = rows();
            return out(next >= 0 && next < static_cast<int>(r.size()) ? r[static_cast<std::size_t>(next)] : nullptr);
        }
        default: return 0;
    }
}

// A null item clears the selection. The new state is complete before TVN_SELCHANGEDW goes out, and
// no item is touched here after it, because the handler may send messages that change the tree.
bool TreeView::select(Item* item, UINT action) {
    // Selecting the selected item does nothing at all: the contact list does it after
    // every insert.
    if (item == selected_) return true;
    NMTREEVIEWW nm{};
    nm.action = action;
    // Must come before selected_ changes: fillItem() compares with it, so the old item is reported
    // with TVIS_SELECTED still set.
    fillItem(selected_, nm.itemOld);
    selected_ = item;
    if (item) ensureVisible(item);
    fillItem(selected_, nm.itemNew);
    changed();
    notify(nm.hdr, TVN_SELCHANGEDW);
    return true;
}

// Fails for a null item or an unknown code; an item already in the wanted state counts as success,
// without a notification. notifyParent is true for keys and clicks and false for TVM_EXPAND, yet
// closing a folder over the selection sends TVN_SELCHANGEDW either way.
bool TreeView::expand(Item* item, UINT code, bool notifyParent) {
    if (!item) return false;
    bool want = code == TVE_EXPAND ? true : code == TVE_COLLAPSE ? false : !item->expanded;
    if (code != TVE_EXPAND && code != TVE_COLLAPSE && code != TVE_TOGGLE) return false;
    if (item->expanded == want) return true;
    item->expanded = want;
    changed();
    if (!want) {
        // A selection inside a closed folder moves to the folder.
        for (Item* s = selected_ ? selected_->parent : nullptr; s; s = s->parent)
            if (s == item) {
                select(item, TVC_UNKNOWN);
                break;
            }
    }
    if (notifyParent) {
        NMTREEVIEWW nm{};
        nm.action = want ? TVE_EXPAND : TVE_COLLAPSE;
        fillItem(item, nm.itemNew);
        notify(nm.hdr, TVN_ITEMEXPANDEDW);
    }
    return true;
}

bool TreeView::getItem(TVITEMW* out) const {
    if (!out) return false;
    Item* item = find(out->hItem);
    if (!item) return false;
    if (out->mask & TVIF_TEXT) copyOut(item->text, out->cchTextMax > 0 ? out->cchTextMax : 0,
                                       reinterpret_cast<LPARAM>(out->pszText));
    if (out->mask & TVIF_IMAGE) out->iImage = item->image;
    if (out->mask & TVIF_SELECTEDIMAGE) out->iSelectedImage = item->selectedImage;
    if (out->mask & TVIF_PARAM) out->lParam = item->param;
    // A stateMask of 0 is taken as no filter, so both state bits are returned.
    if (out->mask & TVIF_STATE)
        out->state = ((item == selected_ ? TVIS_SELECTED : 0) | (item->expanded ? TVIS_EXPANDED : 0)) &
                     (out->stateMask ? out->stateMask : ~0u);
    // Real children win over the sender's flag, so childrenFlag counts only while the item has
    // none.
    if (out->mask & TVIF_CHILDREN) out->cChildren = item->children.empty() ? item->childrenFlag : 1;
    return true;
}

bool TreeView::setItem(const TVITEMW* in) {
    if (!in) return false;
    Item* item = find(in->hItem);
    if (!item) return false;
    if (in->mask & TVIF_TEXT) item->text = copyText(in->pszText);
    if (in->mask & TVIF_IMAGE) item->image = in->iImage;
    if (in->mask & TVIF_SELECTEDIMAGE) item->selectedImage = in->iSelectedImage;
    if (in->mask & TVIF_PARAM) item->param = in->lParam;
    if (in->mask & TVIF_CHILDREN) item->childrenFlag = in->cChildren;
    if ((in->mask & TVIF_STATE) && (in->stateMask & TVIS_EXPANDED) && item->expanded != ((in->state & TVIS_EXPANDED) != 0)) {
        item->expanded = !item->expanded;
        rowsDirty_ = true;
    }
    host_.invalidate();
    return true;
}

bool TreeView::itemRect(RECT* rect, bool textOnly) {
    if (!rect) return false;
    HTREEITEM handle;
    // The caller passes the handle in the first bytes of the RECT that the answer later
    // overwrites. On failure the RECT is left as it came.
    std::memcpy(&handle, rect, sizeof handle);
    Item* item = find(handle);
    if (!item) return false;
    int row = rowOf(item);
    if (row < 0) return false;
    RECT client = host_.clientRect();
    int h = rowHeight();
    // Relative to the first shown row, so an item scrolled off above gets a negative top: row 1
    // with topRow_ at 3 and a height of 18 gives -36.
    int top = (row - topRow_) * h;
    RECT r{0, top, client.right - client.left, top + h};
    if (textOnly) {
        // Repeats the layout in paint(): indent, image with a gap of 2, then the text's width plus
        // 4. The two must change together.
        int left = indentOf(item) + (images_ ? kImageWidth + 2 : 0);
        SIZE s = gdi::measureText(font_, item->text);
        r.left = left;
        r.right = left + s.cx + 4;
    }
    *rect = r;
    return true;
}

bool TreeView::key(UINT vk) {
    NMTVKEYDOWN nm{};
    nm.wVKey = static_cast<WORD>(vk);
    // The parent hears of the key first; rows and selection are read only afterwards, so changes
    // made by its handler are taken into account.
    notify(nm.hdr, TVN_KEYDOWN);
    const auto& r = rows();
    if (r.empty()) return true;
    int row = selected_ ? rowOf(selected_) : -1;
    int last = static_cast<int>(r.size()) - 1;
    // Clamping stops the keys at the ends: Up on row 0 picks the selected row again, which
    // select() ignores.
    auto go = [&](int target) {
        target = std::clamp(target, 0, last);
        select(r[static_cast<std::size_t>(target)], TVC_BYKEYBOARD);
    };
    switch (vk) {
        case VK_UP: go(row < 0 ? 0 : row - 1); break;
        case VK_DOWN: go(row < 0 ? 0 : row + 1); break;
        case VK_HOME: go(0); break;
        case VK_END: go(last); break;
        // With nothing selected, row is -1: Page Up clamps to row 0, and Page Down with 5 rows
        // shown goes to row 4.
        case VK_PRIOR: go(row - visibleRows()); break;
        case VK_NEXT: go(row + visibleRows()); break;
        // Left first closes an open folder and otherwise climbs to the parent; Right mirrors it,
        // opening a closed folder and otherwise stepping to its first child.
        case VK_LEFT:
            if (!selected_) break;
            if (selected_->expanded && !selected_->children.empty()) expand(selected_, TVE_COLLAPSE, true);
            else if (selected_->parent) select(selected_->parent, TVC_BYKEYBOARD);
            break;
        case VK_RIGHT:
            if (!selected_ || selected_->children.empty()) break;
            if (!selected_->expanded) expand(selected_, TVE_EXPAND, true);
            else select(selected_->children.front(), TVC_BYKEYBOARD);
            break;
        default: break;
    }
    return true;
}

void TreeView::click(int x, int y, bool twice) {
    const auto& r = rows();
    // With topRow_ at 3 and rows 18 high, y = 40 hits row 5. Division rounds toward zero, so a
    // small negative y would seem to hit topRow_; the next test turns it away.
    int row = topRow_ + y / rowHeight();
    if (y < 0 || row >= static_cast<int>(r.size())) return;
    Item* item = r[static_cast<std::size_t>(row)];
    select(item, TVC_BYMOUSE);
    if (twice && !item->children.empty()) expand(item, TVE_TOGGLE, true);
}

// Returning true means the message was dealt with, even when result stays 0 to report a failure.
bool TreeView::handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (handleFont(message, wParam, result)) return true;
    result = 0;
    switch (message) {
        case TVM_INSERTITEMW: result = insert(reinterpret_cast<const TVINSERTSTRUCTW*>(lParam)); return true;
        case TVM_DELETEITEM: result = remove(reinterpret_cast<HTREEITEM>(lParam)); return true;
        case TVM_EXPAND: result = expand(find(reinterpret_cast<HTREEITEM>(lParam)), static_cast<UINT>(wParam), false); return true;
        case TVM_GETNEXTITEM: result = nextItem(static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam)); return true;
        case TVM_SELECTITEM: {
            HTREEITEM h = reinterpret_cast<HTREEITEM>(lParam);
            Item* item = find(h);
            // A null handle goes on to clear the selection, but one that names no item is refused
            // with 0, so a stale handle leaves the selection alone.
            if (wParam != TVGN_CARET || (h && !item)) return true;
            result = select(item, TVC_UNKNOWN);
            return true;
        }
        case TVM_ENSUREVISIBLE: {
            Item* item = find(reinterpret_cast<HTREEITEM>(lParam));
            if (item) {
                ensureVisible(item);
                host_.invalidate();
            }
            result = item != nullptr;
            return true;
        }
        case TVM_GETITEMW: result = getItem(reinterpret_cast<TVITEMW*>(lParam)); return true;
        case TVM_SETITEMW: result = setItem(reinterpret_cast<const TVITEMW*>(lParam)); return true;
        case TVM_GETITEMRECT: result = itemRect(reinterpret_cast<RECT*>(lParam), wParam != 0); return true;
        case TVM_GETCOUNT: result = static_cast<LRESULT>(items_.size()); return true;
        case TVM_SETIMAGELIST: {
            if (wParam != TVSIL_NORMAL) return true;
            // The previous list goes back to the sender; the tree just stores the handles and
            // destroys neither.
            result = reinterpret_cast<LRESULT>(images_);
            images_ = reinterpret_cast<HIMAGELIST>(lParam);
            host_.invalidate();
            return true;
        }
        case TVM_GETIMAGELIST: result = wParam == TVSIL_NORMAL ? reinterpret_cast<LRESULT>(images_) : 0; return true;
        case wm::kGetDlgCode: result = wm::kDlgCodeWantArrows; return true;
        case wm::kKeyDown: key(static_cast<UINT>(wParam)); return true;
        case wm::kKeyUp:
            // Back is the dialog's: a tree has no use for it.
            if (wParam == VK_ESCAPE) result = host_.sendToParent(message, wParam, lParam);
            return true;
        case wm::kLButtonDown:
        case wm::kLButtonDblClk:
            // The SHORT casts keep the sign, so a point above or left of the client area stays
            // negative instead of turning into a large number.
            click(static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam))),
                  static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam))), message == wm::kLButtonDblClk);
            return true;
        case wm::kSetFocus:
        case wm::kKillFocus: host_.invalidate(); return true;
        case wm::kVScroll: {
            int shown = visibleRows();
            int count = static_cast<int>(rows().size());
            WORD code = LOWORD(wParam);
            if (code == SB_PAGEUP) topRow_ -= shown;
            else if (code == SB_PAGEDOWN) topRow_ += shown;
            else if (code == SB_TOP) topRow_ = 0;
            else if (code == SB_BOTTOM) topRow_ = count - shown;
            // Stops where the last row reaches the bottom: 12 rows with 5 shown allow 0 to 7, and
            // fewer rows than fit allow only 0.
            topRow_ = std::clamp(topRow_, 0, std::max(0, count - shown));
            host_.invalidate();
            return true;
        }
        default: return false;
    }
}

void TreeView::paint(HDC hdc) {
    RECT client = host_.clientRect();
    FillRect(hdc, &client, GetSysColorBrush(COLOR_WINDOW));
    const auto& r = rows();
    int h = rowHeight();
    // One row more than fit whole, for the one cut off by the bottom edge.
    int shown = visibleRows() + 1;
    bool showSelection = host_.focused() || (host_.style() & TVS_SHOWSELALWAYS);
    HGDIOBJ oldFont = font_ ? SelectObject(hdc, font_) : nullptr;
    SetBkMode(hdc, TRANSPARENT);
    for (int i = topRow_; i < static_cast<int>(r.size()) && i < topRow_ + shown; ++i) {
        Item* item = r[static_cast<std::size_t>(i)];
        int top = (i - topRow_) * h;
        int x = indentOf(item);
        if ((host_.style() & TVS_HASBUTTONS) && !item->children.empty()) {
            // A small box with + or - left of the item.
            HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
            HGDIOBJ oldPen = SelectObject(hdc, pen);
            SelectObject(hdc, GetStockObject(WHITE_BRUSH));
            // The box is 9 pixels square with its strokes through offset 4, the middle. LineTo
            // leaves out its end point, so a stroke from 2 to 7 covers pixels 2 to 6.
            int bx = x - 12, by = top + h / 2 - 4;
            Rectangle(hdc, bx, by, bx + 9, by + 9);
            MoveToEx(hdc, bx + 2, by + 4, nullptr);
            LineTo(hdc, bx + 7, by + 4);
            if (!item->expanded) {
                MoveToEx(hdc, bx + 4, by + 2, nullptr);
                LineTo(hdc, bx + 4, by + 7);
            }
            // The pen has to leave the device context before it can be deleted.
            SelectObject(hdc, oldPen);
            DeleteObject(pen);
        }
        bool selected = item == selected_;
        if (images_) {
            ImageList_Draw(images_, selected ? item->selectedImage : item->image, hdc, x, top + (h - kImageWidth) / 2,
                           ILD_NORMAL);
            x += kImageWidth + 2;
        }
        SIZE s = gdi::measureText(font_, item->text);
        RECT text{x, top, x + s.cx + 4, top + h};
        if (selected) {
            FillRect(hdc, &text, GetSysColorBrush(showSelection ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
            SetTextColor(hdc, GetSysColor(showSelection ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        } else {
            SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
        }
        RECT inner{x + 2, top, client.right, top + h};
        DrawTextW(hdc, item->text.c_str(), static_cast<int>(item->text.size()), &inner,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if (oldFont) SelectObject(hdc, oldFont);
}

// Unlike rows(), this also lists what lies under closed folders, in the same top-down order. Each
// stack entry carries its depth, 0 for roots, which saves climbing to the root for each item.
std::vector<TreeView::ItemView> TreeView::items() const {
    std::vector<ItemView> out;
    std::vector<std::pair<Item*, int>> stack;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.emplace_back(*it, 0);
    while (!stack.empty()) {
        auto [item, depth] = stack.back();
        stack.pop_back();
        out.push_back({item->handle, item->text, item == selected_ ? item->selectedImage : item->image, item->expanded,
                       item == selected_, depth});
        for (auto it = item->children.rbegin(); it != item->children.rend(); ++it) stack.emplace_back(*it, depth + 1);
    }
    return out;
}

}  // namespace vux::controls
