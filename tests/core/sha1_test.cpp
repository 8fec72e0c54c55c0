/*
 * Checks CSha1 in two modes: ordinary SHA-1 against published digests and OpenSSL, and the Yahoo!
 * form, whose length field is one too small, against a reference padded here by hand. Inputs go in
 * through view, and results come back through str for comparison. The last tests fix the buffer
 * rules: old content of the target is replaced, and output is cut to its capacity.
 */
#include "core/sha1.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstring>
#include <string>

#include "core/byte_string.h"

namespace {

CByteString view(const std::string& s) {
  return CByteString::fromChars(s.data(), static_cast<int32_t>(s.size()));
}
// The explicit length matters because a raw digest can contain zero bytes, which would end a C
// string early.
std::string str(const CByteString& s) { return std::string(s.data(), s.length()); }

std::string hexOf(const std::string& input) {
  CByteStringBuf<64> out;
  CSha1::hexDigest(view(input), out);
  return str(out);
}

std::string patterned(int n) {
  std::string s;
  // The cast keeps the low byte: 7, 138, then 269 - 256 = 13. As 131 is odd, the bytes repeat only
  // after 256 of them, so neighbouring 64-byte blocks differ.
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(i * 131 + 7));
  return s;
}

TEST(Sha1, Fips180Vectors) {
  EXPECT_EQ(hexOf(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(hexOf("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // This input has 56 bytes. With the 0x80 byte and eight length bytes it needs 65, so the padding
  // spills into a second block.
  EXPECT_EQ(hexOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  // The third FIPS vector, a million 'a's, goes through the raw form (any length is accepted).
  std::string million(1000000, 'a');
  uint8_t raw[CSha1::digestLength];
  CSha1::digestBytes(reinterpret_cast<const uint8_t*>(million.data()),
                     static_cast<int64_t>(million.size()), raw, false);
  CByteStringBuf<64> hex;
  CSha1::appendHex(raw, CSha1::digestLength, hex);
  EXPECT_EQ(str(hex), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Sha1, MatchesOpenSslForEveryLengthUpTo567) {
  // 567 is 8 * 64 + 55, so every possible fill of the last block occurs, and the longest message
  // exactly fills nine blocks with its nine bytes of padding.
  std::string input = patterned(567);
  for (int n = 0; n <= 567; ++n) {
    unsigned char expected[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(input.data()), static_cast<size_t>(n), expected);
    CByteStringBuf<20> out;
    CSha1::digest(view(input.substr(0, static_cast<size_t>(n))), out, false);
    ASSERT_EQ(str(out), std::string(reinterpret_cast<char*>(expected), 20)) << "length " << n;
  }
}

// The reference for the Yahoo! form: the standard padded message with the last block's
// length field rewritten, compressed by OpenSSL's own block function.
std::string referenceMinusOne(const std::string& message) {
  std::string padded = message;
  padded.push_back(static_cast<char>(0x80));
  while (padded.size() % 64 != 56) padded.push_back('\0');
  uint64_t field = static_cast<uint64_t>(message.size()) * 8;
  // Only the low word is reduced, with no borrow from the high one: for an empty message it wraps
  // to 0xFFFFFFFF while the high word stays 0.
  uint32_t low = static_cast<uint32_t>(field) - 1;
  for (int i = 3; i >= 0; --i) padded.push_back(static_cast<char>((field >> 32) >> (8 * i)));
  for (int i = 3; i >= 0; --i) padded.push_back(static_cast<char>(low >> (8 * i)));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  SHA_CTX ctx;
  SHA1_Init(&ctx);
  // SHA1_Transform takes one 64-byte block and adds no padding. The state words are then read
  // directly, because SHA1_Final would pad a second time.
  for (size_t off = 0; off < padded.size(); off += 64)
    SHA1_Transform(&ctx, reinterpret_cast<const unsigned char*>(padded.data() + off));
  uint32_t words[5] = {ctx.h0, ctx.h1, ctx.h2, ctx.h3, ctx.h4};
#pragma GCC diagnostic pop
  std::string digest;
  for (uint32_t w : words)
    for (int i = 3; i >= 0; --i) digest.push_back(static_cast<char>(w >> (8 * i)));
  return digest;
}

TEST(Sha1, BitCountMinusOneChangesOnlyTheLengthField) {
  // 55 and 119 are the longest lengths whose padding still fits their last block, 56 and 120 the
  // shortest that need one more; 0 makes the length word wrap.
  for (int n : {0, 1, 3, 55, 56, 63, 64, 119, 120, 127, 128, 300, 567}) {
    std::string input = patterned(n);
    CByteStringBuf<20> plain, variant;
    CSha1::digest(view(input), plain, false);
    CSha1::digest(view(input), variant, true);
    EXPECT_NE(str(plain), str(variant)) << "length " << n;
    EXPECT_EQ(str(variant), referenceMinusOne(input)) << "length " << n;
  }
}

TEST(Sha1, OutputsAreClearedAndCutToTheirCapacity) {
  CByteStringBuf<64> hex;
  hex.assignChars("old", 3);
  CSha1::hexDigest("abc"_bs, hex);
  EXPECT_EQ(str(hex), "a9993e364706816aba3e25717850c26c9cd0d89d");

  CByteStringBuf<8> small;
  // Only the first 8 of the 20 digest bytes fit, and they must be kept rather than the call giving
  // nothing.
  CSha1::digest("abc"_bs, small, false);
  EXPECT_EQ(str(small), std::string("\xa9\x99\x3e\x36\x47\x06\x81\x6a", 8));
}

TEST(Sha1, CopyRangeClampsItsBounds) {
  const struct {
    int32_t from, to;
    const char* expected;
  } cases[] = {
      {0, 3, "abc"}, {2, 5, "cde"}, {-4, 2, "ab"}, {4, 99, "ef"}, {3, 3, ""}, {5, 2, ""},
  };
  // Bounds are clamped to 0 and the source length, so -4..2 gives "ab" and 4..99 gives "ef". A
  // reversed range gives nothing, and even then the old "junk" must be gone.
  for (const auto& c : cases) {
    CByteStringBuf<16> target;
    target.assignChars("junk", 4);
    CSha1::copyRange(target, c.from, c.to, "abcdef"_bs);
    EXPECT_EQ(str(target), c.expected) << c.from << ".." << c.to;
  }
  CByteStringBuf<2> tiny;
  CSha1::copyRange(tiny, 0, 6, "abcdef"_bs);
  EXPECT_EQ(str(tiny), "ab");
}

}  // namespace
