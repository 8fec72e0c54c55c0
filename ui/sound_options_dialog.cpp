/*
 * Carries the sound and vibration choices from the settings into the dialog's controls and back.
 * initialise() looks up the control handles, sets the check boxes and lets fillLists() load the
 * WAV file names; it must run first, since the other methods work on those handles. While the
 * screen is open, handleCommand() enables a list along with its check box and plays a newly
 * selected file. The settings change only when apply() reads the controls back.
 */
#include "ui/sound_options_dialog.h"

#include "core/byte_string.h"
#include "core/settings.h"
#include "core/text_conversion.h"
#include "core/wide_string.h"
#include "platform/controls/controls.h"
#include "platform/kernel/kernel.h"
#include "ui/common_options_dialog.h"
#include "ui/notifications.h"

using options_dialog::isChecked;
using options_dialog::setCheck;

namespace {

constexpr char16_t soundPattern[] = u"\\Windows\\*.wav";

// The text of the list's selected item into name; empty when none is selected or its text
// does not fit.
void selectedName(HWND list, CWString& name) {
  // Clearing first gives an empty name on both early returns, even when the caller's string still
  // holds the other list's file, as it does in apply().
  name.clear();
  const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
  if (selected < 0) return;
  const LRESULT units = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(selected), 0);
  // LB_GETTEXT takes no buffer size, so the length has to be checked before the copy; a name must
  // be shorter than the buffer to leave room for its NUL.
  if (units < 0 || units >= name.capacity()) return;
  WCHAR text[CSoundOptionsDialog::FILE_NAME_CAPACITY] = {};
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text));
  name.assignChars(text, static_cast<std::int32_t>(units));
}

}  // namespace

bool CSoundOptionsDialog::handleCommand(WPARAM wParam) {
  switch (LOWORD(wParam)) {
    case NEW_MSG_SOUND_ITEM:
      EnableWindow(newMsgSoundList, isChecked(newMsgSoundCheck) ? TRUE : FALSE);
      return true;
    case USER_ONLINE_SOUND_ITEM:
      EnableWindow(userOnlineSoundList, isChecked(userOnlineSoundCheck) ? TRUE : FALSE);
      return true;
    case NEW_MSG_SOUND_LIST_ITEM:
    case USER_ONLINE_SOUND_LIST_ITEM:
      // A list can send other notifications too; only a changed selection plays a sound, and the
      // rest are reported as unhandled.
      if (HIWORD(wParam) != LBN_SELCHANGE) return false;
      preview(LOWORD(wParam) == NEW_MSG_SOUND_LIST_ITEM ? newMsgSoundList : userOnlineSoundList);
      return true;
    default:
      return false;
  }
}

bool CSoundOptionsDialog::initialise(HWND dialog) {
  if (!setUpOptionsScreen(dialog)) return false;
  newMsgSoundCheck = GetDlgItem(dialog, NEW_MSG_SOUND_ITEM);
  userOnlineSoundCheck = GetDlgItem(dialog, USER_ONLINE_SOUND_ITEM);
  newMsgSoundList = GetDlgItem(dialog, NEW_MSG_SOUND_LIST_ITEM);
  userOnlineSoundList = GetDlgItem(dialog, USER_ONLINE_SOUND_LIST_ITEM);
  newMsgVibrateCheck = GetDlgItem(dialog, NEW_MSG_VIBRATE_ITEM);
  userOnlineVibrateCheck = GetDlgItem(dialog, USER_ONLINE_VIBRATE_ITEM);
  bgModeCheck = GetDlgItem(dialog, BG_MODE_ITEM);
  notifyEveryMessageCheck = GetDlgItem(dialog, NOTIFY_EVERY_MESSAGE_ITEM);
  if (settings == nullptr) return true;
  setCheck(newMsgSoundCheck, settings->getNewMsgSound());
  setCheck(userOnlineSoundCheck, settings->getUserOnlineSound());
  setCheck(newMsgVibrateCheck, settings->getNewMsgVibrate());
  setCheck(userOnlineVibrateCheck, settings->getUserOnlineVibrate());
  setCheck(notifyEveryMessageCheck, settings->getNotifyEveryMessage());
  setCheck(bgModeCheck, settings->getBGMode());
  EnableWindow(newMsgSoundList, isChecked(newMsgSoundCheck) ? TRUE : FALSE);
  EnableWindow(userOnlineSoundList, isChecked(userOnlineSoundCheck) ? TRUE : FALSE);
  fillLists();
  SetFocus(newMsgSoundCheck);
  return true;
}

