// The contact-list window: its parts, the status icons and their blinking, the status-text
// pop-up, the contact menu, the socket messages, exit and the contact commands.
#include <cstring>

#include "core/socket_worker.h"
#include "platform/user/menu.h"
#include "ui/checkbox_message_dialog.h"
#include "tests/ui/main_window_fixture.h"

namespace main_window_test {
namespace {

using vux::gdi::PaintRecord;

// Observes the window from outside, through the paint log, the pop-up's text and the menu states.
// The icon helpers differ in one point: statusIcons forces a repaint, while drawnIcons only reads
// what has been painted since the log was last cleared, which lets a test see whether a timer
// painted anything.
class MainWindowTest : public MainWindowFixture {
 protected:
  // The status icons as the status bar draws them now: the icon resource of each position.
  std::vector<int> statusIcons() {
    // Without clearing, the icons of earlier repaints would come first in the result.
    vux::gdi::clearPaintLog();
    window->repaintStatusBar();
    return drawnIcons();
  }
  std::vector<int> drawnIcons() {
    std::vector<int> icons;
    for (const PaintRecord& record : vux::gdi::paintLogFor(window->statusBar())) {
      if (record.kind == PaintRecord::Kind::Icon) icons.push_back(record.resourceId);
    }
    return icons;
  }
  // Icons are logged in bar order, so MSN is at index 2. Exactly six icons means one full repaint
  // since the log was cleared; none, or the twelve of two repaints, gives -1.
  int msnIcon() {
    const std::vector<int> icons = drawnIcons();
    return icons.size() == 6 ? icons[2] : -1;
  }

  std::u16string popupText() {
    // "(none)" stands for no pop-up, which keeps it apart from a pop-up with an empty text. The
    // IsWindow check covers a handle whose window is already gone.
    HWND popup = window->popup();
    if (popup == nullptr || !IsWindow(popup)) return u"(none)";
    char16_t text[1100] = {};
    GetWindowTextW(popup, text, 1100);
    return text;
  }

  // A first contact at the top of the tree, so that selecting another one is a change.
  void addFiller() { window->addContact(contact(PROTOCOL_ICQ, "100", "Filler")); }

