// CCustomStatusDialog: the custom statuses of one service as a tree, one root per status type
// the service offers with the texts below it, and New, Edit, Delete and Done on the soft keys.
// The lists and the status menus change at once; the file is written when the dialog closes.
#pragma once

#include <cstdint>

#include "core/wide_string.h"
#include "platform/types.h"
#include "platform/user/menu.h"
#include "ui/dialog.h"
#include "ui/dialog_instances.h"

class CApplication;
class CCustomStatusStore;
class CCustomStatus;

class CCustomStatusDialog : public CDialog {
 public:
  static constexpr std::int32_t TEMPLATE_ID = 277;
  static constexpr std::int32_t MENU_BAR_ID = 276;
  static constexpr std::int32_t TREE_ITEM = 1057;
  static constexpr std::int32_t LABEL_ITEM = 1064;
  static constexpr std::int32_t ACTION_MENU_ID = 40234;
  static constexpr std::int32_t COMMAND_DONE = 40233;
  static constexpr std::int32_t COMMAND_NEW = 40235;
  static constexpr std::int32_t COMMAND_EDIT = 40236;
  static constexpr std::int32_t COMMAND_DELETE = 40237;
  // The most status types a service offers.
  static constexpr std::int32_t MAX_TYPES = 5;

  CCustomStatusDialog(CApplication* application, std::int32_t protocol);
  ~CCustomStatusDialog() override;

  // The store to manage in place of the application's (which it is unless set).
  void setStore(CCustomStatusStore* statuses) { storeInUse = statuses; }
  // Runs the dialog modally; -1 when it could not be shown.
  INT_PTR run();

  HWND treeWindow() const { return tree; }
  HMENU actionPopup() const { return actionMenu; }
  std::int32_t shownProtocol() const { return protocol; }

  // The status types a service offers custom texts for, in the order the dialogs show them,
  // into types (MAX_TYPES cells); the count, 0 for a service without custom statuses.
  static std::int32_t offeredTypes(std::int32_t protocol, std::int32_t* types);

  // The class's current object (the newest one still open), or null.
  static CCustomStatusDialog* current();
  static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK treeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  INT_PTR handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  bool initialise(HWND dialog);
  void layOut(HWND dialog);
  void fillTree();
  void updateActionMenu();
  void done();
  void restoreTreeProc();
  void newStatus();
  void editStatus();
  void deleteStatus();
  // Runs the edit dialog; on acceptance adds the entry under its type's root and selects it.
  // replaced is the tree item of the entry an edit replaces, or null.
  void runEditDialog(std::int32_t presetType, const CWString& text, HTREEITEM replaced);
  HTREEITEM selectedItem() const;
  HTREEITEM insertItem(HTREEITEM parent, const CWString& text);
  CCustomStatusStore* store() const;

  static CDialogInstances instances;

  HWND tree = nullptr;
  HMENU actionMenu = nullptr;
  CApplication* application;
  std::int32_t protocol;
  bool editItemsAbsent = false;
  WNDPROC oldTreeProc = nullptr;
  CCustomStatusStore* storeInUse = nullptr;
};
