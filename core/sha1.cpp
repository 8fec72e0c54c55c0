/*
 * Computes SHA-1 digests over a whole buffer at once, keeping no state between calls. digestBytes
 * runs processBlock over the full 64-byte blocks, lets pad build the last one or two on the stack,
 * and writes the five state words in big-endian order. The string functions wrap it for raw or
 * hexadecimal output; copyRange cuts a byte range out of a string.
 */
#include "core/sha1.h"

#include "core/byte_string.h"

// n must be 1 to 31: with 0 the right shift would be by 32, which is undefined for a 32-bit word.
// The callers here use 1, 5 and 30.
uint32_t CSha1::rotateLeft(uint32_t word, int n) { return (word << n) | (word >> (32 - n)); }

void CSha1::appendWordBigEndian(uint8_t* target, uint32_t word) {
  target[0] = static_cast<uint8_t>(word >> 24);
  target[1] = static_cast<uint8_t>(word >> 16);
  target[2] = static_cast<uint8_t>(word >> 8);
  target[3] = static_cast<uint8_t>(word);
}

void CSha1::processBlock(uint32_t state[5], const uint8_t block[64]) {
  uint32_t w[80];
  for (int t = 0; t < 16; ++t) {
    // Each byte is widened before the shift: as a promoted int, a byte of 0x80 or more shifted by
    // 24 would reach the sign bit.
    w[t] = uint32_t(block[4 * t]) << 24 | uint32_t(block[4 * t + 1]) << 16 |
           uint32_t(block[4 * t + 2]) << 8 | uint32_t(block[4 * t + 3]);
  }
  for (int t = 16; t < 80; ++t) w[t] = rotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int t = 0; t < 80; ++t) {
    uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    // The unsigned sum wraps modulo 2^32, as the algorithm requires. It is taken before the words
    // move down one place, because it needs the old a and e.
    uint32_t next = rotateLeft(a, 5) + f + e + k + w[t];
    e = d;
    d = c;
    c = rotateLeft(b, 30);
    b = a;
    a = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

int32_t CSha1::pad(const uint8_t* rest, int32_t restCount, uint64_t messageLength,
                   bool bitCountMinusOne, uint8_t tail[128]) {
  int32_t n = 0;
  for (; n < restCount; ++n) tail[n] = rest[n];
  tail[n++] = 0x80;
  // The 0x80 byte and the 8-byte length need 9 bytes after the rest: 55 + 9 = 64 fits one block,
  // 56 + 9 = 65 takes a second.
  int32_t total = restCount < 56 ? 64 : 128;
  while (n < total - 8) tail[n++] = 0;
  uint64_t bits = messageLength * 8;
  uint32_t high = static_cast<uint32_t>(bits >> 32);
  uint32_t low = static_cast<uint32_t>(bits);
  // The Yahoo! server's variant: only the low word changes, so an empty message ends in
  // 00000000 ffffffff, as the server expects.
  if (bitCountMinusOne) low -= 1;
  appendWordBigEndian(tail + n, high);
  appendWordBigEndian(tail + n + 4, low);
  return total;
}

void CSha1::digestBytes(const uint8_t* bytes, int64_t count, uint8_t result[digestLength],
                        bool bitCountMinusOne) {
  if (count < 0) count = 0;
  uint32_t state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  // For 130 bytes whole is 128: two blocks are read in place and pad gets the last 2 bytes.
  int64_t whole = count - count % 64;
  for (int64_t offset = 0; offset < whole; offset += 64) processBlock(state, bytes + offset);
  uint8_t tail[128];
  int32_t tailLength = pad(bytes + whole, static_cast<int32_t>(count - whole),
                           static_cast<uint64_t>(count), bitCountMinusOne, tail);
  for (int32_t offset = 0; offset < tailLength; offset += 64) processBlock(state, tail + offset);
  for (int i = 0; i < 5; ++i) appendWordBigEndian(result + 4 * i, state[i]);
}

void CSha1::appendHex(const uint8_t* bytes, int32_t count, CByteString& out) {
  static const char digits[] = "0123456789abcdef";
  for (int32_t i = 0; i < count; ++i) {
    out.appendChar(digits[bytes[i] >> 4]);
    out.appendChar(digits[bytes[i] & 0x0F]);
  }
}

void CSha1::digest(const CByteString& data, CByteString& out, bool bitCountMinusOne) {
  uint8_t result[digestLength];
  digestBytes(reinterpret_cast<const uint8_t*>(data.data()), data.length(), result,
              bitCountMinusOne);
  out.assignChars(reinterpret_cast<const char*>(result), digestLength);
}

void CSha1::hexDigest(const CByteString& data, CByteString& out) {
  // The digest is complete in a local buffer before out is cleared, so out may be the same string
  // as data.
  uint8_t result[digestLength];
  digestBytes(reinterpret_cast<const uint8_t*>(data.data()), data.length(), result, false);
  out.clear();
  appendHex(result, digestLength, out);
}

void CSha1::copyRange(CByteString& target, int32_t from, int32_t to, const CByteString& source) {
  if (from < 0) from = 0;
  if (to > source.length()) to = source.length();
  // Tested after both clamps, so a from beyond the source's end also gives an empty target.
  if (to <= from) {
    target.clear();
    return;
  }
  target.assignChars(source.data() + from, to - from);
}
