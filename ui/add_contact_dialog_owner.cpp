/*
 * Forwards the dialogs' requests to the application, looking up its contact-list window or
 * settings store afresh at each call; without an application or window the answer is false or
 * null, and without an application a message is dropped.
 */
#include "ui/add_contact_dialog_owner.h"

#include "ui/application.h"
#include "ui/main_window.h"

void CAddContactDialogOwner::postInfoMessage(std::int32_t stringId, std::int32_t style) {
  if (app != nullptr) app->postInfoMessage(stringId, style);
}

bool CAddContactDialogOwner::isProtocolConnected(std::int32_t protocol) {
  CMainWindow* window = app != nullptr ? app->mainWindowObject() : nullptr;
  return window != nullptr && window->isProtocolConnected(protocol);
}

CContactMap* CAddContactDialogOwner::groupMap(std::int32_t protocol) {
  CMainWindow* window = app != nullptr ? app->mainWindowObject() : nullptr;
  return window != nullptr ? &window->groupMap(protocol) : nullptr;
}

CSettings* CAddContactDialogOwner::accountSettings() {
  return app != nullptr ? app->settings() : nullptr;
}
