/*
 * Shows a full-screen dialog with the build date and closes it on OK, Escape or Back. Each object
 * enters itself in a shared instance list for its lifetime. The static dialog procedure uses that
 * list to find the object a message belongs to and passes the message on to handleMessage.
 */
#include "ui/about_dialog.h"

#include "platform/controls/controls.h"
#include "platform/shell/shell.h"

CDialogInstances CAboutDialog::instances;

namespace {

constexpr std::int32_t kCaptionString = 40122;

}  // namespace

CAboutDialog::CAboutDialog() { instances.add(this); }

CAboutDialog::~CAboutDialog() { instances.remove(this); }

INT_PTR CAboutDialog::run() { return runModalAsThis(TEMPLATE_ID, dialogProc); }

CWString CAboutDialog::buildDate() {
  // The compiler's date of this file's build: "Mmm dd yyyy", the day padded with a space.
  static const char16_t text[] = {
      __DATE__[0], __DATE__[1], __DATE__[2], __DATE__[3], __DATE__[4], __DATE__[5],
      __DATE__[6], __DATE__[7], __DATE__[8], __DATE__[9], __DATE__[10], 0};
  // Three letters of month, a space, two places for the day, a space and four for the year make 11
  // units; the closing 0 is not counted.
  return CWString::fromChars(text, 11);
}

CAboutDialog* CAboutDialog::current() { return static_cast<CAboutDialog*>(instances.current()); }

INT_PTR CALLBACK CAboutDialog::dialogProc(HWND dialog, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
  CDialog* object = objectFor(dialog, message, instances.current());
  // Without an object the message is reported as unhandled, which leaves it to the dialog manager.
  if (object == nullptr) return FALSE;
  return static_cast<CAboutDialog*>(object)->handleMessage(dialog, message, wParam, lParam);
}

INT_PTR CAboutDialog::handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // Loaded first, because the full-screen setup takes the caption.
      caption.loadString(kCaptionString);
      if (!setUpFullScreen(dialog, MENU_BAR_ID, caption)) return TRUE;
      CWStringBuf<20> date;
      date.assign(buildDate());
      SetDlgItemTextW(dialog, BUILD_DATE_ITEM, date.cStr());
      return TRUE;
    }
    case WM_COMMAND:
      // Other commands return FALSE and stay unhandled.
      if (LOWORD(wParam) != COMMAND_OK) return FALSE;
      endDialog(0);
      return TRUE;
    case WM_KEYUP:
      if (wParam != VK_ESCAPE) return FALSE;
      endDialog(0);
      return TRUE;
    case WM_HOTKEY:
      // Back is not handed to a control here: there is nothing to erase, so it closes.
      if (HIWORD(static_cast<std::uintptr_t>(lParam)) != VK_ESCAPE) return FALSE;
      endDialog(0);
      return TRUE;
    default:
      return FALSE;
  }
}
