// The contact-list window with 1,000 contacts in 20 groups: adding them as a roster arrives,
// switching the groups mode off and on, and painting the screen with the list.
//
//   bench_contact_list     exit status 1 when painting the 1,000-contact list takes a frame
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/contact_record.h"
#include "core/process_globals.h"
#include "core/session_codes.h"
#include "platform/controls/controls.h"
#include "platform/gdi/gdi.h"
#include "platform/resource/resource.h"
#include "platform/shell/shell.h"
#include "platform/user/clock.h"
#include "platform/user/window_manager.h"
#include "ui/main_window.h"

namespace {

double ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

CContactRecord contactNumber(int i) {
  CContactRecord record(PROTOCOL_JABBER);
  const std::string id = "contact" + std::to_string(i) + "@example.org";
  const std::string group = "group" + std::to_string(i % 20);
  record.setContactId(CByteString::fromChars(id.data(), static_cast<std::int32_t>(id.size())));
  record.setName(CByteString::fromChars(id.data(), 10));
  record.setGroupId(CByteString::fromChars(group.data(), static_cast<std::int32_t>(group.size())));
  record.setGroupName(record.getGroupId());
  record.setStatus(i % 3 == 0 ? STATUS_OFFLINE : STATUS_ONLINE);
  return record;
}

}  // namespace

int main() {
  const char* dir = std::getenv("VUX_BINARY_DIR");
  if (dir) vux::gdi::setImageFolder(std::string(dir) + "/images");
  platform::useVirtualClock();
  InitCommonControls();
  platform::installShell();
  HMODULE library = LoadLibraryW(u"Plenwick.dll");
  if (library == nullptr) {
    std::fprintf(stderr, "the resource library is missing\n");
    return 2;
  }
  setResourceLibraryHandle(library);

  int status = 0;
  {
    // The enclosing block ends the window's life before the shell is removed and the resource
    // library is freed further down.
    CMainWindow window;
    // The tree's handle is checked too because the paint loop invalidates that window directly.
    // Status 2 means the setup failed, which keeps it apart from 1 for a slow paint.
    if (!window.create(u"Vux") || window.contactTree().hwnd() == nullptr) {
      std::fprintf(stderr, "the contact-list window could not be made\n");
      return 2;
    }
    // The window is shown, put in groups mode and told of the Jabber connection before any contact
    // arrives, so the time for adding is taken with the window in that state.
    window.show(SW_SHOW);
    window.setGroupsMode(true);
    window.onProtocolConnected(CContactRecord(PROTOCOL_JABBER));

    const int count = 1000;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) window.addContact(contactNumber(i));
    auto t1 = std::chrono::steady_clock::now();
    window.setGroupsMode(false);
    // Switching back on leaves the list grouped, so the paints below measure the grouped form.
    window.setGroupsMode(true);
    auto t2 = std::chrono::steady_clock::now();
    platform::paintScreen();
    auto t3 = std::chrono::steady_clock::now();
    const int frames = 20;
    for (int i = 0; i < frames; ++i) {
      // Both the frame and the tree are marked for repainting in each round; otherwise the later
      // rounds would have no invalid area of their own to redraw.
      InvalidateRect(window.hwnd(), nullptr, TRUE);
      InvalidateRect(window.contactTree().hwnd(), nullptr, TRUE);
      platform::paintScreen();
    }
    auto t4 = std::chrono::steady_clock::now();
    // Averages the 20 forced repaints; the first paint is reported separately and does not affect
    // the status.
    const double paint = ms(t4 - t3) / frames;
    std::printf("%d contacts: added in %7.2f ms, groups mode off and on %7.2f ms, "
                "first paint %6.2f ms, paint %6.2f ms (%d items)\n",
                count, ms(t1 - t0), ms(t2 - t1), ms(t3 - t2), paint,
                window.contactTree().itemCount());
    if (paint > 16.0) status = 1;
    window.destroy();
  }
  platform::removeShell();
  // The stored handle is cleared before the library is freed, so that it never refers to an
  // unloaded library.
  setResourceLibraryHandle(nullptr);
  FreeLibrary(library);
  platform::resetWindowSystem();
  return status;
}
