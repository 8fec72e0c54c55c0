// CRenameContactDialog: shows a contact's id and name and asks for its new name. OK takes the
// trimmed name when it is neither empty nor longer than the service allows; otherwise it says
// so and stays open.
#pragma once

#include <cstdint>

#include "core/contact_record.h"
#include "core/wide_string.h"
#include "platform/types.h"
#include "ui/dialog.h"
#include "ui/dialog_instances.h"

class CAccountsDialogHost;

class CRenameContactDialog : public CDialog {
 public:
  static constexpr std::int32_t TEMPLATE_ID = 142;
  static constexpr std::int32_t MENU_BAR_ID = 124;
  static constexpr std::int32_t CONTACT_ID_ITEM = 1015;
  static constexpr std::int32_t NAME_ITEM = 1017;
  static constexpr std::int32_t NEW_NAME_ITEM = 1020;
  static constexpr std::int32_t COMMAND_OK = 40055;
  static constexpr std::int32_t COMMAND_CANCEL = 40058;

  // The record is copied.
  CRenameContactDialog(const CContactRecord& record, CAccountsDialogHost* application);
  ~CRenameContactDialog() override;

  // Runs the dialog modally; -1 when it could not be shown.
  INT_PTR run();

  bool isConfirmed() const { return confirmed; }
  // The contact; once confirmed, its name is the new name (UTF-8).
  const CContactRecord& getContact() const { return contact; }

  static CRenameContactDialog* current();
  static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  INT_PTR handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  bool initialise(HWND dialog);
  void accept();

  static CDialogInstances instances;

  bool confirmed = false;
  CContactRecord contact;
  CAccountsDialogHost* application;
  CWStringBuf<50> caption;
};
