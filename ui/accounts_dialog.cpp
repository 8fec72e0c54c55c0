/*
 * Edits the accounts through one set of boxes that is refilled for each service. Choosing a
 * service checks the boxes, writes them into the copy of the account being left, and then shows
 * the next one, loading its copy on first use. The save commands run the same check on the shown
 * page, then compare the copies with the stored accounts, store them and close the dialog.
 * currentProtocol says whose values the boxes hold, so it may change only after the old page has
 * been taken over.
 */
#include "ui/accounts_dialog.h"

#include <cstdlib>

#include "core/session_codes.h"
#include "core/settings.h"
#include "core/text_conversion.h"
#include "platform/controls/controls.h"
#include "ui/common_options_dialog.h"
#include "ui/accounts_dialog_host.h"

CDialogInstances CAccountsDialog::instances;

namespace {

constexpr std::int32_t kCaptionString = 40122;
constexpr std::int32_t kInvalidLoginString = 40239;
constexpr std::int32_t kNotAnEmailString = 40244;
constexpr std::int32_t kInvalidPortString = 40252;
constexpr std::int32_t kNotLatin1String = 40290;
constexpr std::int32_t kPasswordTooLongString = 40291;
constexpr std::int32_t kHostTooLongString = 40292;

constexpr WPARAM kInputModeNumbers = 2;
constexpr WPARAM kInputModeText = 3;

// The login box is read with room for 104 units, the others with room for 99 (the NUL
// included); a longer text is refused rather than cut.
constexpr std::int32_t kLoginRoom = 104;
// Must not exceed kLoginRoom, which sizes the buffer in readBox.
constexpr std::int32_t kFieldRoom = 99;
constexpr std::int32_t kPortDigits = 5;

// Row order is protocol order: row n stands for protocol n + 1, so moving a name would open
// another service's page under it.
const char16_t* const kServiceNames[CAccountsDialog::PROTOCOL_COUNT] = {
    u"ICQ", u"AOL", u"MSN", u"Yahoo!", u"Jabber", u"Google Talk"};

bool isService(std::int32_t protocol) {
  return protocol >= PROTOCOL_ICQ && protocol <= PROTOCOL_GOOGLE_TALK;
}

// A box's whole text, when it fits room units with the NUL.
struct BoxText {
  CWStringBuf<kLoginRoom> text;
  bool fits = true;
};

// room counts the NUL and may be at most kLoginRoom, the size of the buffer. With a room of 99, a
// text of 98 units fits; one of 99 is read cut and marked as not fitting, and the caller has to
// refuse it.
void readBox(HWND box, std::int32_t room, BoxText& out) {
  out.fits = GetWindowTextLengthW(box) < room;
  char16_t buffer[kLoginRoom] = {};
  const int units = GetWindowTextW(box, buffer, room);
  out.text.assign(CWString::fromChars(buffer, units));
}

bool isLatin1(const CWString& text) {
  for (std::int32_t i = 0; i < text.length(); ++i) {
    if (*text.at(i) > 0xFF) return false;
  }
  return true;
}

// Widens stored bytes for display, the opposite way to the assignLowBytes calls that take the
// boxes over.
void showBytes(HWND box, const CByteString& bytes) {
  CWStringBuf<CConInfo::LOGIN_CAPACITY + 1> text;
  text.assignBytes(bytes);
  SetWindowTextW(box, text.cStr());
}

bool containsAny(const CByteString& text, const char* characters) {
  for (const char* c = characters; *c != 0; ++c) {
    if (text.findChar(*c) >= 0) return true;
  }
  return false;
}

bool isDigits(const CWString& text) {
  for (std::int32_t i = 0; i < text.length(); ++i) {
    if (*text.at(i) < u'0' || *text.at(i) > u'9') return false;
  }
  return true;
}

// ICQ numbers: 5 to 10 digits at the start, from 10000 to 2147483646.
bool isInvalidIcqLogin(const CByteString& login) {
  if (login.length() < 5 || login.length() > 10) return true;
  // Ten characters and a NUL at most, which the length test above has ensured.
  char text[11] = {};
  for (std::int32_t i = 0; i < login.length(); ++i) text[i] = *login.at(i);
  // A double holds every ten-digit number exactly, so 9999999999 is compared correctly where a
  // 32-bit integer would overflow.
  const double value = std::strtod(text, nullptr);
  return value < 10000.0 || value > 2147483646.0;
}

// An AOL login passes if it is valid either as an e-mail address or as an account id, and it skips
// the tests below. The other services share the length and space tests, to which Jabber and ICQ
// add their own.
bool isInvalidLogin(const CByteString& login, std::int32_t protocol) {
  if (protocol == PROTOCOL_AOL) {
    return isInvalidEmail(login) && isInvalidAccountId(login, true, protocol);
  }
  if (login.length() > maxAccountIdLength(protocol)) return true;
  if (login.findChar(' ') >= 0) return true;
  if (protocol == PROTOCOL_JABBER && containsAny(login, " \"\\'&:<>")) return true;
  if (protocol == PROTOCOL_ICQ && isInvalidIcqLogin(login)) return true;
  return false;
}

}  // namespace

