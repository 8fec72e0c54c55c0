/*
 * Ties dialog windows to the CDialog objects that run them, because a dialog procedure is handed
 * only a window handle. runModalAsThis and createModelessAsThis leave the object in
 * startingDialog; objectFor takes it from there when WM_INITDIALOG arrives and records the pair in
 * a map, where later messages find it. close and endDialog drop that entry before the window goes.
 */
#include "ui/dialog.h"

#include "core/hash_map.h"
#include "core/process_globals.h"
#include "platform/resource/resource.h"
#include "platform/shell/shell.h"

namespace {

// Dialog window to the object that runs it, from its WM_INITDIALOG until the object lets the
// window go (endDialog, close) or goes itself.
CHashMap<HWND, CDialog*>& dialogWindows() {
  static CHashMap<HWND, CDialog*> map;
  return map;
}

// The object whose dialog is being created now, waiting for its WM_INITDIALOG.
CDialog* startingDialog = nullptr;

}  // namespace

CDialog::~CDialog() {
  unbindWindow();
  if (startingDialog == this) startingDialog = nullptr;
}

void CDialog::unbindWindow() {
  if (windowHandle == nullptr) return;
  CDialog* bound = nullptr;
  // The entry goes only while it still names this object, so a binding since made for another
  // object stays.
  if (dialogWindows().find(windowHandle, &bound) && bound == this) {
    dialogWindows().remove(windowHandle);
  }
}

void CDialog::close() {
  if (windowHandle == nullptr) return;
  HWND old = windowHandle;
  // Unbinding and clearing come before DestroyWindow, which sends messages such as WM_DESTROY to
  // the dialog procedure: objectFor then finds no object, and a nested close returns at once.
  unbindWindow();
  windowHandle = nullptr;
  menuBarHandle = nullptr;
  DestroyWindow(old);
}

void CDialog::endDialog(INT_PTR result) {
  if (windowHandle == nullptr) return;
  HWND old = windowHandle;
  unbindWindow();
  windowHandle = nullptr;
  menuBarHandle = nullptr;
  EndDialog(old, result);
}

bool CDialog::bringToFront() {
  if (windowHandle == nullptr) return true;
  return SetForegroundWindow(windowHandle) == FALSE;
}

namespace {

LPCDLGTEMPLATEW findTemplate(HMODULE library, std::int32_t templateId) {
  // MAKEINTRESOURCEW keeps only 16 bits, so without the upper bound 65537 would look up template
  // 1.
  if (library == nullptr || templateId <= 0 || templateId > 0xFFFF) return nullptr;
  HRSRC found = FindResourceW(library, MAKEINTRESOURCEW(templateId), RT_DIALOG);
  if (found == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(library, found);
  if (loaded == nullptr) return nullptr;
  return static_cast<LPCDLGTEMPLATEW>(LockResource(loaded));
}

}  // namespace

INT_PTR CDialog::runModal(std::int32_t templateId, DLGPROC procedure) {
  HMODULE library = resourceLibraryHandle();
  LPCDLGTEMPLATEW dialogTemplate = findTemplate(library, templateId);
  if (dialogTemplate == nullptr) return -1;
  return DialogBoxIndirectParamW(library, dialogTemplate, mainWindowHandle(), procedure, 0);
}

HWND CDialog::createModelessAsThis(std::int32_t templateId, DLGPROC procedure) {
  HMODULE library = resourceLibraryHandle();
  LPCDLGTEMPLATEW dialogTemplate = findTemplate(library, templateId);
  if (dialogTemplate == nullptr) return nullptr;
  // Kept and put back afterwards, so a dialog started while another still waits for its
  // WM_INITDIALOG does not lose the waiting object.
  CDialog* outer = startingDialog;
  startingDialog = this;
  HWND created =
      CreateDialogIndirectParamW(library, dialogTemplate, mainWindowHandle(), procedure, 0);
  startingDialog = outer;
  if (created == nullptr) return nullptr;
  // A set-up that failed ended the dialog; a modeless one has no loop to take it down.
  if (windowHandle != created) {
    DestroyWindow(created);
    return nullptr;
  }
  return created;
}

INT_PTR CDialog::runModalAsThis(std::int32_t templateId, DLGPROC procedure) {
  CDialog* outer = startingDialog;
  startingDialog = this;
  INT_PTR result = runModal(templateId, procedure);
  startingDialog = outer;
  return result;
}

CDialog* CDialog::objectFor(HWND dialog, UINT message, CDialog* fallback) {
  if (message == WM_INITDIALOG) {
    CDialog* object = startingDialog != nullptr ? startingDialog : fallback;
    // Cleared as soon as it is taken, so a dialog that this one's set-up opens through plain
    // runModal uses its own fallback.
    startingDialog = nullptr;
    if (object == nullptr) return nullptr;
    // Windows can reuse handle values, so an entry left under this one is replaced.
    dialogWindows().insertOrReplace(dialog, object);
    return object;
  }
  CDialog* object = nullptr;
  // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no entry and give null.
  if (!dialogWindows().find(dialog, &object)) return nullptr;
  return object;
}

bool CDialog::setUpFullScreen(HWND dialog, std::int32_t menuBarId, CWString& caption) {
  // Stored before anything can fail, since endDialog does nothing without a window.
  windowHandle = dialog;
  SHINITDLGINFO screen{SHIDIM_FLAGS, dialog, SHIDIF_SIZEDLGFULLSCREEN};
  bool ready = SHInitDialog(&screen) != FALSE;
  if (ready) {
    SHMENUBARINFO bar{};
    bar.cbSize = kMenuBarInfoPhoneSize;
    bar.hwndParent = dialog;
    bar.dwFlags = 0;
    bar.nToolBarId = static_cast<UINT>(menuBarId);
    bar.hInstRes = resourceLibraryHandle();
    bar.nBmpId = 0;
    bar.cBmpImages = 0;
    ready = SHCreateMenuBar(&bar) != FALSE;
    menuBarHandle = ready ? bar.hwndMB : nullptr;
  }
  if (!ready) {
    endDialog(-1);
    return false;
  }
  SetWindowTextW(dialog, caption.cStr());
  return true;
}

bool CDialog::handleBackKey(UINT message, WPARAM wParam, LPARAM lParam) {
  // For lParam 0x001B0000 the high word is 0x1B, which is VK_ESCAPE; the low word holds the
  // modifier keys.
  if (message != WM_HOTKEY || HIWORD(static_cast<std::uintptr_t>(lParam)) != VK_ESCAPE) return false;
  SHSendBackToFocusWindow(WM_HOTKEY, wParam, lParam);
  return true;
}