void CSoundOptionsDialog::fillLists() {
  CByteStringBuf<FILE_NAME_CAPACITY> stored;
  CWStringBuf<FILE_NAME_CAPACITY> newMsgFile;
  CWStringBuf<FILE_NAME_CAPACITY> userOnlineFile;
  settings->getNewMsgSoundFile(stored);
  utf8ToUtf16(stored, newMsgFile);
  stored.clear();
  settings->getUserOnlineSoundFile(stored);
  utf8ToUtf16(stored, userOnlineFile);

  bool newMsgSelected = false;
  bool userOnlineSelected = false;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(soundPattern, &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      // In a do-while loop, continue goes to the FindNextFileW condition, so a skipped entry still
      // advances the search.
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
      // A name the setting cannot hold whole would be stored cut, naming no file at all.
      const CWString name = CWString::fromCString(found.cFileName);
      if (name.length() >= FILE_NAME_CAPACITY) continue;
      // A UTF-16 unit needs at most 3 UTF-8 bytes, so the longest name let through above, 259
      // units, takes at most 777 of these 780 bytes and is measured in full.
      CByteStringBuf<FILE_NAME_CAPACITY * 3> utf8;
      utf16ToUtf8(name, utf8);
      if (utf8.length() > CSettings::FILE_FIELD_LIMIT) continue;
      const auto add = [&](HWND list, const CWString& storedName, bool& selected) {
        const LRESULT index =
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(found.cFileName));
        // The row number comes from the list itself, or is negative on failure. The first name
        // equal to the stored one wins.
        if (index < 0 || selected || !(name == storedName)) return;
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        selected = true;
      };
      add(newMsgSoundList, newMsgFile, newMsgSelected);
      add(userOnlineSoundList, userOnlineFile, userOnlineSelected);
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  // When the stored file is not among the names, the first row is selected, and apply() will then
  // store that name. On an empty list this selects nothing. LB_SETCURSEL sends no LBN_SELCHANGE,
  // so filling the lists plays no preview.
  if (!newMsgSelected) SendMessageW(newMsgSoundList, LB_SETCURSEL, 0, 0);
  if (!userOnlineSelected) SendMessageW(userOnlineSoundList, LB_SETCURSEL, 0, 0);
}

void CSoundOptionsDialog::preview(HWND list) {
  CWStringBuf<FILE_NAME_CAPACITY> name;
  selectedName(list, name);
  if (!name.isEmpty()) playSoundFile(name);
}

void CSoundOptionsDialog::apply() {
  if (settings == nullptr) return;
  settings->setNewMsgSound(isChecked(newMsgSoundCheck) ? 1 : 0);
  settings->setUserOnlineSound(isChecked(userOnlineSoundCheck) ? 1 : 0);
  settings->setNewMsgVibrate(isChecked(newMsgVibrateCheck) ? 1 : 0);
  settings->setUserOnlineVibrate(isChecked(userOnlineVibrateCheck) ? 1 : 0);
  settings->setBGMode(isChecked(bgModeCheck) ? 1 : 0);
  settings->setNotifyEveryMessage(isChecked(notifyEveryMessageCheck) ? 1 : 0);
  // Both names are stored whatever the check boxes say, since a disabled list keeps its selection.
  // With nothing selected the name is empty.
  CWStringBuf<FILE_NAME_CAPACITY> name;
  CByteStringBuf<FILE_NAME_CAPACITY> file;
  selectedName(newMsgSoundList, name);
  utf16ToUtf8(name, file);
  settings->setNewMsgSoundFile(file);
  file.clear();
  selectedName(userOnlineSoundList, name);
  utf16ToUtf8(name, file);
  settings->setUserOnlineSoundFile(file);
  settings->save();
}
