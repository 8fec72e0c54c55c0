#include "ui/conversation_manager.h"

#include "core/pointer_array.h"
#include "core/session_codes.h"
#include "core/session_hub.h"
#include "core/text_conversion.h"

namespace {

constexpr CByteString YOU = "You"_bs;
constexpr CByteString NOTICE_NAME = "*** Vux"_bs;
constexpr CByteString NOTICE_ID = "Vux"_bs;

}  // namespace

CConversationManager::CConversationManager(CConversationHost* host)
    : application(host), chatWindow(host != nullptr ? host->createChatWindow(this) : nullptr) {}

CConversationManager::~CConversationManager() {
  for (std::int32_t protocol = PROTOCOL_ICQ; protocol <= PROTOCOL_GOOGLE_TALK; ++protocol) {
    CServiceConversations* service = serviceFor(protocol);
    // Every conversation with a history or an open chat, as closing it would.
    CPointerArray<CByteStringBuf<128>> ids;
    CByteStringBuf<128> id;
    for (std::int32_t cursor = service->messageLists.first(); cursor != 0;) {
      if (service->messageLists.next(cursor, &id, nullptr)) ids.append(id);
    }
    for (std::int32_t cursor = service->openChats.first(); cursor != 0;) {
      if (service->openChats.next(cursor, &id, nullptr)) ids.append(id);
    }
    for (std::int32_t i = 0; i <= ids.top(); ++i) closeConversation(*ids.cell(i), protocol);
  }
  delete chatWindow;
  chatWindow = nullptr;
}

CConversationManager::CServiceConversations* CConversationManager::serviceFor(
    std::int32_t protocol) {
  if (protocol < PROTOCOL_ICQ || protocol > PROTOCOL_GOOGLE_TALK) return nullptr;
  return &services[protocol - PROTOCOL_ICQ];
}

const CConversationManager::CServiceConversations* CConversationManager::serviceFor(
    std::int32_t protocol) const {
  return const_cast<CConversationManager*>(this)->serviceFor(protocol);
}

bool CConversationManager::hasOpenConversations() const {
  for (std::int32_t protocol = PROTOCOL_ICQ; protocol <= PROTOCOL_GOOGLE_TALK; ++protocol) {
    CServiceConversations* service = const_cast<CConversationManager*>(this)->serviceFor(protocol);
    if (service->openChats.first() != 0) return true;
  }
  return false;
}

CContactRecord* CConversationManager::findOpenChat(const CByteString& contactId,
                                                   std::int32_t protocol) {
  CServiceConversations* service = serviceFor(protocol);
  if (service == nullptr || !service->openChats.find(contactId, nullptr)) return nullptr;
  return &service->openChats.get(contactId);
}

CConversationMessageList* CConversationManager::getMessageList(const CByteString& contactId,
                                                               std::int32_t protocol) {
  CServiceConversations* service = serviceFor(protocol);
  if (service == nullptr) return nullptr;
  CConversationMessageList* list = nullptr;
  if (service->messageLists.find(contactId, &list) && list != nullptr) return list;
  list = new CConversationMessageList();
  service->messageLists.insertOrReplace(contactId, list);
  return list;
}

void CConversationManager::appendNotice(std::int32_t protocol, const CByteString& contactId,
                                        const CByteString& senderName) {
  CContactRecord peer(0);
  peer.setName(NOTICE_NAME);
  peer.setContactId(NOTICE_ID);
  CMessageRecord notice(peer);
  notice.setProtocol(0);
  // Each piece that does not fit the 100 bytes is left out whole.
  CByteStringBuf<NOTICE_CAPACITY> text;
  text.append(": new message from "_bs);
  text.append(senderName);
  text.append(" ***"_bs);
  notice.setText(text);
  notice.setTimestampNow();
  if (CConversationMessageList* list = getMessageList(contactId, protocol)) list->append(notice);
}

void CConversationManager::onIncomingMessage(CMessageRecord& message) {
  const std::int32_t protocol = message.getProtocol();
  CServiceConversations* service = serviceFor(protocol);
  if (service == nullptr) return;
  const CByteStringBuf<CContactRecord::CONTACT_ID_CAPACITY> senderId(
      message.getContact().getContactId());

  // The sender as the contact list knows it, in this message's own service only.
  CContactRecord contact(message.getContact());
  if (application != nullptr) {
    CContactRecord listed;
    if (application->findListedContact(senderId, protocol, listed)) contact = listed;
  }
  contact.setProtocol(protocol);
  if (contact.getName().isEmpty()) contact.setName(contact.getContactId());
  message.getContact().setName(contact.getName());
  if (protocol == PROTOCOL_MSN && contact.getStatus() == STATUS_OFFLINE) {
    contact.setStatus(STATUS_ONLINE);
  }

  const bool windowOpen = chatWindow != nullptr && chatWindow->isOpen();
  if (!service->openChats.find(senderId, nullptr)) {
    service->openChats.insertOrReplace(senderId, contact);
    if (windowOpen) chatWindow->addConversation(contact);
  }
  if (CConversationMessageList* list = getMessageList(senderId, protocol)) list->append(message);

  if (!windowOpen) {
    openChat(contact);
    return;
  }
  std::int32_t shownProtocol = 0;
  CByteStringBuf<CContactRecord::CONTACT_ID_CAPACITY> shownId;
  if (!chatWindow->shownConversation(shownProtocol, shownId)) {
    addUnread(senderId, protocol);
    return;
  }
  if (shownProtocol != protocol || shownId.compare(senderId) != 0) {
    appendNotice(shownProtocol, shownId, contact.getName());
    chatWindow->renderHistory();
    addUnread(senderId, protocol);
  } else {
    if (!chatWindow->isForeground()) addUnread(senderId, protocol);
    chatWindow->renderHistory();
  }
}

