/*
 * Checks the MD5 functions in their hexadecimal and raw forms. Published vectors and a
 * byte-by-byte comparison with OpenSSL cover the digest itself; the remaining tests cover
 * appending, length limits and digests containing zero bytes. Raw digests come back as heap
 * objects that the caller deletes.
 */
#include "core/md5.h"

#include <gtest/gtest.h>
#include <openssl/md5.h>

#include <string>
#include <vector>

#include "core/byte_string.h"

namespace {

// The size is passed explicitly, so zero bytes inside the input count as data.
CByteString view(const std::string& s) {
  return CByteString::fromChars(s.data(), static_cast<int32_t>(s.size()));
}

std::string hexOf(const std::string& input) {
  CByteStringBuf<64> out;
  md5Hex(view(input), static_cast<int32_t>(input.size()), out);
  return std::string(out.data(), out.length());
}

TEST(Md5, Rfc1321Vectors) {
  // The last two inputs, 62 and 80 bytes long, need a second 64-byte block once padding and the
  // length field are added.
  const struct {
    const char* input;
    const char* hex;
  } vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& v : vectors) EXPECT_EQ(hexOf(v.input), v.hex) << '"' << v.input << '"';
}

// Every length across several padding boundaries (55/56, 63/64, 119/120, 127/128 ...),
// checked against an independent implementation.
TEST(Md5, MatchesOpenSslForEveryLengthUpTo300) {
  std::string input;
  // The input grows by one byte at the end of each round, so round n hashes exactly n bytes. The
  // byte added at n = 145 is zero (145 * 37 + 11 = 5376 = 21 * 256), so later rounds also cover an
  // embedded zero.
  for (int n = 0; n <= 300; ++n) {
    unsigned char expected[MD5_DIGEST_LENGTH];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    MD5(reinterpret_cast<const unsigned char*>(input.data()), input.size(), expected);
#pragma GCC diagnostic pop
    CByteString* raw = md5Raw(view(input));
    ASSERT_NE(raw, nullptr);
    ASSERT_EQ(raw->length(), 16);
    EXPECT_EQ(std::string(raw->data(), 16), std::string(reinterpret_cast<char*>(expected), 16))
        << "length " << n;
    delete raw;
    input.push_back(static_cast<char>(n * 37 + 11));
  }
}

TEST(Md5, HexAppendsAndHonoursTheLength) {
  CByteStringBuf<64> out;
  out.assignChars("x=", 2);
  // Only "abc" is hashed, and the 32 digits go after the existing "x=".
  md5Hex("abcdef"_bs, 3, out);
  EXPECT_EQ(std::string(out.data(), out.length()), "x=900150983cd24fb0d6963f7d28e17f72");

  // A length beyond the data is the whole data; a negative one is the empty input.
  CByteStringBuf<64> whole, empty;
  md5Hex("abc"_bs, 99, whole);
  md5Hex("abc"_bs, -5, empty);
  EXPECT_EQ(std::string(whole.data(), whole.length()), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(std::string(empty.data(), empty.length()), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Md5, RawDigestKeepsZeroBytes) {
  // md5("jk8ssl") = 0000000018e6137ac2caab16074784a6: a digest with leading zero bytes.
  CByteString* raw = md5RawN("jk8ssl--"_bs, 6);
  ASSERT_NE(raw, nullptr);
  ASSERT_EQ(raw->length(), 16);
  const std::vector<unsigned char> expected = {0x00, 0x00, 0x00, 0x00, 0x18, 0xe6, 0x13, 0x7a,
                                               0xc2, 0xca, 0xab, 0x16, 0x07, 0x47, 0x84, 0xa6};
  // Compared as bytes over a fixed range, because a NUL-terminated comparison would stop at the
  // first byte.
  EXPECT_EQ(std::vector<unsigned char>(raw->data(), raw->data() + 16), expected);
  delete raw;
}

}  // namespace
