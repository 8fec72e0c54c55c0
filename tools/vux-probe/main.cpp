// vux-probe: runs the real settings store, session hub, sessions and socket layer on the real
// message loop, driven by JSON lines on standard input, and writes every event as a JSON line
// on standard output. For tests, and for checking a server by hand.
//
// The accounts come from $XDG_CONFIG_HOME/Vux/vux.cfg. Input, one object per line:
//   {"op":"connect","protocol":5,"status":1,"text":"here"}     text is optional
//   {"op":"status","protocol":5,"status":5,"text":"away"}
//   {"op":"send","protocol":5,"contact":"bob@example.org","text":"hello"}
//   {"op":"add","protocol":5,"contact":ID,"name":N,"group":G}  {"op":"remove",...,"contact":ID}
//   {"op":"rename","protocol":5,"contact":ID,"name":N}
//   {"op":"answer","protocol":5,"contact":ID,"accept":true}
//   {"op":"disconnect","protocol":5}  {"op":"wait","ms":1000}  {"op":"quit"}
// Output: {"event":code,"name":"EVENT_...","protocol":P,...record fields} for every event the
// hub dispatches ("name" is the record's own name when it has one, else the enumerator's),
// {"call":"onProtocolConnecting","protocol":P,...} for the sink calls that are
// not events, {"error":"..."} for a line that was skipped. Exit code 0 on quit or end of input.
#include <csignal>
#include <cstdio>
#include <iostream>

#include "core/contact_record.h"
#include "core/process_globals.h"
#include "core/session_codes.h"
#include "core/session_hub.h"
#include "core/settings.h"
#include "platform/user/user.h"
#include "protocols/jabber/jabber_protocol.h"
#include "tools/vux-probe/probe_driver.h"
#include "tools/vux-probe/probe_input.h"
#include "tools/vux-probe/probe_runner.h"
#include "tools/vux-probe/probe_sink.h"

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  std::ios::sync_with_stdio(false);

  HWND window = CProbeRunner::createWindow();
  if (window == nullptr) {
    std::cout << "{\"error\":\"cannot create the message window\"}" << std::endl;
    return 1;
  }
  setMainWindowHandle(window);

  // Reads $XDG_CONFIG_HOME/Vux/vux.cfg, as the program does.
  auto* settings = new CSettings();
  CContactArray contacts;
  auto* hub = new CSessionHub(&contacts, settings);
  hub->setSessionCreator(PROTOCOL_JABBER, createJabberProtocol);
  hub->setSessionCreator(PROTOCOL_GOOGLE_TALK, createJabberProtocol);
  CProbeSink sink(std::cout);
  hub->setEventSink(&sink);
  hub->setKeepAlive(settings->getKeepAlive());

  CProbeDriver driver(*hub, *settings, sink);
  // The reading thread may still be blocked in its read when the program ends; its input
  // object is never freed.
  auto* input = new CProbeInput(window, CProbeRunner::WM_PROBE_INPUT);
  CProbeRunner runner(driver, *input, sink, window);
  input->start(stdin);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    DispatchMessageW(&message);
  }

  // Sessions close their connections; the settings keep what the hub stored.
  hub->setEventSink(nullptr);
  delete hub;
  delete settings;
  setMainWindowHandle(nullptr);
  DestroyWindow(window);
  std::cout.flush();
  std::fflush(stdout);
  // The reading thread cannot be joined while it waits for input.
  std::_Exit(0);
}
