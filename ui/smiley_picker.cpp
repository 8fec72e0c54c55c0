/*
 * Shows a grid of smiley pictures in a popup and hands the code of the chosen one to a listener.
 * show lays out the grid, creates the window and draws the pictures once into a memory bitmap;
 * paint copies that bitmap and adds the frame around the selected cell. Keys, taps and focus loss
 * arrive through a static window procedure that finds the object by a global pointer. The window
 * member tells whether a popup is open, and destroyPopup clears it before destroying the window,
 * so messages sent during the destruction find nothing left to do.
 */
#include "ui/smiley_picker.h"

#include <cmath>

#include "core/process_globals.h"
#include "core/wide_string.h"
#include "ui/smiley_tables.h"

// The static windowProc has no other way to the object. The constructor of the newest picker takes
// this pointer over, and a destructor clears it only if it still points to its own object.
CSmileyPicker* smileyPickerInstance = nullptr;

namespace {

const char16_t kClassName[] = u"SmilePicker";
// Redraw on vertical and horizontal size changes.
constexpr UINT kClassStyle = 0x0001 | 0x0002;
// A COLORREF is laid out as 0x00BBGGRR, so this is blue.
constexpr COLORREF kFrameColour = 0xFF0000;

}  // namespace

CSmileyPicker::CSmileyPicker(HWND parent, CTextInsertListener* insertListener)
    : CPopupPicker(parent), instance(appInstanceHandle()), listener(insertListener) {
  WNDCLASSW windowClass{};
  windowClass.style = kClassStyle;
  windowClass.lpfnWndProc = &CSmileyPicker::windowProc;
  windowClass.hInstance = instance;
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = kClassName;
  // Registration fails while the class name is already registered, so only the object that
  // succeeded here unregisters it.
  classRegistered = RegisterClassW(&windowClass) != 0;
  smileyPickerInstance = this;
}

CSmileyPicker::~CSmileyPicker() {
  // A popup still shown would otherwise outlive the object its procedure reaches.
  destroyPopup();
  // A class cannot be unregistered while one of its windows exists, hence the popup goes first.
  if (classRegistered) UnregisterClassW(kClassName, instance);
  if (smileyPickerInstance == this) smileyPickerInstance = nullptr;
  releaseDrawing();
}

void CSmileyPicker::releaseDrawing() {
  if (drawing != nullptr) {
    // A bitmap cannot be deleted while it is selected into a device context, so the old one is put
    // back first.
    if (drawingOldBitmap != nullptr) SelectObject(drawing, drawingOldBitmap);
    DeleteDC(drawing);
  }
  if (drawingBitmap != nullptr) DeleteObject(drawingBitmap);
  drawing = nullptr;
  drawingBitmap = nullptr;
  drawingOldBitmap = nullptr;
}

void CSmileyPicker::destroyPopup() {
  HWND popup = window;
  if (popup == nullptr) return;
  // Cleared first: destroying the focused popup takes its focus away, which asks again.
  window = nullptr;
  DestroyWindow(popup);
}

void CSmileyPicker::pick(std::int32_t index) {
  const CSmileyTable codes = smileyPickerCodes(service);
  if (index < 0 || index >= codes.count || listener == nullptr) return;
  CWStringBuf<32> code;
  code.assignCString(codes.pairs[index].code);
  listener->insertText(code);
}