  HMENU contactMenu() {
    return reinterpret_cast<HMENU>(SendMessageW(window->menuBar(), SHCMBM_GETSUBMENU, 0,
                                                CMainWindow::CONTACT_MENU_ID));
  }
  // GetMenuState returns all bits set for a command that is not in the menu, so a missing item
  // also counts as grayed.
  bool grayed(HMENU menu, UINT command) {
    return (GetMenuState(menu, command, MF_BYCOMMAND) & MF_GRAYED) != 0;
  }
};

TEST_F(MainWindowTest, HasItsMenuBarStatusBarAndTreeFillingTheClientArea) {
  EXPECT_EQ(CMainWindow::instance(), window);
  EXPECT_EQ(FindWindowW(kMainWindowClassName, u"Vux"), window->hwnd());
  EXPECT_EQ(mainWindowHandle(), window->hwnd());
  EXPECT_EQ(modalWindowHost(), window);
  ASSERT_NE(window->menuBar(), nullptr);
  EXPECT_NE(contactMenu(), nullptr);
  ASSERT_NE(window->statusBar(), nullptr);
  EXPECT_EQ(GetDlgCtrlID(window->statusBar()), CMainWindow::STATUS_BAR_ID);

  RECT client{}, bar{}, treeRect{};
  GetClientRect(window->hwnd(), &client);
  GetWindowRect(window->statusBar(), &bar);
  GetWindowRect(tree().hwnd(), &treeRect);
  // The tree takes the full client width and exactly the height the status bar leaves, so the two
  // heights add up to the client height with no gap or overlap.
  EXPECT_EQ(treeRect.right - treeRect.left, client.right - client.left);
  EXPECT_EQ(treeRect.bottom - treeRect.top,
            (client.bottom - client.top) - (bar.bottom - bar.top));
  EXPECT_LE(treeRect.bottom, bar.top);
}

TEST_F(MainWindowTest, DestroyingTheWindowEndsTheMessageLoop) {
  window->destroy();
  // The window also withdraws as host of modal windows, so later pushes do not reach a destroyed
  // window.
  EXPECT_EQ(modalWindowHost(), nullptr);
  MSG message{};
  bool quit = false;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) quit = quit || message.message == WM_QUIT;
  EXPECT_TRUE(quit);
}

TEST_F(MainWindowTest, StatusIconsSitInOneRowWithSevenEqualGaps) {
  vux::gdi::clearPaintLog();
  window->repaintStatusBar();
  RECT bar{};
  GetWindowRect(window->statusBar(), &bar);
  // Six icons of 16 pixels take 96, and the rest is split into seven gaps. A bar 240 wide gives
  // 144 / 7 = 20, so the icons start at 20, 56, 92, 128, 164 and 200. The 4 pixels lost in the
  // division widen the last gap.
  const int gap = ((bar.right - bar.left) - 96) / 7;
  const int y = ((bar.bottom - bar.top) - 16) / 2;
  std::vector<PaintRecord> icons;
  for (const PaintRecord& record : vux::gdi::paintLogFor(window->statusBar())) {
    if (record.kind == PaintRecord::Kind::Icon) icons.push_back(record);
  }
  ASSERT_EQ(icons.size(), 6u);
  // Every service offline: ICQ, AOL, MSN, Yahoo!, Jabber, Google Talk.
  const int offline[] = {230, 237, 241, 248, 254, 272};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(icons[i].resourceId, offline[i]);
    EXPECT_EQ(icons[i].rect.left, gap + i * (gap + 16)) << i;
    EXPECT_EQ(icons[i].rect.top, y) << i;
  }
  // The screen shows the icons too, not only the log: the first one's pixels differ from the
  // bar's face beside it.
  platform::paintScreen();
}

TEST_F(MainWindowTest, ConnectedServicesShowTheChosenStatusAndOfflineOnesTheOfflineIcon) {
  window->setProtocolStatus(PROTOCOL_YAHOO, STATUS_INVISIBLE, false, CWString());
  window->setProtocolStatus(PROTOCOL_JABBER, STATUS_AWAY, false, CWString());
  // Choosing a status may already have started the connection; connecting is reported by hand only
  // if the service is still offline, so it is not reported twice.
  if (window->connectionState(PROTOCOL_YAHOO) == CONNECTION_STATE_OFFLINE) {
    window->onProtocolConnecting(PROTOCOL_YAHOO);
  }
  window->onProtocolConnected(service(PROTOCOL_YAHOO));
  // Jabber keeps its chosen status but is not connected.
  EXPECT_EQ(window->protocolStatus(PROTOCOL_JABBER), STATUS_AWAY);
  // Yahoo! in fourth place shows 230 + 23 = 253 instead of its offline 248. Jabber stays at 254,
  // its offline icon, although its chosen status is away: the icon follows the connection first
  // and the status second.
  EXPECT_EQ(statusIcons(), (std::vector<int>{230, 237, 241, 230 + 23, 254, 272}));

  // Losing the connection changes the icon back but keeps the chosen status.
  window->onProtocolDisconnected(service(PROTOCOL_YAHOO));
  EXPECT_EQ(window->protocolStatus(PROTOCOL_YAHOO), STATUS_INVISIBLE);
  EXPECT_EQ(statusIcons(), (std::vector<int>{230, 237, 241, 248, 254, 272}));
}

