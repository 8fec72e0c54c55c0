// CContactTree: the tree control of the contact-list window with its image list: folder
// images per service (closed at an even index, open at the next odd one), the status images
// of every service and the unread-message image. The list model that decides which items
// exist lives in the contact-list window; this class only makes, changes and removes items.
#pragma once

#include <cstdint>

#include "core/byte_string.h"
#include "core/hash_map.h"
#include "core/wide_string.h"
#include "platform/controls/controls.h"
#include "ui/window.h"

// Contact or group id to tree item, and contact tree item to contact id.
using CItemByNameMap = CHashMap<CByteStringBuf<128>, HTREEITEM>;
using CNameByItemMap = CHashMap<HTREEITEM, CByteStringBuf<128>>;

// The image a contact with unread messages shows instead of its status.
inline constexpr std::int32_t UNREAD_IMAGE = 62;
// The tree's first status image; the status bar icons start at STATUS_ICON_BASE.
inline constexpr std::int32_t TREE_STATUS_IMAGE_BASE = 16;
inline constexpr std::int32_t STATUS_ICON_BASE = 230;
inline constexpr std::int32_t TREE_IMAGE_SIZE = 16;

// The status image (0 to 45) of a service and status. Yahoo!'s invisible contacts show the
// common invisible image in the tree, while the status bar has a Yahoo! one of its own.
std::int32_t statusImageIndex(std::int32_t protocol, std::int32_t status, bool inTree);

class CContactTree : public CWindow {
 public:
  static constexpr std::int32_t CHILD_ID = 40054;

  CContactTree() = default;
  ~CContactTree() override;

  using CWindow::create;
  // The tree control as a child of parent, and its image list; true only when both exist.
  bool create(CWindow* parent, std::int32_t childId, int x, int y, int width, int height);
  // Builds the folder, status and unread images and gives them to the tree.
  bool createImageList();
  bool hasImageList() const { return imageList != nullptr; }

  LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  HTREEITEM addGroupItem(const CWString& text, std::int32_t protocol);
  HTREEITEM addContactItem(const CWString& text, std::int32_t protocol, std::int32_t status,
                           bool unread, bool openParent, HTREEITEM parent);
  void setItemText(HTREEITEM item, const CWString& text);
  void updateContactItem(HTREEITEM item, std::int32_t status, std::int32_t protocol, bool unread,
                         bool openParent);
  void deleteItem(HTREEITEM item);
  void deleteAllItems();
  // A folder that a person opened or closed shows the matching image.
  void onItemExpanded(const NMTREEVIEWW& notification);

  static std::int32_t groupImage(std::int32_t protocol, bool open);
  static std::int32_t contactImage(std::int32_t protocol, std::int32_t status);

  void setItemImage(HTREEITEM item, std::int32_t image);
  // The item's image, -1 when the item does not exist.
  std::int32_t itemImage(HTREEITEM item) const;
  HTREEITEM selectedItem() const;
  // The selected item and its text rectangle in tree coordinates; null when none is selected.
  HTREEITEM selectedItemRect(RECT& rect) const;

  // Reading back for the window and tests.
  HTREEITEM parentOf(HTREEITEM item) const;
  HTREEITEM firstChildOf(HTREEITEM item) const;
  HTREEITEM nextSiblingOf(HTREEITEM item) const;
  bool isExpanded(HTREEITEM item) const;
  CWStringBuf<260> itemText(HTREEITEM item) const;
  std::int32_t itemCount() const;
  bool selectItem(HTREEITEM item);

 private:
  void selectFirstRoot();
  void expand(HTREEITEM item);
  bool addImages();

  HIMAGELIST imageList = nullptr;
};
