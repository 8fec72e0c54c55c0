// The dialogs through which the user edits accounts and contacts.
#include "ui/application.h"

// TODO: the add-contact, rename and accounts dialogs.
void CApplication::showAddContactDialog(const CContactRecord&) {}
void CApplication::showRenameContactDialog(const CContactRecord&) {}
void CApplication::showAccountSettings(std::int32_t) {}
bool CApplication::askConnectAll(bool&) { return false; }