void CSmileyPicker::show(ProtocolId newService) {
  service = newService;
  const CSmileyTable codes = smileyPickerCodes(service);
  count = codes.count;
  if (count <= 0) {
    count = 0;
    return;
  }
  destroyPopup();
  // The last grid goes before anything can paint, so no stale picture is shown.
  releaseDrawing();

  // The grid is as near to square as the count allows: 25 pictures give 5 columns and 5 rows, 7
  // give 3 and 3 with two cells empty.
  columns = static_cast<std::int32_t>(std::ceil(std::sqrt(static_cast<double>(count))));
  rows = static_cast<std::int32_t>(std::ceil(static_cast<double>(count) / columns));
  selected = 0;

  HBITMAP pictures[SMILEY_PICKER_COUNT] = {};
  const std::int32_t loaded = count < SMILEY_PICKER_COUNT ? count : SMILEY_PICKER_COUNT;
  for (std::int32_t i = 0; i < loaded; ++i) {
    const CSmileyPicture* picture = smileyPicture(codes.pairs[i].picture);
    if (picture != nullptr) pictures[i] = LoadBitmapW(instance, MAKEINTRESOURCEW(picture->bitmapId));
  }
  if (pictures[0] != nullptr) {
    BITMAP info{};
    if (GetObjectW(pictures[0], sizeof(info), &info) != 0 && info.bmWidth > 0 && info.bmHeight > 0) {
      pictureWidth = info.bmWidth;
      pictureHeight = info.bmHeight;
    }
  }
  // A cell is the picture plus 4 pixels, with 2 more at the end: 5 columns of 16-pixel pictures
  // give 5 * 20 + 2 = 102.
  width = columns * (pictureWidth + 4) + 2;
  height = rows * (pictureHeight + 4) + 2;

  RECT parentRect{};
  RECT parentClient{};
  GetWindowRect(parentWindow, &parentRect);
  GetClientRect(parentWindow, &parentClient);
  const int x = parentRect.left + ((parentClient.right - parentClient.left) - width) / 2;
  const int y = parentRect.top + ((parentClient.bottom - parentClient.top) - height) / 2;

  window = CreateWindowExW(0, kClassName, u"", WS_VISIBLE | WS_POPUP | WS_BORDER, x, y, width, height,
                           parentWindow, nullptr, instance, nullptr);
  if (window != nullptr) {
    SetFocus(window);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
  }

  // Tested again because SetFocus and UpdateWindow run the window procedure, where a focus loss
  // may already have destroyed the popup. The paint during UpdateWindow comes before the bitmap
  // exists and draws the frame alone.
  if (window != nullptr) {
    HDC screen = GetDC(window);
    drawing = CreateCompatibleDC(screen);
    drawingBitmap = CreateCompatibleBitmap(screen, width, height);
    drawingOldBitmap = SelectObject(drawing, drawingBitmap);
    HGDIOBJ oldBrush = SelectObject(drawing, GetStockObject(WHITE_BRUSH));
    Rectangle(drawing, 0, 0, width, height);
    SelectObject(drawing, oldBrush);
    HDC source = CreateCompatibleDC(drawing);
    for (std::int32_t i = 0; i < loaded; ++i) {
      if (pictures[i] == nullptr) continue;
      BITMAP info{};
      GetObjectW(pictures[i], sizeof(info), &info);
      HGDIOBJ old = SelectObject(source, pictures[i]);
      BitBlt(drawing, (i % columns) * (pictureWidth + 4) + 2, (i / columns) * (pictureHeight + 4) + 2,
             info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
      SelectObject(source, old);
    }
    DeleteDC(source);
    paint(screen);
    ReleaseDC(window, screen);
  }
  for (HBITMAP picture : pictures) {
    if (picture != nullptr) DeleteObject(picture);
  }
}

void CSmileyPicker::paint(HDC hdc) {
  // Copying the whole grid also wipes the frame from its former cell, so a moved selection needs
  // no separate erasing.
  if (drawing != nullptr) BitBlt(hdc, 0, 0, width, height, drawing, 0, 0, SRCCOPY);
  if (selected < 0 || selected >= count || columns <= 0) return;
  // With 5 columns of 16-pixel pictures, selection 7 is row 1, column 2: the frame runs from 40 to
  // 59 across and 20 to 39 down, around a picture that starts at (42, 22).
  const int r = selected / columns;
  const int c = selected % columns;
  const int x = c * (pictureWidth + 4);
  const int y = r * (pictureHeight + 4);
  const POINT frame[5] = {{x, y},
                          {x + pictureWidth + 3, y},
                          {x + pictureWidth + 3, y + pictureHeight + 3},
                          {x, y + pictureHeight + 3},
                          {x, y}};
  HPEN pen = CreatePen(PS_DASH, 1, kFrameColour);
  HGDIOBJ oldPen = SelectObject(hdc, pen);
  Polyline(hdc, frame, 5);
  SelectObject(hdc, oldPen);
  DeleteObject(pen);
}

void CSmileyPicker::paintNow() {
  if (window == nullptr || !IsWindow(window)) return;
  HDC hdc = GetDC(window);
  paint(hdc);
  ReleaseDC(window, hdc);
}

std::int32_t CSmileyPicker::hitTest(int x, int y) const {
  if (columns <= 0) return -1;
  // Columns and rows count from 1 here. With 5 columns of 20-pixel cells, a tap at (45, 25) gives
  // column 3, row 2 and index 3 + 5 - 1 = 7. Empty cells past the last picture answer -1.
  const int column = static_cast<int>(std::ceil(static_cast<double>(x) / (pictureWidth + 4)));
  const int row = static_cast<int>(std::ceil(static_cast<double>(y) / (pictureHeight + 4)));
  const int index = column + (row - 1) * columns - 1;
  return index >= 0 && index < count ? index : -1;
}

void CSmileyPicker::moveSelection(UINT key) {
  if (columns <= 0 || rows <= 0) return;
  std::int32_t next = selected;
  switch (key) {
    case VK_LEFT:
      next = selected - 1;
      // Left and right wrap within the row: with 5 columns, 5 steps left to 4, which is the end of
      // the row above, and becomes 9. From 0 the remainder of -1 is -1 in C++, so that case needs
      // its own branch.
      if (next % columns == columns - 1) {
        next += columns;
      } else if (next < 0) {
        next = columns - 1;
      }
      break;
    case VK_RIGHT:
      next = selected + 1;
      if (next % columns == 0) next -= columns;
      break;
    case VK_UP:
      next = selected - columns;
      break;
    case VK_DOWN:
      next = selected + columns;
      break;
    default:
      return;
  }
  const std::int32_t cells = columns * rows;
  // Up and down wrap within the column: in a 5 by 5 grid, up from 2 gives -3 + 25 = 22. In a grid
  // with empty cells the selection may land on one; paint then draws no frame and Enter picks
  // nothing.
  selected = (next + cells) % cells;
}

LRESULT CSmileyPicker::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (smileyPickerInstance == nullptr) {
    DefWindowProcW(window, message, wParam, lParam);
    return 0;
  }
  return smileyPickerInstance->handleMessage(window, message, wParam, lParam);
}

