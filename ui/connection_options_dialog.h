// CConnectionOptionsDialog: connecting at start, the reconnection attempts, keep-alive and its
// interval, and the phone-call box. Out-of-range numbers are set to the nearest valid value
// and the dialog stays open; keep-alive takes effect at once through the contact-list window.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "ui/dialog.h"
#include "ui/dialog_instances.h"

class CSettings;

class CConnectionOptionsDialog : public CDialog {
 public:
  static constexpr std::int32_t TEMPLATE_ID = 282;
  static constexpr std::int32_t MENU_BAR_ID = 124;
  static constexpr std::int32_t COMMAND_OK = 40055;
  static constexpr std::int32_t COMMAND_CANCEL = 40058;
  static constexpr std::int32_t AUTOCONNECT_ITEM = 1034;
  static constexpr std::int32_t ATTEMPTS_ITEM = 1035;
  static constexpr std::int32_t PHONE_CALL_ITEM = 1063;
  static constexpr std::int32_t KEEP_ALIVE_ITEM = 1061;
  static constexpr std::int32_t KEEP_ALIVE_INTERVAL_ITEM = 1067;

  // Valid attempts are 0 to 998, valid intervals 5 to 299 seconds.
  static constexpr std::int32_t MAX_ATTEMPTS = 998;
  static constexpr std::int32_t MIN_INTERVAL = 5;
  static constexpr std::int32_t MAX_INTERVAL = 299;

  CConnectionOptionsDialog();
  ~CConnectionOptionsDialog() override;

  void setSettings(CSettings* store) { settings = store; }
  // Runs the dialog modally; -1 when it could not be shown.
  INT_PTR run();

  // The class's current object (the newest one still open), or null.
  static CConnectionOptionsDialog* current();
  static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  INT_PTR handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  bool initialise(HWND dialog);
  // True when both boxes hold valid numbers; otherwise corrects the first wrong one.
  bool validate();
  void apply();
  // Ends the dialog with 0; the class has no current object any more.
  void finish();

  static CDialogInstances instances;

  CSettings* settings = nullptr;
  HWND autoconnectCheck = nullptr;
  HWND attemptsEdit = nullptr;
  HWND phoneCallCheck = nullptr;
  HWND keepAliveCheck = nullptr;
  HWND keepAliveIntervalEdit = nullptr;
};
