/*
 * Builds account records from their parts or from another record; the text arguments end up in the
 * record's own inline buffers.
 */
#include "core/con_info.h"

CConInfo::CConInfo(std::int32_t protocolId, const CByteString& hostName, std::int32_t portNumber,
                   const CByteString& loginName, const CByteString& passwordText,
                   std::int32_t statusCode, std::int32_t attempts)
    : CProtocolRecord(protocolId),
      host(hostName),
      port(portNumber),
      status(statusCode),
      login(loginName),
      password(passwordText),
      attemptsCount(attempts) {}

CConInfo::CConInfo(std::int32_t protocolId, const CWString& hostName, std::int32_t portNumber,
                   const CByteString& loginName, const CByteString& passwordText,
                   std::int32_t statusCode, std::int32_t attempts)
    : CConInfo(protocolId, ""_bs, portNumber, loginName, passwordText, statusCode, attempts) {
  // The delegated constructor has already set an empty host, so the wide name is narrowed straight
  // into the host buffer.
  setHostFromWide(hostName);
}

// Fields are copied one by one, so a new field must be listed here or copies will hold its
// default.
CConInfo::CConInfo(const CConInfo& other)
    : CProtocolRecord(other.protocol),
      useSsl(other.useSsl),
      host(other.host),
      port(other.port),
      status(other.status),
      login(other.login),
      password(other.password),
      authCookie(other.authCookie),
      attemptsCount(other.attemptsCount),
      statusText(other.statusText) {}
