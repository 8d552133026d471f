// Our SHA-1 (the socket folder's name) against libgcrypt's, over the published examples and
// every length across the padding's block boundaries.
#include <gcrypt.h>
#include <gtest/gtest.h>

#include <string>

#include "pgp/spgp_sha1.h"

namespace {

// Writes the high half of each byte first, giving 40 digits for the 20 bytes.
std::string Hex(const unsigned char* d) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 20; ++i) out += {kDigits[d[i] >> 4], kDigits[d[i] & 15]};
  return out;
}

std::string Ours(const std::string& text) { return Hex(zvl::gpg::Sha1(text).data()); }

TEST(Sha1, PublishedExamples) {
  EXPECT_EQ(Ours(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Ours("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Ours("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  // A long input, to show that the state carries over many blocks.
  EXPECT_EQ(Ours(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Sha1, EveryLengthAcrossTheBlockBoundariesAsLibgcrypt) {
  // libgcrypt wants this call before its other functions; it sets the library up.
  gcry_check_version(nullptr);
  std::string text;
  // SHA-1 adds a marker byte and an 8-byte length to blocks of 64, so 55 bytes still fit one block
  // and 56 need a second.
  for (int n = 0; n <= 200; ++n) {
    unsigned char theirs[20];
    gcry_md_hash_buffer(GCRY_MD_SHA1, theirs, text.data(), text.size());
    EXPECT_EQ(Ours(text), Hex(theirs)) << "length " << n;
    // Added after the comparison, so the text has exactly n bytes in each round.
    text += static_cast<char>(n * 37 + 11);
  }
}

}  // namespace
