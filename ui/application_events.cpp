// What the application does with the events the sessions report: the contact list, the
// conversations, the questions to the user and the notifications.
#include "core/con_info.h"
#include "core/session_codes.h"
#include "core/session_hub.h"
#include "core/settings.h"
#include "core/text_conversion.h"
#include "platform/user/user.h"
#include "ui/application.h"
#include "ui/application_event_sink.h"
#include "ui/authorization_request_dialog.h"
#include "ui/conversation_manager.h"
#include "ui/conversation_window.h"
#include "ui/main_window.h"
#include "ui/modal_window_host.h"
#include "ui/notifications.h"

namespace {

// Plays a sound file named by a UTF-8 setting.
void playSoundSetting(CSettings& settings, const CByteString& key) {
  CByteStringBuf<CSettings::RECORD_LIMIT> file;
  settings.getString(key, file);
  CWStringBuf<CApplication::SOUND_PATH_CAPACITY> name;
  utf8ToUtf16(file, name);
  playSoundFile(name);
}

}  // namespace

// The application's copy of the contact list, which the hub and the sessions read, follows
// the list the sessions report: one entry per service and contact id.
std::int32_t CApplication::findListedIndex(const CByteString& contactId, std::int32_t protocol) {
  // top() is the index of the last entry and is negative for an empty list, so the loop then does
  // not run and the result is -1. Null cells are skipped, which lets callers use the cell at a
  // returned index without a check.
  for (std::int32_t i = 0; i <= contactList.top(); ++i) {
    const CContactRecord* listed = contactList.cell(i);
    if (listed != nullptr && listed->getProtocol() == protocol &&
        listed->getContactId() == contactId) {
      return i;
    }
  }
  return -1;
}

// Corrects the group in the caller's record itself, so that list and window see the same group.
// The missing id is tested last and wins: a record with group "~" and no group id ends up in the
// unsorted group, not in "common".
void CApplication::onContactAdded(CContactRecord& record) {
  if (record.getGroupName() == "~"_bs) record.setGroupName("common"_bs);
  if (record.getGroupId().isEmpty()) {
    record.setGroupName(CByteString::fromCString(kUnsortedGroupName));
    record.setGroupId(CByteString::fromCString(kUnsortedGroupId));
  }
  const std::int32_t index = findListedIndex(record.getContactId(), record.getProtocol());
  // A contact already in the list keeps its old entry there; only the window receives the new
  // record.
  if (index < 0) {
    contactList.append(record);
  }
  if (mainWindowObjectPtr != nullptr) mainWindowObjectPtr->addContact(record);
}

void CApplication::onContactRemoved(CContactRecord& record) {
  const std::int32_t index = findListedIndex(record.getContactId(), record.getProtocol());
  // The entry goes before the window and the conversations are told, so code run by their nested
  // loops no longer finds the contact in the list.
  if (index >= 0) contactList.removeAt(index);
  // Read before the window and the conversations act: both may run nested loops.
  const CByteStringBuf<CContactRecord::CONTACT_ID_CAPACITY> contactId(record.getContactId());
  const std::int32_t protocol = record.getProtocol();
  if (mainWindowObjectPtr != nullptr) mainWindowObjectPtr->removeContact(record);
  if (conversations != nullptr) conversations->onContactRemoved(contactId, protocol);
}

void CApplication::onContactRenamed(CContactRecord& record) {
  const std::int32_t index = findListedIndex(record.getContactId(), record.getProtocol());
  if (index >= 0) contactList.cell(index)->setName(record.getName());
  if (mainWindowObjectPtr != nullptr) mainWindowObjectPtr->renameContact(record);
  if (conversations != nullptr) conversations->onContactRenamed(record);
}

void CApplication::onContactStatusChanged(CContactRecord& record) {
  // Must be worked out before updateContact, which would overwrite the old status it is compared
  // with. Status 0 counts as offline: a change from 0 to a nonzero status gives true, one between
  // two nonzero statuses gives false, and a contact the window does not know counts as having come
  // online.
  bool cameOnline = false;
  if (record.getStatus() != 0) {
    const CContactRecord* stored =
        mainWindowObjectPtr != nullptr
            ? mainWindowObjectPtr->findContact(record.getContactId(), record.getProtocol())
            : nullptr;
    cameOnline = stored == nullptr || stored->getStatus() == 0;
  }
  const std::int32_t index = findListedIndex(record.getContactId(), record.getProtocol());
  if (index >= 0) contactList.cell(index)->setStatus(record.getStatus());
  if (mainWindowObjectPtr != nullptr) mainWindowObjectPtr->updateContact(record);
  if (conversations != nullptr) conversations->onContactStatusChanged(record);
  if (cameOnline && settingsStore != nullptr) {
    if (settingsStore->getUserOnlineSound()) playSoundSetting(*settingsStore, "UserOnlineSoundFile"_bs);
    if (settingsStore->getUserOnlineVibrate()) vibrateBriefly();
  }
}

void CApplication::onStatusTextChanged(CContactRecord& record) {
  // Status texts of other services are ignored.
  if (record.getProtocol() != PROTOCOL_MSN) return;
  const CContactRecord copy(record);
  if (mainWindowObjectPtr != nullptr) mainWindowObjectPtr->setContactStatusText(copy);
}

