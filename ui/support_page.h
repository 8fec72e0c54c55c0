// The maker's support web page: its address, built from a base address and a page chosen by
// the report's kind, with a query of diagnostic values (program version, keep-alive and
// reconnection settings, platform, and for error pages the error code and an English error
// text), opened in the desktop's browser. No account data ever goes into the address.
#pragma once

#include <cstdint>

#include "core/byte_string.h"
#include "core/wide_string.h"
#include "platform/shellexec/shellexec.h"

class CErrorReport;
class CSettings;

// The program version the support site is told.
inline constexpr char16_t kProgramVersion[] = u"1.39";
inline constexpr std::int32_t kSupportAddressCapacity = 800;
inline constexpr std::int32_t kPlatformVersionCapacity = 100;

// The settings that say where the support site is; an empty or missing value means the
// built-in address below.
inline constexpr char kSupportBaseKey[] = "SupportBaseAddress";
inline constexpr char kSupportAuthorizationPageKey[] = "SupportAuthorizationPage";
inline constexpr char kSupportConnectionPageKey[] = "SupportConnectionPage";
inline constexpr char kSupportNetworkPageKey[] = "SupportNetworkPage";
inline constexpr char kSupportMainPageKey[] = "SupportMainPage";

inline constexpr char16_t kDefaultSupportBase[] = u"https://support.vux.example.org/";
inline constexpr char16_t kDefaultAuthorizationPage[] = u"autherror.html";
inline constexpr char16_t kDefaultConnectionPage[] = u"connerror.html";
inline constexpr char16_t kDefaultNetworkPage[] = u"neterror.html";
inline constexpr char16_t kDefaultMainPage[] = u"index.html";

// The address last built; lives for the whole process and is rebuilt for every opening.
CWString& supportPageAddress();

// "Windows CE <major>.<minor> <service pack>" on the phone's platform, else "not Windows CE";
// at most kPlatformVersionCapacity units.
void platformVersionText(const OSVERSIONINFOW& version, CWString& out);
// "wm50", "wm2003", "wm2003se", "other", or "notWM" off the phone's platform.
CWString platformFamily(const OSVERSIONINFOW& version);
// The fixed English text of the report's kind that the support site is sent.
void errorPageText(const CErrorReport& report, CWString& out);
// Appends value URL-encoded as UTF-8, characters beyond ASCII left as they are; nothing when
// it does not fit whole (room is kept for the terminating NUL).
void appendUrlEncoded(CWString& address, const CWString& value);

void buildErrorPageUrl(const CErrorReport& report, CSettings& settings);
void buildMainSupportPageUrl(CSettings& settings);
// Opens supportPageAddress in the browser, owned by the contact-list window; the outcome is
// not examined.
void openUrl();
// Kinds 0, 1 and 4 open their error page, any other kind the main support page.
void openSupportPage(const CErrorReport& report, CSettings& settings);
