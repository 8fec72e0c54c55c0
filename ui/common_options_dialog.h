// What the four option dialogs share: their soft keys and caption, taking over the Back key,
// reading and setting their check boxes and number boxes, and COptionsDialog, the frame each
// of them is built on.
#pragma once

#include <cstdint>

#include "core/wide_string.h"
#include "platform/types.h"
#include "platform/user/user.h"
#include "ui/dialog.h"
#include "ui/dialog_instances.h"

class CSettings;

namespace options_dialog {

inline constexpr std::int32_t MENU_BAR_ID = 124;
inline constexpr std::int32_t COMMAND_OK = 40055;
inline constexpr std::int32_t COMMAND_CANCEL = 40058;
inline constexpr std::int32_t CAPTION_STRING_ID = 40122;

// Back reaches the dialog's focused control instead of leaving the dialog at once.
void overrideBackKey(HWND menuBar);

// Checked only for exactly BST_CHECKED.
bool isChecked(HWND box);
void setCheck(HWND box, bool checked);

// The decimal number at the start of the box's text, of at most 9 characters with an optional
// sign; 0 when there is none.
std::int32_t readNumber(HWND box);
void writeNumber(HWND box, std::int32_t value);

}  // namespace options_dialog

// The frame of an option dialog class Derived (which names its TEMPLATE_ID): each class keeps
// its own list of open objects, so the contact-list window brings each class forward on its
// own; OK validates, applies and ends the dialog, Cancel and Escape end it unchanged, and Back
// goes to the focused control. A class answers its own controls' commands in handleCommand.
template <class Derived>
class COptionsDialog : public CDialog {
 public:
  static constexpr std::int32_t MENU_BAR_ID = options_dialog::MENU_BAR_ID;
  static constexpr std::int32_t COMMAND_OK = options_dialog::COMMAND_OK;
  static constexpr std::int32_t COMMAND_CANCEL = options_dialog::COMMAND_CANCEL;

  COptionsDialog() { instances.add(this); }
  ~COptionsDialog() override { instances.remove(this); }

  void setSettings(CSettings* store) { settings = store; }
  // Runs the dialog modally; -1 when it could not be shown.
  INT_PTR run() { return runModalAsThis(Derived::TEMPLATE_ID, dialogProc); }

  // The class's current object (the newest one still open), or null.
  static Derived* current() { return static_cast<Derived*>(instances.current()); }

  static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    CDialog* object = objectFor(dialog, message, instances.current());
    if (object == nullptr) return FALSE;
    return static_cast<COptionsDialog*>(object)->handleMessage(dialog, message, wParam, lParam);
  }

 protected:
  // The full-screen set-up with the options caption and soft keys, Back kept for the
  // controls; false when it failed (the dialog has then ended).
  bool setUpOptionsScreen(HWND dialog) {
    CWStringBuf<50> caption;
    caption.loadString(options_dialog::CAPTION_STRING_ID);
    if (!setUpFullScreen(dialog, MENU_BAR_ID, caption)) return false;
    options_dialog::overrideBackKey(menuBar());
    return true;
  }

  CSettings* settings = nullptr;

 private:
  virtual bool initialise(HWND dialog) = 0;
  // True when the controls hold values that may be applied; otherwise corrects them.
  virtual bool validate() { return true; }
  virtual void apply() = 0;
  // A WM_COMMAND other than OK and Cancel; true when the class answered it.
  virtual bool handleCommand(WPARAM wParam) {
    (void)wParam;
    return false;
  }

  INT_PTR handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_INITDIALOG:
        initialise(dialog);
        return TRUE;
      case WM_COMMAND:
        switch (LOWORD(wParam)) {
          case COMMAND_OK:
            if (!validate()) return TRUE;
            apply();
            finish();
            return TRUE;
          case COMMAND_CANCEL:
            finish();
            return TRUE;
          default:
            return handleCommand(wParam) ? TRUE : FALSE;
        }
      case WM_KEYUP:
        if (wParam != VK_ESCAPE) return FALSE;
        finish();
        return TRUE;
      case WM_HOTKEY:
        return handleBackKey(message, wParam, lParam) ? TRUE : FALSE;
      default:
        return FALSE;
    }
  }

  // Ends the dialog with 0; the class has no current object any more.
  void finish() {
    instances.remove(this);
    endDialog(0);
  }

  static inline CDialogInstances instances;
};
