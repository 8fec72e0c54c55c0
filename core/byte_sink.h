// The receiving side of an HTTP client: bytes in, and the request and response operations
// its owner implements.
#pragma once

#include <cstdint>

#include "core/byte_string.h"

class CByteSink {
 public:
  virtual void onByte(std::uint8_t byte) = 0;
  virtual ~CByteSink() = default;
  virtual void buildRequestPath(CByteString& path) = 0;
  virtual void buildRequestHeaders(CByteString& headers) = 0;
  virtual void onResponse() = 0;
  virtual void onFailed() = 0;
};
