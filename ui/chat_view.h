// CChatView: the windows of the chat history inside the chat dialog (a container holding the
// HTML view control) and the rendering of a conversation's messages into them: a coloured
// header with the sender's name and time per message, notices in one colour without a time.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "ui/chat_log_view.h"
#include "ui/conversation_message_list.h"

class CChatView {
 public:
  CChatView() = default;
  CChatView(const CChatView&) = delete;
  CChatView& operator=(const CChatView&) = delete;
  virtual ~CChatView();

  // Makes the container and the HTML control in the parent; false when the HTML control cannot
  // start, and the chat view then shows nothing.
  bool create(HWND parent);
  void resize(int x, int y, int width, int height);
  void setList(CConversationMessageList* list) { messages = list; }
  // Rebuilds the display from the whole message list.
  void renderConversation();
  // One page up for a positive direction, else one page down.
  void scroll(int direction);

  CChatLogView* logView() const { return view; }
  HWND containerWindow() const { return container; }
  HWND htmlControlWindow() const { return htmlControl; }

  static LRESULT containerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void appendMessage(const CMessageRecord& message, bool renderNow);

  CConversationMessageList* messages = nullptr;
  CChatLogView* view = nullptr;
  HWND container = nullptr;
  HWND htmlControl = nullptr;
};
