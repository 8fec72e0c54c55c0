// CErrorDetailsDialog: shows an error report's text in full, and offers the support page
// for it.
#pragma once

#include <cstdint>

#include "ui/dialog.h"
#include "ui/dialog_instances.h"
#include "ui/error_report.h"

class CApplication;
class CSettings;

class CErrorDetailsDialog : public CDialog {
 public:
  static constexpr std::int32_t TEMPLATE_ID = 283;
  static constexpr std::int32_t MENU_BAR_ID = 284;
  static constexpr std::int32_t TEXT_ITEM = 1068;
  static constexpr std::int32_t FOCUS_ITEM = 1070;
  static constexpr std::int32_t COMMAND_CLOSE = 40055;
  static constexpr std::int32_t COMMAND_SUPPORT = 40253;

  // The settings give the support page's address and its diagnostic values; the main window
  // (whose modal window stack the dialog pops) is reached through the modal window host.
  CErrorDetailsDialog(CApplication* application, CSettings& settings);
  ~CErrorDetailsDialog() override;

  // Copies protocol, kind and text.
  void setReport(const CErrorReport& report);
  const CErrorReport& getReport() const { return report; }
  // Runs the dialog modally: 0, or -1 when it could not be shown.
  INT_PTR run();
  CApplication* owner() const { return application; }

  static CErrorDetailsDialog* current();

  static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  INT_PTR handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void showReport(HWND dialog);
  // Pops the modal window stack and ends the dialog with result.
  void finish(INT_PTR result);

  static CDialogInstances instances;

  CApplication* application;
  CSettings& settings;
  CErrorReport report;
  HWND textBox = nullptr;
};
