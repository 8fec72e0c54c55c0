/*
 * Follows a failure report from its kind and protocol to the support page address that is finally
 * opened. The lower tests check the pieces, namely URL encoding, platform text and the report's
 * own text limit, and the dialog tests then run the whole path up to the recorded open event. The
 * address and the device serial number are shared by the whole process, so tests that set a serial
 * number clear it again.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/session_codes.h"
#include "core/settings.h"
#include "dialog_fixture.h"
#include "platform/shellexec/shellexec.h"
#include "ui/device_id_reader.h"
#include "ui/error_details_dialog.h"
#include "ui/error_report.h"
#include "ui/support_page.h"

namespace {

using dialog_test::DialogFixture;
using dialog_test::windowText;

const std::u16string kBase = u"https://support.vux.example.org/";
// Matches the built-in defaults of a fresh settings store. Cases that change a setting they cover
// spell this part out themselves.
const std::u16string kVersionAndSettings =
    u"?vuxver=1.39&keepAlive=checked&keepAliveInt=30&recAttempts=10";
// This layer is not the phone's platform, and the query says so.
const std::u16string kPlatform = u"&winCE=not%20Windows%20CE";

// Takes the length from the string itself, so a stray NUL inside an address would show up in the
// comparison.
std::u16string text(const CWString& s) {
  return std::u16string(s.data(), static_cast<std::size_t>(s.length()));
}

CWString wide(const std::u16string& s) {
  return CWString::fromChars(s.data(), static_cast<std::int32_t>(s.size()));
}

CByteString bytes(const char* s) { return CByteString::fromCString(s); }

CErrorReport reportOf(std::int32_t kind, std::int32_t protocol) {
  CErrorReport report(kind);
  report.setProtocol(protocol);
  return report;
}

// A settings store of its own in a fresh folder, with the built-in defaults.
class SettingsHome {
 public:
  // mkdtemp replaces the X's in place, which is why the pattern is a writable array. The variable
  // is set before CSettings is constructed, so the store starts out with the fresh folder and not
  // with the user's own configuration.
  SettingsHome() {
    char pattern[] = "/tmp/vux-error-report-XXXXXX";
    home = ::mkdtemp(pattern);
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    settings = std::make_unique<CSettings>();
  }
  ~SettingsHome() {
    // The store goes first, while its folder and the variable still exist, so that nothing it does
    // on destruction can meet a missing folder or the user's real one.
    settings.reset();
    ::unsetenv("XDG_CONFIG_HOME");
    std::system(("rm -rf '" + home + "'").c_str());
  }
  std::string home;
  std::unique_ptr<CSettings> settings;
};

// Kinds 0, 1 and 4 have an error page of their own (authorization, connection and network), and
// every other kind leads to the main page. Both builders write to the same shared address, so it
// is read in one place afterwards.
std::u16string addressFor(const CErrorReport& report, CSettings& settings) {
  if (report.getKind() == 0 || report.getKind() == 1 || report.getKind() == 4) {
    buildErrorPageUrl(report, settings);
  } else {
    buildMainSupportPageUrl(settings);
  }
  return text(supportPageAddress());
}

struct AddressCase {
  const char* name;
  std::int32_t kind;
  std::int32_t protocol;
  // May be empty, in which case the defaults stay. The test checks for that, because calling an
  // empty std::function throws.
  std::function<void(CSettings&)> configure;
  const char* serial;
  std::u16string expected;
};

class SupportAddressTest : public ::testing::TestWithParam<AddressCase> {
 protected:
  // The serial number outlives the test, and the next main page address would carry it in its imei
  // parameter.
  void TearDown() override { deviceSerialNumber().clear(); }
};

TEST_P(SupportAddressTest, TheAddressCarriesTheDiagnosticQuery) {
  const AddressCase& c = GetParam();
  SettingsHome home;
  if (c.configure) c.configure(*home.settings);
  deviceSerialNumber().assign(bytes(c.serial));
  EXPECT_EQ(addressFor(reportOf(c.kind, c.protocol), *home.settings), c.expected);
}

// Error pages send winCE, ErrCode and ErrText but no serial number, while the main page sends imei
// and mos instead. For protocol 99 there is no service name, so the two blanks around the gap
// remain and appear as %20%20.
INSTANTIATE_TEST_SUITE_P(
    Reports, SupportAddressTest,
    ::testing::Values(
        AddressCase{"AuthorizationYahoo", 0, PROTOCOL_YAHOO, nullptr, "",
                    kBase + u"autherror.html" + kVersionAndSettings + kPlatform +
                        u"&ErrCode=0&ErrText=Authorization%20to%20Yahoo!%20server%20is%20failed!"
                        u"%20Check%20your%20login%20and%20password."},
        AddressCase{"ConnectionGoogleTalk", 1, PROTOCOL_GOOGLE_TALK, nullptr, "",
                    kBase + u"connerror.html" + kVersionAndSettings + kPlatform +
                        u"&ErrCode=1&ErrText=Connection%20to%20Google%20Talk%20is%20failed!"
                        u"%20Check%20your%20connection."},
        AddressCase{"ConnectionUnknownService", 1, 99, nullptr, "",
                    kBase + u"connerror.html" + kVersionAndSettings + kPlatform +
                        u"&ErrCode=1&ErrText=Connection%20to%20%20is%20failed!%20Check%20your%20connection."},
        AddressCase{"NetworkWithoutService", 4, 0, nullptr, "",
                    kBase + u"neterror.html" + kVersionAndSettings + kPlatform +
                        u"&ErrCode=4&ErrText=Unable%20to%20connect%20with%20current%20internet%20settings."
                        u"%20Please%20request%20support%20from%20your%20wireless%20carrier%20network."},
        AddressCase{"MainPageWithoutSerial", -1, 0, nullptr, "",
                    kBase + u"index.html?vuxver=1.39&imei=&keepAlive=checked&keepAliveInt=30"
                            u"&recAttempts=10&mos=notWM"},
        AddressCase{"MainPageWithSerial", -1, 0, nullptr, "356938035643809",
                    kBase + u"index.html?vuxver=1.39&imei=356938035643809&keepAlive=checked"
                            u"&keepAliveInt=30&recAttempts=10&mos=notWM"},
        // A serial number is outside input: it cannot add parameters of its own.
        AddressCase{"HostileSerialIsEncoded", -1, 0, nullptr, "1&ErrCode=9#x",
                    kBase + u"index.html?vuxver=1.39&imei=1%26ErrCode%3D9%23x&keepAlive=checked"
                            u"&keepAliveInt=30&recAttempts=10&mos=notWM"},
        AddressCase{"AnyOtherKindIsTheMainPage", 2, PROTOCOL_MSN, nullptr, "",
                    kBase + u"index.html?vuxver=1.39&imei=&keepAlive=checked&keepAliveInt=30"
                            u"&recAttempts=10&mos=notWM"},
        AddressCase{"KeepAliveOffAndOwnNumbers", 0, PROTOCOL_MSN,
                    [](CSettings& s) {
                      // Switching keep-alive off changes only the word to unchecked. The interval
                      // is still sent, here as 120.
                      s.setKeepAlive(0);
                      s.setKeepAliveInterval(120);
                      s.setAttempts(3);
                    },
                    "",
                    kBase + u"autherror.html?vuxver=1.39&keepAlive=unchecked&keepAliveInt=120"
                            u"&recAttempts=3" + kPlatform +
                        u"&ErrCode=0&ErrText=Authorization%20to%20MSN%20server%20is%20failed!"
                        u"%20Check%20your%20login%20and%20password."},
        AddressCase{"AddressFromTheSettings", 4, 0,
                    [](CSettings& s) {
                      // Base and page name are joined as they stand, so the base brings its own
                      // closing slash. The main page is changed too, although kind 4 must not use
                      // it, so a mix-up of the two keys would show in the result.
                      s.setString(bytes(kSupportBaseKey), bytes("http://127.0.0.1:8080/help/"));
                      s.setString(bytes(kSupportNetworkPageKey), bytes("net.php"));
                      s.setString(bytes(kSupportMainPageKey), bytes("main.php"));
                    },
                    "",
                    u"http://127.0.0.1:8080/help/net.php" + kVersionAndSettings + kPlatform +
                        u"&ErrCode=4&ErrText=Unable%20to%20connect%20with%20current%20internet%20settings."
                        u"%20Please%20request%20support%20from%20your%20wireless%20carrier%20network."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SupportAddressTest, TheAddressIsRebuiltForEveryOpening) {
  SettingsHome home;
  // The error address is built first because it has parameters that the main page lacks. If the
  // second call appended or left a tail behind, ErrCode would still be found.
  buildErrorPageUrl(reportOf(0, PROTOCOL_ICQ), *home.settings);
  buildMainSupportPageUrl(*home.settings);
  const std::u16string address = text(supportPageAddress());
  EXPECT_EQ(address.find(u"ErrCode"), std::u16string::npos);
  // rfind with position 0 can match only at the very start, so this checks that the address begins
  // with the base.
  EXPECT_EQ(address.rfind(kBase, 0), 0u);
}

struct EncodingCase {
  std::u16string value;
  std::u16string expected;
};

TEST(UrlEncodingTest, ReservedAndControlCharactersAreEscapedAndOthersKept) {
  // The percent sign has to be escaped as well: 100%41 becomes 100%2541, which decodes back to the
  // same text, whereas an untouched %41 would turn into the letter A.
  const std::vector<EncodingCase> cases = {
      {u"a&b=c?d#e", u"a%26b%3Dc%3Fd%23e"},
      {u"100%41", u"100%2541"},
      {u"line\r\nnext\t", u"line%0D%0Anext%09"},
      {u"<script>\"x\"</script>", u"%3Cscript%3E%22x%22%3C%2Fscript%3E"},
      {u"user@host:5222/res;x", u"user%40host%3A5222%2Fres%3Bx"},
      {u"{|}\\^~[]`", u"%7B%7C%7D%5C%5E%7E%5B%5D%60"},
      // Beyond ASCII the characters reach the address as they are.
      {u"Grüße € 日本", u"Grüße%20€%20日本"},
      {u"plain-text_1.2!*'()", u"plain-text_1.2!*'()"},
      {u"", u""},
  };
  for (const EncodingCase& c : cases) {
    CWStringBuf<kSupportAddressCapacity> address;
    // Starts from a filled buffer to show that the encoder appends and leaves what is already
    // there alone.
    address.assign(u"x="_ws);
    appendUrlEncoded(address, wide(c.value));
    EXPECT_EQ(text(address), u"x=" + c.expected);
  }
}

TEST(UrlEncodingTest, AValueThatDoesNotFitWholeIsLeftOut) {
  // The tests below probe the limit from both sides. Each ampersand becomes the three units of
  // %26, so 300 of them need 900 units and 266 need 798.
  CWStringBuf<kSupportAddressCapacity> address;
  // 300 ampersands grow to 900 units: more than the address holds.
  appendUrlEncoded(address, wide(std::u16string(300, u'&')));
  EXPECT_TRUE(address.isEmpty());
  // 266 of them make 798 units, which still leave room for the terminating NUL.
  appendUrlEncoded(address, wide(std::u16string(266, u'&')));
  EXPECT_EQ(address.length(), 798);
  // Two letters would bring the length to 800, which leaves no room for the NUL, so neither is
  // added, not even the first. The single letter afterwards fits and gives 799, the longest
  // possible address.
  appendUrlEncoded(address, wide(u"ab"));
  EXPECT_EQ(address.length(), 798);
  appendUrlEncoded(address, wide(u"a"));
  EXPECT_EQ(address.length(), 799);
}

struct PlatformCase {
  DWORD platformId;
  DWORD major;
  DWORD minor;
  std::u16string servicePack;
  std::u16string expectedText;
  std::u16string expectedFamily;
};

// The minor number is printed as it is, so 20 and 2 stay distinct. A blank follows the version
// even when there is no service pack text. Within version 4 the minor number decides the family,
// while 5.1 and 5.2 share one. For any platform id other than Windows CE in these cases, the
// version numbers make no difference.
TEST(PlatformTextTest, VersionTextAndFamily) {
  const std::vector<PlatformCase> cases = {
      {VER_PLATFORM_WIN32_CE, 5, 2, u"Build 1236", u"Windows CE 5.2 Build 1236", u"wm50"},
      {VER_PLATFORM_WIN32_CE, 4, 20, u"", u"Windows CE 4.20 ", u"wm2003"},
      {VER_PLATFORM_WIN32_CE, 4, 21, u"SE", u"Windows CE 4.21 SE", u"wm2003se"},
      {VER_PLATFORM_WIN32_CE, 6, 0, u"", u"Windows CE 6.0 ", u"other"},
      // A service-pack text that would not fit is left out whole.
      {VER_PLATFORM_WIN32_CE, 5, 1, std::u16string(90, u'p'), u"Windows CE 5.1 ", u"wm50"},
      {VER_PLATFORM_LINUX, 6, 1, u"Linux 6.1.0", u"not Windows CE", u"notWM"},
      {VER_PLATFORM_WIN32_NT, 5, 1, u"", u"not Windows CE", u"notWM"},
  };
  for (const PlatformCase& c : cases) {
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    version.dwPlatformId = c.platformId;
    version.dwMajorVersion = c.major;
    version.dwMinorVersion = c.minor;
    // Copies no terminating NUL. The structure was zeroed above and even the 90-unit text is
    // shorter than the 128-unit field, so a zero always follows.
    for (std::size_t i = 0; i < c.servicePack.size(); ++i) version.szCSDVersion[i] = c.servicePack[i];
    CWStringBuf<kPlatformVersionCapacity> versionText;
    platformVersionText(version, versionText);
    EXPECT_EQ(text(versionText), c.expectedText);
    EXPECT_EQ(text(platformFamily(version)), c.expectedFamily);
  }
}

TEST(PlatformTextTest, VersionFivePointTwoEncodesAsTheQueryValue) {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
  version.dwPlatformId = VER_PLATFORM_WIN32_CE;
  version.dwMajorVersion = 5;
  version.dwMinorVersion = 2;
  const std::u16string servicePack = u"Build 19202.1.0.0";
  for (std::size_t i = 0; i < servicePack.size(); ++i) version.szCSDVersion[i] = servicePack[i];
  CWStringBuf<kPlatformVersionCapacity> versionText;
  platformVersionText(version, versionText);
  // Chains the two helpers the way a version becomes a query value: blanks turn into %20, while
  // the dots of the build number stay.
  CWStringBuf<kSupportAddressCapacity> value;
  appendUrlEncoded(value, versionText);
  EXPECT_EQ(text(value), u"Windows%20CE%205.2%20Build%2019202.1.0.0");
}

TEST(ErrorReportTest, TextIsCutAtItsCapacityAndCopiesAreIndependent) {
  CErrorReport report(CErrorReport::KIND_CONNECTION_LOST);
  EXPECT_TRUE(report.getText().isEmpty());
  report.setProtocol(PROTOCOL_AOL);
  const std::u16string longText(350, u'x');
  report.setText(wide(longText));
  // The 50 surplus characters are dropped without any error, unlike the URL encoder, which leaves
  // out a value that does not fit.
  EXPECT_EQ(text(report.getText()), std::u16string(300, u'x'));

  CErrorReport copy = report;
  // Changes the original after copying. If the two shared their text, the copy would now have 7
  // characters and not 300.
  report.setText(u"changed"_ws);
  EXPECT_EQ(copy.getText().length(), 300);
  EXPECT_EQ(copy.getKind(), CErrorReport::KIND_CONNECTION_LOST);
  EXPECT_EQ(copy.getProtocol(), PROTOCOL_AOL);
}

class ErrorDetailsDialogTest : public DialogFixture {
 protected:
  void SetUp() override {
    // Runs first because it resets the window system and installs the shell. The takeEvents call
    // at the end drops whatever this set-up recorded, so openedAddresses() reports just what the
    // test itself opened.
    DialogFixture::SetUp();
    // The opener only has to start; the event log records the address.
    ::setenv("VUX_URL_OPENER", "true", 1);
    platform::takeEvents();
  }
  void TearDown() override {
    ::unsetenv("VUX_URL_OPENER");
    // Undone in reverse order: this class's own variable first, then the window, shell and library
    // of the base.
    DialogFixture::TearDown();
  }

  // The events are taken from the log, so a test should call this once and keep the result.
  std::vector<std::u16string> openedAddresses() {
    std::vector<std::u16string> opened;
    for (const platform::PlatformEvent& event : platform::takeEvents()) {
      if (event.kind == "open") opened.push_back(event.text);
    }
    return opened;
  }

  // The text differs on purpose from the fixed ErrText of this kind, so a test can tell which of
  // the two reached the dialog and which the address.
  CErrorReport failedYahooSignIn() {
    CErrorReport report = reportOf(CErrorReport::KIND_AUTHORIZATION_FAILED, PROTOCOL_YAHOO);
    report.setText(u"Yahoo! refused the sign-in."_ws);
    return report;
  }

  // As a member it is constructed before SetUp and destroyed after TearDown, so the settings
  // outlast every dialog that holds a reference to them.
  SettingsHome home;
};

TEST_F(ErrorDetailsDialogTest, ShowsTheReportAndClosesWithoutOpeningAnything) {
  CErrorDetailsDialog dialog(nullptr, *home.settings);
  EXPECT_EQ(CErrorDetailsDialog::current(), &dialog);
  dialog.setReport(failedYahooSignIn());
  // The caller pushes the dialog and the dialog takes itself off when it ends. The count of 0
  // after run() checks that second half.
  host.stack.push(MODAL_ERROR_REPORT, &dialog);

  then([&](HWND shown) {
    char16_t caption[100] = {};
    // The expected caption comes from the same resource library that the dialog uses, so the test
    // does not depend on its wording.
    loadString(caption, 40122, 100);
    EXPECT_EQ(windowText(shown), std::u16string(caption));
    HWND textBox = GetDlgItem(shown, CErrorDetailsDialog::TEXT_ITEM);
    EXPECT_EQ(windowText(textBox), u"Yahoo! refused the sign-in.");
    EXPECT_TRUE(IsWindowVisible(textBox));
    RECT client{};
    GetClientRect(shown, &client);
    RECT box{};
    GetWindowRect(textBox, &box);
    POINT topLeft{box.left, box.top};
    // GetWindowRect answers in screen coordinates, so the corner is converted before it is
    // compared with the client area. A margin of 5 on each side takes 10 off both dimensions: a
    // client area 240 wide leaves a box 230 wide.
    ScreenToClient(shown, &topLeft);
    EXPECT_EQ(topLeft.x, client.left + 5);
    EXPECT_EQ(topLeft.y, client.top + 5);
    EXPECT_EQ(box.right - box.left, client.right - client.left - 10);
    EXPECT_EQ(box.bottom - box.top, client.bottom - client.top - 10);
    EXPECT_EQ(GetFocus(), GetDlgItem(shown, CErrorDetailsDialog::FOCUS_ITEM));
    command(shown, CErrorDetailsDialog::COMMAND_CLOSE);
  });

  EXPECT_EQ(dialog.run(), 0);
  EXPECT_EQ(host.stack.count(), 0);
  // Tested while the object still exists, so it is the end of the run that clears the current
  // dialog and not the destructor.
  EXPECT_EQ(CErrorDetailsDialog::current(), nullptr);
  EXPECT_EQ(dialog.hwnd(), nullptr);
  EXPECT_TRUE(openedAddresses().empty());
}

TEST_F(ErrorDetailsDialogTest, SupportOpensTheErrorPageOfTheReportAndEnds) {
  CErrorDetailsDialog dialog(nullptr, *home.settings);
  dialog.setReport(failedYahooSignIn());
  host.stack.push(MODAL_ERROR_REPORT, &dialog);
  // Ends the dialog by itself. No close command is queued, so a dialog that stayed open would be
  // reported by the idle hook.
  then([&](HWND shown) { command(shown, CErrorDetailsDialog::COMMAND_SUPPORT); });

  EXPECT_EQ(dialog.run(), 0);
  EXPECT_EQ(host.stack.count(), 0);
  const std::vector<std::u16string> opened = openedAddresses();
  ASSERT_EQ(opened.size(), 1u);
  // The page's error text is the fixed one of the kind, not the report's own text.
  EXPECT_EQ(opened[0], kBase + u"autherror.html" + kVersionAndSettings + kPlatform +
                           u"&ErrCode=0&ErrText=Authorization%20to%20Yahoo!%20server%20is%20failed!"
                           u"%20Check%20your%20login%20and%20password.");
}

TEST_F(ErrorDetailsDialogTest, BackEndsTheDialog) {
  CErrorDetailsDialog dialog(nullptr, *home.settings);
  dialog.setReport(failedYahooSignIn());
  host.stack.push(MODAL_ERROR_REPORT, &dialog);
  then([&](HWND) {
    // Sends both halves of the key stroke, press and release, so the test does not depend on which
    // of them the dialog reacts to.
    platform::pressBack(true);
    platform::pressBack(false);
  });
  EXPECT_EQ(dialog.run(), 0);
  EXPECT_EQ(host.stack.count(), 0);
  EXPECT_TRUE(openedAddresses().empty());
}

TEST_F(ErrorDetailsDialogTest, AFailedSetUpStillPopsTheStack) {
  // Without the menu bar the dialog fails during its set-up and never becomes idle, so no step is
  // queued. The entry pushed beforehand must still be removed, or the stack would keep a pointer
  // to a dialog that is gone.
  useLibraryWithout(kResourceTypeMenuBar, CErrorDetailsDialog::MENU_BAR_ID);
  CErrorDetailsDialog dialog(nullptr, *home.settings);
  dialog.setReport(failedYahooSignIn());
  host.stack.push(MODAL_ERROR_REPORT, &dialog);
  EXPECT_EQ(dialog.run(), -1);
  EXPECT_EQ(host.stack.count(), 0);
  EXPECT_EQ(CErrorDetailsDialog::current(), nullptr);
}

TEST_F(ErrorDetailsDialogTest, TheMainWindowsSupportCommandOpensTheMainPage) {
  deviceSerialNumber().assign(bytes("490154203237518"));
  // Works without a dialog: a report of KIND_NONE leads straight to the main page, which is the
  // one that carries the serial number.
  openSupportPage(CErrorReport(CErrorReport::KIND_NONE), *home.settings);
  // Cleared here because this fixture's TearDown does not do it. The address has already been
  // recorded as event text, so the check below is not affected.
  deviceSerialNumber().clear();
  const std::vector<std::u16string> opened = openedAddresses();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], kBase + u"index.html?vuxver=1.39&imei=490154203237518&keepAlive=checked"
                               u"&keepAliveInt=30&recAttempts=10&mos=notWM");
}

}  // namespace
