// The option dialogs over a real settings store in a fresh configuration folder, with the
// user's own sound folder in a fresh data folder and audio on SDL's dummy device.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/byte_string.h"
#include "core/settings.h"
#include "dialog_fixture.h"

namespace options_test {

inline CByteString bytes(const std::string& text) {
  return CByteString::fromChars(text.data(), static_cast<std::int32_t>(text.size()));
}

inline std::string value(CSettings& settings, const std::string& key) {
  CByteStringBuf<CSettings::RECORD_LIMIT> out;
  settings.getString(bytes(key), out);
  return std::string(out.data(), static_cast<std::size_t>(out.length()));
}

class OptionsDialogFixture : public dialog_test::DialogFixture {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vux-options-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    home = pattern;
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    DialogFixture::SetUp();
    settings = std::make_unique<CSettings>();
    platform::takeEvents();
  }

  void TearDown() override {
    settings.reset();
    DialogFixture::TearDown();
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  }

  std::string settingsFile() const { return home + "/config/Vux/vux.cfg"; }
  // Reading the settings leaves an empty file where there was none; a save fills it.
  bool settingsSaved() const {
    std::error_code error;
    return std::filesystem::file_size(settingsFile(), error) > 0 && !error;
  }

  // What a new start of the program would read.
  std::unique_ptr<CSettings> reloaded() const { return std::make_unique<CSettings>(); }

  // Makes the user's sound folder with these (empty) files.
  std::string makeSoundFolder(std::initializer_list<std::string> names) const {
    const std::string folder = home + "/data/vux/sounds";
    std::filesystem::create_directories(folder);
    for (const std::string& name : names) std::ofstream(folder + "/" + name) << "RIFF";
    return folder;
  }

  static std::u16string itemText(HWND dialog, int id) {
    return dialog_test::windowText(GetDlgItem(dialog, id));
  }
  static bool checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
  }
  static void setCheck(HWND dialog, int id, bool on) {
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
  }
  // A person's click on a check box: the box toggles and tells the dialog.
  static void click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
  static void setText(HWND dialog, int id, const char16_t* text) {
    SetDlgItemTextW(dialog, id, text);
  }

  std::string home;
  std::unique_ptr<CSettings> settings;
};

}  // namespace options_test