CAccountsDialog::CAccountsDialog(std::int32_t protocol, CAccountsDialogHost* app)
    : currentProtocol(isService(protocol) ? protocol : PROTOCOL_ICQ), application(app) {
  instances.add(this);
}

CAccountsDialog::~CAccountsDialog() {
  instances.remove(this);
  // The dialog owns the six copies. Pages that were never shown have null here, which delete
  // accepts. The settings and the application belong to others and are merely let go.
  for (std::int32_t protocol = PROTOCOL_ICQ; protocol <= PROTOCOL_GOOGLE_TALK; ++protocol) {
    CConInfo*& copy = account(protocol);
    delete copy;
    copy = nullptr;
  }
  application = nullptr;
  settings = nullptr;
}

INT_PTR CAccountsDialog::run() { return runModalAsThis(TEMPLATE_ID, dialogProc); }

bool CAccountsDialog::wasChanged(std::int32_t protocol) const {
  // isService comes before the array access and keeps the index within 1 to 6. After a plain save
  // the answer is false even for an account that was altered.
  return saveAndConnect && isService(protocol) && changed[protocol];
}

CAccountsDialog* CAccountsDialog::current() {
  return static_cast<CAccountsDialog*>(instances.current());
}

INT_PTR CALLBACK CAccountsDialog::dialogProc(HWND dialog, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  CDialog* object = objectFor(dialog, message, instances.current());
  if (object == nullptr) return FALSE;
  return static_cast<CAccountsDialog*>(object)->handleMessage(dialog, message, wParam, lParam);
}

INT_PTR CAccountsDialog::handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // FALSE tells the dialog manager to leave the focus where initialise put it; TRUE lets it
      // choose the default control.
      return initialise(dialog) ? FALSE : TRUE;
    case WM_COMMAND: {
      const WORD id = LOWORD(wParam);
      switch (id) {
        case PROTOCOL_LIST_ITEM:
          if (HIWORD(wParam) == LBN_SELCHANGE) onProtocolSelected();
          return TRUE;
        case SSL_ITEM:
          if (HIWORD(wParam) == BN_CLICKED) onSslClicked();
          return TRUE;
        case COMMAND_INPUT_MODE:
          setLoginInputMode();
          return TRUE;
        case COMMAND_SAVE:
          saveAndConnect = false;
          applyAccounts();
          return TRUE;
        case COMMAND_SAVE_AND_CONNECT_ALL:
          saveAndConnect = true;
          applyAccounts();
          return TRUE;
        case COMMAND_SAVE_AND_CONNECT_THIS:
          // Both flags are set before applyAccounts, which clears them again if the page is
          // refused.
          connectSelected = true;
          saveAndConnect = true;
          applyAccounts();
          return TRUE;
        case COMMAND_CANCEL:
          endDialog(0);
          return TRUE;
        default:
          return FALSE;
      }
    }
    case WM_KEYUP:
      if (wParam != VK_ESCAPE) return FALSE;
      endDialog(0);
      return TRUE;
    case WM_HOTKEY:
      return handleBackKey(message, wParam, lParam) ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

