/*
 * Keeps three process-wide handles in file-local variables behind plain getters and setters;
 * nothing here locks, checks or releases them, and loadString reads the library handle through
 * this code.
 */
#include "core/process_globals.h"

namespace {

HINSTANCE instanceHandle = nullptr;
HWND mainWindow = nullptr;
HMODULE resourceLibrary = nullptr;

}  // namespace

HINSTANCE appInstanceHandle() { return instanceHandle; }
void setAppInstanceHandle(HINSTANCE instance) { instanceHandle = instance; }

HWND mainWindowHandle() { return mainWindow; }
void setMainWindowHandle(HWND window) { mainWindow = window; }

HMODULE resourceLibraryHandle() { return resourceLibrary; }
void setResourceLibraryHandle(HMODULE library) { resourceLibrary = library; }
