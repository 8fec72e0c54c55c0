/*
 * Keeps the program's options and the accounts of its messaging services as text pairs in one map,
 * and mirrors that map in a file under the user's application data folder. Construction works out
 * the path, fills in defaults, lays the file's values over them and then protects passwords found
 * in plain form; destruction writes the map back. Account loading and storing translate between
 * prefixed keys and an account object, with passwords passing through the data protector on the
 * way. Setters change just the map, so a new value reaches the disk at the next save. An empty
 * path turns loading and saving off, leaving the settings in memory.
 */
#include "core/settings.h"

#include <string>
#include <string_view>

#include "core/process_globals.h"
#include "core/session_codes.h"
#include "platform/crypto/crypto.h"
#include "platform/kernel/kernel.h"

namespace {

// The prefix keeps the services' keys apart in the one map. hasDefStatus tells whether the service
// has a "defStatus" key; where it is false, that key is neither given a default nor read or
// stored.
struct Service {
  std::int32_t protocol;
  CByteString prefix;
  CByteString host;
  std::int32_t port;
  bool hasDefStatus;
};

// The services' public login servers.
const Service SERVICES[] = {
    {PROTOCOL_ICQ, "ICQ_"_bs, "login.icq.com"_bs, 5190, false},
    {PROTOCOL_AOL, "AOL_"_bs, "login.oscar.aol.com"_bs, 5190, true},
    {PROTOCOL_MSN, "MSN_"_bs, "messenger.hotmail.com"_bs, 1863, true},
    {PROTOCOL_YAHOO, "Yahoo_"_bs, "scs.msg.yahoo.com"_bs, 5050, true},
    {PROTOCOL_JABBER, "Jabber_"_bs, "jabber.org"_bs, 5222, true},
    {PROTOCOL_GOOGLE_TALK, "Google_"_bs, "talk.google.com"_bs, 5223, true},
};

// Null for an id outside the table. setDefaults relies on this to tell the general options from a
// service.
const Service* findService(std::int32_t protocol) {
  for (const Service& s : SERVICES) {
    if (s.protocol == protocol) return &s;
  }
  return nullptr;
}

struct GeneralDefault {
  CByteString key;
  std::int32_t value;  // -1: an empty text
};

const GeneralDefault GENERAL_DEFAULTS[] = {
    {"WithGroups"_bs, 0},        {"OnlineOnly"_bs, 0},
    {"Autoconnect"_bs, 0},       {"Codepage"_bs, 0},
    {"Attempts"_bs, 10},         {"SendByEnter"_bs, 0},
    {"NewMsgSound"_bs, 0},       {"UserOnlineSound"_bs, 0},
    {"NewMsgVibrate"_bs, 0},     {"UserOnlineVibrate"_bs, 0},
    {"NewMsgSoundFile"_bs, -1},  {"UserOnlineSoundFile"_bs, -1},
    {"KeepAlive"_bs, 1},         {"KeepAliveInterval"_bs, 30},
    {"BGMode"_bs, 0},            {"GroupsClosedUserOnline"_bs, 1},
    {"GroupsClosedNewMsg"_bs, 1}, {"t9"_bs, 0},
    {"PhoneCall"_bs, 0},         {"ConfirmExit"_bs, 1},
    {"NotifyEveryMessage"_bs, 0}, {"ShowConnectTransport"_bs, 0},
    {"LastConnectSel"_bs, 0},
};

using Key = CByteStringBuf<64>;

// Prefix "MSN_" and suffix "port" give "MSN_port". These names are also what stands in the file,
// so changing either part orphans saved values.
Key accountKey(const Service& service, const CByteString& suffix) {
  Key key;
  key.assign(service.prefix);
  key.append(suffix);
  return key;
}

// Borrows the bytes, so the result is valid only as long as the string behind it lives and stays
// unchanged.
std::string_view view(const CByteString& s) {
  return std::string_view(s.data(), static_cast<std::size_t>(s.length()));
}

CByteString fromView(const std::string& s) {
  return CByteString::fromChars(s.data(), static_cast<std::int32_t>(s.size()));
}

}  // namespace

// The order matters: the file overrides the defaults, so a key absent from it keeps its default,
// and passwords can be protected only once they have been loaded.
CSettings::CSettings() {
  buildPath();
  setAllDefaults();
  load();
  protectPlainPasswords();
}

CSettings::~CSettings() { save(); }

