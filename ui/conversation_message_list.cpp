/*
 * Appends message copies to a singly linked chain and reads them forward by number; the cursor
 * remembers the node due next, so a read in order needs no search, while any other number is
 * looked up from the head.
 */
#include "ui/conversation_message_list.h"

void CConversationMessageList::append(const CMessageRecord& message) {
  ++appended;
  CNode* node = new CNode(message);
  if (tail == nullptr) {
    // An emptied list numbers from 1 again, because clear() leaves tail null.
    lastGiven = 1;
    head = node;
  } else {
    ++lastGiven;
    tail->next = node;
  }
  tail = node;
  node->number = static_cast<std::uint32_t>(lastGiven);
}

void CConversationMessageList::readNext(CMessageRecord& out, std::uint32_t& cursorNumber) {
  if (cursor != nullptr && cursor->number == cursorNumber) {
    out = cursor->message;
    cursor = cursor->next;
    cursorNumber = cursor != nullptr ? cursor->number : 0;
    return;
  }
  CNode* found = head;
  while (found != nullptr && found->number != cursorNumber) found = found->next;
  cursorNumber = 0;
  if (found == nullptr) {
    out = CMessageRecord();
    return;
  }
  out = found->message;
  if (found->next != nullptr) {
    cursor = found->next;
    cursorNumber = cursor->number;
  }
}

std::uint32_t CConversationMessageList::rewind() {
  cursor = head;
  return head != nullptr ? head->number : 0;
}

void CConversationMessageList::clear() {
  while (head != nullptr) {
    CNode* next = head->next;
    delete head;
    head = next;
  }
  tail = nullptr;
  // A cursor left behind would point at a deleted node.
  cursor = nullptr;
}
