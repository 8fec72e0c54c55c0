#include "ui/contact_tree.h"

#include <cstring>

#include "core/process_globals.h"
#include "platform/gdi/gdi.h"

namespace {

constexpr std::int32_t kLabelCapacity = 260;
constexpr int kFolderBitmapFirst = 280;
constexpr int kFolderBitmapCount = 16;
constexpr int kFolderMaskBitmap = 296;
constexpr int kStatusIconFirst = 230;
constexpr int kStatusIconLast = 276;

// Status images of one service, by status 0 (offline) to 6 (invisible).
constexpr std::int32_t kStatusImages[6][7] = {
    {0, 1, 2, 3, 4, 5, 6},         // ICQ
    {7, 8, 2, 3, 4, 9, 10},        // AOL
    {11, 12, 13, 14, 15, 16, 17},  // MSN
    {18, 19, 20, 3, 21, 22, 23},   // Yahoo!
    {24, 25, 26, 27, 28, 29, 30},  // Jabber
    {42, 43, 44, 3, 4, 45, 6},     // Google Talk
};

TVITEMW imageItem(HTREEITEM item, std::int32_t image) {
  TVITEMW tv{};
  tv.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  tv.hItem = item;
  tv.iImage = image;
  tv.iSelectedImage = image;
  return tv;
}

}  // namespace

std::int32_t statusImageIndex(std::int32_t protocol, std::int32_t status, bool inTree) {
  if (protocol == 4 && status == 6 && inTree) return 6;
  if (protocol >= 1 && protocol <= 6 && status >= 0 && status <= 6) {
    return kStatusImages[protocol - 1][status];
  }
  // A status without an image of the service's own: MSN and Jabber keep their row's offset,
  // every other service falls back to the ICQ image of that status.
  if (protocol == 3) return status + 11;
  if (protocol == 5) return status + 24;
  return status;
}

CContactTree::~CContactTree() {
  destroy();
  if (imageList != nullptr) ImageList_Destroy(imageList);
}

bool CContactTree::create(CWindow* parent, std::int32_t childId, int x, int y, int width,
                          int height) {
  const bool made =
      CWindow::create(WC_TREEVIEW, nullptr, parent, appInstanceHandle(),
                      WS_CHILD | WS_VISIBLE | TVS_EDITLABELS,
                      reinterpret_cast<HMENU>(static_cast<std::intptr_t>(childId)), x, y, width,
                      height);
  if (!made) return false;
  return createImageList();
}

LRESULT CContactTree::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

bool CContactTree::createImageList() {
  HIMAGELIST list = ImageList_Create(TREE_IMAGE_SIZE, TREE_IMAGE_SIZE, ILC_MASK, 63, 0);
  if (list == nullptr) {
    MessageBoxW(nullptr, u"ImageList_Create", u"Fails", MB_OK);
    return false;
  }
  if (imageList != nullptr) ImageList_Destroy(imageList);
  imageList = list;
  if (!addImages()) {
    // The tree stays without images rather than with a list whose indices are off.
    ImageList_Destroy(imageList);
    imageList = nullptr;
    return false;
  }
  SendMessageW(hwnd(), TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(imageList));
  return true;
}

bool CContactTree::addImages() {
  HINSTANCE own = appInstanceHandle();
  HBITMAP mask = LoadBitmapW(own, MAKEINTRESOURCEW(kFolderMaskBitmap));
  if (mask == nullptr) return false;
  bool ok = true;
  for (int i = 0; i < kFolderBitmapCount && ok; ++i) {
    HBITMAP folder = LoadBitmapW(own, MAKEINTRESOURCEW(kFolderBitmapFirst + i));
    ok = folder != nullptr && ImageList_Add(imageList, folder, mask) == i;
    if (folder != nullptr) DeleteObject(folder);
  }
  DeleteObject(mask);
  for (int id = kStatusIconFirst; id <= kStatusIconLast && ok; ++id) {
    HICON icon = LoadIconW(own, MAKEINTRESOURCEW(id));
    ok = icon != nullptr && ImageList_AddIcon(imageList, icon) == id - 214;
    if (icon != nullptr) DestroyIcon(icon);
  }
  return ok;
}

std::int32_t CContactTree::groupImage(std::int32_t protocol, bool open) {
  std::int32_t closed = 0;
  switch (protocol) {
    case 1: closed = 2; break;
    case 2: closed = 0; break;
    case 3: closed = 4; break;
    case 4: closed = 6; break;
    case 5: closed = 8; break;
    case 6: closed = 14; break;
    default: closed = 0; break;
  }
  return open ? closed + 1 : closed;
}

std::int32_t CContactTree::contactImage(std::int32_t protocol, std::int32_t status) {
  return TREE_STATUS_IMAGE_BASE + statusImageIndex(protocol, status, true);
}

