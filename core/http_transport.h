// The connection an HTTP client sends its request on.
#pragma once

#include <cstdint>

#include "core/byte_string.h"
#include "core/wide_string.h"

class CHttpTransport {
 public:
  virtual void setPort(std::int32_t port) = 0;
  virtual void setHost(const CWString& host) = 0;
  virtual void open() = 0;
  virtual void close() = 0;
  virtual void sendGet(const CByteString& path, const CByteString& headers) = 0;
  virtual ~CHttpTransport() = default;
};
