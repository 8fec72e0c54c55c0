/*
 * Composes the address of a support web page, with details of the program and device as query
 * parameters, and hands it to the shell. openSupportPage() picks the error page or the main page
 * by the report's kind, the matching build function fills one shared buffer, and openUrl() opens
 * what is in it. Base address and page names come from the settings, with built-in defaults for
 * empty ones. Parts are added through appendPiece(), so a part that does not fit is left out
 * rather than cut.
 */
#include "ui/support_page.h"

#include "core/process_globals.h"
#include "core/session_codes.h"
#include "core/settings.h"
#include "core/text_conversion.h"
#include "ui/device_id_reader.h"
#include "ui/error_report.h"

namespace {

// Room for the whole address and every value's encoded form (each UTF-8 byte at most 3).
constexpr std::int32_t kUtf8Capacity = kSupportAddressCapacity;
constexpr std::int32_t kEncodedCapacity = kUtf8Capacity * 3;

// A piece is added whole or not at all, always leaving room for the terminating NUL.
void appendPiece(CWString& target, const CWString& piece) {
  // The strict comparison keeps one unit for the NUL: with capacity 10 and length 6, a piece of 3
  // units fits and one of 4 does not. A dropped piece does not stop a shorter one from being added
  // later.
  if (target.length() + piece.length() < target.capacity()) target.append(piece);
}

void appendPiece(CWString& target, const char16_t* piece) {
  appendPiece(target, CWString::fromCString(piece));
}

void appendDecimalPiece(CWString& target, std::int64_t value) {
  // A 64-bit number takes at most 20 characters, sign included, so the digits always fit.
  CWStringBuf<24> digits;
  digits.appendDecimal(value);
  appendPiece(target, digits);
}

// A key and its value go in together, so that the query never ends in a key without value.
void appendEncodedParameter(CWString& address, const char16_t* key, const CWString& value) {
  // Holds the longest encoded value plus, in the extra 32 units, any key used here. Whether the
  // pair goes in is therefore decided once, against the room left in address.
  CWStringBuf<kEncodedCapacity + 32> piece;
  piece.assign(CWString::fromCString(key));
  appendUrlEncoded(piece, value);
  appendPiece(address, piece);
}

void appendDecimalParameter(CWString& address, const char16_t* key, std::int64_t value) {
  CWStringBuf<64> piece;
  piece.assign(CWString::fromCString(key));
  appendDecimalPiece(piece, value);
  appendPiece(address, piece);
}

// A setting's text as UTF-16, or fallback when the setting is empty.
void settingOr(CSettings& settings, const char* key, const char16_t* fallback, CWString& out) {
  CByteStringBuf<CSettings::RECORD_LIMIT> value;
  settings.getString(CByteString::fromCString(key), value);
  if (value.isEmpty()) {
    out.assign(CWString::fromCString(fallback));
  } else {
    utf8ToUtf16(value, out);
  }
}

const char16_t* serviceName(std::int32_t protocol) {
  switch (protocol) {
    case PROTOCOL_ICQ: return u"ICQ";
    case PROTOCOL_AOL: return u"AOL";
    case PROTOCOL_MSN: return u"MSN";
    case PROTOCOL_YAHOO: return u"Yahoo!";
    case PROTOCOL_JABBER: return u"Jabber";
    case PROTOCOL_GOOGLE_TALK: return u"Google Talk";
    default: return u"";
  }
}

void appendProgramVersion(CWString& address) {
  // The "?" opens the query, so this has to be the first parameter added; the later keys start
  // with "&".
  appendEncodedParameter(address, u"?vuxver=", CWString::fromCString(kProgramVersion));
}

void appendKeepAliveAndAttempts(CWString& address, CSettings& settings) {
  appendPiece(address, settings.getKeepAlive() ? u"&keepAlive=checked" : u"&keepAlive=unchecked");
  appendDecimalParameter(address, u"&keepAliveInt=", settings.getKeepAliveInterval());
  appendDecimalParameter(address, u"&recAttempts=", settings.getAttempts());
}

OSVERSIONINFOW currentVersion() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
  // After a failure the zeroed platform id differs from VER_PLATFORM_WIN32_CE, so the functions
  // below answer "not Windows CE" and "notWM".
  if (GetVersionExW(&version) == FALSE) {
    version = OSVERSIONINFOW{};
    version.dwOSVersionInfoSize = sizeof(version);
  }
  return version;
}

}  // namespace

// One buffer serves the whole program. The reference stays valid, but each build clears the text
// and replaces it.
CWString& supportPageAddress() {
  static CWStringBuf<kSupportAddressCapacity> address;
  return address;
}

// Version 5.1 without a service pack gives "Windows CE 5.1 ", with the space at the end. The text
// is composed in a buffer of its own and cut only when copied, so a small out loses the end and
// not a piece from the middle.
void platformVersionText(const OSVERSIONINFOW& version, CWString& out) {
  out.clear();
  if (version.dwPlatformId != VER_PLATFORM_WIN32_CE) {
    out.assign(u"not Windows CE"_ws.left(out.capacity()));
    return;
  }
  CWStringBuf<kPlatformVersionCapacity> text;
  appendPiece(text, u"Windows CE ");
  appendDecimalPiece(text, version.dwMajorVersion);
  appendPiece(text, u".");
  appendDecimalPiece(text, version.dwMinorVersion);
  appendPiece(text, u" ");
  // The service-pack text need not be terminated within its field.
  std::int32_t servicePackLength = 0;
  while (servicePackLength < 128 && version.szCSDVersion[servicePackLength] != 0) ++servicePackLength;
  appendPiece(text, CWString::fromChars(version.szCSDVersion, servicePackLength));
  out.assign(text.left(out.capacity()));
}