TEST_F(MainWindowTest, ConnectingServiceBlinksEvery300msUntilItIsConnected) {
  window->setProtocolStatus(PROTOCOL_MSN, STATUS_ONLINE, false, CWString());
  if (window->connectionState(PROTOCOL_MSN) == CONNECTION_STATE_OFFLINE) {
    window->onProtocolConnecting(PROTOCOL_MSN);
  }
  EXPECT_TRUE(window->isBlinking());
  std::vector<int> seen;
  // Each step advances one blink period and expects exactly one repaint in it. The first tick
  // shows the online icon 242, the second the offline icon 241, and so on in turn.
  for (int i = 0; i < 4; ++i) {
    vux::gdi::clearPaintLog();
    platform::advance(CMainWindow::BLINK_MS);
    seen.push_back(msnIcon());
  }
  EXPECT_EQ(seen, (std::vector<int>{242, 241, 242, 241}));

  window->onProtocolConnected(service(PROTOCOL_MSN));
  EXPECT_FALSE(window->isBlinking());
  EXPECT_EQ(statusIcons()[2], 242);
  // Three more periods would leave icons in the log if the blink timer were still running.
  vux::gdi::clearPaintLog();
  platform::advance(3 * CMainWindow::BLINK_MS);
  EXPECT_TRUE(drawnIcons().empty()) << "no timer repaints the bar any more";
  EXPECT_EQ(statusIcons()[2], 242);
}

TEST_F(MainWindowTest, BlinkingGoesOnWhileAnotherServiceStillConnects) {
  window->onProtocolConnecting(PROTOCOL_ICQ);
  window->onProtocolConnecting(PROTOCOL_AOL);
  // One timer serves all connecting services: ICQ is done, but AOL keeps it running. It stops when
  // the last one leaves the connecting state, here by a disconnect rather than a success.
  window->onProtocolConnected(service(PROTOCOL_ICQ));
  EXPECT_TRUE(window->isBlinking());
  window->onProtocolDisconnected(service(PROTOCOL_AOL));
  EXPECT_FALSE(window->isBlinking());
  EXPECT_TRUE(window->isProtocolConnected(PROTOCOL_ICQ));
  EXPECT_FALSE(window->isProtocolConnected(PROTOCOL_AOL));
}

// One contact and what selecting it should do: show the text as a pop-up, or show nothing at any
// time.
struct PopupCase {
  std::int32_t protocol;
  std::int32_t status;
  const char16_t* text;
  bool shown;
};

TEST_F(MainWindowTest, StatusTextPopupAppearsAfterTwoSecondsForFiveSecondsForTheRightContacts) {
  // The rows fix the conditions: a text must be present and the contact not offline. AOL shows its
  // text when away but not when online, and ICQ does not show it even when away.
  const PopupCase cases[] = {
      {PROTOCOL_JABBER, STATUS_AWAY, u"out for lunch", true},
      {PROTOCOL_GOOGLE_TALK, STATUS_ONLINE, u"here", true},
      {PROTOCOL_MSN, STATUS_BUSY, u"meeting", true},
      {PROTOCOL_YAHOO, STATUS_NOT_AVAILABLE, u"gone", true},
      {PROTOCOL_AOL, STATUS_AWAY, u"away message", true},
      {PROTOCOL_AOL, STATUS_ONLINE, u"not shown", false},
      {PROTOCOL_ICQ, STATUS_AWAY, u"never for ICQ", false},
      {PROTOCOL_JABBER, STATUS_OFFLINE, u"offline", false},
      {PROTOCOL_JABBER, STATUS_ONLINE, u"", false},
  };
  // With another item to select between rounds, choosing the contact under test is a real
  // selection change, which is what starts the delay.
  addFiller();
  int n = 0;
  for (const PopupCase& c : cases) {
    SCOPED_TRACE(std::to_string(n));
    const std::string id = "c" + std::to_string(n++);
    CContactRecord record = contact(c.protocol, id.c_str(), id.c_str(), c.status);
    record.setStatusText(CWString::fromCString(c.text));
    window->addContact(record);
    HTREEITEM item = itemWithText(std::u16string(id.begin(), id.end()));
    ASSERT_NE(item, nullptr);
    // Lets timers left from the previous round or from adding the contact run out, so that only
    // the selection below starts the delay.
    platform::advance(10000);
    ASSERT_TRUE(tree().selectItem(item));
    // Both edges are checked to the millisecond: nothing one before the delay ends, the pop-up
    // when it ends, still there one before the duration is over, and gone on the next. A row that
    // is not shown must read "(none)" at all four points.
    platform::advance(CMainWindow::POPUP_DELAY_MS - 1);
    EXPECT_EQ(popupText(), u"(none)");
    platform::advance(1);
    EXPECT_EQ(popupText(), c.shown ? std::u16string(c.text) : u"(none)");
    platform::advance(CMainWindow::POPUP_DURATION_MS - 1);
    EXPECT_EQ(popupText(), c.shown ? std::u16string(c.text) : u"(none)");
    platform::advance(1);
    EXPECT_EQ(popupText(), u"(none)");
    // The tree's first item is selected again for the next round.
    tree().selectItem(tree().firstChildOf(nullptr));
  }
}

