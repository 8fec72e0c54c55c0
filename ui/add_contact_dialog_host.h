// CAddContactDialogHost: what the add-contact dialog uses of the program around it: the
// contact-list window's view of the services (which are connected, which groups they have),
// the stored own accounts and short messages to the user. The application implements it over
// its contact-list window; without a contact-list window no service counts as connected and
// no service has groups.
#pragma once

#include <cstdint>

#include "core/contact_record.h"
#include "ui/accounts_dialog_host.h"

class CSettings;

class CAddContactDialogHost : public CAccountsDialogHost {
 public:
  // The contact-list window shows the service as connected.
  virtual bool isProtocolConnected(std::int32_t protocol) = 0;
  // The service's groups (group id to group record) as the contact-list window keeps them;
  // null when there is no contact-list window.
  virtual CContactMap* groupMap(std::int32_t protocol) = 0;
  // The settings store that holds the user's own accounts; null when there is none.
  virtual CSettings* accountSettings() = 0;
};
