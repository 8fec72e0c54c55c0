// 32-bit values in raw bytes, read and written byte by byte (no alignment needed).
#pragma once

#include <cstdint>

std::uint32_t readUint32BigEndian(const void* bytes);
std::uint32_t readUint32LittleEndian(const void* bytes);
void writeUint32LittleEndian(void* bytes, std::uint32_t value);
