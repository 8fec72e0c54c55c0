// CModalWindowHost: the contact-list window as the dialogs see it, the keeper of the modal
// window stack. The window registers itself while it exists; with none registered, pushes
// give 0 and pops do nothing.
#pragma once

#include <cstdint>

#include "ui/modal_window_stack.h"

class CDialog;

class CModalWindowHost {
 public:
  virtual ~CModalWindowHost() = default;
  virtual std::int32_t pushModalWindow(ModalWindowType type, CDialog* dialog) = 0;
  // Pops the top entry when the stack is not empty.
  virtual void popModalWindow() = 0;
  virtual CModalWindowStack& modalWindows() = 0;
};

void setModalWindowHost(CModalWindowHost* host);
CModalWindowHost* modalWindowHost();

// Through the registered host: push (0 without a host), the ending dialog's pop, and the
// pusher's clean-up after its dialog returned, which drops the pusher's entry only when the
// dialog did not pop it itself (its template was missing or its set-up failed).
std::int32_t pushModalWindow(ModalWindowType type, CDialog* dialog);
void popModalWindow();
void dropModalWindowIfLeft(std::int32_t serial, const CDialog* dialog);
