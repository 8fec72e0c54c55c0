// CHtmlMessageView: the chat history as HTML for the HTML view control. Every render sends the
// whole history; the display child scrolls to the newest message, once right away and once
// more when the control reports the new content laid out. Smiley pictures are handed to the
// control from the view's own set when it asks for them by name; the view keeps the bitmaps.
#pragma once

#include <cstdint>

#include "platform/user/user.h"
#include "ui/chat_log_view.h"
#include "ui/smiley_set.h"

class CHtmlMessageView : public CChatLogView {
 public:
  // With a control, its first child (the display window) gets the view's procedure in front
  // of its own. The newest view is the one the display procedure and the container serve.
  explicit CHtmlMessageView(HWND control);
  ~CHtmlMessageView() override;

  void addText(const CWString& text, COLORREF colour, std::int32_t service, bool render) override;
  void clear(bool emptyDisplay) override;
  void render() override;
  void setBold(bool on) override { bold = on; }
  void setItalic(bool on) override { italic = on; }

  // Changes with every addText and clear, and differs between any two views: equal revisions
  // mean the HTML is still what it was.
  std::uint64_t revision() const { return revisionValue; }

  // The HTML of the whole history as built so far.
  CWString htmlText() const;
  HWND displayWindow() const { return display; }
  const CSmileySet& smileySet() const { return smileys; }

  // The view the display procedure and the container's picture requests serve, or null.
  static CHtmlMessageView* instance();
  // Whether the follow-up scroll after the next layout is still to come.
  static bool isScrollPending();

 private:
  static LRESULT displayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool appendHtml(const CWString& piece);

  CSmileySet smileys;
  HWND display = nullptr;
  CWString* html = nullptr;
  bool bold = false;
  bool italic = false;
  WNDPROC displayProc = nullptr;
  std::uint64_t revisionValue = 0;
};
