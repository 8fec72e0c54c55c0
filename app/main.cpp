// The program entry: the display, the shell and the control socket, the session classes of
// the services this build speaks, and the application's run.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "core/session_codes.h"
#include "platform/automation/automation.h"
#include "platform/display/display.h"
#include "platform/shell/shell.h"
#include "platform/user/window_manager.h"
#include "protocols/jabber/jabber_protocol.h"
#include "ui/application.h"

namespace {

// The one application object, built before the entry runs. It lives in storage of its own so
// that no at-exit handler destroys it: the entry runs its destructor (which saves the
// settings) and then ends the process at once, since the sockets' threads may still reach the
// objects that live for the whole run.
alignas(CApplication) unsigned char applicationStorage[sizeof(CApplication)];
CApplication* const application = new (applicationStorage) CApplication();

}  // namespace

int main() {
  std::string error;
  std::unique_ptr<vux::display::Presenter> presenter = vux::display::createPresenter(error);
  if (presenter == nullptr) {
    std::fprintf(stderr, "vux: %s\n", error.c_str());
    return 1;
  }
  std::unique_ptr<platform::LoopWaiter> waiter = vux::display::makeLoopWaiter(*presenter);
  platform::setLoopWaiter(waiter.get());
  platform::installShell();
  // The control socket serves tests and tools; the program runs on without it.
  if (!platform::automation::startControlSocketFromEnvironment(error)) {
    std::fprintf(stderr, "vux: %s\n", error.c_str());
  }

  application->setSessionCreator(PROTOCOL_JABBER, createJabberProtocol);
  application->setSessionCreator(PROTOCOL_GOOGLE_TALK, createJabberProtocol);

  const int code = application->run(nullptr);

  platform::automation::stopControlSocket();
  application->~CApplication();
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(code);
}