HTREEITEM CContactTree::addGroupItem(const CWString& text, std::int32_t protocol) {
  CWStringBuf<kLabelCapacity> label;
  // One unit stays free for the terminator the control reads up to.
  label.assign(text.left(kLabelCapacity - 1));
  TVINSERTSTRUCTW insert{};
  insert.hParent = TVI_ROOT;
  insert.hInsertAfter = nullptr;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  insert.item.pszText = const_cast<LPWSTR>(label.cStr());
  insert.item.iImage = groupImage(protocol, false);
  insert.item.iSelectedImage = insert.item.iImage;
  auto* item = reinterpret_cast<HTREEITEM>(
      SendMessageW(hwnd(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  selectFirstRoot();
  return item;
}

HTREEITEM CContactTree::addContactItem(const CWString& text, std::int32_t protocol,
                                       std::int32_t status, bool unread, bool openParent,
                                       HTREEITEM parent) {
  CWStringBuf<kLabelCapacity> label;
  // One unit stays free for the terminator the control reads up to.
  label.assign(text.left(kLabelCapacity - 1));
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent != nullptr ? parent : TVI_ROOT;
  insert.hInsertAfter = nullptr;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  insert.item.pszText = const_cast<LPWSTR>(label.cStr());
  insert.item.iImage = unread ? UNREAD_IMAGE : contactImage(protocol, status);
  insert.item.iSelectedImage = insert.item.iImage;
  auto* item = reinterpret_cast<HTREEITEM>(
      SendMessageW(hwnd(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  selectFirstRoot();
  if (parent != nullptr && openParent) expand(parent);
  return item;
}

void CContactTree::setItemText(HTREEITEM item, const CWString& text) {
  CWStringBuf<kLabelCapacity> label;
  // One unit stays free for the terminator the control reads up to.
  label.assign(text.left(kLabelCapacity - 1));
  TVITEMW tv{};
  tv.mask = TVIF_HANDLE | TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = const_cast<LPWSTR>(label.cStr());
  SendMessageW(hwnd(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
}

void CContactTree::updateContactItem(HTREEITEM item, std::int32_t status, std::int32_t protocol,
                                     bool unread, bool openParent) {
  const std::int32_t image = unread ? UNREAD_IMAGE : contactImage(protocol, status);
  if (openParent) {
    HTREEITEM parent = parentOf(item);
    if (parent != nullptr) expand(parent);
  }
  setItemImage(item, image);
}

void CContactTree::deleteItem(HTREEITEM item) {
  HTREEITEM parent = parentOf(item);
  SendMessageW(hwnd(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
  if (parent != nullptr && firstChildOf(parent) == nullptr) {
    const std::int32_t image = itemImage(parent);
    if (image > 0 && (image & 1) != 0) setItemImage(parent, image - 1);
  }
}

void CContactTree::deleteAllItems() {
  SendMessageW(hwnd(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
}

void CContactTree::onItemExpanded(const NMTREEVIEWW& notification) {
  if (notification.hdr.hwndFrom != hwnd()) return;
  HTREEITEM item = notification.itemNew.hItem;
  const std::int32_t image = itemImage(item);
  if (image < 0) return;
  setItemImage(item, (image & 1) != 0 ? image - 1 : image + 1);
}

void CContactTree::setItemImage(HTREEITEM item, std::int32_t image) {
  TVITEMW tv = imageItem(item, image);
  SendMessageW(hwnd(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
}

std::int32_t CContactTree::itemImage(HTREEITEM item) const {
  TVITEMW tv{};
  tv.mask = TVIF_HANDLE | TVIF_IMAGE;
  tv.hItem = item;
  if (item == nullptr ||
      SendMessageW(hwnd(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv)) == 0) {
    return -1;
  }
  return tv.iImage;
}

HTREEITEM CContactTree::selectedItem() const {
  return reinterpret_cast<HTREEITEM>(SendMessageW(hwnd(), TVM_GETNEXTITEM, TVGN_CARET, 0));
}

HTREEITEM CContactTree::selectedItemRect(RECT& rect) const {
  rect = RECT{};
  HTREEITEM item = selectedItem();
  if (item == nullptr) return nullptr;
  // The message takes the item in the rectangle and gives the rectangle back in its place.
  std::memcpy(&rect, &item, sizeof item);
  if (SendMessageW(hwnd(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect)) == 0) {
    rect = RECT{};
  }
  return item;
}

HTREEITEM CContactTree::parentOf(HTREEITEM item) const {
  if (item == nullptr) return nullptr;
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(hwnd(), TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)));
}

HTREEITEM CContactTree::firstChildOf(HTREEITEM item) const {
  return reinterpret_cast<HTREEITEM>(SendMessageW(
      hwnd(), TVM_GETNEXTITEM, item == nullptr ? TVGN_ROOT : TVGN_CHILD,
      reinterpret_cast<LPARAM>(item)));
}

HTREEITEM CContactTree::nextSiblingOf(HTREEITEM item) const {
  if (item == nullptr) return nullptr;
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(hwnd(), TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
}

bool CContactTree::isExpanded(HTREEITEM item) const {
  TVITEMW tv{};
  tv.mask = TVIF_HANDLE | TVIF_STATE;
  tv.hItem = item;
  tv.stateMask = TVIS_EXPANDED;
  if (SendMessageW(hwnd(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv)) == 0) return false;
  return (tv.state & TVIS_EXPANDED) != 0;
}

CWStringBuf<260> CContactTree::itemText(HTREEITEM item) const {
  char16_t buffer[260] = {};
  TVITEMW tv{};
  tv.mask = TVIF_HANDLE | TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = buffer;
  tv.cchTextMax = 260;
  CWStringBuf<260> text;
  if (SendMessageW(hwnd(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv)) != 0) {
    text.assignCString(buffer);
  }
  return text;
}

std::int32_t CContactTree::itemCount() const {
  return static_cast<std::int32_t>(SendMessageW(hwnd(), TVM_GETCOUNT, 0, 0));
}

bool CContactTree::selectItem(HTREEITEM item) {
  return SendMessageW(hwnd(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)) != 0;
}

void CContactTree::selectFirstRoot() {
  HTREEITEM first = firstChildOf(nullptr);
  if (first != nullptr) selectItem(first);
}

// Opened from the program, the tree tells nobody, so the folder image is set here.
void CContactTree::expand(HTREEITEM item) {
  SendMessageW(hwnd(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
  const std::int32_t image = itemImage(item);
  if (image >= 0 && (image & 1) == 0) setItemImage(item, image + 1);
}
