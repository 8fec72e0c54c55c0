// What the contact-list window hands to the application: the commands that open dialogs or the
// chat window, the service connections, the contact commands and the focus forwarding.
#include <algorithm>

#include "core/process_globals.h"
#include "core/session_codes.h"
#include "core/settings.h"
#include "core/text_conversion.h"
#include "ui/about_dialog.h"
#include "ui/accounts_dialog.h"
#include "ui/add_contact_dialog.h"
#include "ui/application.h"
#include "ui/authorization_request_dialog.h"
#include "ui/chat_window.h"
#include "ui/checkbox_message_dialog.h"
#include "ui/connection_options_dialog.h"
#include "ui/contact_list_options_dialog.h"
#include "ui/custom_status.h"
#include "ui/custom_status_dialog.h"
#include "ui/custom_status_edit_dialog.h"
#include "ui/custom_status_store.h"
#include "ui/encoding_options_dialog.h"
#include "ui/error_details_dialog.h"
#include "ui/error_report.h"
#include "ui/main_window.h"
#include "ui/rename_contact_dialog.h"
#include "ui/sound_options_dialog.h"
#include "ui/support_page.h"


namespace {

// Pairs a command id with the service it acts on; runApplicationCommand scans tables of these from
// the top and takes the first match.
struct ProtocolCommand {
  std::int32_t command;
  std::int32_t protocol;
};

constexpr ProtocolCommand kAccountCommands[] = {
    {40046, PROTOCOL_MSN},    {40047, PROTOCOL_YAHOO},  {40049, PROTOCOL_ICQ},
    {40051, PROTOCOL_AOL},    {40165, PROTOCOL_JABBER}, {40180, PROTOCOL_GOOGLE_TALK},
};

// ICQ has no row here, so its number opens no custom status dialog through this table.
constexpr ProtocolCommand kCustomStatusCommands[] = {
    {40238, PROTOCOL_JABBER}, {40239, PROTOCOL_AOL},   {40241, PROTOCOL_GOOGLE_TALK},
    {40242, PROTOCOL_YAHOO},  {40243, PROTOCOL_MSN},
};

}  // namespace

// Gives null without an application, so callers test the result before they read or write a
// setting.
CSettings* CMainWindow::settings() const { return app != nullptr ? app->settings() : nullptr; }

// Without an application a contact counts as having nothing unread, which lets the list code ask
// at any time.
bool CMainWindow::hasUnread(const CContactRecord& record) {
  return app != nullptr && app->hasUnreadMessages(record);
}

void CMainWindow::setSinkInteractive(bool on) {
  if (app != nullptr) app->setSinkInteractive(on);
}

void CMainWindow::connectService(std::int32_t protocol, std::int32_t status,
                                 const CWString& text) {
  if (app != nullptr) app->connectProtocol(protocol, status, &text);
}

void CMainWindow::changeServiceStatus(std::int32_t protocol, std::int32_t status,
                                      const CWString& text) {
  if (app != nullptr) app->changeProtocolStatus(protocol, status, &text);
}

void CMainWindow::disconnectService(std::int32_t protocol) {
  if (app != nullptr) app->disconnectProtocol(protocol);
}

bool CMainWindow::anyServiceConnected() const {
  return app != nullptr && app->isAnyProtocolConnected();
}

void CMainWindow::showNoAccountMessage() {
  if (app != nullptr) app->showNoAccountMessage();
}

void CMainWindow::showAccountSettings(std::int32_t protocol) {
  if (app != nullptr) app->showAccountSettings(protocol);
}

void CMainWindow::createCustomStatuses() {
  if (app != nullptr) app->createCustomStatuses();
}

void CMainWindow::setKeepAlive(bool on) {
  if (app != nullptr) app->setKeepAlive(on);
}

void CMainWindow::setPhoneCall(bool on) {
  if (app != nullptr) app->setPhoneCall(on);
}

// Returns whether the command was handled. False means that it matched no table row and no case,
// or that there is no application to carry it out.
bool CMainWindow::runApplicationCommand(std::int32_t command) {
  // This table is scanned ahead of the null test on app, so a match gives true even without an
  // application; showAccountSettings then does nothing. Command 40049, for example, ends as
  // showAccountSettings(PROTOCOL_ICQ).
  for (const ProtocolCommand& entry : kAccountCommands) {
    if (entry.command != command) continue;
    showAccountSettings(entry.protocol);
    return true;
  }
  // Everything below calls app directly, so this test has to stay ahead of the second table and
  // the switch.
  if (app == nullptr) return false;
  for (const ProtocolCommand& entry : kCustomStatusCommands) {
    if (entry.command != command) continue;
    app->showCustomStatusDialog(entry.protocol);
    return true;
  }
  switch (command) {
    case 40013:
      app->showChatWindow();
      return true;
    case 40085:
      // The command carries no contact, so a default-constructed record is passed.
      app->showAddContactDialog(CContactRecord());
      return true;
    case 40240:
      app->showSoundOptions();
      return true;
    case 40248:
      app->showContactListOptions();
      return true;
    case 40249:
      app->showEncodingOptions();
      return true;
    case 40250:
      app->showConnectionOptions();
      return true;
    default:
      return false;
  }
}

// False covers three cases: no application, no store, or no entry with this command id. True says
// only that an entry was found and its status requested, not that the service accepted it.
bool CMainWindow::applyCustomStatusCommand(std::int32_t command) {
  CCustomStatusStore* store = app != nullptr ? app->customStatusStore() : nullptr;
  if (store == nullptr) return false;
  const CCustomStatus* entry = store->findByCommandId(command);
  if (entry == nullptr) return false;
  // Copied first: connecting may run dialogs that change the store.
  const std::int32_t protocol = entry->protocol;
  const std::int32_t type = entry->type;
  CWStringBuf<CCustomStatus::TEXT_CAPACITY> text;
  text.assign(entry->text);
  setProtocolStatus(protocol, type, true, text);
  return true;
}

