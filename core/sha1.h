// SHA-1 message digest (FIPS 180-1), used by the Jabber digest login and the Yahoo! login answer.
#pragma once

#include <cstdint>

class CByteString;

class CSha1 {
 public:
  static constexpr int32_t digestLength = 20;

  // Clears `out` and writes the 20-byte digest of `data`. With `bitCountMinusOne` the
  // padding's length field holds the bit count minus one, as the Yahoo! server computes it.
  static void digest(const CByteString& data, CByteString& out, bool bitCountMinusOne);
  // Clears `out` and writes the plain digest as 40 lower-case hexadecimal digits.
  static void hexDigest(const CByteString& data, CByteString& out);

  // The computation over raw bytes; any length is accepted.
  static void digestBytes(const uint8_t* bytes, int64_t count, uint8_t result[digestLength],
                          bool bitCountMinusOne);

  static uint32_t rotateLeft(uint32_t word, int n);
  static void processBlock(uint32_t state[5], const uint8_t block[64]);
  // Writes the last one or two blocks of the padded message into `tail` (room for 128
  // bytes) and returns their length (64 or 128).
  static int32_t pad(const uint8_t* rest, int32_t restCount, uint64_t messageLength,
                     bool bitCountMinusOne, uint8_t tail[128]);
  static void appendWordBigEndian(uint8_t* target, uint32_t word);
  // Bytes of `source` from index `from` up to `to`: a negative `from` counts as 0, `to` is
  // clamped to the source length, the result to the target's capacity; `to` below `from`
  // gives an empty target.
  static void copyRange(CByteString& target, int32_t from, int32_t to, const CByteString& source);
  static void appendHex(const uint8_t* bytes, int32_t count, CByteString& out);
};
