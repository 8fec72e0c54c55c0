// CSettings: every setting of the program as text keys with text values, filled with the
// built-in defaults, overridden from "vux.cfg" in the Vux folder of the application-data
// folder, and written back; and the accounts' keys turned into CConInfo records and back.
//
// The file is 8-bit text, one "key:value" record per line, each ended by a CR. Account
// passwords are kept protected by the platform's data-protection service; a plain value from
// an older file is still read, and protected right after loading.
#pragma once

#include <cstdint>

#include "core/byte_string.h"
#include "core/con_info.h"
#include "core/hash_map.h"
#include "core/line_file.h"

class CSettings {
 public:
  // Keys and values are cut at these lengths when read from the file; the map holds up to
  // 128 bytes of each, and a record of the file up to 128 bytes.
  static constexpr std::int32_t FILE_FIELD_LIMIT = 100;
  static constexpr std::int32_t RECORD_LIMIT = 128;
  static constexpr std::int32_t LINE_LIMIT = 200;
  // The settings file's path as UTF-8: room for any Linux path.
  static constexpr std::int32_t PATH_CAPACITY = 4096;

  CSettings();
  CSettings(const CSettings&) = delete;
  CSettings& operator=(const CSettings&) = delete;
  virtual ~CSettings();

  void getString(const CByteString& key, CByteString& out);
  std::int32_t getInt(const CByteString& key);
  // CR and LF in a value become spaces: either would end the record in the file.
  void setString(const CByteString& key, const CByteString& value);
  void setInt(const CByteString& key, std::int32_t value);

  // Writes vux.cfg.tmp, syncs it and renames it over vux.cfg, so that a crash leaves the old
  // file or the new one, never a mixture. Without a message when the file cannot be written.
  void save();
  void setAllDefaults();
  void setDefaults(std::int32_t group);
  void parseLine(const CByteString& line);

  void storeAccount(const CConInfo& account);
  void loadAccount(CConInfo& account, std::int32_t protocol);

  const CByteString& getPath() const { return path; }

  bool getWithGroups() { return getInt("WithGroups"_bs) != 0; }
  void setWithGroups(bool on) { setInt("WithGroups"_bs, on ? 1 : 0); }
  bool getOnlineOnly() { return getInt("OnlineOnly"_bs) != 0; }
  void setOnlineOnly(bool on) { setInt("OnlineOnly"_bs, on ? 1 : 0); }
  bool getAutoconnect() { return getInt("Autoconnect"_bs) == 1; }
  void setAutoconnect(bool on) { setInt("Autoconnect"_bs, on ? 1 : 0); }
  std::int32_t getCodepage() { return getInt("Codepage"_bs); }
  void setCodepage(std::int32_t value) { setInt("Codepage"_bs, value); }
  std::int32_t getAttempts() { return getInt("Attempts"_bs); }
  void setAttempts(std::int32_t value) { setInt("Attempts"_bs, value); }
  bool getSendByEnter() { return getInt("SendByEnter"_bs) == 1; }
  void setSendByEnter(std::int32_t flag) { setLowByte("SendByEnter"_bs, flag); }
  bool getNewMsgSound() { return getInt("NewMsgSound"_bs) == 1; }
  void setNewMsgSound(std::int32_t flag) { setLowByte("NewMsgSound"_bs, flag); }
  bool getUserOnlineSound() { return getInt("UserOnlineSound"_bs) == 1; }
  void setUserOnlineSound(std::int32_t flag) { setLowByte("UserOnlineSound"_bs, flag); }
  bool getNewMsgVibrate() { return getInt("NewMsgVibrate"_bs) == 1; }
  void setNewMsgVibrate(std::int32_t flag) { setLowByte("NewMsgVibrate"_bs, flag); }
  bool getUserOnlineVibrate() { return getInt("UserOnlineVibrate"_bs) == 1; }
  void setUserOnlineVibrate(std::int32_t flag) { setLowByte("UserOnlineVibrate"_bs, flag); }
  // The sound-file getters add a NUL after the text when there is room.
  void getNewMsgSoundFile(CByteString& out) { getTerminated("NewMsgSoundFile"_bs, out); }
  void setNewMsgSoundFile(const CByteString& file) { setString("NewMsgSoundFile"_bs, file); }
  void getUserOnlineSoundFile(CByteString& out) { getTerminated("UserOnlineSoundFile"_bs, out); }
  void setUserOnlineSoundFile(const CByteString& file) {
    setString("UserOnlineSoundFile"_bs, file);
  }
  bool getKeepAlive() { return getInt("KeepAlive"_bs) != 0; }
  void setKeepAlive(std::int32_t flag) { setLowByte("KeepAlive"_bs, flag); }
  std::int32_t getKeepAliveInterval() { return getInt("KeepAliveInterval"_bs); }
  void setKeepAliveInterval(std::int32_t seconds) { setInt("KeepAliveInterval"_bs, seconds); }
  bool getBGMode() { return getInt("BGMode"_bs) != 0; }
  void setBGMode(std::int32_t flag) { setLowByte("BGMode"_bs, flag); }
  bool getGroupsClosedUserOnline() { return getInt("GroupsClosedUserOnline"_bs) != 0; }
  void setGroupsClosedUserOnline(std::int32_t flag) {
    setLowByte("GroupsClosedUserOnline"_bs, flag);
  }
  bool getGroupsClosedNewMsg() { return getInt("GroupsClosedNewMsg"_bs) != 0; }
  void setGroupsClosedNewMsg(std::int32_t flag) { setLowByte("GroupsClosedNewMsg"_bs, flag); }
  bool getT9() { return getInt("t9"_bs) != 0; }
  void setT9(std::int32_t flag) { setLowByte("t9"_bs, flag); }
  bool getPhoneCall() { return getInt("PhoneCall"_bs) != 0; }
  bool getConfirmExit() { return getInt("ConfirmExit"_bs) != 0; }
  void setConfirmExit(std::int32_t flag) { setLowByte("ConfirmExit"_bs, flag); }
  bool getNotifyEveryMessage() { return getInt("NotifyEveryMessage"_bs) == 1; }
  void setNotifyEveryMessage(std::int32_t flag) { setLowByte("NotifyEveryMessage"_bs, flag); }
  bool getShowConnectTransport() { return getInt("ShowConnectTransport"_bs) != 0; }
  void setShowConnectTransport(std::int32_t flag) {
    setLowByte("ShowConnectTransport"_bs, flag);
  }
  bool getLastConnectSel() { return getInt("LastConnectSel"_bs) != 0; }
  void setLastConnectSel(std::int32_t flag) { setLowByte("LastConnectSel"_bs, flag); }

 protected:
  // The last step of save: vux.cfg.tmp over vux.cfg. Tests stand in for a crash here.
  virtual bool replaceFile(const CByteString& tmpPath);

 private:
  void buildPath();
  void load();
  // Plain passwords of an older file are protected and the file saved at once, so that they
  // do not stay in the clear until the account is next stored.
  void protectPlainPasswords();
  void storePassword(const CByteString& key, const CByteString& password);
  void setLowByte(const CByteString& key, std::int32_t flag) {
    setInt(key, static_cast<std::uint8_t>(flag));
  }
  void getTerminated(const CByteString& key, CByteString& out) {
    getString(key, out);
    out.terminate();
  }

  CByteStringBuf<PATH_CAPACITY> path;
  CLineFile file;
  CSettingsMap map;
};