// Any failure leaves the path empty, which load and save take as having no file.
void CSettings::buildPath() {
  path.clear();
  WCHAR folder[MAX_PATH];
  if (!SHGetSpecialFolderPath(mainWindowHandle(), folder, CSIDL_APPDATA, TRUE)) return;
  std::int32_t n = 0;
  while (folder[n] != 0) ++n;
  static constexpr char16_t VUX[] = u"\\Vux";
  // The four characters of the folder name and their terminator go to n through n + 4, so n + 4
  // must still be a valid index.
  if (n + 4 >= MAX_PATH) return;
  for (std::int32_t k = 0; k <= 4; ++k) folder[n + k] = VUX[k];
  CreateDirectoryW(folder, nullptr);  // it usually exists already
  char native[PATH_CAPACITY];
  if (!nativePath(folder, native, PATH_CAPACITY)) return;
  path.assign(CByteString::fromCString(native));
  const CByteString name = "/vux.cfg"_bs;
  if (path.length() + name.length() + 4 > PATH_CAPACITY) {  // room for ".tmp" too
    path.clear();
    return;
  }
  path.append(name);
}

// A file that cannot be opened, as on a first run, leaves the defaults in force.
void CSettings::load() {
  if (path.isEmpty() || !file.open(path, GENERIC_READ)) return;
  CByteStringBuf<LINE_LIMIT> line;
  while (file.readLine(line)) parseLine(line);
  file.close();
}

// A missing key and an empty value look the same to the caller: both give an empty text.
void CSettings::getString(const CByteString& key, CByteString& out) {
  CByteStringBuf<RECORD_LIMIT> value;
  if (!map.find(key, &value)) value.clear();
  out.assign(value);
}

// Missing and empty both read as 0, which lets loadAccount treat 0 as "not set" for port and
// status.
std::int32_t CSettings::getInt(const CByteString& key) {
  CByteStringBuf<RECORD_LIMIT> value;
  if (!map.find(key, &value) || value.isEmpty()) return 0;
  return value.parseDecimal(nullptr);
}

void CSettings::setString(const CByteString& key, const CByteString& value) {
  CByteStringBuf<RECORD_LIMIT> clean;
  clean.assign(value);
  // A record in the file ends at a CR, so a line break inside a value would split it in two at the
  // next load. "a\rb" is stored as "a b".
  for (std::int32_t i = 0; i < clean.length(); ++i) {
    char* c = clean.at(i);
    if (*c == '\r' || *c == '\n') *c = ' ';
  }
  map.insertOrReplace(key, clean);
}

void CSettings::setInt(const CByteString& key, std::int32_t value) {
  CByteStringBuf<10> text;
  text.appendDecimal(value);  // a text that does not fit stays empty
  setString(key, text);
}

// Overwrites whatever the map holds, logins and passwords included, so it has to run before load.
// Group 0 matches no service and stands for the general options.
void CSettings::setAllDefaults() {
  for (std::int32_t group : {PROTOCOL_ICQ, PROTOCOL_MSN, PROTOCOL_AOL, PROTOCOL_JABBER,
                             PROTOCOL_GOOGLE_TALK, PROTOCOL_YAHOO}) {
    setDefaults(group);
  }
  setDefaults(0);
}

void CSettings::setDefaults(std::int32_t group) {
  if (const Service* service = findService(group)) {
    setString(accountKey(*service, "host"_bs), service->host);
    setString(accountKey(*service, "login"_bs), CByteString());
    setString(accountKey(*service, "passwd"_bs), CByteString());
    if (service->hasDefStatus) setString(accountKey(*service, "defStatus"_bs), CByteString());
    setInt(accountKey(*service, "port"_bs), service->port);
    setInt(accountKey(*service, "status"_bs), 1);
    if (group == PROTOCOL_JABBER) setInt("Jabber_useSSL"_bs, 0);
    return;
  }
  for (const GeneralDefault& d : GENERAL_DEFAULTS) {
    // The negative marker becomes an empty text instead of the number -1.
    if (d.value < 0) {
      setString(d.key, CByteString());
    } else {
      setInt(d.key, d.value);
    }
  }
}

