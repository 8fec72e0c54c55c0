/*
 * Sends the dialogs' pushes and pops to one registered, unowned host; a pusher keeps the serial it
 * got and hands it back after its dialog returned.
 */
#include "ui/modal_window_host.h"

namespace {
CModalWindowHost* registeredHost = nullptr;
}

void setModalWindowHost(CModalWindowHost* host) { registeredHost = host; }

CModalWindowHost* modalWindowHost() { return registeredHost; }

std::int32_t pushModalWindow(ModalWindowType type, CDialog* dialog) {
  if (registeredHost == nullptr) return 0;
  return registeredHost->pushModalWindow(type, dialog);
}

void popModalWindow() {
  if (registeredHost != nullptr) registeredHost->popModalWindow();
}

void dropModalWindowIfLeft(std::int32_t serial, const CDialog* dialog) {
  if (registeredHost == nullptr || serial == 0) return;
  CModalWindowStack& stack = registeredHost->modalWindows();
  const ModalWindowEntry* top = stack.top();
  // The dialog is compared too, since serials start again on an emptied stack.
  if (top != nullptr && top->serial == serial && top->dialog == dialog) {
    registeredHost->popModalWindow();
  }
}
