// Kernel services of the platform layer: local time, files with the phone's paths, the
// application-data folder and code-page conversion.
#pragma once

#include "platform/types.h"

// Room for a path. The phone's limit was 260 units; Linux paths can be far longer.
inline constexpr int MAX_PATH = 4096;

// Time.
void GetLocalTime(SYSTEMTIME* time);
DWORD GetTickCount();
void Sleep(DWORD milliseconds);

// The application-data folder: $XDG_CONFIG_HOME, else ~/.config.
inline constexpr int CSIDL_APPDATA = 0x001A;
BOOL SHGetSpecialFolderPath(HWND owner, LPWSTR path, int folder, BOOL create);

// Files. Paths are UTF-16 with '\' or '/' as separators; a path is the phone's when it uses
// '\', and maps onto the same path with '/'. New folders are made 0700 and new files 0600,
// since they hold the user's settings.
inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD FILE_SHARE_READ = 0x00000001u;
inline constexpr DWORD FILE_SHARE_WRITE = 0x00000002u;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080u;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010u;
inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001u;
inline constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x00000008u;

struct SECURITY_ATTRIBUTES;

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD disposition,
                   DWORD attributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, DWORD* read, void* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, DWORD* written, void* overlapped);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
BOOL CloseHandle(HANDLE handle);
BOOL CreateDirectoryW(LPCWSTR path, SECURITY_ATTRIBUTES* security);
BOOL DeleteFileW(LPCWSTR path);
// Renames over an existing file in one step and, with MOVEFILE_WRITE_THROUGH, makes the
// rename durable (the folder is synced).
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);
DWORD GetLastError();

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    WCHAR cFileName[MAX_PATH];
};
// Pattern: a folder and a last component with '*' and '?' wild cards ("\Windows\*.wav").
HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data);
BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data);
BOOL FindClose(HANDLE find);

// Maps a phone path onto this system: UTF-8, '/' separators. For the platform's own users
// (sound, shell) that open files themselves.
bool nativePath(LPCWSTR path, char* out, int room);

// Code pages.
inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_UTF8 = 65001;
inline constexpr DWORD MB_PRECOMPOSED = 0x00000001u;
inline constexpr DWORD WC_COMPOSITECHECK = 0x00000200u;
inline constexpr DWORD WC_DEFAULTCHAR = 0x00000040u;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_NO_MORE_FILES = 18;

// The system's ANSI code page. Linux has none; vux takes Western European (1252).
UINT GetACP();
BOOL IsValidCodePage(UINT codePage);
// Returns the units written (or, with room 0, the units needed); 0 on failure, also when the
// result does not fit. srcLength -1 means up to and including the NUL.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLength, LPWSTR dst, int room);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLength, char* dst, int room,
                        const char* defaultChar, BOOL* usedDefault);
using CODEPAGE_ENUMPROCW = BOOL (*)(LPWSTR codePageText);
inline constexpr DWORD CP_INSTALLED = 1;
inline constexpr DWORD CP_SUPPORTED = 2;
// Calls the procedure with each served code page's number as decimal text, in ascending order.
BOOL EnumSystemCodePagesW(CODEPAGE_ENUMPROCW procedure, DWORD flags);
