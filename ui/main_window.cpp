/*
 * Runs the contact-list window, turning its messages into calls on the contact tree, the services
 * and the status bar. windowProc is the hub: menu commands go to onCommand, tree notifications to
 * onNotify, window timers to the status-text pop-up. Two arrays indexed by protocol - 1 are shared
 * by the rest: statusOf holds the status last chosen, stateOf the connection state last reported
 * through the onProtocol methods. paintStatusIcons combines both with the blink phase, so a change
 * shows only after a repaint. onCreate has to make the menu bar, the status bar and the tree
 * first; without a status bar the icon drawing does nothing.
 */
#include "ui/main_window.h"

#include "core/con_info.h"
#include "core/process_globals.h"
#include "core/session_codes.h"
#include "core/settings.h"
#include "core/socket_worker.h"
#include "core/text_conversion.h"
#include "platform/controls/controls.h"
#include "platform/gdi/gdi.h"
#include "platform/shell/shell.h"
#include "platform/user/menu.h"
#include "ui/checkbox_message_dialog.h"

namespace {

// The newest window wins. statusBarProc has no object pointer of its own and finds the window
// through this.
CMainWindow* theInstance = nullptr;

// The system window colour as a class background: the colour index with the system-colour flag.
constexpr std::uintptr_t kWindowColourBrush = 0x40000006u;

// One menu command and the service and status it selects. The command ids follow no order within a
// service, so they are looked up, not computed.
struct StatusCommand {
  std::int32_t command;
  std::int32_t protocol;
  std::int32_t status;
};

// The status items of each service's menu; every one passes an empty status text.
constexpr StatusCommand kStatusCommands[] = {
    {40035, PROTOCOL_ICQ, STATUS_ONLINE},       {40036, PROTOCOL_ICQ, STATUS_AWAY},
    {40037, PROTOCOL_ICQ, STATUS_NOT_AVAILABLE}, {40038, PROTOCOL_ICQ, STATUS_BUSY},
    {40039, PROTOCOL_ICQ, STATUS_INVISIBLE},    {40040, PROTOCOL_ICQ, STATUS_OFFLINE},
    {40028, PROTOCOL_AOL, STATUS_ONLINE},       {40186, PROTOCOL_AOL, STATUS_AWAY},
    {40167, PROTOCOL_AOL, STATUS_INVISIBLE},    {40027, PROTOCOL_AOL, STATUS_OFFLINE},
    {40021, PROTOCOL_MSN, STATUS_ONLINE},       {40023, PROTOCOL_MSN, STATUS_AWAY},
    {40024, PROTOCOL_MSN, STATUS_NOT_AVAILABLE}, {40025, PROTOCOL_MSN, STATUS_BUSY},
    {40026, PROTOCOL_MSN, STATUS_INVISIBLE},    {40022, PROTOCOL_MSN, STATUS_OFFLINE},
    {40029, PROTOCOL_YAHOO, STATUS_ONLINE},     {40030, PROTOCOL_YAHOO, STATUS_AWAY},
    {40032, PROTOCOL_YAHOO, STATUS_NOT_AVAILABLE}, {40031, PROTOCOL_YAHOO, STATUS_BUSY},
    {40033, PROTOCOL_YAHOO, STATUS_INVISIBLE},  {40034, PROTOCOL_YAHOO, STATUS_OFFLINE},
    {40159, PROTOCOL_JABBER, STATUS_ONLINE},    {40160, PROTOCOL_JABBER, STATUS_AWAY},
    {40161, PROTOCOL_JABBER, STATUS_NOT_AVAILABLE}, {40162, PROTOCOL_JABBER, STATUS_BUSY},
    {40163, PROTOCOL_JABBER, STATUS_INVISIBLE}, {40164, PROTOCOL_JABBER, STATUS_OFFLINE},
    {40176, PROTOCOL_GOOGLE_TALK, STATUS_ONLINE}, {40177, PROTOCOL_GOOGLE_TALK, STATUS_AWAY},
    {40178, PROTOCOL_GOOGLE_TALK, STATUS_BUSY}, {40179, PROTOCOL_GOOGLE_TALK, STATUS_OFFLINE},
};

// The order in which the all-services commands go through the services.
constexpr std::int32_t kAllServicesOrder[] = {PROTOCOL_JABBER, PROTOCOL_GOOGLE_TALK,
                                              PROTOCOL_MSN,    PROTOCOL_YAHOO,
                                              PROTOCOL_ICQ,    PROTOCOL_AOL};

// One all-services command with the status each service gets for it. Google Talk and AOL have
// columns of their own because they don't take every status of the other four.
struct AllServicesCommand {
  std::int32_t command;
  std::int32_t common;      // Jabber, MSN, Yahoo! and ICQ
  std::int32_t googleTalk;
  std::int32_t aol;
};

// The columns differ in two rows: 40092 sets "not available" on the four common services but
// "away" on Google Talk and AOL, and 40093 sets "busy" everywhere except on AOL, which goes
// online.
constexpr AllServicesCommand kAllServicesCommands[] = {
    {40089, STATUS_ONLINE, STATUS_ONLINE, STATUS_ONLINE},
    {40091, STATUS_AWAY, STATUS_AWAY, STATUS_AWAY},
    {40092, STATUS_NOT_AVAILABLE, STATUS_AWAY, STATUS_AWAY},
    {40093, STATUS_BUSY, STATUS_BUSY, STATUS_ONLINE},
    {40094, STATUS_INVISIBLE, STATUS_INVISIBLE, STATUS_INVISIBLE},
};

// Guards every index of the form protocol - 1: protocols 1 to 6 map to elements 0 to 5, while 0 or
// 7 would reach outside the arrays.
bool validProtocol(std::int32_t protocol) {
  return protocol >= 1 && protocol <= CMainWindow::PROTOCOL_COUNT;
}

}  // namespace

