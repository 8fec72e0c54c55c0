/*
 * Ties window handles to C++ objects so that one static procedure can serve them all. create hands
 * the object to CreateWindowExW, and WM_CREATE, arriving inside that call, enters it in the map.
 * Later messages are looked up there until destroy or the destructor removes the entry.
 */
#include "ui/window.h"

CWindowMap& windowMap() {
  static CWindowMap map;
  return map;
}

CWindow::~CWindow() {
  if (windowHandle != nullptr) windowMap().remove(windowHandle);
}

bool CWindow::create(LPCWSTR className, LPCWSTR title, CWindow* parent, HINSTANCE instance,
                     DWORD style, HMENU menuOrId, int x, int y, int width, int height) {
  HWND parentHandle = parent != nullptr ? parent->hwnd() : nullptr;
  HWND created = CreateWindowExW(0, className, title, style, x, y, width, height, parentHandle,
                                 menuOrId, instance, this);
  if (created == nullptr) {
    // WM_CREATE may have bound a handle before the creation was refused; it is dead now.
    if (windowHandle != nullptr) {
      windowMap().remove(windowHandle);
      windowHandle = nullptr;
    }
    return false;
  }
  windowHandle = created;
  return true;
}

void CWindow::destroy() {
  HWND old = windowHandle;
  if (old == nullptr) return;
  // Comes before the map removal because WM_DESTROY is sent inside this call and must still reach
  // windowProc.
  DestroyWindow(old);
  windowMap().remove(old);
  windowHandle = nullptr;
}

LRESULT CALLBACK CWindow::windowProcThunk(HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
  if (message == WM_CREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    if (creation == nullptr || creation->lpCreateParams == nullptr) return 0;
    auto* object = static_cast<CWindow*>(creation->lpCreateParams);
    // Bound before dispatch, so hwnd() already works while the object handles WM_CREATE.
    object->windowHandle = window;
    windowMap().insertOrReplace(window, object);
    // A windowProc answering -1 here makes CreateWindowExW return null, and create then undoes
    // this binding.
    return object->windowProc(window, message, wParam, lParam);
  }
  // Messages before WM_CREATE or after destroy have no object and get no default processing.
  CWindow* object = nullptr;
  if (!windowMap().find(window, &object) || object == nullptr) return 0;
  return object->windowProc(window, message, wParam, lParam);
}
