// The phone shell: full-screen dialogs, the soft-key menu bar with its popups and the Back key,
// handing Back to the focused control, and vibration.
//
// The soft-key bar of a window is a hidden child window made from a menu bar resource (two
// soft keys, each a command or a popup). The bar that counts is the foreground window's: F1
// and F2 press its soft keys, Escape is Back. installShell() puts the key filter and the frame
// painter (title strip, soft-key labels, open popups) in place.
#pragma once

#include <string>

#include "platform/types.h"
#include "platform/user/menu.h"
#include "platform/user/user.h"

// SHInitDialog.
inline constexpr DWORD SHIDIM_FLAGS = 0x0001;
inline constexpr DWORD SHIDIF_DONEBUTTON = 0x0001;
inline constexpr DWORD SHIDIF_SIZEDLG = 0x0002;
inline constexpr DWORD SHIDIF_SIZEDLGFULLSCREEN = 0x0004;
inline constexpr DWORD SHIDIF_SIPDOWN = 0x0008;
inline constexpr DWORD SHIDIF_FULLSCREENNOMENUBAR = 0x0010;

struct SHINITDLGINFO {
    DWORD dwMask;
    HWND hDlg;
    DWORD dwFlags;
};
// Sizes the dialog by its flags (full screen: the work area between the title strip and the
// soft-key bar). FALSE for a null pointer, an unknown mask or a window that is not there.
BOOL SHInitDialog(SHINITDLGINFO* info);

// SHCreateMenuBar. Callers set cbSize to 36 (the structure's size on the phone) or to
// sizeof(SHMENUBARINFO).
inline constexpr DWORD kMenuBarInfoPhoneSize = 36;
inline constexpr DWORD SHCMBF_EMPTYBAR = 0x0001;
inline constexpr DWORD SHCMBF_HIDDEN = 0x0002;
inline constexpr DWORD SHCMBF_HMENU = 0x0010;

struct SHMENUBARINFO {
    DWORD cbSize;
    HWND hwndParent;
    DWORD dwFlags;
    UINT nToolBarId;  // the menu bar resource
    HINSTANCE hInstRes;
    int nBmpId;
    int cBmpImages;
    HWND hwndMB;  // out: the bar
    DWORD clrBk;
};
// Makes the bar of hwndParent from menu bar resource nToolBarId of hInstRes; a window has one
// bar, so a new one replaces the old. FALSE (and hwndMB null) when the parent is not a window
// or the resource is missing or malformed.
BOOL SHCreateMenuBar(SHMENUBARINFO* info);

// Messages to the bar.
// wParam 0, lParam a soft key's command id: the HMENU of that soft key's popup, or 0.
inline constexpr UINT SHCMBM_GETSUBMENU = WM_USER + 401;
// wParam a key (VK_ESCAPE for Back), lParam: LOWORD the flags to change, HIWORD their values.
// With SHMBOF_NODEFAULT the key loses its default action; with SHMBOF_NOTIFY it arrives at the
// bar's owner as WM_HOTKEY, HIWORD(lParam) the key, LOWORD(lParam) 0 on the press and
// MOD_KEYUP on the release.
inline constexpr UINT SHCMBM_OVERRIDEKEY = WM_USER + 403;
inline constexpr UINT SHMBOF_NODEFAULT = 0x0001;
inline constexpr UINT SHMBOF_NOTIFY = 0x0002;
inline constexpr UINT MOD_KEYUP = 0x1000;

// Hands the Back key (a WM_HOTKEY from the bar, passed on as it came) to the focused control:
// an edit box erases the character before the caret on the press; any other control gets
// WM_KEYDOWN VK_ESCAPE on the press and WM_KEYUP VK_ESCAPE on the release (and passes what it
// does not use to its dialog). With no focus the foreground window gets the key itself.
void SHSendBackToFocusWindow(UINT message, WPARAM wParam, LPARAM lParam);

// Vibration: a stand-in that records each start and stop as a "vibrate" event.
struct VIBRATENOTE {
    USHORT wDuration;
    BYTE bAmplitude;
    BYTE bFrequency;
};
enum VIBRATEDEVICECAPS { VDC_AMPLITUDE = 0, VDC_FREQUENCY = 1, VDC_LAST = 2 };
// The number of steps the device offers for the capability; 0 for an unknown one.
int VibrateGetDeviceCaps(VIBRATEDEVICECAPS capability);
// Notes and repetition are accepted and not played out; a time-out other than 0xFFFFFFFF
// (infinite) is recorded with the event.
HRESULT Vibrate(DWORD noteCount, const VIBRATENOTE* notes, BOOL repeat, DWORD timeoutMs);
HRESULT VibrateStop();

namespace platform {

// Installs the key filter (F1/F2 soft keys, Escape Back, keys for an open popup) and the frame
// painter. removeShell() takes them away again.
void installShell();
void removeShell();

// The bar of a window, or null.
HWND menuBarOf(HWND owner);
// The foreground window's soft-key labels ("&" markers taken out); empty without a bar. While
// a message box is open, the labels of the buttons F1 and F2 answer there.
std::u16string softKeyLabel(int n);
// Presses soft key 1 (left) or 2 (right) of the foreground window's bar. A command key posts
// WM_COMMAND to the bar's owner; a popup key opens its popup from the loop (so the caller
// returns first): WM_INITMENUPOPUP to the owner, then the tracked popup. False when there is
// no such key.
bool pressSoftKey(int n);
// Back as a person presses it (down) and lets go (up).
void pressBack(bool down);
// A tap on the soft-key bar or on an open popup; true when the shell took it.
bool shellTap(int x, int y);
// Whether the vibration runs now.
bool isVibrating();

}  // namespace platform
