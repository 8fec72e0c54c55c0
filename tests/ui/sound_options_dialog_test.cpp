/*
 * Runs the sound options dialog over a prepared sound folder and checks what its two lists offer,
 * select, play and save. Settings are filled in before run(), a step given to then() works the
 * open window, and saved settings are read back after run() has returned. Expected list contents
 * come from a search of the same folder, so the program's own sounds and their order need not be
 * known. File names are UTF-8 in the settings and UTF-16 in the window.
 */
#include "ui/sound_options_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common_options_dialog_fixture.h"
#include "platform/kernel/kernel.h"

namespace {

using options_test::bytes;
using options_test::OptionsDialogFixture;
using options_test::value;

using Dialog = CSoundOptionsDialog;

std::vector<std::u16string> listTexts(HWND list) {
  std::vector<std::u16string> texts;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // LB_GETTEXT takes no buffer size and writes the whole item, so the buffer must be longer than
    // the longest item; the names a Windows file search returns have at most 260 units with the
    // terminator.
    char16_t text[300] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    texts.emplace_back(text);
  }
  return texts;
}

std::u16string selectedText(HWND list) {
  const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
  // The result is LB_ERR, which is -1, when no item is selected; asking for the text at that index
  // would fail.
  if (selected < 0) return u"(none)";
  char16_t text[300] = {};
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text));
  return text;
}

std::u16string wide(const std::string& utf8) {
  char16_t buffer[400] = {};
  // With the length passed in, the count that comes back has no terminator in it and is exactly
  // the string's length.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                    buffer, 400);
  return std::u16string(buffer, static_cast<std::size_t>(n));
}

