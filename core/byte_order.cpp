/*
 * Converts between 32-bit values and four raw bytes by shifting, so the results do not depend on
 * the host's byte order. Pointers are not checked: the caller must supply four accessible bytes.
 */
#include "core/byte_order.h"

std::uint32_t readUint32BigEndian(const void* bytes) {
  const auto* b = static_cast<const std::uint8_t*>(bytes);
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
         std::uint32_t{b[3]};
}

std::uint32_t readUint32LittleEndian(const void* bytes) {
  const auto* b = static_cast<const std::uint8_t*>(bytes);
  return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
         (std::uint32_t{b[3]} << 24);
}

void writeUint32LittleEndian(void* bytes, std::uint32_t value) {
  auto* b = static_cast<std::uint8_t*>(bytes);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
