// CAuthorizationRequestDialog: asks whether a contact who wants to add the user may do so,
// and whether to add them back. Its copy of the request carries the answer as its event
// code: EVENT_AUTHORIZATION_DENY until the user accepts, then EVENT_AUTHORIZATION_ACCEPT.
#pragma once

#include <cstdint>

#include "core/contact_record.h"
#include "ui/dialog.h"
#include "ui/dialog_instances.h"

class CApplication;

class CAuthorizationRequestDialog : public CDialog {
 public:
  static constexpr std::int32_t TEMPLATE_ID = 143;
  static constexpr std::int32_t MENU_BAR_ID = 185;
  static constexpr std::int32_t TEXT_ITEM = 1021;
  static constexpr std::int32_t ALSO_ADD_ITEM = 1022;
  static constexpr std::int32_t COMMAND_ACCEPT = 40075;
  static constexpr std::int32_t COMMAND_DENY = 40078;

  CAuthorizationRequestDialog(const CContactRecord& requestRecord, CApplication* application);
  ~CAuthorizationRequestDialog() override;

  // Runs the dialog modally; -1 when it could not be shown.
  INT_PTR run();
  // The user accepted and asked to add the requester to the own list as well.
  bool alsoAdd() const { return alsoAddWanted; }
  // The request with the answer as its event code.
  CContactRecord& request() { return requestCopy; }
  const CContactRecord& request() const { return requestCopy; }
  CApplication* owner() const { return application; }

  static CAuthorizationRequestDialog* current();
  static void makeCurrent(CAuthorizationRequestDialog* dialog);

  static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  INT_PTR handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void showRequest(HWND dialog);
  void finish(bool accepted);

  static CDialogInstances instances;

  bool alsoAddWanted = false;
  CContactRecord requestCopy;
  HWND textItem = nullptr;
  CApplication* application;
};
