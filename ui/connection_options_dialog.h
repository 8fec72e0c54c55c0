// CConnectionOptionsDialog: connecting at start, the reconnection attempts, keep-alive and its
// interval, and the phone-call box. Out-of-range numbers are set to the nearest valid value
// and the dialog stays open; keep-alive takes effect at once through the contact-list window.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "ui/common_options_dialog.h"

class CConnectionOptionsDialog : public COptionsDialog<CConnectionOptionsDialog> {
 public:
  static constexpr std::int32_t TEMPLATE_ID = 282;
  static constexpr std::int32_t AUTOCONNECT_ITEM = 1034;
  static constexpr std::int32_t ATTEMPTS_ITEM = 1035;
  static constexpr std::int32_t PHONE_CALL_ITEM = 1063;
  static constexpr std::int32_t KEEP_ALIVE_ITEM = 1061;
  static constexpr std::int32_t KEEP_ALIVE_INTERVAL_ITEM = 1067;

  // Valid attempts are 0 to 998, valid intervals 5 to 299 seconds.
  static constexpr std::int32_t MAX_ATTEMPTS = 998;
  static constexpr std::int32_t MIN_INTERVAL = 5;
  static constexpr std::int32_t MAX_INTERVAL = 299;

 private:
  bool initialise(HWND dialog) override;
  bool handleCommand(WPARAM wParam) override;
  // True when both boxes hold valid numbers; otherwise corrects the first wrong one.
  bool validate() override;
  void apply() override;

  HWND autoconnectCheck = nullptr;
  HWND attemptsEdit = nullptr;
  HWND phoneCallCheck = nullptr;
  HWND keepAliveCheck = nullptr;
  HWND keepAliveIntervalEdit = nullptr;
};