void CConversationManager::showChatWindow() {
  if (!hasOpenConversations()) {
    if (application != nullptr) application->postInfoMessage(STRING_NO_CONVERSATION, STYLE_INFORMATION);
    return;
  }
  if (chatWindow != nullptr) chatWindow->showList();
}

void CConversationManager::openChat(const CContactRecord& contact) {
  CServiceConversations* service = serviceFor(contact.getProtocol());
  if (service == nullptr) return;
  const CByteStringBuf<CContactRecord::CONTACT_ID_CAPACITY> id(contact.getContactId());
  if (!service->openChats.find(id, nullptr)) service->openChats.insertOrReplace(id, contact);
  if (chatWindow != nullptr) chatWindow->showConversation(service->openChats.get(id));
  clearUnread(id, contact.getProtocol());
}

std::int32_t CConversationManager::codePage() const {
  CSessionHub* hub = application != nullptr ? application->sessionHub() : nullptr;
  return hub != nullptr ? hub->codePage() : 0;
}

bool CConversationManager::sendToHub(CMessageRecord& message) {
  CSessionHub* hub = application != nullptr ? application->sessionHub() : nullptr;
  return hub != nullptr && hub->sendMessage(message);
}

bool CConversationManager::sendChatMessage(const CContactRecord& contact, const CWString& text) {
  const std::int32_t protocol = contact.getProtocol();
  if (contact.getStatus() == STATUS_OFFLINE &&
      (protocol == PROTOCOL_MSN || protocol == PROTOCOL_AOL)) {
    if (application != nullptr) application->postInfoMessage(STRING_OFFLINE_CONTACT, STYLE_INFORMATION);
    return false;
  }
  CByteStringBuf<SEND_TEXT_CAPACITY> utf8;
  utf16ToUtf8(text, utf8);
  if (utf8.isEmpty()) return false;

  CMessageRecord message(contact);
  message.setProtocol(protocol);
  message.setCodePage(codePage());
  message.setText(utf8);
  if (serviceFor(protocol) == nullptr || !sendToHub(message)) return false;

  CConversationMessageList* list = getMessageList(contact.getContactId(), protocol);
  // Only the stored copy says "You"; the hub had the real recipient.
  CMessageRecord stored(message);
  stored.getContact().setName(YOU);
  stored.getContact().setContactId(YOU);
  stored.setTimestampNow();
  list->append(stored);
  return true;
}

void CConversationManager::closeConversation(const CByteString& contactId, std::int32_t protocol) {
  CServiceConversations* service = serviceFor(protocol);
  if (service == nullptr) return;
  CConversationMessageList* list = nullptr;
  if (service->messageLists.find(contactId, &list)) {
    delete list;
    service->messageLists.remove(contactId);
  }
  service->openChats.remove(contactId);
}

void CConversationManager::onContactRemoved(const CByteString& contactId, std::int32_t protocol) {
  if (serviceFor(protocol) == nullptr) return;
  const CByteStringBuf<CContactRecord::CONTACT_ID_CAPACITY> id(contactId);
  if (chatWindow != nullptr) chatWindow->removeConversation(id, protocol);
  // The window closes it here too; without its dialog nothing else would.
  closeConversation(id, protocol);
}

void CConversationManager::onContactRenamed(const CContactRecord& contact) {
  if (CContactRecord* open = findOpenChat(contact.getContactId(), contact.getProtocol())) {
    open->setName(contact.getName());
  }
}

void CConversationManager::onContactStatusChanged(const CContactRecord& contact) {
  CContactRecord* open = findOpenChat(contact.getContactId(), contact.getProtocol());
  if (open == nullptr) return;
  open->setStatus(contact.getStatus());
  if (chatWindow != nullptr && chatWindow->isOpen()) chatWindow->onContactStatusChanged(*open);
}

void CConversationManager::onProtocolOffline(std::int32_t protocol) {
  CServiceConversations* service = serviceFor(protocol);
  if (service == nullptr) return;
  // Copies first: the handler changes the records being walked.
  CContactArray offline;
  CContactRecord record;
  for (std::int32_t cursor = service->openChats.first(); cursor != 0;) {
    if (service->openChats.next(cursor, nullptr, &record)) {
      record.setStatus(STATUS_OFFLINE);
      offline.append(record);
    }
  }
  for (std::int32_t i = 0; i <= offline.top(); ++i) onContactStatusChanged(*offline.cell(i));
}

void CConversationManager::addUnread(const CByteString& contactId, std::int32_t protocol) {
  CServiceConversations* service = serviceFor(protocol);
  if (service == nullptr) return;
  if (application != nullptr) application->updateUnreadMark(contactId, protocol, true);
  std::int32_t count = 0;
  service->unreadCounts.find(contactId, &count);
  service->unreadCounts.insertOrReplace(contactId, count + 1);
}

void CConversationManager::clearUnread(const CByteString& contactId, std::int32_t protocol) {
  CServiceConversations* service = serviceFor(protocol);
  if (service == nullptr) return;
  if (application != nullptr) application->updateUnreadMark(contactId, protocol, false);
  service->unreadCounts.remove(contactId);
}

bool CConversationManager::hasUnread(const CByteString& contactId, std::int32_t protocol) const {
  const CServiceConversations* service = serviceFor(protocol);
  return service != nullptr && service->unreadCounts.find(contactId, nullptr);
}

std::int32_t CConversationManager::unreadCount(const CByteString& contactId,
                                               std::int32_t protocol) const {
  const CServiceConversations* service = serviceFor(protocol);
  std::int32_t count = 0;
  if (service != nullptr) service->unreadCounts.find(contactId, &count);
  return count;
}