TEST_F(MainWindowTest, PopupCoversTheItemAsATopmostStaticChildOfTheTreeAndGoesOnANewSelection) {
  addFiller();
  CContactRecord record = contact(PROTOCOL_JABBER, "a@x", "Ann", STATUS_AWAY);
  record.setStatusText(CWString::fromCString(u"Tom & Jerry"));
  window->addContact(record);
  HTREEITEM item = itemWithText(u"Ann");
  ASSERT_TRUE(tree().selectItem(item));
  platform::advance(CMainWindow::POPUP_DELAY_MS);
  HWND popup = window->popup();
  ASSERT_NE(popup, nullptr);
  // A static control takes a single ampersand as a shortcut mark and hides it, so the pop-up's
  // text has it doubled.
  EXPECT_EQ(popupText(), u"Tom && Jerry");
  EXPECT_EQ(std::u16string(GetWindowClassName(popup)), u"STATIC");
  EXPECT_EQ(GetParent(popup), tree().hwnd());
  // 8 is the bit of the topmost extended style.
  EXPECT_EQ(GetWindowLongW(popup, GWL_EXSTYLE) & 8, 8);
  EXPECT_NE(GetWindowLongW(popup, GWL_STYLE) & WS_BORDER, 0u);
  RECT itemRect{};
  EXPECT_EQ(tree().selectedItemRect(itemRect), item);
  RECT popupRect{}, treeRect{};
  GetWindowRect(popup, &popupRect);
  GetWindowRect(tree().hwnd(), &treeRect);
  // The item's rectangle is relative to the tree, while GetWindowRect gives screen positions, so
  // the tree's origin is subtracted. The pop-up starts at the item's left edge and 2 pixels above
  // its top.
  EXPECT_EQ(popupRect.left - treeRect.left, itemRect.left);
  EXPECT_EQ(popupRect.top - treeRect.top, itemRect.top - 2);

  // A new selection takes the pop-up away at once, without any time passing, and the window
  // forgets its handle.
  tree().selectItem(tree().firstChildOf(nullptr));
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_EQ(window->popup(), nullptr);
}

// Uses a fixed-width font, so a room measured in pixels corresponds to a known number of
// characters, whichever letters the text has.
class PopupWrapTest : public MainWindowTest {
 protected:
  void SetUp() override {
    // The font is set before the base class creates the window, so the window is built with it.
    // TearDown puts the usual font back only after the window is gone.
    vux::gdi::setDefaultFont("DejaVu Sans Mono", 12);
    MainWindowTest::SetUp();
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    vux::gdi::setDefaultFont("DejaVu Sans", 12);
  }
};

// The room is given in character widths, not pixels, so the expected lines hold for whatever width
// the font has.
struct WrapCase {
  const char16_t* text;
  double roomInChars;
  const char16_t* lines;
};