LRESULT CSmileyPicker::handleMessage(HWND popup, UINT message, WPARAM wParam, LPARAM lParam) {
  // False while CreateWindowExW is still running and once destroyPopup has cleared the handle;
  // such messages must not pick or destroy anything.
  const bool ours = popup == window && window != nullptr;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC hdc = BeginPaint(popup, &ps);
      if (ours) paint(hdc);
      EndPaint(popup, &ps);
      return 0;
    }
    case WM_KEYDOWN:
      if (!ours) return 0;
      if (wParam == VK_RETURN) {
        if (selected >= 0 && selected < count) pick(selected);
        destroyPopup();
      } else {
        moveSelection(static_cast<UINT>(wParam));
      }
      paintNow();
      return 0;
    case WM_KEYUP:
      if (ours && wParam == VK_ESCAPE) destroyPopup();
      return 0;
    case WM_LBUTTONDOWN:
      if (!ours) return 0;
      // The casts keep the sign of the 16-bit coordinates. A tap that hits no picture gives -1,
      // which pick ignores, and the popup closes all the same.
      pick(hitTest(static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam))),
                   static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lParam)))));
      destroyPopup();
      return 0;
    case WM_KILLFOCUS:
      if (ours) destroyPopup();
      return 0;
    case WM_DESTROY:
      // Taken down with its owner: forget the handle so nothing paints or destroys it again.
      if (ours) window = nullptr;
      break;
    default:
      break;
  }
  DefWindowProcW(popup, message, wParam, lParam);
  return 0;
}
