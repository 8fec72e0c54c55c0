// CAddContactDialogOwner: the application as the account and contact dialogs see it: its
// information line, its settings store and its contact-list window's services and groups.
// A dialog's caller builds one over the application and hands it to the dialog:
//
//   CAddContactDialogOwner owner(this);
//   CAccountsDialog dialog(protocol, &owner);
#pragma once

#include <cstdint>

#include "ui/add_contact_dialog_host.h"

class CApplication;

class CAddContactDialogOwner : public CAddContactDialogHost {
 public:
  explicit CAddContactDialogOwner(CApplication* application) : app(application) {}

  void postInfoMessage(std::int32_t stringId, std::int32_t style) override;
  bool isProtocolConnected(std::int32_t protocol) override;
  CContactMap* groupMap(std::int32_t protocol) override;
  CSettings* accountSettings() override;

 private:
  CApplication* app;
};
