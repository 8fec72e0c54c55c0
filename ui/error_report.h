// CErrorReport: what went wrong, for the error details dialog and the support page: the kind
// of failure, the service concerned and the text shown to the user.
#pragma once

#include <cstdint>

#include "core/wide_string.h"

class CErrorReport {
 public:
  static constexpr std::int32_t KIND_AUTHORIZATION_FAILED = 0;
  static constexpr std::int32_t KIND_CONNECTION_LOST = 1;
  static constexpr std::int32_t KIND_NETWORK_UNUSABLE = 4;
  // The main window's support command: no error at all.
  static constexpr std::int32_t KIND_NONE = -1;
  static constexpr std::int32_t TEXT_CAPACITY = 300;

  CErrorReport() = default;
  explicit CErrorReport(std::int32_t reportKind) : kind(reportKind) {}
  CErrorReport(const CErrorReport& other) = default;
  CErrorReport& operator=(const CErrorReport& other) = default;
  virtual ~CErrorReport() = default;

  void setProtocol(std::int32_t value) { protocol = value; }
  std::int32_t getProtocol() const { return protocol; }
  std::int32_t getKind() const { return kind; }
  // Cut at TEXT_CAPACITY units.
  void setText(const CWString& value) { text.assign(value.left(TEXT_CAPACITY)); }
  const CWString& getText() const { return text; }

 private:
  std::int32_t protocol = 0;
  std::int32_t kind = 0;
  CWStringBuf<TEXT_CAPACITY> text;
};
