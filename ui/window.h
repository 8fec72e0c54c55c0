// CWindow: a window that the program creates itself and whose messages reach its object
// through the shared window procedure and the process-wide window map.
#pragma once

#include "core/hash_map.h"
#include "platform/user/user.h"

class CWindow;

// Window handle to object, for every CWindow from its WM_CREATE until destroy.
using CWindowMap = CHashMap<HWND, CWindow*>;
CWindowMap& windowMap();

class CWindow {
 public:
  CWindow() = default;
  CWindow(const CWindow&) = delete;
  CWindow& operator=(const CWindow&) = delete;
  // An object that goes while its window still exists leaves the map, so a late message for
  // that window gets 0 instead of reaching freed memory.
  virtual ~CWindow();

  // Creates the window with this object as creation parameter; true when a window exists.
  virtual bool create(LPCWSTR className, LPCWSTR title, CWindow* parent, HINSTANCE instance,
                      DWORD style, HMENU menuOrId, int x, int y, int width, int height);
  virtual void destroy();
  virtual LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

  HWND hwnd() const { return windowHandle; }

  // The procedure of every window class whose windows are CWindow objects.
  static LRESULT CALLBACK windowProcThunk(HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam);

 private:
  HWND windowHandle = nullptr;
};
