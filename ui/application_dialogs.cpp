// The dialogs through which the user edits accounts and contacts.
#include "core/session_codes.h"
#include "core/session_hub.h"
#include "core/settings.h"
#include "ui/accounts_dialog.h"
#include "ui/add_contact_dialog.h"
#include "ui/add_contact_dialog_owner.h"
#include "ui/application.h"
#include "ui/checkbox_message_dialog.h"
#include "ui/main_window.h"
#include "ui/modal_window_host.h"
#include "ui/rename_contact_dialog.h"

// Needs at least one connected service. A confirmed contact goes to the hub, unless the window
// already lists it: then it comes back as an already listed event and nothing is added.
void CApplication::showAddContactDialog(const CContactRecord& record) {
  if (!isAnyProtocolConnected()) {
    showNotConnectedMessage();
    return;
  }
  // The record may belong to a dialog or a queue that the nested loop changes.
  const CContactRecord start(record);
  CAddContactDialogOwner owner(this);
  auto* dialog = new CAddContactDialog(&owner);
  // The serial ties this entry to the drop after run. The drop must precede the delete, or the
  // modal window stack could keep a pointer to a dead dialog.
  const std::int32_t serial = pushModalWindow(MODAL_ADD_CONTACT, dialog);
  // A record without an id stands for no particular contact, so the dialog then starts without a
  // preset.
  if (!start.getContactId().isEmpty()) dialog->setContact(start);
  dialog->run();
  dropModalWindowIfLeft(serial, dialog);
  if (dialog->isConfirmed()) {
    CContactRecord contact(dialog->getContact());
    // Without a main window the list cannot be checked, and the contact is treated as already
    // listed.
    if (mainWindowObjectPtr == nullptr || mainWindowObjectPtr->isContactListed(contact)) {
      contact.setEventCode(EVENT_CONTACT_ALREADY_LISTED);
      if (hub != nullptr) hub->dispatchEvent(contact);
    } else if (hub != nullptr) {
      hub->addContact(contact);
    }
  }
  delete dialog;
}

void CApplication::showRenameContactDialog(const CContactRecord& record) {
  CAddContactDialogOwner owner(this);
  auto* dialog = new CRenameContactDialog(record, &owner);
  dialog->run();
  // The name is not changed here: the hub gets the request, and list, window and conversations
  // take the new name in onContactRenamed.
  if (dialog->isConfirmed() && hub != nullptr) {
    CContactRecord contact(dialog->getContact());
    hub->renameContact(contact);
  }
  delete dialog;
}

// Returns whether the question was answered; all is written only in that case. The caller must
// have checked settingsStore, as showAccountSettings does.
bool CApplication::askConnectAll(bool& all) {
  CWStringBuf<50> caption;
  caption.loadString(STRING_CAPTION);
  auto* question = new CCheckboxMessageDialog(caption, CONNECT_QUESTION_MENU_BAR);
  CWStringBuf<200> text;
  text.loadString(STRING_ASK_CONNECT_ALL);
  question->setText(text);
  CWStringBuf<200> checkboxText;
  checkboxText.loadString(STRING_DO_NOT_ASK_AGAIN);
  question->setCheckboxText(checkboxText);
  const std::int32_t serial = pushModalWindow(MODAL_CHECKBOX_MESSAGE, question);
  const INT_PTR shown = question->run();
  dropModalWindowIfLeft(serial, question);
  // A question that never showed has no answer to store or act on.
  const bool answered = shown != -1;
  if (answered) {
    // A nonzero ShowConnectTransport means that the question is skipped. With the box ticked and a
    // result of zero, both settings become 1, and the next save and connect takes all services
    // without asking.
    settingsStore->setInt("ShowConnectTransport"_bs, question->isChecked() ? 1 : 0);
    all = !question->result();
    settingsStore->setInt("LastConnectSel"_bs, all ? 1 : 0);
  }
  delete question;
  return answered;
}

void CApplication::showAccountSettings(std::int32_t protocol) {
  if (settingsStore == nullptr) return;
  CAddContactDialogOwner owner(this);
  auto* dialog = new CAccountsDialog(protocol, &owner);
  dialog->setSettings(settingsStore);
  dialog->run();
  if (!dialog->isSaveAndConnect()) {
    delete dialog;
    return;
  }
  bool all = false;
  // Becomes false only when the question could not be shown, and then no service is connected or
  // disconnected.
  bool decided = true;
  if (dialog->isConnectAll()) {
    all = true;
  } else if (settingsStore->getInt("ShowConnectTransport"_bs) != 0) {
    all = settingsStore->getInt("LastConnectSel"_bs) != 0;
  } else {
    decided = askConnectAll(all);
  }
  CMainWindow* window = mainWindowObjectPtr;
  if (decided && window != nullptr) {
    if (all) {
      for (std::int32_t p = PROTOCOL_ICQ; p <= PROTOCOL_GOOGLE_TALK; ++p) {
        const bool changed = dialog->wasChanged(p);
        const bool connected = window->isProtocolConnected(p);
        // A connected service with changed data is restarted to pick it up, an offline one is
        // connected whether changed or not, and a connected, unchanged one is left alone.
        if (changed && connected) {
          window->disconnectProtocol(p);
          window->reconnectProtocol(p);
        } else if (!connected) {
          window->reconnectProtocol(p);
        }
      }
    } else {
      const std::int32_t shown = dialog->selectedProtocol();
      if (shown >= PROTOCOL_ICQ && shown <= PROTOCOL_GOOGLE_TALK) {
        if (dialog->wasChanged(shown) && window->isProtocolConnected(shown)) {
          window->disconnectProtocol(shown);
        }
        if (!window->isProtocolConnected(shown)) window->reconnectProtocol(shown);
      }
    }
  }
  // The dialog has to live until here, because wasChanged and selectedProtocol are read while
  // connecting.
  delete dialog;
}
