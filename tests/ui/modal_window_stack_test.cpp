/*
 * Checks the bookkeeping of open modal dialogs: the stack itself, the free functions that reach it
 * through a registered host, and a dialog that has no window. Each push returns a serial, and a
 * pusher later uses it together with its dialog pointer to remove its own entry if that is still
 * on top. The dialogs are never shown; their addresses serve only to tell entries apart. The host
 * is a global pointer, so the test that sets it must also clear it.
 */
#include "ui/modal_window_stack.h"

#include <gtest/gtest.h>

#include "ui/dialog.h"
#include "ui/modal_window_host.h"

namespace {

class PlainDialog : public CDialog {};

TEST(ModalWindowStackTest, PushPushPopLeavesTheFirstEntryAndTheLastSerial) {
  CModalWindowStack stack;
  PlainDialog first;
  PlainDialog second;
  EXPECT_EQ(stack.push(MODAL_CHECKBOX_MESSAGE, &first), 1);
  EXPECT_EQ(stack.push(MODAL_AUTHORIZATION_REQUEST, &second), 2);
  EXPECT_EQ(stack.count(), 2);
  EXPECT_EQ(stack.top()->dialog, &second);
  EXPECT_EQ(stack.bottom()->dialog, &first);
  stack.pop();
  EXPECT_EQ(stack.count(), 1);
  // Popping does not turn the serial back: the last one given stays 2 although the entry left on
  // top has 1.
  EXPECT_EQ(stack.lastSerial(), 2);
  ASSERT_NE(stack.top(), nullptr);
  EXPECT_EQ(stack.top(), stack.bottom());
  EXPECT_EQ(stack.top()->dialog, &first);
  EXPECT_EQ(stack.top()->type, MODAL_CHECKBOX_MESSAGE);
  EXPECT_EQ(stack.top()->serial, 1);
  EXPECT_EQ(stack.top()->next, nullptr);
}

TEST(ModalWindowStackTest, EmptyingRestartsTheSerialsAndExtraPopsDoNothing) {
  CModalWindowStack stack;
  PlainDialog dialog;
  stack.push(MODAL_ERROR_REPORT, &dialog);
  stack.push(MODAL_ADD_CONTACT, &dialog);
  stack.pop();
  stack.pop();
  EXPECT_EQ(stack.count(), 0);
  EXPECT_EQ(stack.top(), nullptr);
  EXPECT_EQ(stack.bottom(), nullptr);
  stack.pop();
  EXPECT_EQ(stack.count(), 0);
  // Emptying the stack leaves the last serial at 2. Only the next push, finding the stack empty,
  // starts again at 1.
  EXPECT_EQ(stack.lastSerial(), 2);
  EXPECT_EQ(stack.push(MODAL_ADD_CONTACT, &dialog), 1);
  EXPECT_EQ(stack.bottom(), stack.top());
}

// Counts the pop requests that arrive, so a test can tell a drop that was refused from one that
// reached the host.
class StackHost : public CModalWindowHost {
 public:
  std::int32_t pushModalWindow(ModalWindowType type, CDialog* dialog) override {
    return stack.push(type, dialog);
  }
  void popModalWindow() override {
    pops += 1;
    if (stack.count() != 0) stack.pop();
  }
  CModalWindowStack& modalWindows() override { return stack; }
  CModalWindowStack stack;
  int pops = 0;
};

TEST(ModalWindowStackTest, APusherDropsOnlyItsOwnEntryLeftOnTop) {
  PlainDialog outer;
  PlainDialog inner;
  EXPECT_EQ(pushModalWindow(MODAL_ADD_CONTACT, &outer), 0);  // no host: nothing to push on
  popModalWindow();

  StackHost host;
  setModalWindowHost(&host);
  const std::int32_t outerSerial = pushModalWindow(MODAL_ADD_CONTACT, &outer);
  const std::int32_t innerSerial = pushModalWindow(MODAL_CHECKBOX_MESSAGE, &inner);
  // The outer pusher's entry is not on top: an inner dialog is still open over it.
  dropModalWindowIfLeft(outerSerial, &outer);
  EXPECT_EQ(host.stack.count(), 2);
  // Same serial, another dialog: not this pusher's entry.
  dropModalWindowIfLeft(innerSerial, &outer);
  EXPECT_EQ(host.stack.count(), 2);
  dropModalWindowIfLeft(innerSerial, &inner);
  EXPECT_EQ(host.stack.count(), 1);
  // Repeating a drop does no harm: the outer entry is on top now, and neither serial nor dialog
  // matches it.
  dropModalWindowIfLeft(innerSerial, &inner);
  EXPECT_EQ(host.stack.count(), 1);
  dropModalWindowIfLeft(outerSerial, &outer);
  EXPECT_EQ(host.stack.count(), 0);
  // Five drops were tried, but only the two that matched the top entry reached the host.
  EXPECT_EQ(host.pops, 2);
  // The host is a local object, so the global pointer must not outlive it.
  setModalWindowHost(nullptr);
}

TEST(DialogTest, ADialogWithoutWindowIgnoresEndAndClose) {
  PlainDialog dialog;
  EXPECT_EQ(dialog.hwnd(), nullptr);
  dialog.endDialog(5);
  dialog.close();
  EXPECT_EQ(dialog.hwnd(), nullptr);
  // Without a window there is nothing to bring forward, and that counts as success.
  EXPECT_TRUE(dialog.bringToFront());
}

}  // namespace