// True when the focus was set here.
bool CAccountsDialog::initialise(HWND dialog) {
  caption.loadString(kCaptionString);
  if (!setUpFullScreen(dialog, MENU_BAR_ID, caption)) return false;
  options_dialog::overrideBackKey(menuBar());

  hostEdit = GetDlgItem(dialog, HOST_ITEM);
  portEdit = GetDlgItem(dialog, PORT_ITEM);
  loginEdit = GetDlgItem(dialog, LOGIN_ITEM);
  protocolList = GetDlgItem(dialog, PROTOCOL_LIST_ITEM);
  passwordEdit = GetDlgItem(dialog, PASSWORD_ITEM);
  sslCheck = GetDlgItem(dialog, SSL_ITEM);

  SendMessageW(protocolList, LB_RESETCONTENT, 0, 0);
  for (const char16_t* name : kServiceNames) {
    SendMessageW(protocolList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  // Rows count from 0 and protocols from 1.
  SendMessageW(protocolList, LB_SETCURSEL, static_cast<WPARAM>(currentProtocol - 1), 0);
  showAccountPage(currentProtocol);
  saveAndConnect = false;
  connectSelected = false;
  SetFocus(protocolList);
  return true;
}

void CAccountsDialog::onProtocolSelected() {
  const LRESULT index = SendMessageW(protocolList, LB_GETCURSEL, 0, 0);
  const std::int32_t chosen = static_cast<std::int32_t>(index) + 1;
  // Choosing the shown service again must not check the page or refill the boxes.
  if (chosen == currentProtocol) return;
  // The check also stores the boxes in the copy of currentProtocol, so it has to run before
  // showAccountPage switches to the chosen service.
  if (isService(chosen) && validateAccountPage()) {
    showAccountPage(chosen);
    return;
  }
  // The page was refused, so the list goes back to the service whose values are still in the
  // boxes. Setting the selection by message sends no LBN_SELCHANGE, so this does not come back
  // here.
  SendMessageW(protocolList, LB_SETCURSEL, static_cast<WPARAM>(currentProtocol - 1), 0);
}

// Swaps the port only when it is the usual one for the other setting: ticking the box turns 5222
// into 5223 and clearing it turns 5223 back. A port such as 5300 is left as typed.
void CAccountsDialog::onSslClicked() {
  char16_t buffer[kFieldRoom] = {};
  const int units = GetWindowTextW(portEdit, buffer, kFieldRoom);
  CByteStringBuf<kFieldRoom> text;
  text.assignLowBytes(CWString::fromChars(buffer, units));
  const std::int32_t port = text.parseDecimal(nullptr);
  const bool on = SendMessageW(sslCheck, BM_GETCHECK, 0, 0) == BST_CHECKED;
  if (on && port == 5222) SetWindowTextW(portEdit, u"5223");
  if (!on && port == 5223) SetWindowTextW(portEdit, u"5222");
}

void CAccountsDialog::setLoginInputMode() {
  SendMessageW(loginEdit, EM_SETINPUTMODE, 0,
               currentProtocol == PROTOCOL_ICQ ? kInputModeNumbers : kInputModeText);
}

// Returns the pointer by reference so that callers can fill or clear the slot itself. A value
// without a case gets the Google Talk slot, so callers pass only 1 to 6.
CConInfo*& CAccountsDialog::account(std::int32_t protocol) {
  switch (protocol) {
    case PROTOCOL_MSN: return msnAccount;
    case PROTOCOL_YAHOO: return yahooAccount;
    case PROTOCOL_AOL: return aolAccount;
    case PROTOCOL_ICQ: return icqAccount;
    case PROTOCOL_JABBER: return jabberAccount;
    default: return googleAccount;
  }
}

void CAccountsDialog::showAccountPage(std::int32_t protocol) {
  currentProtocol = protocol;
  CConInfo*& copy = account(protocol);
  // Loaded once per dialog. Coming back to a page shows the values kept when it was left, not the
  // stored ones.
  if (copy == nullptr) {
    copy = new CConInfo();
    if (settings != nullptr) settings->loadAccount(*copy, protocol);
    // Set after the load, so the copy carries this page's protocol whatever was loaded.
    copy->setProtocol(protocol);
  }
  showBytes(loginEdit, copy->getLogin());
  showBytes(passwordEdit, copy->getPassword());
  showBytes(hostEdit, copy->getHost());
  // The longest 32-bit number, -2147483648, has 11 characters.
  CByteStringBuf<12> port;
  port.assignDecimal(copy->getPort());
  showBytes(portEdit, port);
  if (protocol == PROTOCOL_JABBER) {
    ShowWindow(sslCheck, SW_SHOW);
    SendMessageW(sslCheck, BM_SETCHECK, copy->getUseSsl() ? BST_CHECKED : BST_UNCHECKED, 0);
  } else {
    ShowWindow(sslCheck, SW_HIDE);
  }
}

// Checks all the boxes before it writes to the account copy, so a refused page leaves the copy as
// it was. The first failure shows its message and ends the check.
bool CAccountsDialog::validateAccountPage() {
  BoxText login;
  BoxText password;
  BoxText host;
  BoxText port;
  readBox(loginEdit, kLoginRoom, login);
  readBox(passwordEdit, kFieldRoom, password);
  readBox(hostEdit, kFieldRoom, host);
  readBox(portEdit, kFieldRoom, port);

  // The account keeps one byte per character: anything beyond Latin-1 would turn into
  // another character (and another login or password) on the way.
  if (!isLatin1(login.text) || !isLatin1(password.text) || !isLatin1(host.text) ||
      !isLatin1(port.text)) {
    showMessage(kNotLatin1String, MB_ICONEXCLAMATION);
    return false;
  }

  CByteStringBuf<kLoginRoom> loginBytes;
  loginBytes.assignLowBytes(login.text);
  // An empty login is allowed, so a service can be left without an account. A login too long for
  // its box is refused whatever its cut text looks like.
  if (!login.fits || !loginBytes.isEmpty()) {
    if (!login.fits || isInvalidLogin(loginBytes, currentProtocol)) {
      showMessage(kInvalidLoginString, MB_ICONEXCLAMATION);
      return false;
    }
    if ((currentProtocol == PROTOCOL_MSN || currentProtocol == PROTOCOL_GOOGLE_TALK) &&
        isInvalidEmail(loginBytes)) {
      showMessage(kNotAnEmailString, MB_ICONEXCLAMATION);
      return false;
    }
  }

  // The record keeps 35 bytes of each; a longer password or host would be cut and then fail
  // to sign in with no hint why.
  if (!password.fits || password.text.length() > CConInfo::PASSWORD_CAPACITY) {
    showMessage(kPasswordTooLongString, MB_ICONEXCLAMATION);
    return false;
  }
  if (!host.fits || host.text.length() > CConInfo::HOST_CAPACITY) {
    showMessage(kHostTooLongString, MB_ICONEXCLAMATION);
    return false;
  }

  // Only digits: the decimal reader takes any character as a digit.
  CByteStringBuf<kFieldRoom> portBytes;
  portBytes.assignLowBytes(port.text);
  const std::int32_t portValue = portBytes.parseDecimal(nullptr);
  // The limit of five digits comes from 65535 and the range test catches the rest: 70000 has five
  // digits but is refused.
  if (!port.fits || port.text.length() > kPortDigits || !isDigits(port.text) || portValue < 0 ||
      portValue > 65535) {
    showMessage(kInvalidPortString, MB_ICONEXCLAMATION);
    return false;
  }

  if (currentProtocol == PROTOCOL_YAHOO) {
    CByteStringBuf<CSettings::RECORD_LIMIT> domain;
    if (settings != nullptr) settings->getString("YahooMailDomain"_bs, domain);
    if (domain.isEmpty()) domain.assign("yahoo.com"_bs);
    CByteStringBuf<CSettings::RECORD_LIMIT + 1> suffix;
    suffix.assign("@"_bs);
    suffix.append(domain);
    const std::int32_t at = loginBytes.find(suffix);
    if (at >= 0) loginBytes.setLength(at);
  }

  // The copy exists because showAccountPage created it when this page was shown.
  CConInfo& copy = *account(currentProtocol);
  CByteStringBuf<kFieldRoom> hostBytes;
  hostBytes.assignLowBytes(host.text);
  CByteStringBuf<kFieldRoom> passwordBytes;
  passwordBytes.assignLowBytes(password.text);
  copy.setHost(hostBytes);
  copy.setPort(portValue);
  copy.setLogin(loginBytes);
  copy.setPassword(passwordBytes);
  // Only Jabber reads the box. For the other services it is hidden and may still hold the state of
  // a Jabber page, so their value is fixed here.
  if (currentProtocol == PROTOCOL_GOOGLE_TALK) {
    copy.setUseSsl(true);
  } else if (currentProtocol == PROTOCOL_JABBER) {
    copy.setUseSsl(SendMessageW(sslCheck, BM_GETCHECK, 0, 0) == BST_CHECKED);
  } else {
    copy.setUseSsl(false);
  }
  return true;
}

void CAccountsDialog::applyAccounts() {
  if (!validateAccountPage()) {
    // The dialog stays open after a refusal. If the flags stayed set, a later Cancel would look to
    // the caller like a connect command.
    saveAndConnect = false;
    connectSelected = false;
    return;
  }
  for (std::int32_t protocol = PROTOCOL_ICQ; protocol <= PROTOCOL_GOOGLE_TALK; ++protocol) {
    CConInfo* copy = account(protocol);
    changed[protocol] = false;
    // A null copy means the page was never shown, so the stored account is left alone and counts
    // as unchanged.
    if (copy == nullptr || settings == nullptr) continue;
    copy->setProtocol(protocol);
    // Loaded afresh and compared before storeAccount replaces it; the other way round, nothing
    // would ever differ.
    CConInfo stored;
    settings->loadAccount(stored, protocol);
    changed[protocol] = copy->getLogin() != stored.getLogin() ||
                        copy->getPassword() != stored.getPassword() ||
                        copy->getHost() != stored.getHost() ||
                        copy->getPort() != stored.getPort() ||
                        copy->getUseSsl() != stored.getUseSsl();
    settings->storeAccount(*copy);
  }
  // One save after the loop writes all the stored accounts together.
  if (settings != nullptr) settings->save();
  endDialog(0);
}

void CAccountsDialog::showMessage(std::int32_t stringId, std::int32_t style) {
  // Without an application no message appears, but the caller still refuses the page.
  if (application != nullptr) application->postInfoMessage(stringId, style);
}