CMainWindow::CMainWindow() { theInstance = this; }

// The two globals are cleared only while they still point here, so destroying an older window
// leaves a newer one registered.
CMainWindow::~CMainWindow() {
  delete blinkTimer;
  blinkTimer = nullptr;
  if (modalWindowHost() == this) setModalWindowHost(nullptr);
  if (theInstance == this) theInstance = nullptr;
}

CMainWindow* CMainWindow::instance() { return theInstance; }

bool CMainWindow::create(LPCWSTR title) {
  WNDCLASSW windowClass{};
  windowClass.style = 0;
  windowClass.lpfnWndProc = CWindow::windowProcThunk;
  windowClass.hInstance = appInstanceHandle();
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(kWindowColourBrush);
  windowClass.lpszClassName = kMainWindowClassName;
  if (RegisterClassW(&windowClass) == 0) {
    // Registered by an earlier window of this process: the same class serves again.
    WNDCLASSW existing{};
    // A class of the same name with another procedure would never deliver messages to this object,
    // so it counts as a failure.
    if (!GetClassInfoW(appInstanceHandle(), kMainWindowClassName, &existing) ||
        existing.lpfnWndProc != CWindow::windowProcThunk) {
      return false;
    }
  }
  return CWindow::create(kMainWindowClassName, title, nullptr, appInstanceHandle(),
                         WS_CLIPCHILDREN, nullptr, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT);
}

void CMainWindow::destroy() {
  // Nothing is left to blink on.
  delete blinkTimer;
  // Cleared at once, because isBlinking, onProtocolConnecting and the destructor all go by this
  // pointer.
  blinkTimer = nullptr;
  destroyPopup();
  CWindow::destroy();
  tree.destroy();
  // The bar windows go with their parent. A null handle turns later calls of repaintStatusBar and
  // drawStatusIcons into no-ops.
  statusBarHandle = nullptr;
  menuBarHandle = nullptr;
}

void CMainWindow::show(int command) { ShowWindow(hwnd(), command); }

void CMainWindow::update() { UpdateWindow(hwnd()); }

