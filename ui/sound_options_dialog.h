// CSoundOptionsDialog: sounds and vibration for new messages and contacts coming online, the
// two sound files chosen from the sounds folder (played as a preview when chosen), background
// mode and notification on every message.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "ui/common_options_dialog.h"

class CSoundOptionsDialog : public COptionsDialog<CSoundOptionsDialog> {
 public:
  static constexpr std::int32_t TEMPLATE_ID = 279;
  static constexpr std::int32_t NEW_MSG_SOUND_ITEM = 1061;
  static constexpr std::int32_t USER_ONLINE_SOUND_ITEM = 1064;
  static constexpr std::int32_t NEW_MSG_SOUND_LIST_ITEM = 1000;
  static constexpr std::int32_t USER_ONLINE_SOUND_LIST_ITEM = 1001;
  static constexpr std::int32_t NEW_MSG_VIBRATE_ITEM = 1063;
  static constexpr std::int32_t USER_ONLINE_VIBRATE_ITEM = 1066;
  static constexpr std::int32_t BG_MODE_ITEM = 1067;
  static constexpr std::int32_t NOTIFY_EVERY_MESSAGE_ITEM = 1072;
  // Room for a sound file's name in UTF-16 units and in UTF-8 bytes.
  static constexpr std::int32_t FILE_NAME_CAPACITY = 260;

 private:
  bool initialise(HWND dialog) override;
  bool handleCommand(WPARAM wParam) override;
  void fillLists();
  void preview(HWND list);
  void apply() override;

  HWND newMsgSoundCheck = nullptr;
  HWND userOnlineSoundCheck = nullptr;
  HWND newMsgSoundList = nullptr;
  HWND userOnlineSoundList = nullptr;
  HWND newMsgVibrateCheck = nullptr;
  HWND userOnlineVibrateCheck = nullptr;
  HWND bgModeCheck = nullptr;
  HWND notifyEveryMessageCheck = nullptr;
};
