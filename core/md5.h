// MD5 message digest (RFC 1321), used by the MSN, AIM and Yahoo! logins.
#pragma once

#include <cstdint>

class CByteString;

// One digest computation: created by md5Init, released by md5Final.
struct CMd5Context {
  uint32_t bitCount[2];  // low word first
  uint32_t state[4];
  uint8_t buffer[64];  // pending input of an incomplete block
};

CMd5Context* md5Init();
void md5Update(CMd5Context* context, const uint8_t* bytes, int32_t count);
// Pads, appends the bit count, writes the 16-byte digest and deletes the context.
void md5Final(CMd5Context* context, uint8_t digest[16]);
void md5Transform(uint32_t state[4], const uint8_t block[64]);
void md5CopyBytes(uint8_t* target, const uint8_t* source, int32_t count);

// The whole computation over raw bytes.
void md5Bytes(const uint8_t* bytes, int32_t count, uint8_t digest[16]);

// Appends 32 lower-case hexadecimal digits.
void md5AppendHex(const uint8_t digest[16], CByteString& out);

// Appends to `out` (not cleared) the hexadecimal digest of the first `length` bytes of `data`.
// A length beyond the data is taken as the data's length, a negative one as 0.
void md5Hex(const CByteString& data, int32_t length, CByteString& out);
// New 16-byte heap string with the raw digest; the caller owns it (freeHeap, then delete).
CByteString* md5RawN(const CByteString& data, int32_t length);
CByteString* md5Raw(const CByteString& data);