void CApplication::onProtocolDisconnected(CContactRecord& record) {
  const std::int32_t protocol = record.getProtocol();
  // The service's contacts leave the application's list with its session.
  for (std::int32_t i = contactList.top(); i >= 0; --i) {
    const CContactRecord* listed = contactList.cell(i);
    if (listed == nullptr || listed->getProtocol() == protocol) contactList.removeAt(i);
  }
  if (conversations != nullptr) conversations->onProtocolOffline(protocol);
  if (mainWindowObjectPtr != nullptr) mainWindowObjectPtr->onProtocolDisconnected(record);
}

void CApplication::onProtocolConnected(CContactRecord& record) {
  if (mainWindowObjectPtr != nullptr) mainWindowObjectPtr->onProtocolConnected(record);
}

void CApplication::onProtocolConnecting(CConInfo& account) {
  if (mainWindowObjectPtr != nullptr) mainWindowObjectPtr->onProtocolConnecting(account.getProtocol());
}

void CApplication::onConnectionLost(CContactRecord&) {}
void CApplication::onContactBlocked(CContactRecord&) {}
void CApplication::onContactAllowed(CContactRecord&) {}

// A code outside the known services cannot narrow the search, so the id alone decides then.
// Without a main window nobody counts as listed.
bool CApplication::isListed(const CByteString& contactId, std::int32_t protocol) {
  if (mainWindowObjectPtr == nullptr) return false;
  if (protocol >= PROTOCOL_ICQ && protocol <= PROTOCOL_GOOGLE_TALK) {
    return mainWindowObjectPtr->findContact(contactId, protocol) != nullptr;
  }
  return mainWindowObjectPtr->findContactById(contactId) != nullptr;
}

// A message from a listed contact or one with an open chat is delivered at once, even while a
// question is open. Others lead to a question, whose message loop can enter this method again;
// unknownSenderPromptOpen then sends further unknown senders to the queue, which the outermost
// call empties.
void CApplication::onIncomingMessage(CMessageRecord& message) {
  // Makes sure conversations is set, since this method and deliverMessage use it without a check.
  ensureConversationManager();
  // Only the name is decoded: the id stays as the session delivered it, so that no peer can
  // pass for a listed contact by sending an encoded form of its id.
  CContactRecord& sender = message.getContact();
  // The decoded string belongs to the caller and is deleted below; null leaves the name as it
  // came.
  CByteString* decoded = urlDecode(sender.getName());
  if (decoded != nullptr) {
    sender.setName(*decoded);
    delete decoded;
  }
  const std::int32_t protocol = message.getProtocol();
  const bool unknown = !isListed(sender.getContactId(), protocol) &&
                       conversations->findOpenChat(sender.getContactId(), protocol) == nullptr;
  if (unknown) {
    if (unknownSenderPromptOpen) {
      // One question at a time: this message waits for the open one, and is stored after it.
      pendingMessages.append(new CMessageRecord(message));
      return;
    }
    unknownSenderPromptOpen = true;
    // Both copies are taken before the question, because its loop may bring events that reuse the
    // caller's record.
    CContactRecord asked(sender);
    const CMessageRecord messageCopy(message);
    askAddUnknownSender(asked);
    // The answer is not looked at: the message is delivered even if the user declines to add the
    // sender.
    deliverMessage(messageCopy);
    // The messages that came meanwhile, in their order; the sender just asked about is not
    // asked again.
    while (pendingMessages.top() >= 0) {
      CMessageRecord* next = *pendingMessages.cell(0);
      // Taken off the queue before anything is asked, since a question can append more messages
      // while it is open.
      pendingMessages.removeAt(0);
      const CContactRecord& peer = next->getContact();
      // Suppose A was asked about and the queue holds A, then B: the message from A is delivered
      // without a question, B is asked about, then delivered. asked remembers only the latest
      // sender; earlier ones are spared a new question if they are now listed or have an open
      // chat.
      const bool sameSender = next->getProtocol() == asked.getProtocol() &&
                              peer.getContactId() == asked.getContactId();
      const bool stillUnknown =
          !isListed(peer.getContactId(), next->getProtocol()) &&
          conversations->findOpenChat(peer.getContactId(), next->getProtocol()) == nullptr;
      if (!sameSender && stillUnknown) {
        asked.assign(peer);
        // The service comes from the message and not from the peer record, because the comparison
        // above goes by the message's service.
        asked.setProtocol(next->getProtocol());
        askAddUnknownSender(asked);
      }
      deliverMessage(*next);
      delete next;
    }
    // Cleared only once the queue is empty, so that messages arriving during the loop's own
    // questions are queued and picked up by the same loop.
    unknownSenderPromptOpen = false;
    return;
  }
  deliverMessage(message);
}

