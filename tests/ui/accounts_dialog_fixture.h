// The account and contact dialogs under test: the dialog fixture with a settings store of the
// test's own (in a fresh folder, passwords protected by the in-memory protector) and a host
// that records the messages the dialogs post and plays the contact-list window.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/con_info.h"
#include "core/settings.h"
#include "platform/crypto/crypto.h"
#include "tests/core/temp_config_home.h"
#include "ui/add_contact_dialog_host.h"

#include "dialog_fixture.h"

namespace dialog_test {

struct PostedMessage {
  std::int32_t stringId;
  std::int32_t style;
  friend bool operator==(const PostedMessage&, const PostedMessage&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const PostedMessage& m) {
  return out << "{" << m.stringId << ", " << m.style << "}";
}

class RecordingHost : public CAddContactDialogHost {
 public:
  void postInfoMessage(std::int32_t stringId, std::int32_t style) override {
    messages.push_back({stringId, style});
  }
  bool isProtocolConnected(std::int32_t protocol) override { return connected.count(protocol) != 0; }
  CContactMap* groupMap(std::int32_t protocol) override { return &groups[protocol]; }
  CSettings* accountSettings() override { return settings; }

  std::vector<PostedMessage> messages;
  std::set<std::int32_t> connected;
  std::map<std::int32_t, CContactMap> groups;
  CSettings* settings = nullptr;
};

inline CByteString bytes(const std::string& s) {
  return CByteString::fromChars(s.data(), static_cast<std::int32_t>(s.size()));
}
inline std::string str(const CByteString& s) { return std::string(s.data(), s.length()); }

class AccountsFixture : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    setDataProtector(&protector);
    settings = std::make_unique<CSettings>();
    owner.settings = settings.get();
  }
  void TearDown() override {
    owner.settings = nullptr;
    settings.reset();
    setDataProtector(nullptr);
    DialogFixture::TearDown();
  }

  void storeAccount(std::int32_t protocol, const std::string& login, const std::string& password,
                    const std::string& server, std::int32_t port, bool useSsl = false) {
    CConInfo account(protocol, bytes(server), port, bytes(login), bytes(password), 1, 0);
    account.setUseSsl(useSsl);
    settings->storeAccount(account);
  }
  std::unique_ptr<CConInfo> loadAccount(std::int32_t protocol) {
    auto account = std::make_unique<CConInfo>();
    settings->loadAccount(*account, protocol);
    return account;
  }
  std::string settingsFile() const {
    std::ifstream in(home.root / "Vux" / "vux.cfg", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  TempConfigHome home;  // before the settings store, which reads its folder when built
  MemoryProtector protector;
  std::unique_ptr<CSettings> settings;
  RecordingHost owner;  // the program around the dialog
};

// Sets a control's text as a person's editing leaves it.
inline void setText(HWND dialog, int id, const std::u16string& text) {
  SetDlgItemTextW(dialog, id, text.c_str());
}
inline std::u16string itemText(HWND dialog, int id) { return windowText(GetDlgItem(dialog, id)); }

inline std::vector<std::u16string> listItems(HWND list) {
  std::vector<std::u16string> items;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char16_t buffer[256] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
    items.emplace_back(buffer);
  }
  return items;
}

inline LRESULT selection(HWND list) { return SendMessageW(list, LB_GETCURSEL, 0, 0); }

// Picks a list's item as a tap on it does: the selection moves, then the list tells the
// dialog.
inline void choose(HWND dialog, int listId, LRESULT index) {
  HWND list = GetDlgItem(dialog, listId);
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageW(dialog, WM_COMMAND, MAKELONG(static_cast<WORD>(listId), LBN_SELCHANGE),
               reinterpret_cast<LPARAM>(list));
}

}  // namespace dialog_test