// What the "\Windows" folder lists now: the program's own sounds and the user's.
std::vector<std::u16string> soundFolderListing() {
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(u"\\Windows\\*.wav", &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  // FindFirstFileW has already filled in the first match, so it is stored before FindNextFileW is
  // asked for another.
  do names.emplace_back(found.cFileName);
  while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

class SoundOptionsDialogTest : public OptionsDialogFixture {
 protected:
  // Taking the events empties the queue, so each call returns the sounds since the last call and
  // throws other events away.
  static std::vector<std::u16string> playedSounds() {
    std::vector<std::u16string> played;
    for (const auto& event : platform::takeEvents()) {
      if (event.kind == "sound") played.push_back(event.text);
    }
    return played;
  }
};

// The user's folder holds "a.wav", "Ring.WAV", "Привет.wav" and a text file.
const std::string kCyrillic = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.wav";

TEST_F(SoundOptionsDialogTest, BothListsOfferEveryWavFileOfTheSoundFolders) {
  const std::string folder = makeSoundFolder({"a.wav", "Ring.WAV", kCyrillic, "notes.txt", "b.wav.txt"});
  // The pattern matches this folder by its name too, so the search returns it and the test removes
  // it from the expected list; the dialog must tell folders from files by itself.
  std::filesystem::create_directory(folder + "/folder.wav");
  std::vector<std::u16string> listing = soundFolderListing();
  // A folder is no sound file.
  const auto folderEntry = std::find(listing.begin(), listing.end(), u"folder.wav");
  // Erasing the end iterator would be undefined, so the test stops here if the entry is missing.
  ASSERT_NE(folderEntry, listing.end());
  listing.erase(folderEntry);
  for (const std::u16string& name : std::vector<std::u16string>{u"a.wav", u"Ring.WAV", wide(kCyrillic)}) {
    EXPECT_NE(std::find(listing.begin(), listing.end(), name), listing.end());
  }
  EXPECT_EQ(std::find(listing.begin(), listing.end(), u"notes.txt"), listing.end());
  Dialog dialog;
  dialog.setSettings(settings.get());
  then([&](HWND shown) {
    // Equal vectors mean the same order as well as the same names.
    EXPECT_EQ(listTexts(GetDlgItem(shown, Dialog::NEW_MSG_SOUND_LIST_ITEM)), listing);
    EXPECT_EQ(listTexts(GetDlgItem(shown, Dialog::USER_ONLINE_SOUND_LIST_ITEM)), listing);
    command(shown, Dialog::COMMAND_CANCEL);
  });
  EXPECT_EQ(dialog.run(), 0);
}

struct SelectionCase {
  const char* name;
  std::string newMsgFile;
  std::string userOnlineFile;
  std::u16string newMsgSelected;
  std::u16string userOnlineSelected;
};

class SoundSelectionTest : public SoundOptionsDialogTest,
                           public ::testing::WithParamInterface<SelectionCase> {};

// Each list opens on its stored file when it is there (matched exactly), else on its first.
TEST_P(SoundSelectionTest, EachListOpensOnItsStoredFileOrItsFirst) {
  const SelectionCase& c = GetParam();
  makeSoundFolder({"a.wav", "Ring.WAV", kCyrillic});
  // The first item may be one of the program's own sounds, so it is read from the folder instead
  // of being taken as a.wav.
  const std::u16string first = soundFolderListing().front();
  settings->setNewMsgSoundFile(bytes(c.newMsgFile));
  settings->setUserOnlineSoundFile(bytes(c.userOnlineFile));
  Dialog dialog;
  dialog.setSettings(settings.get());
  then([&](HWND shown) {
    EXPECT_EQ(selectedText(GetDlgItem(shown, Dialog::NEW_MSG_SOUND_LIST_ITEM)),
              c.newMsgSelected.empty() ? first : c.newMsgSelected);
    EXPECT_EQ(selectedText(GetDlgItem(shown, Dialog::USER_ONLINE_SOUND_LIST_ITEM)),
              c.userOnlineSelected.empty() ? first : c.userOnlineSelected);
    command(shown, Dialog::COMMAND_CANCEL);
  });
  EXPECT_EQ(dialog.run(), 0);
  // The dialog selects items itself while opening, and that must stay silent.
  EXPECT_TRUE(playedSounds().empty()) << "opening plays nothing";
}

// An empty expectation stands for the list's first item.
INSTANTIATE_TEST_SUITE_P(
    Stored, SoundSelectionTest,
    ::testing::Values(
        SelectionCase{"BothFound", "Ring.WAV", "a.wav", u"Ring.WAV", u"a.wav"},
        SelectionCase{"NonAscii", kCyrillic, "Ring.WAV", wide(kCyrillic), u"Ring.WAV"},
        SelectionCase{"CaseDiffers", "ring.wav", "A.WAV", u"", u""},
        SelectionCase{"NoLongerThere", "gone.wav", "a.wav", u"", u"a.wav"},
        SelectionCase{"NothingStored", "", "", u"", u""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundOptionsDialogTest, ChoosingAFilePlaysItAtOnce) {
  makeSoundFolder({"a.wav", "b.wav"});
  const std::vector<std::u16string> listing = soundFolderListing();
  settings->setNewMsgSoundFile("a.wav"_bs);
  settings->setUserOnlineSoundFile("a.wav"_bs);
  // Both sounds are on, because a list is disabled while its sound is off and could not be used
  // from the keyboard.
  settings->setNewMsgSound(1);
  settings->setUserOnlineSound(1);
  Dialog dialog;
  dialog.setSettings(settings.get());
  then([&](HWND shown) {
    for (int id : {Dialog::NEW_MSG_SOUND_LIST_ITEM, Dialog::USER_ONLINE_SOUND_LIST_ITEM}) {
      SCOPED_TRACE(id);
      HWND list = GetDlgItem(shown, id);
      SetFocus(list);
      // Both lists open on a.wav, so one step down reaches b.wav. The key makes the list report a
      // new choice to the dialog; LB_SETCURSEL further down changes the selection without such a
      // report and so plays nothing.
      SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
      EXPECT_EQ(selectedText(list), u"b.wav");
      EXPECT_EQ(playedSounds(), std::vector<std::u16string>{u"\\Windows\\b.wav"});
    }
    // Set by the program rather than chosen: no sound.
    SendMessageW(GetDlgItem(shown, Dialog::NEW_MSG_SOUND_LIST_ITEM), LB_SETCURSEL, 0, 0);
    EXPECT_TRUE(playedSounds().empty());
    command(shown, Dialog::COMMAND_CANCEL);
  });
  EXPECT_EQ(dialog.run(), 0);
}

class SoundBoxesTest : public SoundOptionsDialogTest,
                       public ::testing::WithParamInterface<bool> {};

// Every box shows its setting, the lists are usable exactly while their sound is on, and
// OK writes every box and both chosen files.
TEST_P(SoundBoxesTest, ShowsEveryBoxAndOkWritesThemAndTheFiles) {
  const bool on = GetParam();
  makeSoundFolder({"a.wav", "b.wav", kCyrillic});
  // All six settings start alike and each box is clicked once, so each saved value must be the
  // opposite of the start; a box that is not written back would keep its old value and fail.
  const int flag = on ? 1 : 0;
  settings->setNewMsgSound(flag);
  settings->setUserOnlineSound(flag);
  settings->setNewMsgVibrate(flag);
  settings->setUserOnlineVibrate(flag);
  settings->setBGMode(flag);
  settings->setNotifyEveryMessage(flag);
  Dialog dialog;
  dialog.setSettings(settings.get());
  then([&](HWND shown) {
    for (int id : {Dialog::NEW_MSG_SOUND_ITEM, Dialog::USER_ONLINE_SOUND_ITEM,
                   Dialog::NEW_MSG_VIBRATE_ITEM, Dialog::USER_ONLINE_VIBRATE_ITEM,
                   Dialog::BG_MODE_ITEM, Dialog::NOTIFY_EVERY_MESSAGE_ITEM}) {
      EXPECT_EQ(checked(shown, id), on) << id;
    }
    HWND newMsgList = GetDlgItem(shown, Dialog::NEW_MSG_SOUND_LIST_ITEM);
    HWND userOnlineList = GetDlgItem(shown, Dialog::USER_ONLINE_SOUND_LIST_ITEM);
    EXPECT_EQ(IsWindowEnabled(newMsgList) != FALSE, on);
    EXPECT_EQ(IsWindowEnabled(userOnlineList) != FALSE, on);
    // Each box switches its own list only.
    click(shown, Dialog::NEW_MSG_SOUND_ITEM);
    EXPECT_EQ(IsWindowEnabled(newMsgList) != FALSE, !on);
    EXPECT_EQ(IsWindowEnabled(userOnlineList) != FALSE, on);
    click(shown, Dialog::USER_ONLINE_SOUND_ITEM);
    EXPECT_EQ(IsWindowEnabled(userOnlineList) != FALSE, !on);
    for (int id : {Dialog::NEW_MSG_VIBRATE_ITEM, Dialog::USER_ONLINE_VIBRATE_ITEM,
                   Dialog::BG_MODE_ITEM, Dialog::NOTIFY_EVERY_MESSAGE_ITEM}) {
      click(shown, id);
    }
    const std::vector<std::u16string> names = listTexts(newMsgList);
    for (std::size_t i = 0; i < names.size(); ++i) {
      // In the On run both lists are disabled by now, yet LB_SETCURSEL still works on them. OK
      // must save both chosen files even while their sounds are off.
      if (names[i] == wide(kCyrillic)) SendMessageW(newMsgList, LB_SETCURSEL, i, 0);
      if (names[i] == u"b.wav") SendMessageW(userOnlineList, LB_SETCURSEL, i, 0);
    }
    EXPECT_TRUE(platform::pressSoftKey(1));
  });
  EXPECT_EQ(dialog.run(), 0);
  ASSERT_TRUE(settingsSaved());
  auto saved = reloaded();
  EXPECT_EQ(saved->getNewMsgSound(), !on);
  EXPECT_EQ(saved->getUserOnlineSound(), !on);
  EXPECT_EQ(saved->getNewMsgVibrate(), !on);
  EXPECT_EQ(saved->getUserOnlineVibrate(), !on);
  EXPECT_EQ(saved->getBGMode(), !on);
  EXPECT_EQ(saved->getNotifyEveryMessage(), !on);
  EXPECT_EQ(value(*saved, "NewMsgSoundFile"), kCyrillic);
  EXPECT_EQ(value(*saved, "UserOnlineSoundFile"), "b.wav");
}

// Runs the test from both starts, all boxes on and all off, so each list is seen going both ways.
INSTANTIATE_TEST_SUITE_P(Boxes, SoundBoxesTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

// A name the settings file cannot hold whole would come back cut, naming no file; such
// files are not offered.
TEST_F(SoundOptionsDialogTest, NamesTooLongForTheSettingsAreNotOffered) {
  const std::string fits = std::string(96, 'f') + ".wav";         // 100 bytes
  const std::string tooLong = std::string(97, 'g') + ".wav";      // 101 bytes
  std::string cyrillicLong;                                        // 51 letters, 106 bytes
  // 51 letters of two bytes and 4 bytes of ending make 106, although the name has only 55
  // characters. The limit of 100 counts bytes of UTF-8, so this name is left out in spite of
  // having fewer characters than the one that fits.
  for (int i = 0; i < 51; ++i) cyrillicLong += "\xD0\x96";
  cyrillicLong += ".wav";
  makeSoundFolder({fits, tooLong, cyrillicLong});
  // The longest name that fits is stored, so the list opens on it, and OK without a new choice
  // must write it back whole.
  settings->setNewMsgSoundFile(bytes(fits));
  Dialog dialog;
  dialog.setSettings(settings.get());
  then([&](HWND shown) {
    const std::vector<std::u16string> names =
        listTexts(GetDlgItem(shown, Dialog::NEW_MSG_SOUND_LIST_ITEM));
    EXPECT_NE(std::find(names.begin(), names.end(), wide(fits)), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), wide(tooLong)), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), wide(cyrillicLong)), names.end());
    command(shown, Dialog::COMMAND_OK);
  });
  EXPECT_EQ(dialog.run(), 0);
  EXPECT_EQ(value(*reloaded(), "NewMsgSoundFile"), fits);
}

}  // namespace
