// CConInfo: one account of one service. Every text field is an inline string with a fixed
// capacity and every setter cuts a longer value at it (a 40-byte password keeps 35 bytes).
// Accounts are copied by construction only; a copy's event code is 0.
#pragma once

#include <cstdint>

#include "core/byte_string.h"
#include "core/protocol_record.h"
#include "core/wide_string.h"

class CConInfo : public CProtocolRecord {
 public:
  static constexpr std::int32_t HOST_CAPACITY = 35;
  static constexpr std::int32_t LOGIN_CAPACITY = 320;
  static constexpr std::int32_t PASSWORD_CAPACITY = 35;
  static constexpr std::int32_t AUTH_COOKIE_CAPACITY = 256;
  static constexpr std::int32_t STATUS_TEXT_CAPACITY = 255;

  CConInfo() = default;
  CConInfo(std::int32_t protocolId, const CByteString& hostName, std::int32_t portNumber,
           const CByteString& loginName, const CByteString& passwordText,
           std::int32_t statusCode, std::int32_t attempts);
  // The host is narrowed by keeping the low byte of each unit.
  CConInfo(std::int32_t protocolId, const CWString& hostName, std::int32_t portNumber,
           const CByteString& loginName, const CByteString& passwordText,
           std::int32_t statusCode, std::int32_t attempts);
  CConInfo(const CConInfo& other);
  CConInfo& operator=(const CConInfo&) = delete;

  void setHost(const CByteString& value) { host.assign(value); }
  void setHostFromWide(const CWString& value) { host.assignLowBytes(value); }
  const CByteString& getHost() const { return host; }
  void setPort(std::int32_t value) { port = value; }
  std::int32_t getPort() const { return port; }
  void setLogin(const CByteString& value) { login.assign(value); }
  const CByteString& getLogin() const { return login; }
  void setPassword(const CByteString& value) { password.assign(value); }
  const CByteString& getPassword() const { return password; }
  void setAuthCookie(const CByteString& value) { authCookie.assign(value); }
  const CByteString& getAuthCookie() const { return authCookie; }
  void setStatus(std::int32_t value) { status = value; }
  std::int32_t getStatus() const { return status; }
  void setAttemptsCount(std::int32_t value) { attemptsCount = value; }
  std::int32_t getAttemptsCount() const { return attemptsCount; }
  void setStatusText(const CByteString& value) { statusText.assign(value); }
  const CByteString& getStatusText() const { return statusText; }
  void setUseSsl(bool value) { useSsl = value; }
  bool getUseSsl() const { return useSsl; }

 private:
  bool useSsl = false;
  CByteStringBuf<HOST_CAPACITY> host;
  std::int32_t port = 0;
  std::int32_t status = 0;
  CByteStringBuf<LOGIN_CAPACITY> login;
  CByteStringBuf<PASSWORD_CAPACITY> password;
  CByteStringBuf<AUTH_COOKIE_CAPACITY> authCookie;
  std::int32_t attemptsCount = 0;
  CByteStringBuf<STATUS_TEXT_CAPACITY> statusText;
};