// The minor version counts only for major version 4: 4.20 gives wm2003 and 4.21 gives wm2003se.
// Any 5.x is wm50, and 6.0 is other.
CWString platformFamily(const OSVERSIONINFOW& version) {
  if (version.dwPlatformId != VER_PLATFORM_WIN32_CE) return u"notWM"_ws;
  if (version.dwMajorVersion == 5) return u"wm50"_ws;
  if (version.dwMajorVersion == 4) return version.dwMinorVersion <= 20 ? u"wm2003"_ws : u"wm2003se"_ws;
  return u"other"_ws;
}

// openSupportPage() leads here only with the three named kinds; "Unknown Error" appears when
// buildErrorPageUrl() or this function is called directly with another one.
void errorPageText(const CErrorReport& report, CWString& out) {
  CWStringBuf<CErrorReport::TEXT_CAPACITY> text;
  switch (report.getKind()) {
    case CErrorReport::KIND_AUTHORIZATION_FAILED:
      appendPiece(text, u"Authorization to ");
      appendPiece(text, serviceName(report.getProtocol()));
      appendPiece(text, u" server is failed! Check your login and password.");
      break;
    case CErrorReport::KIND_CONNECTION_LOST:
      appendPiece(text, u"Connection to ");
      appendPiece(text, serviceName(report.getProtocol()));
      appendPiece(text, u" is failed! Check your connection.");
      break;
    case CErrorReport::KIND_NETWORK_UNUSABLE:
      appendPiece(text,
                  u"Unable to connect with current internet settings. Please request support from your "
                  u"wireless carrier network.");
      break;
    default:
      appendPiece(text, u"Unknown Error");
      break;
  }
  out.assign(text.left(out.capacity()));
}

// Percent-encoding works on bytes, hence the detour through UTF-8: "é" is two bytes there and
// grows to at most six units.
void appendUrlEncoded(CWString& address, const CWString& value) {
  CByteStringBuf<kUtf8Capacity> utf8;
  utf16ToUtf8(value, utf8);
  CByteStringBuf<kEncodedCapacity> encoded;
  urlEncode(utf8, encoded);
  CWStringBuf<kEncodedCapacity> wide;
  utf8ToUtf16(encoded, wide);
  appendPiece(address, wide);
}

void buildErrorPageUrl(const CErrorReport& report, CSettings& settings) {
  CWString& address = supportPageAddress();
  address.clear();
  CWStringBuf<CSettings::RECORD_LIMIT> part;
  settingOr(settings, kSupportBaseKey, kDefaultSupportBase, part);
  appendPiece(address, part);
  switch (report.getKind()) {
    case CErrorReport::KIND_AUTHORIZATION_FAILED:
      settingOr(settings, kSupportAuthorizationPageKey, kDefaultAuthorizationPage, part);
      break;
    case CErrorReport::KIND_CONNECTION_LOST:
      settingOr(settings, kSupportConnectionPageKey, kDefaultConnectionPage, part);
      break;
    // KIND_NETWORK_UNUSABLE and any kind not named above share the network page.
    default:
      settingOr(settings, kSupportNetworkPageKey, kDefaultNetworkPage, part);
      break;
  }
  // Base and page go in unencoded because they are address text themselves; encoding would turn
  // their separators into data.
  appendPiece(address, part);
  appendProgramVersion(address);
  appendKeepAliveAndAttempts(address, settings);
  CWStringBuf<kPlatformVersionCapacity> platform;
  platformVersionText(currentVersion(), platform);
  appendEncodedParameter(address, u"&winCE=", platform);
  appendDecimalParameter(address, u"&ErrCode=", report.getKind());
  CWStringBuf<CErrorReport::TEXT_CAPACITY> text;
  errorPageText(report, text);
  appendEncodedParameter(address, u"&ErrText=", text);
}

void buildMainSupportPageUrl(CSettings& settings) {
  CWString& address = supportPageAddress();
  address.clear();
  CWStringBuf<CSettings::RECORD_LIMIT> part;
  settingOr(settings, kSupportBaseKey, kDefaultSupportBase, part);
  appendPiece(address, part);
  settingOr(settings, kSupportMainPageKey, kDefaultMainPage, part);
  appendPiece(address, part);
  appendProgramVersion(address);
  // The serial number comes from outside the program: encoded like every other value, so that
  // it can never add parameters of its own.
  CWStringBuf<kDeviceSerialUnits> serial;
  serial.assignBytes(deviceSerialNumber());
  appendEncodedParameter(address, u"&imei=", serial);
  appendKeepAliveAndAttempts(address, settings);
  appendEncodedParameter(address, u"&mos=", platformFamily(currentVersion()));
}

// Opens whatever the last build left in the shared buffer, so a build has to come first. Given a
// web address, the shell starts the program registered for it.
void openUrl() {
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.hwnd = mainWindowHandle();
  info.lpVerb = u"Open";
  info.lpFile = supportPageAddress().cStr();
  ShellExecuteEx(&info);
}

// The named kinds get an error page whose address carries the kind and its message. Any other kind
// leads to the main support page, which gets the device serial number and platform family instead.
void openSupportPage(const CErrorReport& report, CSettings& settings) {
  switch (report.getKind()) {
    case CErrorReport::KIND_AUTHORIZATION_FAILED:
    case CErrorReport::KIND_CONNECTION_LOST:
    case CErrorReport::KIND_NETWORK_UNUSABLE:
      buildErrorPageUrl(report, settings);
      break;
    default:
      buildMainSupportPageUrl(settings);
      break;
  }
  openUrl();
}
