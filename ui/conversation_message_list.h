// CConversationMessageList: the history of one conversation, message copies in the order they
// were stored, numbered from 1.
#pragma once

#include <cstdint>

#include "core/message_record.h"

class CConversationMessageList {
 public:
  CConversationMessageList() = default;
  CConversationMessageList(const CConversationMessageList&) = delete;
  CConversationMessageList& operator=(const CConversationMessageList&) = delete;
  virtual ~CConversationMessageList() { clear(); }

  // Stores a copy at the end; it gets the number after the last one.
  void append(const CMessageRecord& message);
  // Copies out the message numbered cursorNumber and moves cursorNumber to the next one's
  // number, or 0 after the last. An unknown number gives an empty message and 0.
  void readNext(CMessageRecord& out, std::uint32_t& cursorNumber);
  // Starts a sequential read at the first message; answers its number (0 when empty).
  std::uint32_t rewind();
  // Deletes every message.
  void clear();

  std::int32_t count() const { return appended; }
  std::int32_t lastNumber() const { return lastGiven; }

 private:
  struct CNode {
    explicit CNode(const CMessageRecord& m) : message(m) {}
    CMessageRecord message;
    CNode* next = nullptr;
    std::uint32_t number = 0;
  };

  std::int32_t appended = 0;
  std::int32_t lastGiven = 0;
  CNode* cursor = nullptr;
  CNode* tail = nullptr;
  CNode* head = nullptr;
};
