// The time a person waits from an incoming message to the chat window's log showing it, in a
// conversation of 1,000 and of 5,000 messages: the message stored, the whole history built as
// HTML, handed to the HTML view, laid out and the screen painted. The window runs headless
// with the real resource library.
//
//   bench_chat_window [messages...]   exit status 1 when a message at 1,000 takes a frame (16 ms)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/contact_record.h"
#include "core/message_record.h"
#include "core/process_globals.h"
#include "core/session_codes.h"
#include "core/session_hub.h"
#include "platform/controls/controls.h"
#include "platform/resource/resource.h"
#include "platform/shell/shell.h"
#include "platform/user/clock.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "ui/chat_window.h"
#include "ui/chat_window_host.h"
#include "ui/conversation_manager.h"
#include "ui/conversation_message_list.h"

namespace {

CByteString bs(const std::string& text) {
  return CByteString::fromChars(text.data(), static_cast<std::int32_t>(text.size()));
}

class BenchHost : public CConversationHost, public CChatWindowHost {
 public:
  BenchHost() : hub(&contacts, nullptr) {}
  CSessionHub* sessionHub() override { return &hub; }
  bool findListedContact(const CByteString&, std::int32_t, CContactRecord&) override { return false; }
  void updateUnreadMark(const CByteString&, std::int32_t, bool) override {}
  void postInfoMessage(std::int32_t, std::int32_t) override {}
  CConversationWindow* createChatWindow(CConversationManager* m) override {
    return new CChatWindow(m, this);
  }
  CSettings* settings() override { return nullptr; }
  std::int32_t connectionState(std::int32_t) override { return 2; }
  CWString protocolName(std::int32_t protocol) override { return hub.protocolName(protocol); }
  void postInfoMessage(const CWString&, std::int32_t) override {}

  CContactArray contacts;
  CSessionHub hub;
};

CMessageRecord message(int i) {
  const bool mine = i % 3 == 2;
  CContactRecord peer(PROTOCOL_JABBER);
  peer.setContactId(mine ? "You"_bs : "bob@example.org"_bs);
  peer.setName(mine ? "You"_bs : "Bob"_bs);
  CMessageRecord m(peer);
  m.setProtocol(PROTOCOL_JABBER);
  m.setText(bs("message number " + std::to_string(i) +
               " with <some> words & a smiley :-) to wrap over the line"));
  m.setTimestampNow();
  return m;
}

double ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("VUX_DISPLAY", "headless", 0);
  platform::useVirtualClock();
  platform::resetWindowSystem();
  InitCommonControls();
  platform::installShell();
  HMODULE library = LoadLibraryW(u"Plenwick.dll");
  if (library == nullptr) {
    std::fprintf(stderr, "the resource library Plenwick is missing\n");
    return 2;
  }
  setResourceLibraryHandle(library);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.lpszClassName = u"VuxBenchMainWindow";
  RegisterClassW(&windowClass);
  HWND mainWindow = CreateWindowExW(0, u"VuxBenchMainWindow", u"Vux", WS_VISIBLE, 0, 0, 240, 320,
                                    nullptr, nullptr, nullptr, nullptr);
  setMainWindowHandle(mainWindow);

  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 5000};
  int status = 0;
  for (int count : sizes) {
    BenchHost host;
    CConversationManager manager(&host);
    // The history up to the last message, then that message opens the window.
    CConversationMessageList* list = manager.getMessageList("bob@example.org"_bs, PROTOCOL_JABBER);
    for (int i = 0; i < count - 1; ++i) list->append(message(i));
    CMessageRecord opening = message(count - 1);
    manager.onIncomingMessage(opening);
    platform::paintScreen();

    // Each round: one more message, shown while the conversation is on screen.
    constexpr int ROUNDS = 7;
    std::vector<double> times;
    for (int round = 0; round < ROUNDS; ++round) {
      CMessageRecord next = message(count + round);
      const auto t0 = std::chrono::steady_clock::now();
      manager.onIncomingMessage(next);
      platform::paintScreen();
      times.push_back(ms(std::chrono::steady_clock::now() - t0));
    }
    std::sort(times.begin(), times.end());
    const double median = times[ROUNDS / 2];
    std::printf("%5d messages: incoming message to painted log %7.2f ms (median of %d, fastest %.2f, slowest %.2f)\n",
                count, median, ROUNDS, times.front(), times.back());
    if (count <= 1000 && median > 16.0) status = 1;
  }

  setMainWindowHandle(nullptr);
  DestroyWindow(mainWindow);
  platform::removeShell();
  setResourceLibraryHandle(nullptr);
  FreeLibrary(library);
  platform::resetWindowSystem();
  return status;
}