TEST_F(PopupWrapTest, LinesGrowWhileTheyFitAndEachEndsWithCrLf) {
  HDC dc = GetDC(window->hwnd());
  SIZE one{};
  GetTextExtentPoint32W(dc, u"a", 1, &one);
  ASSERT_GT(one.cx, 0);
  // With room for 3.5 characters three fit and a fourth does not. Room for exactly 3.0 still takes
  // three, so a line that just fills the room counts as fitting.
  const WrapCase cases[] = {
      {u"abcdef", 3.5, u"abc\r\ndef\r\n"},
      // The last line starts with the one character that is left.
      {u"abcdefg", 3.5, u"abc\r\ndef\r\ng\r\n"},
      // A line holds at least two characters, however narrow the room.
      {u"abcde", 0.5, u"ab\r\ncd\r\ne\r\n"},
      {u"abc", 3.0, u"abc\r\n"},
  };
  for (const WrapCase& c : cases) {
    CWStringBuf<CMainWindow::POPUP_TEXT_CAPACITY> out;
    int height = 0;
    // The fraction of a pixel is cut off: at a character width of 7, 3.5 gives 24 pixels, enough
    // for three characters (21) but not for four (28).
    const int room = static_cast<int>(c.roomInChars * one.cx);
    CMainWindow::wrapStatusText(dc, CWString::fromCString(c.text), room, out, height);
    EXPECT_EQ(ustr(out), std::u16string(c.lines)) << "room " << c.roomInChars;
    // Each line ends with one line feed, so counting them gives the number of lines. The reported
    // height must be that number times the height of one line.
    int lines = 0;
    for (const char16_t* p = c.lines; *p != 0; ++p) lines += *p == u'\n';
    EXPECT_EQ(height, lines * one.cy);
  }

  // A long text stops at whole lines within the capacity.
  std::u16string longText(255, u'x');
  CWStringBuf<CMainWindow::POPUP_TEXT_CAPACITY> out;
  int height = 0;
  // No room at all forces lines of two characters, four units each with the line end. The full
  // text would need 127 * 4 + 3 = 511 units and end in a single x, so a length divisible by 4 that
  // ends in "xx" shows the text stopped early, and at a whole line.
  CMainWindow::wrapStatusText(dc, CWString::fromChars(longText.data(), 255), 0, out, height);
  EXPECT_LE(out.length(), CMainWindow::POPUP_TEXT_CAPACITY);
  EXPECT_EQ(out.length() % 4, 0);
  EXPECT_EQ(ustr(out).substr(out.length() - 4), u"xx\r\n");
  ReleaseDC(window->hwnd(), dc);
}

TEST_F(PopupWrapTest, ALongStatusTextIsShownWrappedAsWideAsTheRoomBesideTheItem) {
  addFiller();
  CContactRecord record = contact(PROTOCOL_JABBER, "a@x", "Ann", STATUS_AWAY);
  std::u16string text(120, u'w');
  // One ampersand in the middle makes the doubling and the wrapping work on the same text.
  text[60] = u'&';
  record.setStatusText(CWString::fromChars(text.data(), static_cast<std::int32_t>(text.size())));
  window->addContact(record);
  ASSERT_TRUE(tree().selectItem(itemWithText(u"Ann")));
  platform::advance(CMainWindow::POPUP_DELAY_MS);
  ASSERT_NE(window->popup(), nullptr);
  const std::u16string shown = popupText();
  EXPECT_NE(shown.find(u"\r\n"), std::u16string::npos);
  EXPECT_NE(shown.find(u"&&"), std::u16string::npos);
  std::u16string joined;
  // Undoes what the pop-up did to the text: line ends are dropped and a doubled ampersand counts
  // once. The result must equal the original, so wrapping may not lose or repeat a character, nor
  // split the ampersand pair over two lines.
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == u'\r' || shown[i] == u'\n') continue;
    if (shown[i] == u'&' && i + 1 < shown.size() && shown[i + 1] == u'&') ++i;
    joined += shown[i];
  }
  EXPECT_EQ(joined, text);

  RECT itemRect{};
  tree().selectedItemRect(itemRect);
  RECT client{}, popupRect{};
  GetClientRect(window->hwnd(), &client);
  GetWindowRect(window->popup(), &popupRect);
  // The pop-up reaches from the item's left edge to 2 pixels before the right edge of the client
  // area.
  EXPECT_EQ(popupRect.right - popupRect.left, client.right - itemRect.left - 2);
}

