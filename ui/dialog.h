// CDialog: a dialog from a template of the resource library, with the full-screen set-up that
// every dialog of the program follows: the dialog covers the screen, takes its menu bar from
// the resource library and hands the Back key to the focused control.
//
// Each dialog window is bound to the object that ran it when its WM_INITDIALOG arrives, and a
// class's static dialog procedure reaches its object through that binding (objectFor), so two
// dialogs of one class open at once each answer for themselves.
#pragma once

#include <cstdint>

#include "core/wide_string.h"
#include "platform/user/user.h"

class CDialogInstances;

class CDialog {
 public:
  CDialog() = default;
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;
  virtual ~CDialog();

  // Modeless dialogs: when a window is held, forgets it and destroys it.
  virtual void close();
  // When a window is held, forgets it and ends the modal dialog with result.
  void endDialog(INT_PTR result);
  // Brings the dialog forward; true when it has no window or that failed.
  bool bringToFront();

  HWND hwnd() const { return windowHandle; }
  HWND menuBar() const { return menuBarHandle; }

  // Runs template templateId of the resource library modally, owned by the contact-list
  // window; the value given to EndDialog, or -1 when the template is missing or unusable.
  static INT_PTR runModal(std::int32_t templateId, DLGPROC procedure);

 protected:
  // As runModal, binding the new dialog window to this object at its WM_INITDIALOG.
  INT_PTR runModalAsThis(std::int32_t templateId, DLGPROC procedure);
  // Creates template templateId as a modeless dialog owned by the contact-list window, bound
  // to this object at its WM_INITDIALOG, which runs the full-screen set-up; the window, or
  // null (and no window left) when the template is missing or the set-up failed.
  HWND createModelessAsThis(std::int32_t templateId, DLGPROC procedure);

  // The common WM_INITDIALOG: stores the window, sizes it to the full screen, makes the menu
  // bar menuBarId from the resource library and sets the caption. False, having ended the
  // dialog with -1, when the screen or menu bar set-up fails.
  bool setUpFullScreen(HWND dialog, std::int32_t menuBarId, CWString& caption);

  // Back arrives as WM_HOTKEY with VK_ESCAPE in the high word of lParam; true when this is it,
  // after handing it to the focused control (which erases in an edit field, and otherwise
  // gets the Escape key, passing on to the dialog what it does not use).
  static bool handleBackKey(UINT message, WPARAM wParam, LPARAM lParam);

  // The object bound to a dialog window; on WM_INITDIALOG, binds the window to the object
  // that is starting its dialog, or else to fallback (the class's current object).
  static CDialog* objectFor(HWND dialog, UINT message, CDialog* fallback);

 private:
  friend class CDialogInstances;

  void unbindWindow();

  HWND windowHandle = nullptr;
  HWND menuBarHandle = nullptr;
  CDialog* olderInstance = nullptr;  // the class's instance opened before this one
};
