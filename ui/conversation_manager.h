// CConversationManager: every conversation of every service while the program runs: the
// history of each, the contacts with an open conversation and the messages not yet seen. It
// routes incoming messages, sends typed texts through the session hub and follows the contact
// changes the sessions report. A conversation is identified by its service and contact id
// together, never by the id alone: ids of different services may be equal.
#pragma once

#include <cstdint>

#include "core/byte_string.h"
#include "core/contact_record.h"
#include "core/hash_map.h"
#include "core/message_record.h"
#include "core/wide_string.h"
#include "ui/conversation_host.h"
#include "ui/conversation_message_list.h"
#include "ui/conversation_window.h"

using CMessageListMap = CHashMap<CByteStringBuf<128>, CConversationMessageList*>;
using CUnreadCountMap = CHashMap<CByteStringBuf<128>, std::int32_t>;

class CConversationManager {
 public:
  static constexpr std::int32_t STRING_OFFLINE_CONTACT = 40104;
  static constexpr std::int32_t STRING_NO_CONVERSATION = 40236;
  static constexpr std::int32_t STYLE_INFORMATION = 64;
  static constexpr std::int32_t SEND_TEXT_CAPACITY = 1024;
  static constexpr std::int32_t NOTICE_CAPACITY = 100;

  explicit CConversationManager(CConversationHost* host);
  CConversationManager(const CConversationManager&) = delete;
  CConversationManager& operator=(const CConversationManager&) = delete;
  virtual ~CConversationManager();

  // A received message, its time stamp set; its peer's name becomes the name the contact list
  // shows.
  void onIncomingMessage(CMessageRecord& message);
  void showChatWindow();
  void openChat(const CContactRecord& contact);
  CContactRecord* findOpenChat(const CByteString& contactId, std::int32_t protocol);
  // The conversation's history, made when missing; null only for an unknown service.
  CConversationMessageList* getMessageList(const CByteString& contactId, std::int32_t protocol);
  std::int32_t codePage() const;
  bool sendToHub(CMessageRecord& message);
  // True when the text went to the hub and was stored.
  bool sendChatMessage(const CContactRecord& contact, const CWString& text);
  void closeConversation(const CByteString& contactId, std::int32_t protocol);
  void onContactRemoved(const CByteString& contactId, std::int32_t protocol);
  void onContactRenamed(const CContactRecord& contact);
  void onContactStatusChanged(const CContactRecord& contact);
  void onProtocolOffline(std::int32_t protocol);
  void addUnread(const CByteString& contactId, std::int32_t protocol);
  void clearUnread(const CByteString& contactId, std::int32_t protocol);
  bool hasUnread(const CByteString& contactId, std::int32_t protocol) const;
  std::int32_t unreadCount(const CByteString& contactId, std::int32_t protocol) const;
  // Whether any service has an open conversation.
  bool hasOpenConversations() const;

  CConversationWindow* chatWindowObject() const { return chatWindow; }

 private:
  struct CServiceConversations {
    CMessageListMap messageLists;
    CContactMap openChats;
    CUnreadCountMap unreadCounts;
  };

  CServiceConversations* serviceFor(std::int32_t protocol);
  const CServiceConversations* serviceFor(std::int32_t protocol) const;
  void appendNotice(std::int32_t protocol, const CByteString& contactId,
                    const CByteString& senderName);

  CConversationHost* application;
  CConversationWindow* chatWindow;
  // By ProtocolId 1 (ICQ) to 6 (Google Talk).
  CServiceConversations services[6];
};
