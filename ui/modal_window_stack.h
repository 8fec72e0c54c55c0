// CModalWindowStack: the modal dialogs open now, newest on top, as the contact-list window
// keeps them so that it can bring the right one forward when it gets the focus.
#pragma once

#include <cstdint>

class CDialog;

enum ModalWindowType : std::int32_t {
  MODAL_AUTHORIZATION_REQUEST = 0,
  MODAL_ERROR_REPORT = 1,
  MODAL_ADD_CONTACT = 2,
  MODAL_CHECKBOX_MESSAGE = 4,
};

struct ModalWindowEntry {
  ModalWindowType type;
  CDialog* dialog;  // not owned
  ModalWindowEntry* next;  // the entry below
  std::int32_t serial;
};

class CModalWindowStack {
 public:
  CModalWindowStack() = default;
  CModalWindowStack(const CModalWindowStack&) = delete;
  CModalWindowStack& operator=(const CModalWindowStack&) = delete;
  ~CModalWindowStack();

  // Returns the new entry's serial; a push onto an empty stack starts the serials at 1 again.
  std::int32_t push(ModalWindowType type, CDialog* dialog);
  void pop();

  std::int32_t count() const { return entryCount; }
  std::int32_t lastSerial() const { return serialCounter; }
  const ModalWindowEntry* bottom() const { return bottomEntry; }
  const ModalWindowEntry* top() const { return topEntry; }

 private:
  std::int32_t entryCount = 0;
  std::int32_t serialCounter = 0;
  ModalWindowEntry* bottomEntry = nullptr;
  ModalWindowEntry* topEntry = nullptr;
};
