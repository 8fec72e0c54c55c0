// CCustomStatusEditDialog: asks for the status type and the text of one custom status. OK
// refuses an empty text with a message, a text of spaces only silently with the text selected,
// and a text the custom status file has no room for with a message.
#pragma once

#include <cstdint>

#include "core/wide_string.h"
#include "platform/types.h"
#include "ui/custom_status.h"
#include "ui/dialog.h"
#include "ui/dialog_instances.h"

class CApplication;
class CCustomStatusStore;

class CCustomStatusEditDialog : public CDialog {
 public:
  static constexpr std::int32_t TEMPLATE_ID = 278;
  static constexpr std::int32_t MENU_BAR_ID = 124;
  static constexpr std::int32_t TYPE_LIST_ITEM = 1000;
  static constexpr std::int32_t TEXT_ITEM = 1058;
  static constexpr std::int32_t COMMAND_OK = 40055;
  static constexpr std::int32_t COMMAND_CANCEL = 40058;
  // No type chosen.
  static constexpr std::int32_t NO_TYPE = 300;
  // The messages of an empty text and of a text the custom status file has no room for.
  static constexpr std::int32_t STRING_EMPTY_TEXT = 40237;
  static constexpr std::int32_t STRING_FILE_FULL = 40283;

  CCustomStatusEditDialog(std::int32_t protocol, CApplication* application);
  ~CCustomStatusEditDialog() override;

  void setInitialText(const CWString& text);
  // Preselects a type; NO_TYPE, -1 or a type the service does not offer selects the first.
  void setType(std::int32_t value);
  // The tree item of the entry an edit replaces: its room counts as free when the new text is
  // checked against the size of the custom status file.
  void setReplacedItem(HTREEITEM item);
  // The store whose file size a text is checked against, in place of the application's.
  void setStore(CCustomStatusStore* statuses) { storeInUse = statuses; }
  // Runs the dialog modally; -1 when it could not be shown (not accepted).
  INT_PTR run();

  bool isAccepted() const { return accepted; }
  std::int32_t getType() const { return type; }
  CWString getText() const;

  static CCustomStatusEditDialog* current();
  static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  INT_PTR handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  bool initialise(HWND dialog);
  void accept();
  void cancel();

  static CDialogInstances instances;

  bool accepted = false;
  CWStringBuf<50> caption;
  CWStringBuf<CCustomStatus::TEXT_CAPACITY> initialText;
  CWStringBuf<CCustomStatus::TEXT_CAPACITY> resultText;
  std::int32_t type = NO_TYPE;
  HWND typeList = nullptr;
  HWND textEdit = nullptr;
  std::int32_t protocol;
  CApplication* application;
  HTREEITEM replacedItem = nullptr;
  CCustomStatusStore* storeInUse = nullptr;
};
