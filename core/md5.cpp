/*
 * Computes MD5 digests, either in steps or over a whole buffer. md5Init creates a context,
 * md5Update feeds it input in pieces of varying size, and md5Final pads, writes the digest and
 * deletes the context, so a context serves one digest and must not be touched afterwards. Full
 * 64-byte blocks go through md5Transform, which folds them into the four state words, while a
 * remainder waits in the context's buffer. The string helpers run that sequence over a clamped
 * part of their input.
 */
#include "core/md5.h"

#include "core/byte_string.h"

namespace {

// 0x80 followed by zeros, since the initializer leaves the other 63 bytes at 0. md5Final takes
// between 1 and 64 bytes from the front.
constexpr uint8_t padding[64] = {0x80};

// n must stay within 1 to 31, because shifting a 32-bit value by 32 is undefined; the shifts table
// runs from 4 to 23.
inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline uint32_t fF(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t fG(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t fH(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t fI(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// Per-round shift amounts and the sine-derived constants of RFC 1321.
constexpr int shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr uint32_t sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Low byte first whatever the machine's byte order: 0x67452301 becomes 01 23 45 67.
void encodeLittleEndian(uint8_t* out, const uint32_t* words, int count) {
  for (int i = 0; i < count; ++i) {
    out[4 * i] = static_cast<uint8_t>(words[i]);
    out[4 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    out[4 * i + 2] = static_cast<uint8_t>(words[i] >> 16);
    out[4 * i + 3] = static_cast<uint8_t>(words[i] >> 24);
  }
}

int32_t clampedLength(const CByteString& data, int32_t length) {
  if (length < 0) return 0;
  return length < data.length() ? length : data.length();
}

}  // namespace

CMd5Context* md5Init() {
  // The braces zero the bit count and the buffer; only the state needs starting values.
  auto* context = new CMd5Context{};
  context->state[0] = 0x67452301;
  context->state[1] = 0xEFCDAB89;
  context->state[2] = 0x98BADCFE;
  context->state[3] = 0x10325476;
  return context;
}

void md5Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    x[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 |
           uint32_t(block[4 * i + 2]) << 16 | uint32_t(block[4 * i + 3]) << 24;
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  // Each step uses one input word. g walks the 16 words in a different order per round: step 17
  // takes word (5 * 17 + 1) % 16 = 6.
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = fF(b, c, d);
      g = i;
    } else if (i < 32) {
      f = fG(b, c, d);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = fH(b, c, d);
      g = (3 * i + 5) % 16;
    } else {
      f = fI(b, c, d);
      g = (7 * i) % 16;
    }
    uint32_t next = b + rotl(a + f + sines[i] + x[g], shifts[i]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void md5CopyBytes(uint8_t* target, const uint8_t* source, int32_t count) {
  for (int32_t i = 0; i < count; ++i) target[i] = source[i];
}

void md5Update(CMd5Context* context, const uint8_t* bytes, int32_t count) {
  if (count <= 0) return;
  uint32_t index = (context->bitCount[0] >> 3) & 0x3F;
  // The shift drops the top three bits of count * 8; count >> 29 adds them to the high word below.
  // A low word smaller than what was just added has wrapped, which is the carry.
  uint32_t addedBits = uint32_t(count) << 3;
  context->bitCount[0] += addedBits;
  if (context->bitCount[0] < addedBits) ++context->bitCount[1];
  context->bitCount[1] += uint32_t(count) >> 29;

  uint32_t room = 64 - index;
  int32_t i = 0;
  if (uint32_t(count) >= room) {
    md5CopyBytes(context->buffer + index, bytes, int32_t(room));
    md5Transform(context->state, context->buffer);
    // With 10 bytes pending and 200 new ones, 54 complete the buffer, two blocks are read directly
    // from the input at 54 and 118, and the last 18 bytes are kept.
    for (i = int32_t(room); i + 63 < count; i += 64) md5Transform(context->state, bytes + i);
    index = 0;
  }
  md5CopyBytes(context->buffer + index, bytes + i, count - i);
}

void md5Final(CMd5Context* context, uint8_t digest[16]) {
  uint8_t bits[8];
  // The bit count must be saved before padding, because md5Update counts the padding as well.
  encodeLittleEndian(bits, context->bitCount, 2);
  uint32_t index = (context->bitCount[0] >> 3) & 0x3F;
  // Padding stops 8 bytes short of a block end, so that the count fills the block and triggers the
  // last transform. 55 pending bytes need 1 byte of padding; 56 leave no room and need 64, running
  // into another block.
  int32_t padCount = index < 56 ? int32_t(56 - index) : int32_t(120 - index);
  md5Update(context, padding, padCount);
  md5Update(context, bits, 8);
  encodeLittleEndian(digest, context->state, 4);
  delete context;
}

void md5Bytes(const uint8_t* bytes, int32_t count, uint8_t digest[16]) {
  CMd5Context* context = md5Init();
  md5Update(context, bytes, count);
  md5Final(context, digest);
}

void md5AppendHex(const uint8_t digest[16], CByteString& out) {
  static const char digits[] = "0123456789abcdef";
  char hex[32];
  for (int i = 0; i < 16; ++i) {
    hex[2 * i] = digits[digest[i] >> 4];
    hex[2 * i + 1] = digits[digest[i] & 0x0F];
  }
  out.appendChars(hex, 32);
}

void md5Hex(const CByteString& data, int32_t length, CByteString& out) {
  uint8_t digest[16];
  md5Bytes(reinterpret_cast<const uint8_t*>(data.data()), clampedLength(data, length), digest);
  md5AppendHex(digest, out);
}

CByteString* md5RawN(const CByteString& data, int32_t length) {
  uint8_t digest[16];
  md5Bytes(reinterpret_cast<const uint8_t*>(data.data()), clampedLength(data, length), digest);
  CByteString* result = newByteString(16);
  if (result != nullptr)
    result->copyToHeap(CByteString::fromChars(reinterpret_cast<const char*>(digest), 16));
  return result;
}

CByteString* md5Raw(const CByteString& data) { return md5RawN(data, data.length()); }
