// CSoundOptionsDialog: sounds and vibration for new messages and contacts coming online, the
// two sound files chosen from the sounds folder (played as a preview when chosen), background
// mode and notification on every message.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "ui/dialog.h"
#include "ui/dialog_instances.h"

class CSettings;

class CSoundOptionsDialog : public CDialog {
 public:
  static constexpr std::int32_t TEMPLATE_ID = 279;
  static constexpr std::int32_t MENU_BAR_ID = 124;
  static constexpr std::int32_t COMMAND_OK = 40055;
  static constexpr std::int32_t COMMAND_CANCEL = 40058;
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

  CSoundOptionsDialog();
  ~CSoundOptionsDialog() override;

  void setSettings(CSettings* store) { settings = store; }
  // Runs the dialog modally; -1 when it could not be shown.
  INT_PTR run();

  // The class's current object (the newest one still open), or null.
  static CSoundOptionsDialog* current();
  static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  INT_PTR handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  bool initialise(HWND dialog);
  void fillLists();
  void preview(HWND list);
  void apply();
  // Ends the dialog with 0; the class has no current object any more.
  void finish();

  static CDialogInstances instances;

  CSettings* settings = nullptr;
  HWND newMsgSoundCheck = nullptr;
  HWND userOnlineSoundCheck = nullptr;
  HWND newMsgSoundList = nullptr;
  HWND userOnlineSoundList = nullptr;
  HWND newMsgVibrateCheck = nullptr;
  HWND userOnlineVibrateCheck = nullptr;
  HWND bgModeCheck = nullptr;
  HWND notifyEveryMessageCheck = nullptr;
};