void CApplication::deliverMessage(const CMessageRecord& given) {
  CMessageRecord message(given);
  const CContactRecord& sender = message.getContact();
  // Found out before the message is stored, so that it tells what the user had in view when the
  // message came in. Service and id must both match, and an empty id matches nothing.
  bool shown = false;
  CConversationWindow* window = conversations->chatWindowObject();
  if (window != nullptr && window->isOpen()) {
    std::int32_t shownProtocol = 0;
    CByteStringBuf<CContactRecord::CONTACT_ID_CAPACITY> shownId;
    if (window->shownConversation(shownProtocol, shownId)) {
      shown = !shownId.isEmpty() && shownProtocol == message.getProtocol() &&
              shownId == sender.getContactId();
    }
  }
  // The stamp is the time of delivery, so a message that waited behind a question carries the time
  // after it.
  message.setTimestampNow();
  conversations->onIncomingMessage(message);
  if (settingsStore == nullptr) return;
  // A message in the conversation on view stays silent unless NotifyEveryMessage is nonzero; all
  // others may sound or vibrate as the settings allow.
  if (!shown || settingsStore->getInt("NotifyEveryMessage"_bs) != 0) {
    if (settingsStore->getNewMsgSound()) playSoundSetting(*settingsStore, "NewMsgSoundFile"_bs);
    if (settingsStore->getNewMsgVibrate()) vibrateBriefly();
  }
}

// True means that the add dialog was requested, not that the contact was added. Any reply other
// than yes counts as no.
bool CApplication::askAddUnknownSender(const CContactRecord& sender) {
  CWStringBuf<QUESTION_CAPACITY> text;
  CWStringBuf<100> before;
  before.loadString(STRING_UNKNOWN_SENDER_BEFORE);
  text.append(before);
  appendPeerId(text, sender.getContactId(), PEER_ID_UNITS);
  CWStringBuf<200> after;
  after.loadString(STRING_UNKNOWN_SENDER_AFTER);
  text.append(after);
  if (CApplicationEventSink::showMessageBox(text, STYLE_QUESTION) != IDYES) return false;
  showAddContactDialog(sender);
  return true;
}

void CApplication::appendPeerId(CWString& text, const CByteString& contactId,
                                std::int32_t units) {
  CWStringBuf<CContactRecord::CONTACT_ID_CAPACITY> id;
  utf8ToUtf16(contactId, id);
  if (id.length() <= units) {
    text.append(id);
    return;
  }
  // Cut ids are marked, so that a shortened id cannot pass for a whole one.
  text.append(id.left(units - 1));
  text.append(u"\u2026"_ws);
}

void CApplication::onAuthorizationRequest(CContactRecord& request) {
  // Same scheme as for unknown senders: the dialog's loop may deliver another request, which waits
  // in the queue until the outermost call reaches it. Requests are stored by value, so there is
  // nothing to delete.
  if (authorizationPromptOpen) {
    pendingRequests.append(request);
    return;
  }
  authorizationPromptOpen = true;
  runAuthorizationRequest(request);
  while (pendingRequests.top() >= 0) {
    // Copied before removeAt, which takes away the cell it is read from.
    const CContactRecord next(*pendingRequests.cell(0));
    pendingRequests.removeAt(0);
    runAuthorizationRequest(next);
  }
  authorizationPromptOpen = false;
}

void CApplication::runAuthorizationRequest(const CContactRecord& request) {
  auto* dialog = new CAuthorizationRequestDialog(request, this);
  const std::int32_t serial = pushModalWindow(MODAL_AUTHORIZATION_REQUEST, dialog);
  const INT_PTR result = dialog->run();
  dropModalWindowIfLeft(serial, dialog);
  // -1 means the dialog never showed, so the request gets no answer in the user's name. Otherwise
  // the add dialog runs first, and the answer goes to the hub only after that has closed.
  if (result != -1) {
    if (dialog->alsoAdd()) showAddContactDialog(dialog->request());
    if (hub != nullptr) hub->answerAddRequest(dialog->request());
  }
  delete dialog;
}

// Sends the notice as an event through the hub, and straight to the sink if there is no hub; with
// neither it is lost. The text travels as UTF-8 and showInfoMessage decodes it again. One unit can
// take up to three bytes, so text beyond ASCII reaches the byte limit sooner.
void CApplication::postInfoMessage(const CWString& text, std::int32_t style) {
  CMessageRecord record;
  record.setEventCode(EVENT_INFO_MESSAGE);
  CWStringBuf<INFO_TEXT_CAPACITY> units(text);
  CByteStringBuf<INFO_TEXT_CAPACITY> utf8;
  utf16ToUtf8(units, utf8);
  record.setText(utf8);
  record.setMessageBoxFlags(style);
  if (hub != nullptr) {
    hub->dispatchEvent(record);
  } else if (sink != nullptr) {
    sink->showInfoMessage(record);
  }
}

void CApplication::postInfoMessage(std::int32_t stringId, std::int32_t style) {
  CWStringBuf<INFO_TEXT_CAPACITY> text;
  text.loadString(stringId);
  postInfoMessage(text, style);
}

void CApplication::showNotConnectedMessage() { postInfoMessage(STRING_NOT_CONNECTED, STYLE_ERROR); }

void CApplication::showNoAccountMessage() { postInfoMessage(STRING_NO_ACCOUNT, STYLE_ERROR); }
