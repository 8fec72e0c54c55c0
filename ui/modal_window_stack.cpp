/*
 * Links heap entries from the newest down; the stack deletes the entries but not their dialogs.
 */
#include "ui/modal_window_stack.h"

CModalWindowStack::~CModalWindowStack() {
  while (topEntry != nullptr) {
    ModalWindowEntry* below = topEntry->next;
    delete topEntry;
    topEntry = below;
  }
}

std::int32_t CModalWindowStack::push(ModalWindowType type, CDialog* dialog) {
  auto* entry = new ModalWindowEntry{type, dialog, nullptr, 0};
  entryCount += 1;
  if (topEntry == nullptr) {
    serialCounter = 1;
    bottomEntry = entry;
  } else {
    serialCounter += 1;
    entry->next = topEntry;
  }
  topEntry = entry;
  entry->serial = serialCounter;
  return serialCounter;
}

void CModalWindowStack::pop() {
  if (entryCount == 0 || topEntry == nullptr) return;
  entryCount -= 1;
  ModalWindowEntry* below = topEntry->next;
  delete topEntry;
  topEntry = below;
  // Without this, bottom() would return a deleted entry once the stack is empty.
  if (topEntry == nullptr) bottomEntry = nullptr;
}
