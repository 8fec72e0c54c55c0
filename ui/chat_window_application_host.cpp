#include "core/session_codes.h"
#include "core/session_hub.h"
#include "ui/application.h"
#include "ui/chat_window_host.h"
#include "ui/main_window.h"

namespace {

// The application's objects as the chat window needs them; each looked up at the call, so
// the window works from the moment they exist.
class CApplicationChatWindowHost : public CChatWindowHost {
 public:
  CSettings* settings() override {
    CApplication* app = CApplication::instance();
    return app != nullptr ? app->settings() : nullptr;
  }
  std::int32_t connectionState(std::int32_t protocol) override {
    CApplication* app = CApplication::instance();
    CMainWindow* window = app != nullptr ? app->mainWindowObject() : nullptr;
    return window != nullptr ? window->connectionState(protocol) : 0;
  }
  CWString protocolName(std::int32_t protocol) override {
    CApplication* app = CApplication::instance();
    CSessionHub* hub = app != nullptr ? app->sessionHub() : nullptr;
    return hub != nullptr ? hub->protocolName(protocol) : protocolDisplayName(protocol);
  }
  void postInfoMessage(const CWString& text, std::int32_t style) override {
    if (CApplication* app = CApplication::instance()) app->postInfoMessage(text, style);
  }
};

}  // namespace

CChatWindowHost* applicationChatWindowHost() {
  static CApplicationChatWindowHost host;
  return CApplication::instance() != nullptr ? &host : nullptr;
}