// Builds the window's parts in order, each step relying on the one before. A failed step ends the
// method, but windowProc still answers 0 to WM_CREATE, so the window stays without the remaining
// parts.
void CMainWindow::onCreate() {
  // Socket messages and dialogs look for this window from now on.
  setMainWindowHandle(hwnd());
  setModalWindowHost(this);

  SHMENUBARINFO bar{};
  bar.cbSize = kMenuBarInfoPhoneSize;
  bar.hwndParent = hwnd();
  bar.dwFlags = 0;
  bar.nToolBarId = MENU_BAR_ID;
  bar.hInstRes = resourceLibraryHandle();
  bar.nBmpId = 0;
  bar.cBmpImages = 0;
  if (!SHCreateMenuBar(&bar)) return;
  menuBarHandle = bar.hwndMB;

  statusBarHandle = CreateStatusWindowW(static_cast<LONG>(WS_CHILD | WS_VISIBLE), u"", hwnd(),
                                        STATUS_BAR_ID);
  if (statusBarHandle == nullptr) {
    MessageBoxW(hwnd(), u"Can't create status bar!", u"Error!", MB_ICONERROR);
    return;
  }
  // The old procedure is stored before the new one is installed: statusBarProc passes messages on
  // through it and would fall back to DefWindowProcW while it is null.
  previousStatusBarProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(statusBarHandle,
                                                                      GWL_WNDPROC));
  SetWindowLongPtrW(statusBarHandle, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&statusBarProc));

  RECT client{};
  GetClientRect(hwnd(), &client);
  RECT bar_rect{};
  GetWindowRect(statusBarHandle, &bar_rect);
  // The rectangle is in screen coordinates, so only its height is used. With a client area 268
  // high and a bar of 22, the tree gets the upper 246 pixels.
  const int barHeight = bar_rect.bottom - bar_rect.top;
  if (tree.create(this, CContactTree::CHILD_ID, client.left, client.top,
                  client.right - client.left, client.bottom - client.top - barHeight)) {
    SetFocus(tree.hwnd());
    createCustomStatuses();
  }
}

LRESULT CMainWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      onCreate();
      return 0;
    // Also covers a window that is closed without a call of destroy. A second destroyPopup does no
    // harm because the handle is null by then, and the globals are cleared only if they still
    // belong to this window.
    case WM_DESTROY:
      destroyPopup();
      if (modalWindowHost() == this) setModalWindowHost(nullptr);
      if (mainWindowHandle() == window) setMainWindowHandle(nullptr);
      PostQuitMessage(0);
      return 0;
    case WM_SETFOCUS: {
      const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
      // The tree takes the focus first and forwardFocus runs after it, so an open dialog has the
      // last word.
      if (tree.hwnd() != nullptr) SetFocus(tree.hwnd());
      forwardFocus();
      return result;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      // The empty BeginPaint and EndPaint pair validates the window; without it the system would
      // keep sending WM_PAINT. The icons are drawn on the status bar, not here.
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      paintStatusIcons();
      return 1;
    }
    case WM_NOTIFY:
      return onNotify(window, message, wParam, lParam);
    case WM_COMMAND:
      // The low word is the command id; the high word, a notification code, is dropped.
      onCommand(static_cast<std::int32_t>(wParam & 0xFFFF));
      return 0;
    case WM_TIMER:
      // The pop-up runs on two timers. The delay timer fires 2000 ms after a selection, is
      // replaced by the duration timer, and onPopupTimer shows the text; 5000 ms later the
      // duration timer fires and the same method takes it down.
      if (wParam == POPUP_DELAY_TIMER) {
        KillTimer(window, POPUP_DELAY_TIMER);
        SetTimer(window, POPUP_DURATION_TIMER, POPUP_DURATION_MS, nullptr);
      }
      onPopupTimer();
      return 0;
    case WM_INITMENUPOPUP:
      onInitMenuPopup(reinterpret_cast<HMENU>(wParam));
      return 0;
    case WM_SOCKET_DATA:
    case WM_SOCKET_CONNECTED:
    case WM_SOCKET_ERROR:
    case WM_SOCKET_CLOSED:
    case WM_SOCKET_START:
    case WM_SOCKET_RESOLVED:
      dispatchSocketMessage(message, wParam, lParam);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

