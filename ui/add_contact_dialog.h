// CAddContactDialog: asks for a new contact of one of the connected services: the service,
// the contact's id, a nickname and one of the service's groups. OK checks the input, refusing
// with a message and staying open, and fills the contact record that the caller hands to the
// session hub. The caller pushes the dialog on the modal window stack; the dialog pops it
// whenever it ends.
#pragma once

#include <cstdint>

#include "core/contact_record.h"
#include "core/pointer_array.h"
#include "core/wide_string.h"
#include "platform/types.h"
#include "ui/dialog.h"
#include "ui/dialog_instances.h"

class CAddContactDialogHost;

class CAddContactDialog : public CDialog {
 public:
  static constexpr std::int32_t TEMPLATE_ID = 141;
  static constexpr std::int32_t MENU_BAR_ID = 124;
  static constexpr std::int32_t PROTOCOL_LIST_ITEM = 1000;
  static constexpr std::int32_t CONTACT_ID_ITEM = 1013;
  static constexpr std::int32_t NICKNAME_ITEM = 1014;
  static constexpr std::int32_t NICKNAME_LABEL_ITEM = 1016;
  static constexpr std::int32_t GROUP_LIST_ITEM = 1025;
  static constexpr std::int32_t COMMAND_OK = 40055;
  static constexpr std::int32_t COMMAND_CANCEL = 40058;

  // mainWindow: the program around the dialog; may be null (no service is then offered).
  explicit CAddContactDialog(CAddContactDialogHost* mainWindow);
  ~CAddContactDialog() override;

  // A known contact to start from: its service is preselected and its id filled in. Copies
  // every field but the event code.
  void setContact(const CContactRecord& record);
  // Runs the dialog modally; -1 when it could not be shown.
  INT_PTR run();

  // True exactly when the dialog ended through a successful OK; then contact() is filled.
  bool isConfirmed() const { return confirmed; }
  const CContactRecord& getContact() const { return contact; }

  static CAddContactDialog* current();
  static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  INT_PTR handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  bool initialise(HWND dialog);
  void onProtocolSelected();
  void fillGroups(std::int32_t protocol);
  std::int32_t selectedProtocol() const;
  void accept();
  void finish();
  void showMessage(std::int32_t stringId, std::int32_t style);

  static CDialogInstances instances;

  CContactRecord contact;
  bool confirmed = false;
  CWStringBuf<50> caption;
  HWND groupList = nullptr;
  HWND nicknameEdit = nullptr;
  HWND contactIdEdit = nullptr;
  HWND protocolList = nullptr;
  CAddContactDialogHost* mainWindow;
  CStrArray groupIds;
};