// Splits at the first colon, so a value may contain more of them: "Jabber_host:a:b" gives the key
// "Jabber_host" and the value "a:b". A line without a colon is skipped, a repeated key takes its
// last value, and an unknown key is kept and written back by save.
void CSettings::parseLine(const CByteString& line) {
  const std::int32_t colon = line.findChar(':');
  if (colon < 0) return;
  const CByteString key = line.left(colon).left(FILE_FIELD_LIMIT);
  const CByteString value = line.midFrom(colon + 1).left(FILE_FIELD_LIMIT);
  map.insertOrReplace(key, CByteStringBuf<RECORD_LIMIT>(value));
}

// Writes the whole map to a temporary file beside the real one and then swaps it in, so a failure
// midway leaves the previous settings readable.
void CSettings::save() {
  if (path.isEmpty()) return;
  CByteStringBuf<PATH_CAPACITY> tmpPath;
  tmpPath.assign(path);
  tmpPath.append(".tmp"_bs);
  if (!file.open(tmpPath, GENERIC_WRITE)) return;
  bool ok = true;
  CByteStringBuf<RECORD_LIMIT> key;
  CByteStringBuf<RECORD_LIMIT> value;
  std::int32_t cursor = map.first();
  while (cursor != 0 && ok) {
    if (!map.next(cursor, &key, &value)) break;
    // A key with no room for its colon and CR cannot be written as a record at all; leaving
    // it out keeps the records after it intact.
    if (key.length() + 2 > RECORD_LIMIT) continue;
    CByteStringBuf<RECORD_LIMIT> record;
    record.assign(key);
    record.appendChar(':');
    // One byte stays reserved for the closing CR. A value too long for the rest is left out whole
    // and its key is written with an empty value.
    if (record.length() + value.length() + 1 <= RECORD_LIMIT) record.append(value);
    record.appendChar('\r');
    ok = file.write(record);
  }
  // The calls stand before "&& ok" so that they run even after a failed write; the file must be
  // closed before it can be renamed or deleted.
  ok = file.endFile() && ok;
  ok = file.close() && ok;
  // Only a complete, synced file replaces the old one.
  if (ok) ok = replaceFile(tmpPath);
  if (!ok) {
    WCHAR wide[MAX_PATH];
    if (CLineFile::widePath(tmpPath, wide, MAX_PATH)) DeleteFileW(wide);
  }
}

