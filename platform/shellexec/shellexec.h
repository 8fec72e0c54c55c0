// Opening web addresses in the desktop's browser, and what system this is.
#pragma once

#include "platform/types.h"

inline constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040u;
inline constexpr int SE_ERR_NOASSOC = 31;

struct SHELLEXECUTEINFO {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    LPVOID lpIDList;
    LPCWSTR lpClass;
    HANDLE hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess;  // not handed out: the opener is reaped by the layer
};

// Verb "Open" (or none) of an http or https address: starts the desktop's URL opener
// (xdg-open, or the program named by the environment variable VUX_URL_OPENER) directly, with
// the address as its one argument, and records an "open" event. Anything else is refused:
// FALSE, hInstApp SE_ERR_NOASSOC and ERROR_INVALID_PARAMETER (or ERROR_FILE_NOT_FOUND when
// the opener cannot be started). On success hInstApp is greater than 32.
BOOL ShellExecuteEx(SHELLEXECUTEINFO* info);

// The platform ids of GetVersionExW: this layer answers VER_PLATFORM_LINUX, never the phone's
// VER_PLATFORM_WIN32_CE.
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
inline constexpr DWORD VER_PLATFORM_WIN32_CE = 3;
inline constexpr DWORD VER_PLATFORM_LINUX = 0x4C4E5800u;

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};

// The kernel's release numbers (6.1.0 -> major 6, minor 1, build 0), platform
// VER_PLATFORM_LINUX and "Linux <release>" as the text. FALSE when the size field is not
// sizeof(OSVERSIONINFOW).
BOOL GetVersionExW(OSVERSIONINFOW* info);
