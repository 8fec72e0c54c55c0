// CChatView: the windows of the chat history inside the chat dialog (a container holding the
// HTML view control) and the rendering of a conversation's messages into them: a coloured
// header with the sender's name and time per message, notices in one colour without a time.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "core/message_record.h"
#include "ui/chat_log_view.h"
#include "ui/conversation_message_list.h"

class CHtmlMessageView;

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
  void setList(CConversationMessageList* list);
  // Shows the whole message list. When the view still holds exactly what the last call put
  // there for this same list and the list has only grown since, only the new messages are
  // turned into HTML; the result is the same as rebuilding everything.
  void renderConversation();
  // One page up for a positive direction, else one page down.
  void scroll(int direction);

  CChatLogView* logView() const { return view; }
  HWND containerWindow() const { return container; }
  HWND htmlControlWindow() const { return htmlControl; }

  static LRESULT containerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  // False when the message could not be added (out of memory).
  bool appendMessage(const CMessageRecord& message, bool renderNow);
  void renderAll();
  bool appendNewMessages();
  void forgetShown();
  void rememberShown();

  CConversationMessageList* messages = nullptr;
  CChatLogView* view = nullptr;
  HWND container = nullptr;
  HWND htmlControl = nullptr;

  // What the view shows, as the last render left it: the list, the view and its revision after
  // that render, the list's count and last number then, and copies of the first and last
  // message shown. Only while all of these still hold may a render just append.
  CHtmlMessageView* htmlView = nullptr;
  CConversationMessageList* shownList = nullptr;
  std::uint64_t shownRevision = 0;
  std::int32_t shownCount = 0;
  std::int32_t shownLastNumber = 0;
  std::uint32_t shownFirstNumber = 0;
  CMessageRecord shownFirst;
  CMessageRecord shownLast;
};