// Handles three tree notifications and leaves all others, as well as a null header, to
// DefWindowProcW.
LRESULT CMainWindow::onNotify(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (header->code == TVN_ITEMEXPANDEDW) {
    tree.onItemExpanded(*reinterpret_cast<const NMTREEVIEWW*>(lParam));
    return 0;
  }
  if (header->code == TVN_SELCHANGEDW) {
    destroyPopup();
    // Makes the next onPopupTimer call a showing one. Both timers are stopped before the delay
    // starts afresh, so moving quickly through the list shows nothing until the selection rests
    // for two seconds.
    popupShown = false;
    KillTimer(window, POPUP_DELAY_TIMER);
    KillTimer(window, POPUP_DURATION_TIMER);
    SetTimer(window, POPUP_DELAY_TIMER, POPUP_DELAY_MS, nullptr);
    return 0;
  }
  if (header->code == TVN_KEYDOWN) {
    const auto* key = reinterpret_cast<const NMTVKEYDOWN*>(lParam);
    if (key->wVKey == VK_RETURN && header->hwndFrom == tree.hwnd() && tree.hwnd() != nullptr) {
      openSelectedContact();
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// ---- commands ----

void CMainWindow::onCommand(std::int32_t command) {
  switch (command) {
    // These two ids end here, so none of the handlers further down gets to see them.
    case 16:
    case 40086:
      return;
    case 40007:
      exitApplication();
      return;
    case 40053:
      showAboutDialog();
      return;
    case 40256:
      openSupportPage();
      return;
    case 40042:
      renameSelectedContact();
      return;
    case 40043:
      removeSelectedContact();
      return;
    case 40089:
    case 40091:
    case 40092:
    case 40093:
    case 40094:
      setAllServicesStatus(command);
      return;
    case 40090:
      disconnectAll();
      return;
    default:
      break;
  }
  // The order matters: each handler answers true when the id was its own, and whatever is left
  // over goes to the custom statuses.
  if (applyServiceStatusCommand(command)) return;
  if (runApplicationCommand(command)) return;
  applyCustomStatusCommand(command);
}

bool CMainWindow::applyServiceStatusCommand(std::int32_t command) {
  for (const StatusCommand& entry : kStatusCommands) {
    if (entry.command != command) continue;
    // Going offline is not an interactive change: no boxes about it.
    setProtocolStatus(entry.protocol, entry.status, entry.status != STATUS_OFFLINE, CWString());
    return true;
  }
  return false;
}

// Looks up the command's row and applies it service by service in the order of kAllServicesOrder.
// An id without a row changes nothing.
void CMainWindow::setAllServicesStatus(std::int32_t command) {
  const AllServicesCommand* chosen = nullptr;
  for (const AllServicesCommand& entry : kAllServicesCommands) {
    if (entry.command == command) chosen = &entry;
  }
  if (chosen == nullptr) return;
  ensureAccountConfigured();
  // Switched off once for the whole run; setProtocolStatus leaves the sink alone when byUser is
  // false.
  setSinkInteractive(false);
  for (std::int32_t protocol : kAllServicesOrder) {
    std::int32_t status = chosen->common;
    if (protocol == PROTOCOL_GOOGLE_TALK) status = chosen->googleTalk;
    if (protocol == PROTOCOL_AOL) status = chosen->aol;
    setProtocolStatus(protocol, status, false, CWString());
  }
}

// One account with both a login and a password is enough. If none has them, or there are no
// settings to read, the user gets the message and then the ICQ account settings.
void CMainWindow::ensureAccountConfigured() {
  CSettings* store = settings();
  if (store != nullptr) {
    for (std::int32_t protocol = 1; protocol <= PROTOCOL_COUNT; ++protocol) {
      CConInfo account;
      store->loadAccount(account, protocol);
      if (!account.getLogin().isEmpty() && !account.getPassword().isEmpty()) return;
    }
  }
  showNoAccountMessage();
  showAccountSettings(PROTOCOL_ICQ);
}

void CMainWindow::disconnectAll() {
  setSinkInteractive(false);
  for (std::int32_t protocol : kAllServicesOrder) {
    setProtocolStatus(protocol, STATUS_OFFLINE, false, CWString());
  }
}

// Records the chosen status and brings the service in line with it. Choosing "away" changes the
// status of a connected service but connects one that is offline or still connecting; "offline"
// disconnects only if the state isn't offline already. An invalid protocol is ignored.
void CMainWindow::setProtocolStatus(std::int32_t protocol, std::int32_t status, bool byUser,
                                    const CWString& statusText) {
  if (!validProtocol(protocol)) return;
  // Interactive mode lasts for this one call and is switched off again at the end, so there must
  // be no return in between.
  if (byUser) setSinkInteractive(true);
  // Stored before the service is called, so icons painted from here on use the new status. It is
  // stored even when the tests below call no service.
  statusOf[protocol - 1] = status;
  // Statuses above 9, STATUS_FREE_FOR_CHAT and 7 are only remembered and painted; no service is
  // called for them.
  if (status <= 9) {
    const ConnectionState state = stateOf[protocol - 1];
    if (status == STATUS_OFFLINE) {
      if (state != CONNECTION_STATE_OFFLINE) disconnectService(protocol);
    } else if (status != STATUS_FREE_FOR_CHAT && status != 7) {
      if (state == CONNECTION_STATE_CONNECTED) {
        changeServiceStatus(protocol, status, statusText);
      } else {
        connectService(protocol, status, statusText);
      }
    }
  }
  repaintStatusBar();
  if (byUser) setSinkInteractive(false);
}

void CMainWindow::autoConnect() {
  CSettings* store = settings();
  if (store == nullptr || !store->getAutoconnect()) return;
  setSinkInteractive(false);
  for (std::int32_t protocol = 1; protocol <= PROTOCOL_COUNT; ++protocol) {
    reconnectProtocol(protocol);
  }
}

// Takes the status and text saved with the account, not those last chosen in the window. A saved
// offline status therefore leaves an offline service alone. The text is stored as UTF-8 and has to
// be converted first.
void CMainWindow::reconnectProtocol(std::int32_t protocol) {
  CSettings* store = settings();
  if (store == nullptr || !validProtocol(protocol)) return;
  CConInfo account;
  store->loadAccount(account, protocol);
  CWStringBuf<CConInfo::STATUS_TEXT_CAPACITY> text;
  utf8ToUtf16(account.getStatusText(), text);
  setProtocolStatus(protocol, account.getStatus(), false, text);
}

void CMainWindow::disconnectProtocol(std::int32_t protocol) {
  setProtocolStatus(protocol, STATUS_OFFLINE, false, CWString());
}

// ---- connection states and the status bar ----

void CMainWindow::onProtocolConnecting(std::int32_t protocol) {
  if (!validProtocol(protocol)) return;
  stateOf[protocol - 1] = CONNECTION_STATE_CONNECTING;
  // One timer serves all services, so a second one that starts connecting joins the running blink
  // and its phase.
  if (blinkTimer == nullptr) {
    blinkTimer = new CTimer(this);
    blinkTimer->start(BLINK_MS);
  }
}

void CMainWindow::onTimer(std::uint32_t) {
  // Paints the current phase and then flips it, so the flip shows at the next tick. The timer is
  // armed anew each time; at 300 ms a tick, a full cycle of lit and dark takes 600 ms.
  repaintStatusBar();
  blinkOn = !blinkOn;
  if (blinkTimer != nullptr) blinkTimer->start(BLINK_MS);
}

void CMainWindow::onProtocolConnected(const CContactRecord& record) {
  const std::int32_t protocol = record.getProtocol();
  if (!validProtocol(protocol)) return;
  // The state has to change first, since both the repaint and stopBlinkingIfIdle read it.
  stateOf[protocol - 1] = CONNECTION_STATE_CONNECTED;
  repaintStatusBar();
  stopBlinkingIfIdle();
  anyConnected = true;
}

void CMainWindow::onProtocolDisconnected(const CContactRecord& record) {
  const std::int32_t protocol = record.getProtocol();
  if (!validProtocol(protocol)) return;
  removeProtocolContacts(protocol);
  stateOf[protocol - 1] = CONNECTION_STATE_OFFLINE;
  paintStatusIcons();
  stopBlinkingIfIdle();
  // Asked afresh because other services may still be connected; the contact menu depends on the
  // answer.
  anyConnected = anyServiceConnected();
}

bool CMainWindow::isProtocolConnected(std::int32_t protocol) const {
  return connectionState(protocol) == CONNECTION_STATE_CONNECTED;
}

ConnectionState CMainWindow::connectionState(std::int32_t protocol) const {
  return validProtocol(protocol) ? stateOf[protocol - 1] : CONNECTION_STATE_OFFLINE;
}

std::int32_t CMainWindow::protocolStatus(std::int32_t protocol) const {
  return validProtocol(protocol) ? statusOf[protocol - 1] : 0;
}

// Ends the blinking once no service is connecting any more. blinkOn keeps its last phase, which
// matters only for connecting services, so the other icons stay steady.
void CMainWindow::stopBlinkingIfIdle() {
  if (blinkTimer == nullptr) return;
  for (ConnectionState state : stateOf) {
    if (state == CONNECTION_STATE_CONNECTING) return;
  }
  blinkTimer->stop();
  delete blinkTimer;
  blinkTimer = nullptr;
}

// Sent, not posted: statusBarProc has painted the bar and the icons by the time this returns.
void CMainWindow::repaintStatusBar() {
  if (statusBarHandle != nullptr) SendMessageW(statusBarHandle, WM_PAINT, 0, 0);
}

LRESULT CALLBACK CMainWindow::statusBarProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  CMainWindow* self = theInstance;
  if (self == nullptr || self->previousStatusBarProc == nullptr) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  // The bar's own procedure paints first, as it would otherwise draw over the icons.
  const LRESULT result =
      CallWindowProcW(self->previousStatusBarProc, window, message, wParam, lParam);
  if (message == WM_PAINT && window == self->statusBarHandle) self->paintStatusIcons();
  return result;
}

// Picks the icon each service shows. With "away" chosen, an offline service shows the offline
// icon, a connecting one alternates between away and offline with blinkOn, and a connected one
// shows away.
void CMainWindow::paintStatusIcons() {
  std::int32_t shown[PROTOCOL_COUNT] = {};
  for (std::int32_t i = 0; i < PROTOCOL_COUNT; ++i) {
    const bool dark = stateOf[i] == CONNECTION_STATE_OFFLINE ||
                      (stateOf[i] == CONNECTION_STATE_CONNECTING && !blinkOn);
    shown[i] = dark ? STATUS_OFFLINE : statusOf[i];
  }
  drawStatusIcons(shown);
}

void CMainWindow::drawStatusIcons(const std::int32_t statuses[PROTOCOL_COUNT]) {
  if (statusBarHandle == nullptr) return;
  for (std::int32_t position = 0; position < PROTOCOL_COUNT; ++position) {
    const std::int32_t id = STATUS_ICON_BASE + statusImageIndex(position + 1, statuses[position],
                                                                false);
    HICON icon = LoadIconW(appInstanceHandle(), MAKEINTRESOURCEW(id));
    // Without an icon the service's old picture stays on the bar.
    if (icon == nullptr) continue;
    drawStatusIcon(position, icon);
    DestroyIcon(icon);
  }
}

void CMainWindow::drawStatusIcon(std::int32_t position, HICON icon) {
  RECT bar{};
  if (!GetWindowRect(statusBarHandle, &bar)) return;
  const int width = bar.right - bar.left;
  const int height = bar.bottom - bar.top;
  // Six icons of 16 pixels take 96, and the rest is split into seven gaps. A bar 240 wide gives a
  // gap of 20, so the icons start at 20, 56, 92, 128, 164 and 200.
  const int gap = (width - 96) / 7;
  const int y = (height - 16) / 2;
  const int x = gap + position * (gap + 16);
  HDC dc = GetWindowDC(statusBarHandle);
  if (dc == nullptr) return;
  // Samples the bar's background in the middle of the first gap, where no icon is drawn. Filling
  // the square with it wipes the previous icon, which would show through the transparent parts of
  // the new one.
  HBRUSH brush = CreateSolidBrush(GetPixel(dc, gap / 2, y));
  const RECT square{x, y, x + 16, y + 16};
  FillRect(dc, &square, brush);
  DeleteObject(brush);
  DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
  ReleaseDC(statusBarHandle, dc);
}

// ---- the status-text pop-up ----

void CMainWindow::destroyPopup() {
  if (popupHandle == nullptr) return;
  DestroyWindow(popupHandle);
  popupHandle = nullptr;
}

// Alternates between showing and hiding. popupShown means that the showing turn has passed, even
// if no pop-up came of it, so the next tick always cleans up and stops the duration timer.
void CMainWindow::onPopupTimer() {
  if (popupShown) {
    destroyPopup();
    popupShown = false;
    KillTimer(hwnd(), POPUP_DURATION_TIMER);
    return;
  }
  if (const CContactRecord* contact = selectedContact()) {
    const std::int32_t protocol = contact->getProtocol();
    const std::int32_t status = contact->getStatus();
    // AOL contacts get a pop-up only when away, ICQ contacts never, and those of other services
    // whenever they aren't offline.
    const bool wanted = protocol == PROTOCOL_AOL
                            ? status == STATUS_AWAY
                            : protocol != PROTOCOL_ICQ && status != STATUS_OFFLINE;
    if (wanted) {
      // The list's records may not be held on to, so the pop-up works from a copy.
      const CContactRecord copy(*contact);
      showStatusTextPopup(copy);
    }
  }
  popupShown = true;
}

// Fills each line one character at a time until the next would pass room, and breaks between any
// two characters, not at words. If three characters fit, "Hello" becomes "Hel" and "lo", each
// followed by CR LF: 9 units and two line heights. The minimum of two characters, even in a very
// narrow room, ensures that start moves on.
void CMainWindow::wrapStatusText(HDC hdc, const CWString& text, int room, CWString& out,
                                 int& height) {
  out.clear();
  height = 0;
  const std::int32_t total = text.length();
  std::int32_t start = 0;
  while (start < total) {
    // A line starts with two characters, or with the one that is left.
    std::int32_t count = total - start < 2 ? total - start : 2;
    SIZE size{};
    GetTextExtentPoint32W(hdc, text.data() + start, count, &size);
    while (start + count < total) {
      SIZE wider{};
      GetTextExtentPoint32W(hdc, text.data() + start, count + 1, &wider);
      if (wider.cx > room) break;
      ++count;
      size = wider;
    }
    // A line goes in whole with its CR LF or not at all, and the text ends there. Since height
    // grows only after this test, it matches the lines actually written.
    if (out.length() + count + 2 > out.capacity()) break;
    out.appendChars(text.data() + start, count);
    out.appendChars(u"\r\n", 2);
    height += size.cy;
    start += count;
  }
}

void CMainWindow::showStatusTextPopup(const CContactRecord& contact) {
  CWStringBuf<CContactRecord::STATUS_TEXT_CAPACITY> status;
  status.assign(contact.getStatusText());
  if (status.isEmpty()) return;

  RECT item{};
  if (tree.selectedItemRect(item) == nullptr) return;
  RECT client{};
  GetClientRect(hwnd(), &client);
  // With a client edge at 240 and an item at 40, text up to 193 pixels stays on one line. Wider
  // text is wrapped to that room in a pop-up 198 wide, which leaves space for the border.
  const int room = client.right - item.left - 7;

  // An earlier pop-up has to go first, or its handle would be overwritten below and its window
  // could no longer be destroyed.
  destroyPopup();
  HDC dc = GetDC(hwnd());
  if (dc == nullptr) return;
  // The measure takes one unit more than the text, as the terminator would be drawn.
  CWStringBuf<CContactRecord::STATUS_TEXT_CAPACITY + 1> measured;
  measured.assign(status);
  measured.appendChars(u" ", 1);
  SIZE whole{};
  GetTextExtentPoint32W(dc, measured.data(), measured.length(), &whole);

  CWStringBuf<POPUP_TEXT_CAPACITY> shown;
  int width = whole.cx;
  int height = whole.cy;
  if (whole.cx > room) {
    width = client.right - item.left - 2;
    wrapStatusText(dc, status, room, shown, height);
  } else {
    shown.assign(status);
  }
  ReleaseDC(hwnd(), dc);

  // A single "&" would be taken for a mnemonic marker.
  CWStringBuf<2 * POPUP_TEXT_CAPACITY + 1> label;
  // "A & B" becomes "A && B", which the static control shows with a single sign. Even 500 signs
  // double to 1000 units and still fit the label.
  for (std::int32_t i = 0; i < shown.length(); ++i) {
    const char16_t unit = *shown.at(i);
    label.appendChars(&unit, 1);
    if (unit == u'&') label.appendChars(&unit, 1);
  }
  popupHandle = CreateWindowExW(8, WC_STATIC, label.cStr(), WS_VISIBLE | WS_BORDER, item.left,
                                item.top - 2, width, height, tree.hwnd(), nullptr,
                                appInstanceHandle(), nullptr);
}

// ---- menus ----

void CMainWindow::onInitMenuPopup(HMENU menu) {
  // Brings the contact menu in line with the connections and the selection just before it opens.
  // Other menus are left alone; the menu bar supplies the handle to compare with.
  if (menu == nullptr || menuBarHandle == nullptr) return;
  auto* contactMenu = reinterpret_cast<HMENU>(
      SendMessageW(menuBarHandle, SHCMBM_GETSUBMENU, 0, CONTACT_MENU_ID));
  if (menu != contactMenu) return;
  // Renaming and removing need both a selected contact and a connected service.
  const bool contactSelected = anyConnected && selectedContact() != nullptr;
  struct Wanted {
    UINT position;
    UINT command;
    bool enabled;
  };
  const Wanted wanted[] = {
      {0, 40013, true},
      {1, 40085, anyConnected},
      {2, 40042, contactSelected},
      {3, 40043, contactSelected},
  };
  for (const Wanted& item : wanted) {
    // The state is read by position but changed by command id, so the table must match the menu's
    // layout in both. A position without an item answers 0xFFFFFFFF and is skipped.
    const UINT state = GetMenuState(menu, item.position, MF_BYPOSITION);
    if (state == 0xFFFFFFFFu) continue;
    const bool enabled = (state & MF_GRAYED) == 0;
    if (enabled == item.enabled) continue;
    EnableMenuItem(menu, item.command, MF_BYCOMMAND | (item.enabled ? MF_ENABLED : MF_GRAYED));
  }
}

// ---- the modal window stack ----

std::int32_t CMainWindow::pushModalWindow(ModalWindowType type, CDialog* dialog) {
  return modalStack.push(type, dialog);
}

void CMainWindow::popModalWindow() {
  // A pop on an empty stack is ignored.
  if (modalStack.count() != 0) modalStack.pop();
}

void CMainWindow::exitApplication() {
  CSettings* store = settings();
  if (store != nullptr && store->getConfirmExit()) {
    CWStringBuf<30> caption;
    caption.loadString(40122);
    CCheckboxMessageDialog question(caption, 185);
    CWStringBuf<200> text;
    text.loadString(40265);
    question.setText(text);
    text.loadString(40266);
    question.setCheckboxText(text);
    const std::int32_t serial = pushModalWindow(MODAL_CHECKBOX_MESSAGE, &question);
    const INT_PTR shown = question.run();
    // question is a local object and the stack was given its address, so this has to come before
    // any return.
    dropModalWindowIfLeft(serial, &question);
    // A question that could not be shown is no answer: the program goes on.
    if (shown == -1 || !question.result()) return;
    // The box counts only together with a yes; ticking it and answering no leaves the setting as
    // it was.
    if (question.isChecked()) store->setConfirmExit(0);
  }
  // The resulting WM_DESTROY posts the quit message that ends the message loop.
  destroy();
}