void CMainWindow::openSupportPage() {
  CSettings* store = settings();
  if (store == nullptr) return;
  CErrorReport report(CErrorReport::KIND_NONE);
  // Protocol 0 lies below the range 1 to PROTOCOL_COUNT that lists() accepts, so the report names
  // no service. The call after it needs the leading ::, since the member of the same name would
  // otherwise hide the free function.
  report.setProtocol(0);
  ::openSupportPage(report, *store);
}

void CMainWindow::renameSelectedContact() {
  if (app == nullptr) return;
  // One connected service of any kind is enough to pass; the contact's own service is not looked
  // at here.
  if (!app->isAnyProtocolConnected()) {
    app->showNotConnectedMessage();
    return;
  }
  const CContactRecord* selected = selectedContact();
  if (selected == nullptr) return;
  // selected points into the contact map, so the dialog gets a copy that stays valid if the list
  // changes meanwhile.
  const CContactRecord contact(*selected);
  // Contacts of these two services get a warning instead of the dialog, and this is decided before
  // the id is looked at.
  if (contact.getProtocol() == PROTOCOL_AOL || contact.getProtocol() == PROTOCOL_YAHOO) {
    app->postInfoMessage(40120, CApplication::STYLE_WARNING);
    return;
  }
  if (!contact.getContactId().isEmpty()) app->showRenameContactDialog(contact);
}

void CMainWindow::removeSelectedContact() {
  if (app == nullptr) return;
  if (!app->isAnyProtocolConnected()) {
    app->showNotConnectedMessage();
    return;
  }
  const CContactRecord* selected = selectedContact();
  if (selected == nullptr) return;
  // The question runs a loop of its own, during which the list may change.
  CContactRecord contact(*selected);

  // At most 200 units of question, and room for the terminator after them.
  constexpr std::int32_t kQuestionUnits = 200;
  // The question is joined from text 40253, the contact id and text 40254, in that order.
  CWStringBuf<kQuestionUnits + 1> question;
  CWStringBuf<200> before;
  before.loadString(40253);
  question.assign(before);
  CWStringBuf<50> id;
  utf8ToUtf16(contact.getContactId(), id);
  // The room left is worked out anew before each append, and the part is cut to it. With 30 units
  // of opening text and an id of 49, the closing text may take 200 - 79 = 121 units.
  question.appendChars(id.data(), std::min(id.length(), kQuestionUnits - question.length()));
  CWStringBuf<100> after;
  after.loadString(40254);
  question.appendChars(after.data(), std::min(after.length(), kQuestionUnits - question.length()));
  CWStringBuf<50> caption;
  caption.loadString(40122);
  // The box has no owner window, so the contact removed is the copy taken above, whatever is
  // selected by then. An answer other than Yes, or a box that could not be shown, leaves the
  // contact in place.
  if (MessageBoxW(nullptr, question.cStr(), caption.cStr(), MB_YESNO | MB_ICONQUESTION) ==
      IDYES) {
    app->removeContact(contact);
  }
}

// Unlike renaming and removing, this asks for no connected service; only an empty id or a missing
// selection stops it.
void CMainWindow::openSelectedContact() {
  if (app == nullptr) return;
  const CContactRecord* selected = selectedContact();
  if (selected == nullptr || selected->getContactId().isEmpty()) return;
  const CContactRecord contact(*selected);
  app->openChatWithContact(contact);
}

void CMainWindow::showAboutDialog() {
  CAboutDialog about;
  about.run();
}

// Tries three sources in turn and stops at the first that yields a window: the open chat, the
// dialogs that report themselves as current, then the top of the modal stack.
void CMainWindow::forwardFocus() {
  CChatWindow* chat = CChatWindow::current();
  if (chat != nullptr && chat->isOpen()) {
    chat->bringToFront();
    return;
  }
  // The dialogs in the order in which one may be open over another.
  CDialog* open[] = {
      CAccountsDialog::current(),           CConnectionOptionsDialog::current(),
      CEncodingOptionsDialog::current(),    CContactListOptionsDialog::current(),
      CAboutDialog::current(),              CErrorDetailsDialog::current(),
      CSoundOptionsDialog::current(),       CAuthorizationRequestDialog::current(),
      CCheckboxMessageDialog::current(),    CAddContactDialog::current(),
      CRenameContactDialog::current(),      CCustomStatusDialog::current(),
      CCustomStatusEditDialog::current(),
  };
  // The first non-null entry wins. If both the sound options and the custom status dialog are
  // current, the sound options come forward, being earlier in the array.
  for (CDialog* dialog : open) {
    if (dialog != nullptr) {
      dialog->bringToFront();
      return;
    }
  }
  // Reached only when none of the dialog classes above has a current dialog; the stack may still
  // know one.
  const ModalWindowEntry* top = modalStack.top();
  if (top == nullptr || top->dialog == nullptr) return;
  // The type stored at the push is what makes each static_cast valid, so a dialog must be pushed
  // with the type of its own class. Types without a case are only brought to the front.
  switch (top->type) {
    case MODAL_AUTHORIZATION_REQUEST:
      CAuthorizationRequestDialog::makeCurrent(
          static_cast<CAuthorizationRequestDialog*>(top->dialog));
      break;
    case MODAL_CHECKBOX_MESSAGE:
      CCheckboxMessageDialog::makeCurrent(static_cast<CCheckboxMessageDialog*>(top->dialog));
      break;
    default:
      break;
  }
  top->dialog->bringToFront();
}