// Replacing must be allowed explicitly, or the move would fail whenever a settings file already
// exists. Write-through makes the call return only after the move has reached the disk.
bool CSettings::replaceFile(const CByteString& tmpPath) {
  WCHAR from[MAX_PATH];
  WCHAR to[MAX_PATH];
  return CLineFile::widePath(tmpPath, from, MAX_PATH) && CLineFile::widePath(path, to, MAX_PATH) &&
         MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

// Compares the password with what is stored and changes the map only when needed. If protecting a
// new password fails, a stored protected text stays, while a stored plain one is emptied. The map
// key goes to the protector along with the text, here as well as in protectPlainPasswords and
// loadAccount, so the three must keep using the same key.
void CSettings::storePassword(const CByteString& key, const CByteString& password) {
  CByteStringBuf<RECORD_LIMIT> stored;
  getString(key, stored);
  IDataProtector& protector = dataProtector();
  if (hasProtectionMark(view(stored))) {
    std::string plain;
    const bool readable = protector.unprotect(view(stored), view(key), plain);
    // An unreadable value (locked keyring, changed text) reached the account as an empty
    // password; storing that must not destroy the saved secret. An unchanged password keeps
    // its text, so a status change does not rewrite it.
    if (!readable && password.isEmpty()) return;
    if (readable && view(password) == plain) return;
  } else if (view(stored) == view(password)) {
    // Already in the file as it is: empty, or plain because protection was unavailable when
    // it was loaded. Writing it back exposes nothing new.
    if (password.isEmpty() || !protector.available()) return;
  }
  if (password.isEmpty()) {
    setString(key, CByteString());
    return;
  }
  std::string text;
  if (protector.protect(view(password), view(key), text)) {
    setString(key, fromView(text));
  } else if (!hasProtectionMark(view(stored))) {
    // A plain password is never written; an earlier protected one is kept.
    setString(key, CByteString());
  }
}

void CSettings::protectPlainPasswords() {
  IDataProtector& protector = dataProtector();
  bool changed = false;
  for (const Service& service : SERVICES) {
    const Key key = accountKey(service, "passwd"_bs);
    CByteStringBuf<RECORD_LIMIT> stored;
    getString(key, stored);
    // Skipping marked texts keeps a password from being protected twice on later starts.
    if (stored.isEmpty() || hasProtectionMark(view(stored))) continue;
    // An account takes no more than its first 35 bytes; protecting only those keeps the
    // protected text within the file's 100-byte values.
    const CByteString password = stored.left(CConInfo::PASSWORD_CAPACITY);
    std::string text;
    // Entries converted earlier in the loop stay in the map and reach the file with the next save.
    if (!protector.protect(view(password), view(key), text)) return;  // left for a later run
    setString(key, fromView(text));
    changed = true;
  }
  // Saving at once replaces the plain text in the file now instead of at exit.
  if (changed) save();
}

// Sets each field on both paths, so nothing from the account's earlier use remains. An unknown
// service yields protocol -1, which storeAccount then ignores.
void CSettings::loadAccount(CConInfo& account, std::int32_t protocol) {
  account.setAuthCookie(CByteString());
  const Service* service = findService(protocol);
  if (service == nullptr) {
    account.setProtocol(-1);
    account.setHost(CByteString());
    account.setPort(-1);
    account.setLogin(CByteString());
    account.setPassword(CByteString());
    account.setStatus(1);
    account.setAttemptsCount(1);
    account.setUseSsl(false);
    account.setStatusText(CByteString());
    return;
  }
  CByteStringBuf<RECORD_LIMIT> text;
  getString(accountKey(*service, "host"_bs), text);
  // An emptied host falls back to the service's own server, just as port 0 does below: "MSN_port:"
  // gives 1863.
  account.setHost(text.isEmpty() ? service->host : text.left(FILE_FIELD_LIMIT));
  getString(accountKey(*service, "login"_bs), text);
  account.setLogin(text.left(FILE_FIELD_LIMIT));

  const Key passwordKey = accountKey(*service, "passwd"_bs);
  getString(passwordKey, text);
  if (hasProtectionMark(view(text))) {
    std::string plain;
    // Never the protected text itself: it would go to the server as the password.
    if (dataProtector().unprotect(view(text), view(passwordKey), plain)) {
      account.setPassword(fromView(plain).left(FILE_FIELD_LIMIT));
    } else {
      account.setPassword(CByteString());
    }
  } else {
    // Without the mark the text is the password itself, or empty.
    account.setPassword(text.left(FILE_FIELD_LIMIT));
  }

  const std::int32_t port = getInt(accountKey(*service, "port"_bs));
  account.setPort(port == 0 ? service->port : port);
  const std::int32_t status = getInt(accountKey(*service, "status"_bs));
  account.setStatus(status == 0 ? 1 : status);
  // The attempts come from a general option shared by the services, so storeAccount does not write
  // them back.
  account.setAttemptsCount(getAttempts());
  // Google Talk uses SSL regardless of the settings, Jabber follows its option, and the others go
  // without.
  account.setUseSsl(protocol == PROTOCOL_GOOGLE_TALK ||
                    (protocol == PROTOCOL_JABBER && getInt("Jabber_useSSL"_bs) != 0));
  account.setProtocol(protocol);
  if (service->hasDefStatus) {
    getString(accountKey(*service, "defStatus"_bs), text);
    account.setStatusText(text.left(FILE_FIELD_LIMIT));
  } else {
    account.setStatusText(CByteString());
  }
}

// The counterpart of loadAccount, changing just the map. The authentication cookie is not kept.
void CSettings::storeAccount(const CConInfo& account) {
  const Service* service = findService(account.getProtocol());
  if (service == nullptr) return;
  setString(accountKey(*service, "host"_bs), account.getHost().left(FILE_FIELD_LIMIT));
  setString(accountKey(*service, "login"_bs), account.getLogin().left(FILE_FIELD_LIMIT));

  // Goes through storePassword because setString would put the plain password in the map and, at
  // the next save, in the file.
  storePassword(accountKey(*service, "passwd"_bs), account.getPassword().left(FILE_FIELD_LIMIT));

  setInt(accountKey(*service, "port"_bs), account.getPort());
  setInt(accountKey(*service, "status"_bs), account.getStatus());
  if (service->hasDefStatus) {
    setString(accountKey(*service, "defStatus"_bs), account.getStatusText());
  }
  if (service->protocol == PROTOCOL_JABBER) {
    setInt("Jabber_useSSL"_bs, account.getUseSsl() ? 1 : 0);
  }
}
