// CAboutDialog: the program's name and the date it was built on, closed with OK or Back.
#pragma once

#include <cstdint>

#include "core/wide_string.h"
#include "platform/types.h"
#include "ui/dialog.h"
#include "ui/dialog_instances.h"

class CAboutDialog : public CDialog {
 public:
  static constexpr std::int32_t TEMPLATE_ID = 186;
  static constexpr std::int32_t MENU_BAR_ID = 189;
  static constexpr std::int32_t BUILD_DATE_ITEM = 1030;
  static constexpr std::int32_t COMMAND_OK = 40055;

  CAboutDialog();
  ~CAboutDialog() override;

  // Runs the dialog modally; -1 when it could not be shown.
  INT_PTR run();

  // The build date as the compiler gives it, e.g. "Aug  2 2007".
  static CWString buildDate();

  static CAboutDialog* current();
  static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  INT_PTR handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  static CDialogInstances instances;

  CWStringBuf<50> caption;
};
