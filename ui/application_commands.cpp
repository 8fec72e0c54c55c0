// What the user asks the application for: connections, contacts, accounts, the option and
// custom status dialogs and the chat window.
#include "core/con_info.h"
#include "core/session_codes.h"
#include "core/session_hub.h"
#include "core/settings.h"
#include "core/text_conversion.h"
#include "ui/application.h"
#include "ui/application_event_sink.h"
#include "ui/connection_options_dialog.h"
#include "ui/contact_list_options_dialog.h"
#include "ui/conversation_manager.h"
#include "ui/custom_status_dialog.h"
#include "ui/custom_status_store.h"
#include "ui/encoding_options_dialog.h"
#include "ui/main_window.h"
#include "ui/modal_window_host.h"
#include "ui/sound_options_dialog.h"
#include "ui/status_menu_updater.h"

namespace {

// A status text as the account keeps it: at most 255 units, then UTF-8 of at most 255 bytes.
void statusTextToUtf8(const CWString* text, CByteString& out) {
  out.clear();
  if (text == nullptr) return;
  CWStringBuf<CApplication::STATUS_TEXT_CAPACITY> units(*text);
  utf16ToUtf8(units, out);
}

}  // namespace

// Stored account data is loaded first and the requested status laid over it, so the hub gets both
// in one record. A null statusText keeps whatever status text loadAccount put there, while an
// empty one replaces it with an empty text. Without a hub or settings nothing happens.
void CApplication::connectProtocol(std::int32_t protocol, std::int32_t status,
                                   const CWString* statusText) {
  if (hub == nullptr || settingsStore == nullptr) return;
  CConInfo account;
  settingsStore->loadAccount(account, protocol);
  account.setStatus(status);
  if (statusText != nullptr) {
    CByteStringBuf<STATUS_TEXT_CAPACITY> text;
    statusTextToUtf8(statusText, text);
    account.setStatusText(text);
  }
  hub->connect(account);
  // Runs after hub->connect, so the disconnected event follows the attempt and does not precede
  // it. The notice needs both a login and a password: an account lacking either gets no word about
  // availability from here.
  if (!hasSessionCreator(protocol) && !account.getLogin().isEmpty() &&
      !account.getPassword().isEmpty()) {
    // This build has no client for the service: say so, and leave it offline rather than
    // connecting for ever.
    CContactRecord offline(protocol);
    offline.setEventCode(EVENT_DISCONNECTED);
    hub->dispatchEvent(offline);
    CWStringBuf<INFO_TEXT_CAPACITY> text;
    text.append(CApplicationEventSink::protocolDisplayName(protocol));
    text.append(u" is not available in this version of Vux."_ws);
    postInfoMessage(text, STYLE_WARNING);
  }
}

// Unlike in connectProtocol, a null statusText does not keep an earlier text: statusTextToUtf8
// clears its output and returns, so the hub receives an empty one.
void CApplication::changeProtocolStatus(std::int32_t protocol, std::int32_t status,
                                        const CWString* statusText) {
  if (hub == nullptr) return;
  CByteStringBuf<STATUS_TEXT_CAPACITY> text;
  statusTextToUtf8(statusText, text);
  hub->setStatus(protocol, status, text);
}

void CApplication::disconnectProtocol(std::int32_t protocol) {
  // onProtocolDisconnected makes this same call, so onProtocolOffline has to bear being run twice
  // for one service.
  if (conversations != nullptr) conversations->onProtocolOffline(protocol);
  if (hub != nullptr) hub->disconnect(protocol, false);
}

void CApplication::removeContact(CContactRecord& contact) {
  if (hub != nullptr) hub->removeContact(contact);
}

bool CApplication::isAnyProtocolConnected() {
  if (mainWindowObjectPtr == nullptr) return false;
  // Relies on the service codes being consecutive from PROTOCOL_ICQ to PROTOCOL_GOOGLE_TALK; a
  // code outside that range is not counted.
  for (std::int32_t protocol = PROTOCOL_ICQ; protocol <= PROTOCOL_GOOGLE_TALK; ++protocol) {
    if (mainWindowObjectPtr->isProtocolConnected(protocol)) return true;
  }
  return false;
}

void CApplication::showCustomStatusDialog(std::int32_t protocol) {
  // Without a store there are no custom statuses to show.
  if (statusStore == nullptr) return;
  auto* dialog = new CCustomStatusDialog(this, protocol);
  dialog->run();
  delete dialog;
}

void CApplication::showConnectionOptions() {
  auto* dialog = new CConnectionOptionsDialog();
  // The settings have to be handed over before run, because the dialog is deleted as soon as run
  // returns. The three option dialogs below keep the same order.
  dialog->setSettings(settingsStore);
  dialog->run();
  delete dialog;
}

void CApplication::showContactListOptions() {
  auto* dialog = new CContactListOptionsDialog();
  dialog->setSettings(settingsStore);
  dialog->run();
  delete dialog;
}

void CApplication::showEncodingOptions() {
  auto* dialog = new CEncodingOptionsDialog();
  dialog->setSettings(settingsStore);
  dialog->run();
  delete dialog;
}

void CApplication::showSoundOptions() {
  auto* dialog = new CSoundOptionsDialog();
  dialog->setSettings(settingsStore);
  dialog->run();
  delete dialog;
}

// Goes through ensureConversationManager and not the conversations member, which can still be null
// here.
void CApplication::showChatWindow() { ensureConversationManager()->showChatWindow(); }

void CApplication::openChatWithContact(const CContactRecord& contact) {
  const CContactRecord copy(contact);
  ensureConversationManager()->openChat(copy);
}

// The two halves are independent: without settings the hub still gets the change, and without a
// hub it is only stored.
void CApplication::setKeepAlive(bool on) {
  if (settingsStore != nullptr) settingsStore->setKeepAlive(on ? 1 : 0);
  if (hub != nullptr) hub->setKeepAlive(on);
}

void CApplication::setPhoneCall(bool) {}

// No conversation manager means no conversation with unread messages, and merely asking does not
// create one.
bool CApplication::hasUnreadMessages(const CContactRecord& contact) {
  if (conversations == nullptr) return false;
  return conversations->hasUnread(contact.getContactId(), contact.getProtocol());
}

// The flag decides whether onAccountIncomplete shows its box, so a caller that switches it on has
// to switch it off again.
void CApplication::setSinkInteractive(bool on) {
  if (sink != nullptr) sink->setInteractive(on);
}

void CApplication::createCustomStatuses() {
  // The updater needs the window's menu bar, so the main window must exist first. An existing
  // store makes a second call do nothing.
  if (mainWindowObjectPtr == nullptr || statusStore != nullptr) return;
  statusStore = new CCustomStatusStore(new CStatusMenuUpdater(mainWindowObjectPtr->menuBar(), this));
  // Loading comes before building, so that the menus are built with the statuses from the file.
  statusStore->loadFile();
  statusStore->buildMenus();
}