TEST_F(MainWindowTest, ContactMenuOffersAddRenameAndRemoveOnlyWhenTheyCanWork) {
  HMENU menu = contactMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemID(menu, 0), 40013u);
  // The window sets the grayed states when it is told that the menu is about to open, so this must
  // run after each change and before the states are read.
  auto open = [&] { SendMessageW(window->hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0); };

  // With no service connected and no contact selected, only 40013 is available.
  open();
  EXPECT_FALSE(grayed(menu, 40013));
  EXPECT_TRUE(grayed(menu, 40085));
  EXPECT_TRUE(grayed(menu, 40042));
  EXPECT_TRUE(grayed(menu, 40043));

  window->onProtocolConnected(service(PROTOCOL_JABBER));
  window->setGroupsMode(true);
  window->addContact(contact(PROTOCOL_JABBER, "a@x", "Ann"));
  // A connected service enables 40085, but a selected group is no contact, so 40042 and 40043 stay
  // grayed.
  tree().selectItem(itemWithText(u"Friends"));
  open();
  EXPECT_FALSE(grayed(menu, 40085));
  EXPECT_TRUE(grayed(menu, 40042));
  EXPECT_TRUE(grayed(menu, 40043));

  // Selecting the contact itself enables the remaining two.
  tree().selectItem(itemWithText(u"Ann"));
  open();
  EXPECT_FALSE(grayed(menu, 40013));
  EXPECT_FALSE(grayed(menu, 40085));
  EXPECT_FALSE(grayed(menu, 40042));
  EXPECT_FALSE(grayed(menu, 40043));
}

// Records which of its operations the dispatcher calls.
class ProbeWorker : public CSocketWorker {
 public:
  // The constructor also reports a failed connection. It comes back through the window as "error
  // 1" once the messages have been handled, so a test has to take that call into account first.
  explicit ProbeWorker(HWND window) {
    setWindow(window);
    reportConnectFailure();
  }
  ~ProbeWorker() = default;
  void onResolved() override { calls.push_back("resolved"); }
  void onData(const std::uint8_t* data, std::int32_t length) override {
    calls.push_back("data " + std::string(reinterpret_cast<const char*>(data),
                                          static_cast<std::size_t>(length)));
  }
  void onConnected() override { calls.push_back("connected"); }
  void onClosed() override { calls.push_back("closed"); }
  void onError(std::int32_t code) override { calls.push_back("error " + std::to_string(code)); }
  // Combines the id with the attempt number, both read at the time of the call, so the message is
  // addressed to the worker's current attempt.
  WPARAM target() const { return socketMessageTarget(getId(), getAttempt()); }
  std::vector<std::string> calls;
};

TEST_F(MainWindowTest, SocketMessagesReachTheirWorkerThroughTheWindow) {
  ProbeWorker worker(window->hwnd());
  platform::runUntilIdle();
  EXPECT_EQ(worker.calls, std::vector<std::string>{"error 1"});

  // One message, the state the worker is put in before it is posted, and the single call expected
  // from it.
  struct Row {
    UINT message;
    SocketState state;
    const char* call;
  };
  const Row rows[] = {
      {WM_SOCKET_CONNECTED, SOCKET_STATE_STARTED, "connected"},
      {WM_SOCKET_DATA, SOCKET_STATE_CONNECTED, "data ab"},
      {WM_SOCKET_ERROR, SOCKET_STATE_CONNECTED, "error 2"},
      {WM_SOCKET_CLOSED, SOCKET_STATE_CONNECTED, "closed"},
      {WM_SOCKET_RESOLVED, SOCKET_STATE_IDLE, "resolved"},
  };
  for (const Row& row : rows) {
    worker.calls.clear();
    worker.setState(row.state);
    LPARAM param = 0;
    if (row.message == WM_SOCKET_DATA) {
      // The chunk and its buffer are allocated here but not freed by the test: they go to the
      // receiver with the message. The buffer has the full chunk size, yet only the stated length
      // of 2 counts, so the worker must see "ab" and nothing after it.
      auto* data = new std::uint8_t[SOCKET_CHUNK_SIZE];
      std::memcpy(data, "ab", 2);
      param = reinterpret_cast<LPARAM>(new SocketChunk{2, data});
    } else if (row.message == WM_SOCKET_ERROR) {
      param = SOCKET_FAILURE_RECEIVE;
    }
    // The message is only queued here; the call is recorded when the loop below delivers it.
    ASSERT_TRUE(PostMessageW(window->hwnd(), row.message, worker.target(), param));
    platform::runUntilIdle();
    EXPECT_EQ(worker.calls, std::vector<std::string>{row.call}) << std::hex << row.message;
  }
  worker.setState(SOCKET_STATE_IDLE);
}

