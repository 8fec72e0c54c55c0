// CChatLogView: the history display of the chat window, fed one styled piece of text at a time.
#pragma once

#include <cstdint>

#include "core/wide_string.h"
#include "platform/gdi/gdi.h"
#include "platform/types.h"

class CChatLogView {
 public:
  explicit CChatLogView(HWND control) : htmlControl(control) {}
  CChatLogView(const CChatLogView&) = delete;
  CChatLogView& operator=(const CChatLogView&) = delete;
  virtual ~CChatLogView() = default;

  // Appends text in the colour (0x00BBGGRR) with the current bold and italic style, smiley
  // codes of the service shown as pictures; with render set, the display is redrawn.
  virtual void addText(const CWString& text, COLORREF colour, std::int32_t service,
                       bool render) = 0;
  // Forgets the history; with the flag set the display is emptied too.
  virtual void clear(bool emptyDisplay) = 0;
  // Shows the whole history and scrolls to its end.
  virtual void render() = 0;
  virtual void setBold(bool on) = 0;
  virtual void setItalic(bool on) = 0;

  HWND control() const { return htmlControl; }

 protected:
  HWND htmlControl;
};
