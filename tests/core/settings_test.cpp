/*
 * Drives CSettings against real files: the fixture points XDG_CONFIG_HOME at a fresh temporary
 * folder and installs its own data protector, so both are in place before a settings object is
 * constructed. Tests write raw vux.cfg bytes, let the constructor read them, then compare the
 * getters and the bytes saved afterwards. Because the destructor saves too, many tests close an
 * inner block before they look at the file. Accounts travel in CConInfo objects, and their
 * passwords pass through the protector on the way to disk.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/con_info.h"
#include "core/session_codes.h"
#include "core/settings.h"
#include "platform/crypto/crypto.h"

namespace {

CByteString bytes(const std::string& s) {
  return CByteString::fromChars(s.data(), static_cast<std::int32_t>(s.size()));
}
std::string str(const CByteString& s) { return std::string(s.data(), s.length()); }

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name over the six X's, so the pattern has to be a writable local
    // array and not a string literal.
    char pattern[] = "/tmp/vux-settings-XXXXXX";
    home = mkdtemp(pattern);
    // The last argument, 1, replaces a value already set in the environment, so the settings under
    // test do not land in the user's own configuration folder.
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setDataProtector(&protector);
  }
  void TearDown() override {
    // The protector is a member of the fixture and dies with it, so it is uninstalled before a
    // pointer to it could outlive the object.
    setDataProtector(nullptr);
    std::system(("rm -rf '" + home + "'").c_str());
  }

  std::string cfg() const { return home + "/Vux/vux.cfg"; }
  // The mkdir result is ignored because the folder may already exist, as when a test calls this in
  // a loop. The stream is a temporary, so the file is truncated, written and closed by the end of
  // the statement, and a CSettings built next sees all of it.
  void writeCfg(const std::string& content) {
    ::mkdir((home + "/Vux").c_str(), 0700);
    std::ofstream(cfg(), std::ios::binary) << content;
  }
  // A file that cannot be opened gives an empty string, the same as an empty file.
  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string value(CSettings& settings, const std::string& key) {
    CByteStringBuf<128> out;
    settings.getString(bytes(key), out);
    return str(out);
  }
  // The value of a key as the file holds it.
  std::string fileValue(const std::string& key) {
    // The search takes the first "key:" anywhere in the content, so pass a whole key that is not
    // the tail of another one: "port" would find the port record of whichever service comes first
    // in the file.
    std::string content = readFile(cfg());
    std::size_t at = content.find(key + ":");
    // The marker sets a missing record apart from one whose value is empty, which several tests
    // expect.
    if (at == std::string::npos) return "<absent>";
    at += key.size() + 1;
    // A last record without CR works as well: find gives npos, and substr limits the huge count to
    // the end of the content.
    return content.substr(at, content.find('\r', at) - at);
  }

  std::string home;
  MemoryProtector protector;
};

// The defaults in the order they enter the map; the file lists them by bucket (sum of the
// key's bytes mod 200), in that order within a bucket.
std::vector<std::pair<std::string, std::string>> defaultRecords() {
  std::vector<std::pair<std::string, std::string>> records;
  const struct {
    const char* prefix;
    const char* host;
    const char* port;
    // False for ICQ alone: there is no ICQ_defStatus default, so a fresh file must not list that
    // key.
    bool defStatus;
  } services[] = {{"ICQ_", "login.icq.com", "5190", false},
                  {"MSN_", "messenger.hotmail.com", "1863", true},
                  {"AOL_", "login.oscar.aol.com", "5190", true},
                  {"Jabber_", "jabber.org", "5222", true},
                  {"Google_", "talk.google.com", "5223", true},
                  {"Yahoo_", "scs.msg.yahoo.com", "5050", true}};
  for (const auto& s : services) {
    const std::string p = s.prefix;
    records.push_back({p + "host", s.host});
    records.push_back({p + "login", ""});
    records.push_back({p + "passwd", ""});
    if (s.defStatus) records.push_back({p + "defStatus", ""});
    records.push_back({p + "port", s.port});
    records.push_back({p + "status", "1"});
    if (p == "Jabber_") records.push_back({"Jabber_useSSL", "0"});
  }
  const std::vector<std::pair<std::string, std::string>> general = {
      {"WithGroups", "0"},        {"OnlineOnly", "0"},        {"Autoconnect", "0"},
      {"Codepage", "0"},          {"Attempts", "10"},         {"SendByEnter", "0"},
      {"NewMsgSound", "0"},       {"UserOnlineSound", "0"},   {"NewMsgVibrate", "0"},
      {"UserOnlineVibrate", "0"}, {"NewMsgSoundFile", ""},    {"UserOnlineSoundFile", ""},
      {"KeepAlive", "1"},         {"KeepAliveInterval", "30"}, {"BGMode", "0"},
      {"GroupsClosedUserOnline", "1"}, {"GroupsClosedNewMsg", "1"}, {"t9", "0"},
      {"PhoneCall", "0"},         {"ConfirmExit", "1"},       {"NotifyEveryMessage", "0"},
      {"ShowConnectTransport", "0"}, {"LastConnectSel", "0"}};
  records.insert(records.end(), general.begin(), general.end());
  return records;
}

// Takes the records by value because it reorders them. For example, "t9" sums to 116 + 57 = 173,
// while "ICQ_passwd" sums to 974 and falls into bucket 174, so t9 is written first although it
// entered the map much later.
std::string fileOf(std::vector<std::pair<std::string, std::string>> records) {
  auto bucket = [](const std::string& key) {
    unsigned sum = 0;
    for (unsigned char c : key) sum += c;
    return sum % 200;
  };
  // The sort must be stable: keys that share a bucket keep the order in which they entered the
  // map, and the whole-file comparisons rely on that.
  std::stable_sort(records.begin(), records.end(),
                   [&](const auto& a, const auto& b) { return bucket(a.first) < bucket(b.first); });
  std::string out;
  for (const auto& [key, value] : records) out += key + ":" + value + "\r";
  return out;
}

TEST_F(SettingsTest, DefaultsWithoutAFileAndTheFolderAndFileModes) {
  {
    CSettings settings;
    EXPECT_EQ(settings.getInt("Attempts"_bs), 10);
    EXPECT_EQ(settings.getKeepAliveInterval(), 30);
    EXPECT_TRUE(settings.getConfirmExit());
    EXPECT_TRUE(settings.getKeepAlive());
    EXPECT_FALSE(settings.getAutoconnect());
    EXPECT_EQ(value(settings, "MSN_login"), "");
    EXPECT_EQ(value(settings, "Jabber_port"), "5222");
    // An unknown key is not an error: it reads as 0 or as empty text.
    EXPECT_EQ(settings.getInt("NoSuchKey"_bs), 0);
    EXPECT_EQ(value(settings, "NoSuchKey"), "");
    EXPECT_EQ(str(settings.getPath()), cfg());
  }
  struct stat info {};
  // The test wrote no file, so CSettings created both the folder and the file. Masking st_mode
  // with 0777 drops the file type bits and leaves the permissions.
  ASSERT_EQ(::stat((home + "/Vux").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(cfg().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The destructor saved every default.
  EXPECT_EQ(readFile(cfg()), fileOf(defaultRecords()));
  // A save goes to the .tmp name first and is then renamed, so after a finished save that name
  // must be gone.
  EXPECT_NE(::access((cfg() + ".tmp").c_str(), F_OK), 0);
}

TEST_F(SettingsTest, FileLinesOverrideDefaultsAndUnknownKeysAreKept) {
  const std::string longKey(120, 'k');
  // One case per line: a value that contains a colon, since only the first colon splits; a
  // repeated key, where the later line wins; a line without a colon, which is dropped; and a key
  // that has no default.
  writeCfg("MSN_login:a:b\rAutoconnect:2\rOnlineOnly:2\rAttempts:3\rAttempts:7\r"
           "no colon here\rCustomKey:custom value\r" + longKey + ":" + std::string(150, 'v') +
           "\rCodepage:-1\rKeepAliveInterval:45");
  CSettings settings;
  EXPECT_EQ(value(settings, "MSN_login"), "a:b");
  EXPECT_FALSE(settings.getAutoconnect());  // only the number 1 is on
  EXPECT_TRUE(settings.getOnlineOnly());    // any number but 0 is on
  EXPECT_EQ(settings.getAttempts(), 7);
  // '-' is 45 and '0' is 48, which gives the -3, and then -3 * 10 + 1 = -29.
  EXPECT_EQ(settings.getCodepage(), -29);   // no sign: '-' counts as the digit -3
  EXPECT_EQ(settings.getKeepAliveInterval(), 45);  // a last line without CR
  EXPECT_EQ(value(settings, "CustomKey"), "custom value");
  // The line is cut at 200 bytes, then the key at 100: 120 + ':' leaves 79 bytes of value.
  EXPECT_EQ(value(settings, std::string(100, 'k')), std::string(79, 'v'));
  EXPECT_EQ(value(settings, "no colon here"), "");

  settings.save();
  EXPECT_EQ(fileValue("CustomKey"), "custom value");
  EXPECT_EQ(fileValue("MSN_login"), "a:b");
  // 100 + ':' + 79 + CR does not fit in a record: the key is kept with an empty value.
  EXPECT_EQ(fileValue(std::string(100, 'k')), "");
  EXPECT_EQ(readFile(cfg()).find("no colon"), std::string::npos);
}

// Records end at CR alone, so each LF becomes the first byte of the next key. The second line is
// stored under a key that starts with LF, and the real KeepAliveInterval and ConfirmExit keep
// their defaults of 30 and 1.
TEST_F(SettingsTest, CrLfLineEndsKeepOnlyTheFirstLine) {
  writeCfg("Attempts:5\r\nKeepAliveInterval:60\r\nConfirmExit:0\r\n");
  CSettings settings;
  EXPECT_EQ(settings.getAttempts(), 5);
  EXPECT_EQ(settings.getKeepAliveInterval(), 30);
  EXPECT_TRUE(settings.getConfirmExit());
  EXPECT_EQ(value(settings, "\nKeepAliveInterval"), "60");
}

TEST_F(SettingsTest, SaveWritesExactlyTheRecordsAndNothingOfTheOldFile) {
  // The old file is over 5000 bytes and the new one far shorter, so bytes left over from the old
  // one would show in the whole-file comparison. The line of x's has no colon and yields no
  // record.
  writeCfg(std::string(5000, 'x') + "\rAttempts:4\r");
  {
    CSettings settings;
    EXPECT_EQ(settings.getAttempts(), 4) << "read past a line longer than the read buffer";
    settings.setT9(0x101);          // the low byte: 1
    settings.setSendByEnter(1);
    settings.setAutoconnect(true);
    settings.setInt("Attempts"_bs, -5);
    settings.setString("NewMsgSoundFile"_bs, "/usr/share/sounds/a b.wav"_bs);
    settings.save();
  }
  auto records = defaultRecords();
  // Only values change here. The expected order stays that of the defaults, because setting an
  // existing key must not move its record.
  for (auto& [key, value] : records) {
    if (key == "t9" || key == "SendByEnter" || key == "Autoconnect") value = "1";
    if (key == "Attempts") value = "-5";
    if (key == "NewMsgSoundFile") value = "/usr/share/sounds/a b.wav";
  }
  EXPECT_EQ(readFile(cfg()), fileOf(records));

  CSettings reread;
  EXPECT_TRUE(reread.getSendByEnter());
  EXPECT_TRUE(reread.getT9());
  CByteStringBuf<64> file;
  reread.getNewMsgSoundFile(file);
  EXPECT_EQ(str(file), "/usr/share/sounds/a b.wav");
  // The byte after the value must be zero, so that data() can be used as a C string.
  EXPECT_EQ(file.data()[file.length()], '\0');
}

TEST_F(SettingsTest, ValuesCannotBreakTheRecordFormat) {
  CSettings settings;
  // A CR inside a value would end the record early, so CR and LF each turn into one space; the CR
  // LF at the end therefore leaves two.
  settings.setString("MSN_defStatus"_bs, "line one\rline two\nthree\r\n"_bs);
  settings.setInt("Codepage"_bs, INT32_MIN);  // eleven characters: stored empty
  // Even with an empty value this key needs 127 + 1 + 1 = 129 bytes, one more than a record holds,
  // so it does not reach the file at all. "Long" differs: it fits once its value is emptied.
  settings.setString(bytes(std::string(127, 'K')), "v"_bs);
  settings.setString("Long"_bs, bytes(std::string(125, 'v')));
  settings.save();
  EXPECT_EQ(fileValue("MSN_defStatus"), "line one line two three  ");
  EXPECT_EQ(fileValue("Codepage"), "");
  EXPECT_EQ(fileValue("Long"), "");  // "Long:" + 125 + CR is over 128 bytes
  EXPECT_EQ(readFile(cfg()).find(std::string(127, 'K')), std::string::npos);

  CSettings reread;
  EXPECT_EQ(value(reread, "MSN_defStatus"), "line one line two three  ");
  EXPECT_EQ(reread.getAttempts(), 10) << "every record after the long ones still reads";
}

TEST_F(SettingsTest, LoadAccountFillsDefaultsAndFlags) {
  // Port 0, status 0 and an empty host count as not set, so MSN gets 1863, 1 and its default host.
  // Usable values, such as Jabber's port 5299 and status 3, must come through unchanged.
  writeCfg("MSN_port:0\rMSN_status:0\rMSN_login:me@example.com\rMSN_host:\rMSN_defStatus:busy\r"
           "Jabber_useSSL:2\rJabber_port:5299\rJabber_status:3\rAttempts:4\rICQ_defStatus:x\r");
  CSettings settings;
  CConInfo msn;
  settings.loadAccount(msn, PROTOCOL_MSN);
  EXPECT_EQ(msn.getProtocol(), PROTOCOL_MSN);
  EXPECT_EQ(msn.getPort(), 1863);
  EXPECT_EQ(msn.getStatus(), 1);
  EXPECT_EQ(str(msn.getLogin()), "me@example.com");
  EXPECT_EQ(str(msn.getHost()), "messenger.hotmail.com");
  EXPECT_EQ(str(msn.getStatusText()), "busy");
  EXPECT_EQ(msn.getAttemptsCount(), 4);
  EXPECT_FALSE(msn.getUseSsl());

  CConInfo jabber;
  settings.loadAccount(jabber, PROTOCOL_JABBER);
  EXPECT_TRUE(jabber.getUseSsl());
  EXPECT_EQ(jabber.getPort(), 5299);
  EXPECT_EQ(jabber.getStatus(), 3);

  // Turning the Jabber flag off must not reach Google Talk, which loads with SSL on although it
  // has no useSSL default of its own.
  settings.setInt("Jabber_useSSL"_bs, 0);
  CConInfo google;
  settings.loadAccount(google, PROTOCOL_GOOGLE_TALK);
  EXPECT_TRUE(google.getUseSsl());
  EXPECT_EQ(google.getPort(), 5223);

  CConInfo icq;
  // The target already holds a text and the file has an ICQ_defStatus line: loading must clear the
  // first and ignore the second.
  icq.setStatusText("stale"_bs);
  settings.loadAccount(icq, PROTOCOL_ICQ);
  EXPECT_EQ(str(icq.getStatusText()), "");

  CConInfo none;
  // 9 is not a known protocol. The account then reports -1 for protocol and port, and the file's
  // Attempts value of 4 does not show up in it.
  settings.loadAccount(none, 9);
  EXPECT_EQ(none.getProtocol(), -1);
  EXPECT_EQ(none.getPort(), -1);
  EXPECT_EQ(none.getStatus(), 1);
  EXPECT_EQ(none.getAttemptsCount(), 1);
  EXPECT_TRUE(none.getHost().isEmpty());
}

TEST_F(SettingsTest, StoredAccountsComeBackAndPasswordsAreNeverInTheClear) {
  // 35 bytes is the longest password an account gets from the file; a later test stores 60 bytes
  // and gets the first 35 back.
  const std::string longest(35, 'p');
  {
    CSettings settings;
    CConInfo yahoo(PROTOCOL_YAHOO, "yahoo.example"_bs, 5051, "someone"_bs, "secret"_bs, 2, 3);
    yahoo.setStatusText("away for lunch"_bs);
    settings.storeAccount(yahoo);
    CConInfo google(PROTOCOL_GOOGLE_TALK, "talk.example"_bs, 5223, "me@gmail.com"_bs,
                    bytes(longest), 1, 3);
    settings.storeAccount(google);
    CConInfo jabber(PROTOCOL_JABBER, "j.example"_bs, 5222, "me@j.example"_bs, "pw"_bs, 1, 3);
    jabber.setUseSsl(true);
    settings.storeAccount(jabber);
  }
  const std::string content = readFile(cfg());
  EXPECT_EQ(content.find("secret"), std::string::npos);
  EXPECT_EQ(content.find(longest), std::string::npos);
  EXPECT_EQ(fileValue("Yahoo_passwd").substr(0, 4), "dp1:");
  // The 88 bytes are "dp1:" and 84 bytes of protected text. With the key, colon and CR the record
  // takes 14 + 88 + 1 = 103 bytes, so the longest password still fits in 128.
  EXPECT_EQ(fileValue("Google_passwd").size(), 88u);
  EXPECT_EQ(fileValue("Jabber_useSSL"), "1");

  CSettings settings;
  CConInfo yahoo;
  settings.loadAccount(yahoo, PROTOCOL_YAHOO);
  EXPECT_EQ(str(yahoo.getPassword()), "secret");
  EXPECT_EQ(str(yahoo.getHost()), "yahoo.example");
  EXPECT_EQ(yahoo.getPort(), 5051);
  EXPECT_EQ(yahoo.getStatus(), 2);
  EXPECT_EQ(str(yahoo.getStatusText()), "away for lunch");
  CConInfo google;
  settings.loadAccount(google, PROTOCOL_GOOGLE_TALK);
  EXPECT_EQ(str(google.getPassword()), longest);

  // Storing the unchanged account again leaves its protected text as it was.
  const std::string before = fileValue("Yahoo_passwd");
  settings.storeAccount(yahoo);
  settings.save();
  EXPECT_EQ(fileValue("Yahoo_passwd"), before);
}

TEST_F(SettingsTest, PlainPasswordOfAnOlderFileIsProtectedRightAfterLoading) {
  writeCfg("MSN_login:me\rMSN_passwd:plain-secret\r");
  CSettings settings;
  // The object is still alive here, so the save must have come from the constructor and not from
  // the destructor.
  EXPECT_EQ(readFile(cfg()).find("plain-secret"), std::string::npos) << "saved at once";
  EXPECT_EQ(fileValue("MSN_passwd").substr(0, 4), "dp1:");
  CConInfo msn;
  settings.loadAccount(msn, PROTOCOL_MSN);
  EXPECT_EQ(str(msn.getPassword()), "plain-secret");
}

TEST_F(SettingsTest, LongPlainPasswordIsProtectedAsTheAccountUsesIt) {
  const std::string longPassword(60, 'q');
  writeCfg("Jabber_passwd:" + longPassword + "\r");
  {
    CSettings settings;
    // The password is cut to 35 bytes before it is protected. That length already gives 88 bytes
    // of protected text, so protecting all 60 would go past the bound checked here.
    EXPECT_LE(fileValue("Jabber_passwd").size(), 100u);
  }
  CSettings reread;
  CConInfo jabber;
  reread.loadAccount(jabber, PROTOCOL_JABBER);
  EXPECT_EQ(str(jabber.getPassword()), longPassword.substr(0, 35));
}

TEST_F(SettingsTest, PlainPasswordStaysReadableWhenItCannotBeProtectedYet) {
  // Switched off before the settings object exists, because its constructor already tries to
  // protect plain passwords.
  protector.setAvailable(false);
  writeCfg("MSN_passwd:plain-secret\r");
  {
    CSettings settings;
    CConInfo msn;
    settings.loadAccount(msn, PROTOCOL_MSN);
    EXPECT_EQ(str(msn.getPassword()), "plain-secret");
    settings.storeAccount(msn);  // unchanged: nothing new goes into the file
    settings.save();
    EXPECT_EQ(fileValue("MSN_passwd"), "plain-secret");

    CConInfo changed(PROTOCOL_MSN, ""_bs, 0, "me"_bs, "new-secret"_bs, 1, 1);
    settings.storeAccount(changed);
    settings.save();
  }
  // A new password that cannot be protected is not written. The old plain one no longer applies
  // either, so the record ends up empty; the next test shows that an old protected text is kept
  // instead.
  EXPECT_EQ(readFile(cfg()).find("new-secret"), std::string::npos);
  EXPECT_EQ(fileValue("MSN_passwd"), "");
}

TEST_F(SettingsTest, UnreadableProtectedPasswordIsKeptAndNeverSent) {
  std::string stored;
  {
    CSettings settings;
    CConInfo msn(PROTOCOL_MSN, ""_bs, 0, "me"_bs, "secret"_bs, 1, 1);
    settings.storeAccount(msn);
    settings.save();
    stored = fileValue("MSN_passwd");
  }
  // The text is what gets written as MSN_passwd, except for the marker "AOL_passwd", which the
  // loop replaces. The locked flag makes the protector unavailable during loading.
  struct Case {
    const char* what;
    std::string text;
    bool locked;
  };
  std::string tampered = stored;
  // Index 10 lies behind the four-byte "dp1:" mark, so the value still looks protected and only
  // its body is altered. Switching between A and B guarantees a different byte.
  tampered[10] = tampered[10] == 'A' ? 'B' : 'A';
  const std::vector<Case> cases = {
      {"keyring locked", stored, true},
      {"value changed", tampered, false},
      {"value moved from another key", "AOL_passwd", false},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    // This text is intact but was protected under another key's name, so it must not open when it
    // stands under MSN_passwd.
    if (text == "AOL_passwd") {
      ASSERT_TRUE(protector.protect("secret", "AOL_passwd", text));
    }
    writeCfg("MSN_passwd:" + text + "\r");
    protector.setAvailable(!c.locked);
    {
      CSettings settings;
      CConInfo msn;
      settings.loadAccount(msn, PROTOCOL_MSN);
      EXPECT_EQ(str(msn.getPassword()), "") << c.what;
      // The loaded password is empty, yet storing the account must not wipe the text in the file:
      // with a locked keyring it can be read again later.
      settings.storeAccount(msn);  // as the hub does before it connects
      settings.save();
      EXPECT_EQ(fileValue("MSN_passwd"), text) << c.what;

      // Protection is unavailable: a new password keeps the old protected text.
      protector.setAvailable(false);
      CConInfo changed(PROTOCOL_MSN, ""_bs, 0, "me"_bs, "other"_bs, 1, 1);
      settings.storeAccount(changed);
    }
    // Read after the block, so that the destructor's save is covered too.
    EXPECT_EQ(fileValue("MSN_passwd"), text) << c.what;
    // Needed by the next round, whose protect call runs before the availability is set again.
    protector.setAvailable(true);
  }
}

// Stands in for a crash after the new file is written and synced but before the rename.
class CrashBeforeRename : public CSettings {
 public:
  std::string written;

 protected:
  // Keeps a copy of the finished temporary file and reports failure, so vux.cfg stays as it was. A
  // save made from the base destructor no longer reaches this override but CSettings::replaceFile,
  // so the checks have to be made inside the block, before the object is destroyed.
  bool replaceFile(const CByteString& tmpPath) override {
    std::ifstream in(str(tmpPath), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    written = s.str();
    return false;
  }
};

TEST_F(SettingsTest, CrashBetweenWriteAndRenameLeavesTheOldFile) {
  writeCfg("Attempts:4\rCustomKey:old\r");
  const std::string old = readFile(cfg());
  {
    CrashBeforeRename settings;
    settings.setAttempts(9);
    settings.save();
    EXPECT_NE(settings.written.find("Attempts:9\r"), std::string::npos) << "the new file was whole";
    EXPECT_EQ(readFile(cfg()), old);
    // A crash would leave vux.cfg.tmp behind, half written.
    std::ofstream(cfg() + ".tmp", std::ios::binary) << std::string(9000, 'z');
    CSettings afterCrash;
    // The first object still holds 9 in memory; reading 4 shows that the second one took vux.cfg
    // and ignored the leftover.
    EXPECT_EQ(afterCrash.getAttempts(), 4);
    afterCrash.setAttempts(5);
    afterCrash.save();
    EXPECT_EQ(readFile(cfg()).find("zzz"), std::string::npos);
    EXPECT_NE(readFile(cfg()).find("Attempts:5\r"), std::string::npos);
    EXPECT_NE(::access((cfg() + ".tmp").c_str(), F_OK), 0);
  }
}

}  // namespace