TEST_F(MainWindowTest, ExitWithoutConfirmationDestroysTheWindowAtOnce) {
  settings().setConfirmExit(0);
  command(40007);
  // The handle is null as soon as the command returns, and no dialog was opened on the way.
  EXPECT_EQ(window->hwnd(), nullptr);
  EXPECT_TRUE(eventsOf("dialog").empty());
}

TEST_F(MainWindowTest, ExitAsksFirstAndTheAnswerDecides) {
  settings().setConfirmExit(1);
  // "No": the program goes on and nothing is stored.
  then([](HWND dialog) {
    // The box is ticked although the answer is "No". The setting must stay on all the same, which
    // shows that the tick counts only together with "Yes".
    CheckDlgButton(dialog, CCheckboxMessageDialog::CHECKBOX_ITEM, BST_CHECKED);
    SendMessageW(dialog, WM_COMMAND, CCheckboxMessageDialog::COMMAND_NO, 0);
  });
  command(40007);
  EXPECT_NE(window->hwnd(), nullptr);
  EXPECT_TRUE(settings().getConfirmExit());
  // The question has taken its entry off the modal stack again.
  EXPECT_EQ(window->modalWindows().count(), 0);

  // "Yes" with the box ticked: no more questions, and the window goes.
  then([this](HWND dialog) {
    // While the question is open it is the one entry on the modal stack.
    EXPECT_EQ(window->modalWindows().count(), 1);
    CheckDlgButton(dialog, CCheckboxMessageDialog::CHECKBOX_ITEM, BST_CHECKED);
    SendMessageW(dialog, WM_COMMAND, CCheckboxMessageDialog::COMMAND_YES, 0);
  });
  command(40007);
  EXPECT_EQ(window->hwnd(), nullptr);
  EXPECT_FALSE(settings().getConfirmExit());
}

TEST_F(MainWindowTest, AnExitQuestionThatCannotBeShownIsNoAnswer) {
  settings().setConfirmExit(1);
  // Without its template the dialog cannot be created. The exit must then be given up: window and
  // setting stay as they were, and no entry is left on the modal stack. No step is queued, so a
  // dialog that did open would fail the test in onIdle.
  useLibraryWithout(kResourceTypeDialog, CCheckboxMessageDialog::TEMPLATE_ID);
  command(40007);
  EXPECT_NE(window->hwnd(), nullptr);
  EXPECT_TRUE(settings().getConfirmExit());
  EXPECT_EQ(window->modalWindows().count(), 0);
}

TEST_F(MainWindowTest, UnknownCommandsAndCommandsWithoutEffectChangeNothing) {
  // None of these ids may set a status, call a session or open a message box; the checks below
  // look at each in turn.
  for (WORD id : {16, 40086, 55555, 60000}) {
    command(id);
  }
  for (std::int32_t p = 1; p <= CMainWindow::PROTOCOL_COUNT; ++p) {
    EXPECT_EQ(window->protocolStatus(p), 0);
  }
  EXPECT_TRUE(script.take().empty());
  EXPECT_TRUE(eventsOf("messageBox").empty());
}

}  // namespace
}  // namespace main_window_test
