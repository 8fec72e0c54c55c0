// The popup grid of smiley pictures over the chat window: a dashed frame moves with the arrow
// keys, Enter or a tap inserts the picture's code for the shown service, and the popup closes.
#pragma once

#include <cstdint>

#include "core/session_codes.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "ui/text_insert_listener.h"

class CPopupPicker {
 public:
  explicit CPopupPicker(HWND parent) : parentWindow(parent) {}
  virtual void pick(std::int32_t index) = 0;
  virtual ~CPopupPicker() = default;
  virtual void show(ProtocolId service) = 0;

 protected:
  HWND parentWindow;
};

class CSmileyPicker : public CPopupPicker {
 public:
  CSmileyPicker(HWND parent, CTextInsertListener* listener);
  ~CSmileyPicker() override;
  CSmileyPicker(const CSmileyPicker&) = delete;
  CSmileyPicker& operator=(const CSmileyPicker&) = delete;

  void pick(std::int32_t index) override;
  void show(ProtocolId service) override;

  // The popup while it is shown, else null.
  HWND popupWindow() const { return window; }
  std::int32_t selectedIndex() const { return selected; }
  std::int32_t rowCount() const { return rows; }
  std::int32_t columnCount() const { return columns; }
  std::int32_t pictureCount() const { return count; }
  bool isClassRegistered() const { return classRegistered; }

  // The index a tap at (x, y) in the popup's client area picks, or -1.
  std::int32_t hitTest(int x, int y) const;
  // Moves the frame for an arrow key (VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN).
  void moveSelection(UINT key);

  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void paint(HDC hdc);
  void paintNow();
  // Safe to call again, also from within its own DestroyWindow (focus loss).
  void destroyPopup();
  void releaseDrawing();

  HINSTANCE instance = nullptr;
  HWND window = nullptr;
  std::int32_t height = 0;
  std::int32_t width = 0;
  HDC drawing = nullptr;
  HBITMAP drawingBitmap = nullptr;
  HGDIOBJ drawingOldBitmap = nullptr;
  std::int32_t pictureWidth = 16;
  std::int32_t pictureHeight = 16;
  std::int32_t selected = 0;
  std::int32_t count = 0;
  std::int32_t rows = 0;
  std::int32_t columns = 0;
  bool classRegistered = false;
  CTextInsertListener* listener = nullptr;
  ProtocolId service = PROTOCOL_ICQ;
};

// The picker that the "SmilePicker" window procedure serves.
extern CSmileyPicker* smileyPickerInstance;
