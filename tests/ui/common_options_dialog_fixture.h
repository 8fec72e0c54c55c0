// The option dialogs over a real settings store in a fresh configuration folder, with the
// user's own sound folder in a fresh data folder and audio on SDL's dummy device.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/byte_string.h"
#include "core/con_info.h"
#include "core/session_codes.h"
#include "core/session_hub.h"
#include "core/settings.h"
#include "dialog_fixture.h"
#include "platform/crypto/crypto.h"
#include "tests/core/scripted_session.h"
#include "ui/application.h"
#include "ui/application_event_sink.h"
#include "ui/custom_status_store.h"
#include "ui/main_window.h"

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

  std::string settingsFileText() const {
    std::ifstream file(settingsFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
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

// As above, over the program's own objects: the application with its settings store, session
// hub (with scripted sessions) and event sink, and the real contact-list window, which the
// dialogs reach for the changes that take effect at once.
class ProgramOptionsDialogFixture : public OptionsDialogFixture {
 protected:
  void SetUp() override {
    OptionsDialogFixture::SetUp();
    setDataProtector(&protector);
    SessionScript::current() = &script;
    // The application reads the settings file itself.
    settings.reset();
    app = new CApplication();
    for (std::int32_t p = PROTOCOL_ICQ; p <= PROTOCOL_GOOGLE_TALK; ++p) {
      app->setSessionCreator(p, SessionScript::create);
    }
  }

  // Starts the application over the settings file as it is now.
  void start() {
    app->createCoreObjects();
    window = new CMainWindow();
    window->setApplication(app);
    ASSERT_TRUE(window->create(u"Vux"));
    window->show(SW_SHOW);
    platform::runUntilIdle();
  }

  void TearDown() override {
    if (window != nullptr && window->hwnd() != nullptr) window->destroy();
    if (CSessionHub* hub = app->sessionHub()) {
      hub->setEventSink(nullptr);
      delete hub;
    }
    delete app->eventSink();
    delete app->customStatusStore();
    delete window;
    delete app;
    SessionScript::current() = nullptr;
    OptionsDialogFixture::TearDown();
    setDataProtector(nullptr);
  }

  // Writes the settings file before the start: each record ended by a CR.
  void writeSettingsFile(const std::vector<std::string>& records) const {
    std::filesystem::create_directories(home + "/config/Vux");
    std::ofstream file(settingsFile(), std::ios::binary);
    for (const std::string& record : records) file << record << '\r';
  }

  CSettings& store() { return *app->settings(); }
  CSessionHub& hub() { return *app->sessionHub(); }

  // A Jabber session that has signed in.
  void signInJabber() {
    CConInfo account(PROTOCOL_JABBER, "localhost"_bs, 5222, "alice@localhost"_bs, "pw"_bs,
                     STATUS_ONLINE, 10);
    hub().connect(account);
    ASSERT_FALSE(script.sessions.empty());
    script.sessions.back()->signIn();
    platform::runUntilIdle();
    script.take();
  }

  MemoryProtector protector;
  SessionScript script;
  CApplication* app = nullptr;
  CMainWindow* window = nullptr;
};

}  // namespace options_test
