// Process-wide handles kept for the UI thread: the program's module, the contact-list window
// (the target of socket messages and the owner of dialogs), and the resource library that
// string resources are loaded from. Each is null until the application sets it.
#pragma once

#include <cstdint>

#include "platform/types.h"

HINSTANCE appInstanceHandle();
void setAppInstanceHandle(HINSTANCE instance);

// Null while the contact-list window does not exist.
HWND mainWindowHandle();
void setMainWindowHandle(HWND window);

HMODULE resourceLibraryHandle();
void setResourceLibraryHandle(HMODULE library);

// Loads string resource id from the resource library into buffer: at most maxUnits units
// including the terminating NUL. Returns the units loaded, 0 when the id does not exist.
std::int32_t loadString(WCHAR* buffer, std::int32_t id, std::int32_t maxUnits);
