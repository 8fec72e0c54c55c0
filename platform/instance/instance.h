// The named single-instance mutex, and raising the running instance's window from a second
// process.
//
// A named mutex is an abstract-namespace Unix socket whose address is made from the mutex name
// and the user id, so it lives exactly as long as the process holding it (a crashed holder
// frees the name) and one user's instances never meet another user's. The holder listens on
// that socket: a second process asks it to bring a window forward, and the holder does so on
// its UI thread.
//
// Start-up of a second instance:
//   HANDLE mutex = CreateMutexW(nullptr, FALSE, u"{...}");
//   if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS)
//       platform::raiseRunningInstance(u"{...}", u"VuxContactListWindow", u"Vux");  // then end
#pragma once

#include "platform/types.h"

struct SECURITY_ATTRIBUTES;

inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_NOT_OWNER = 288;

// Creates or opens a mutex. With a name that another process of this user holds, or that this
// process has already made, the handle refers to that mutex and GetLastError() answers
// ERROR_ALREADY_EXISTS; a new mutex leaves 0. Null (with an error) when the name cannot be
// taken: among others ERROR_ACCESS_DENIED when a process of another user holds its address.
// Must be called on the UI thread for the holder to answer raise requests. CloseHandle
// closes the handle; the last one gives the name up.
HANDLE CreateMutexW(SECURITY_ATTRIBUTES* security, BOOL initialOwner, LPCWSTR name);
// FALSE (ERROR_NOT_OWNER) unless the calling thread owns the mutex.
BOOL ReleaseMutex(HANDLE mutex);

namespace platform {

// Asks the process that holds the named mutex to bring its top-level window of that class and
// caption (either may be null) to the foreground together with its owned windows, as
// SetForegroundWindow(window | 1) does. True when another instance answered that it did.
// Waits at most a few seconds for the answer.
bool raiseRunningInstance(LPCWSTR mutexName, LPCWSTR className, LPCWSTR windowName);

}  // namespace platform
