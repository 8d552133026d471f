/*
 * Checks the MD5, IDEA and subject-token functions against published vectors and against libgcrypt
 * as a second implementation. A token is 24 bytes written as 48 hexadecimal digits: 8 salt bytes
 * and the MD5 of the subject, encrypted with IDEA in cipher feedback under the MD5 of the key. The
 * hash and the cipher are tested before the tokens built on them, and the last tests exchange
 * tokens with libgcrypt in both directions. ksTestSubject answers 0 for a match, so an expected
 * nonzero value means the token was turned down.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "esub/idea.h"
#include "esub/md5.h"
#include "esub/veskor32.h"
#include "gcrypt_ref.h"

namespace zvl::test {
namespace {

const char* kSubject = "Meet me at the usual place";
const char* kKey = "correct horse battery staple";

std::string MakeToken(const char* subject = kSubject, const char* key = kKey) {
  // 48 digits and the closing zero, which the conversion to std::string relies on.
  char out[49];
  EXPECT_EQ(ksEncryptSubject(subject, key, out), 0);
  return out;
}

std::string Md5Hex(const std::string& text) {
  char out[33];
  EXPECT_EQ(ksMD5Hash(text.c_str(), out), 0);
  return out;
}

// A token built entirely by libgcrypt: IDEA-CFB under MD5(key) of salt + MD5(subject).
std::string GcryToken(const std::string& salt, const std::string& subject, const std::string& key) {
  // Hashing the key gives the 16 bytes IDEA needs, whatever the length of the text. The salt must
  // come first, because feedback carries it forward into the encrypted digest.
  return Hex(GcryIdea(GcryMd5(key), salt + GcryMd5(subject), GCRY_CIPHER_MODE_CFB, true));
}

TEST(EsubLibrary, VersionText) {
  char out[256] = {};
  EXPECT_EQ(ksEsub32DLLVersion(out), 0);
  EXPECT_STREQ(out, "1.0.0");
}

TEST(EsubMd5, Rfc1321TestSuite) {
  // MD5 adds one marker byte and an 8-byte length. The 62-character row thus needs 62 + 9 = 71
  // bytes and spills into a second 64-byte block, while the shorter rows fit in one.
  struct Row {
    const char* text;
    const char* digest;
  } rows[] = {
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
  for (const auto& r : rows) EXPECT_EQ(Md5Hex(r.text), r.digest) << '"' << r.text << '"';
}

TEST(EsubMd5, EveryPaddingBoundaryMatchesLibgcrypt) {
  // Lengths around 56 and 64 bytes (one or two tail blocks) are where padding goes wrong.
  std::string data;
  // The data grows by one byte after each check, so its size equals len and the first round hashes
  // empty data. With 9 bytes of padding, length 55 just fills one block and 56 needs two.
  for (int len = 0; len <= 300; ++len) {
    uint8_t d[16];
    vk_md5(data.data(), data.size(), d);
    ASSERT_EQ(std::string(reinterpret_cast<char*>(d), 16), GcryMd5(data)) << "length " << len;
    // As 37 is odd, the byte values do not repeat within 256 steps, so bytes read from a wrong
    // place change the digest.
    data += static_cast<char>(len * 37 + 11);
  }
}

TEST(EsubMd5, PairOfUnequalLengthsMatchesLibgcrypt) {
  // The pair runs common blocks side by side and finishes the longer message alone.
  for (size_t len1 : {0, 55, 56, 64, 119, 120, 200})
    for (size_t len2 : {0, 1, 63, 64, 130}) {
      // The lengths put the longer message on either side: 200/0 leaves a to finish alone, 55/130
      // leaves b. Different fill letters make swapped inputs or outputs visible.
      const std::string a(len1, 'a'), b(len2, 'b');
      uint8_t d1[16], d2[16];
      vk_md5_pair(a.data(), a.size(), d1, b.data(), b.size(), d2);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(d1), 16), GcryMd5(a)) << len1 << "/" << len2;
      EXPECT_EQ(std::string(reinterpret_cast<char*>(d2), 16), GcryMd5(b)) << len1 << "/" << len2;
    }
}

TEST(EsubIdea, PublishedTestVector) {
  // IDEA works on big-endian 16-bit words, so this vector also catches a slip in byte order.
  const uint8_t key[16] = {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8};
  const uint8_t plain[8] = {0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03};
  const uint8_t cipher[8] = {0x11, 0xFB, 0xED, 0x2B, 0x01, 0x98, 0x6D, 0xE5};
  uint16_t ek[VK_IDEA_SUBKEYS];
  vk_idea_expand(key, ek);
  uint8_t out[8];
  vk_idea_encrypt(ek, plain, out);
  EXPECT_EQ(0, std::memcmp(out, cipher, 8));
}

TEST(EsubIdea, ZeroWordsMatchLibgcrypt) {
  // Zero subkeys and zero data words take the "0 stands for 65536" branch of the multiplication.
  const Bytes keys[] = {
      Bytes(16, '\0'),
      Bytes("\x00\x00\xff\xff\x00\x00\x12\x34\x00\x00\x00\x01\xff\xff\x00\x00", 16),
      GcryMd5("key")};
  // The explicit lengths are needed because a string built from the literal alone would end at its
  // first zero byte. As for the zero words: multiplication is modulo 65537 and 0 stands for 65536,
  // which equals -1 there, so 0 times 0 must give 1, not 0.
  const Bytes blocks[] = {Bytes(8, '\0'), Bytes("\xff\xff\x00\x00\x00\x01\x00\x00", 8),
                          GcryMd5("x").substr(0, 8)};
  for (const auto& k : keys)
    for (const auto& b : blocks) {
      uint16_t ek[VK_IDEA_SUBKEYS];
      vk_idea_expand(reinterpret_cast<const uint8_t*>(k.data()), ek);
      uint8_t out[8];
      vk_idea_encrypt(ek, reinterpret_cast<const uint8_t*>(b.data()), out);
      // Single-block mode compares the bare cipher, so a failure here cannot come from the
      // feedback code.
      EXPECT_EQ(Hex(Bytes(reinterpret_cast<char*>(out), 8)),
                Hex(GcryIdea(k, b, GCRY_CIPHER_MODE_ECB, true)))
          << "key " << Hex(k) << " block " << Hex(b);
    }
}

TEST(EsubIdea, FeedbackModeInUnevenRunsMatchesLibgcrypt) {
  // The register carries over between calls, as when a caller feeds the bytes in pieces.
  const Bytes key = GcryMd5("k"), plain = GcryMd5("a") + GcryMd5("b") + "tail";
  vk_cfb ctx;
  vk_cfb_init(&ctx, reinterpret_cast<const uint8_t*>(key.data()));
  Bytes buf = plain;
  auto* p = reinterpret_cast<uint8_t*>(buf.data());
  // The 36 bytes are cut into runs of 3, 10 and 23. The cuts at 3 and 13 both fall inside an
  // 8-byte block, so the context has to remember its position in the block as well as the
  // register.
  vk_cfb_encrypt(&ctx, p, 3);
  vk_cfb_encrypt(&ctx, p + 3, 10);
  vk_cfb_encrypt(&ctx, p + 13, buf.size() - 13);
  EXPECT_EQ(Hex(buf), Hex(GcryIdea(key, plain, GCRY_CIPHER_MODE_CFB, true)));
  // The two-block shortcut of the token test gives the same last 16 bytes as a full decryption.
  Bytes tail = buf.substr(0, 24);
  vk_cfb_init(&ctx, reinterpret_cast<const uint8_t*>(key.data()));
  // In feedback mode a plain block is its cipher block combined with the encryption of the cipher
  // block before it. Blocks two and three can therefore be recovered without decrypting the first,
  // and the first 8 bytes of tail are left out of the comparison.
  vk_cfb_decrypt_last2(&ctx, reinterpret_cast<uint8_t*>(tail.data()));
  EXPECT_EQ(tail.substr(8), plain.substr(8, 16));
  // Encryption and decryption both move the register on, so each pass starts from a fresh context.
  // The cut at 5 differs from those used for encrypting: the pieces need not match.
  vk_cfb_init(&ctx, reinterpret_cast<const uint8_t*>(key.data()));
  vk_cfb_decrypt(&ctx, p, 5);
  vk_cfb_decrypt(&ctx, p + 5, buf.size() - 5);
  vk_cfb_wipe(&ctx);
  EXPECT_EQ(buf, plain);
  // The wipe must clear the whole context, expanded key included, so it is compared byte by byte
  // with a zeroed one.
  const vk_cfb zero{};
  EXPECT_EQ(0, std::memcmp(&ctx, &zero, sizeof ctx));
}

TEST(EsubToken, IsFortyEightLowerCaseDigitsAndTestsZero) {
  const std::string token = MakeToken();
  ASSERT_EQ(token.size(), 48u);
  EXPECT_TRUE(std::all_of(token.begin(), token.end(),
                          [](char c) { return std::isxdigit(c) && !std::isupper(c); }));
  EXPECT_EQ(ksTestSubject(token.c_str(), kSubject, kKey), 0);
}

TEST(EsubToken, EdgeCases) {
  const std::string token = MakeToken();
  std::string upper = token;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return std::toupper(c); });
  const std::string subject = kSubject;
  std::string otherCase = subject;
  otherCase[0] = static_cast<char>(std::tolower(otherCase[0]));
  struct Row {
    const char* name;
    std::string esub, subject, key;
    bool match;     // 0 expected
    bool minusOne;  // exactly -1 expected (input refused)
  } rows[] = {
      {"same subject and key", token, subject, kKey, true, false},
      {"upper-case digits", upper, subject, kKey, true, false},
      {"empty subject", token, "", kKey, false, true},
      {"empty key", token, subject, "", false, true},
      {"47 characters", token.substr(0, 47), subject, kKey, false, true},
      {"49 characters", token + "0", subject, kKey, false, true},
      {"empty token", "", subject, kKey, false, true},
      {"subject in another case", token, otherCase, kKey, false, false},
      {"subject with a trailing blank", token, subject + " ", kKey, false, false},
      {"another key", token, subject, "correct horse battery stapler", false, false},
      {"key in another case", token, subject, "Correct horse battery staple", false, false},
  };
  for (const auto& r : rows) {
    const int got = ksTestSubject(r.esub.c_str(), r.subject.c_str(), r.key.c_str());
    if (r.match) {
      EXPECT_EQ(got, 0) << r.name;
    } else if (r.minusOne) {
      EXPECT_EQ(got, -1) << r.name;
    } else {
      // Under a wrong key the decrypted digest depends on the token's random salt, so the sign can
      // change from run to run and either is accepted.
      EXPECT_TRUE(got == 1 || got == -1) << r.name << ": " << got;
    }
  }
}

TEST(EsubToken, MismatchGivesTheSignOfTheFirstDifferingDigit) {
  // Compare the subject's hexadecimal digest with what the token decrypts to under the given key.
  for (const char* key : {"k1", "k2", "k3", "k4", "k5", "k6"}) {
    const std::string token = MakeToken();
    const Bytes decrypted = GcryIdea(GcryMd5(key), Unhex(token), GCRY_CIPHER_MODE_CFB, false);
    // The 8 salt bytes are skipped and the digests compared as lower-case text. Digits sort before
    // letters, so text order equals byte order: a subject digest starting "3a" against a decrypted
    // "7f" differs first at 3 and 7 and gives -1.
    const int expected = Hex(GcryMd5(kSubject)) < Hex(decrypted.substr(8)) ? -1 : 1;
    EXPECT_EQ(ksTestSubject(token.c_str(), kSubject, key), expected) << key;
  }
}

TEST(EsubToken, EmptyOrNullInputIsRefusedAndLeavesTheBufferAlone) {
  char out[49];
  for (auto [subject, key] :
       {std::pair<const char*, const char*>{"", "k"}, {"s", ""}, {nullptr, "k"}, {"s", nullptr}}) {
    // The filler shows up a write anywhere in the 49 bytes, even a lone closing zero.
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(ksEncryptSubject(subject, key, out), -1);
    EXPECT_TRUE(std::all_of(out, out + sizeof out, [](char c) { return c == '#'; }));
  }
  EXPECT_EQ(ksTestSubject(MakeToken().c_str(), nullptr, kKey), -1);
  EXPECT_EQ(ksTestSubject(nullptr, kSubject, kKey), -1);
  // The hash function treats null as empty text and returns the digest of nothing, whereas the
  // token functions refuse null.
  EXPECT_EQ(ksMD5Hash(nullptr, out), 0);
  EXPECT_STREQ(out, "d41d8cd98f00b204e9800998ecf8427e");
  // A missing output buffer is refused rather than written through.
  EXPECT_EQ(ksEncryptSubject("s", "k", nullptr), -1);
  EXPECT_EQ(ksMD5Hash("abc", nullptr), -1);
  EXPECT_EQ(ksEsub32DLLVersion(nullptr), -1);
}

TEST(EsubToken, TwoTokensOfOneSubjectDifferFromTheStart) {
  const std::string a = MakeToken(), b = MakeToken();
  // Under one key the first cipher block is the salt combined with a fixed value, so these 16
  // digits differ exactly when the salts do.
  EXPECT_NE(a.substr(0, 16), b.substr(0, 16));  // the random bytes
  EXPECT_NE(a.substr(16), b.substr(16));        // and, through the feedback, the digest part
  EXPECT_EQ(ksTestSubject(a.c_str(), kSubject, kKey), 0);
  EXPECT_EQ(ksTestSubject(b.c_str(), kSubject, kKey), 0);
}

TEST(EsubToken, LongSubjectAndKey) {
  const std::string subject(1023, 's'), key(255, 'k');
  const std::string token = MakeToken(subject.c_str(), key.c_str());
  EXPECT_EQ(ksTestSubject(token.c_str(), subject.c_str(), key.c_str()), 0);
  // All characters are alike, so dropping one changes nothing but the length, and that alone must
  // break the match.
  EXPECT_NE(ksTestSubject(token.c_str(), subject.substr(1).c_str(), key.c_str()), 0);
}

TEST(EsubInterop, LibgcryptTokenIsAccepted) {
  // The salt holds no zero byte, so the plain literal converts to all 8 bytes.
  const std::string token = GcryToken("\x01\x23\x45\x67\x89\xab\xcd\xef", kSubject, kKey);
  EXPECT_EQ(ksTestSubject(token.c_str(), kSubject, kKey), 0);
  EXPECT_NE(ksTestSubject(token.c_str(), kSubject, "other"), 0);
}

TEST(EsubInterop, OurTokenDecryptsWithLibgcryptToTheSubjectDigest) {
  const std::string token = MakeToken();
  // The first 8 decrypted bytes are random salt and cannot be predicted, so only the digest after
  // them is compared.
  const Bytes plain = GcryIdea(GcryMd5(kKey), Unhex(token), GCRY_CIPHER_MODE_CFB, false);
  EXPECT_EQ(Hex(plain.substr(8)), Hex(GcryMd5(kSubject)));
}

TEST(EsubInterop, TokenDigitsAreReadLeniently) {
  // Digit pairs are read as "0x" + pair by a base-16 conversion: a pair that starts with a
  // non-digit reads as 0, and a digit followed by a non-digit reads as that digit. Choose the salt
  // so that the first cipher block is 00 05 ..., then spell those bytes "zz" and "5z".
  const Bytes key = GcryMd5(kKey);
  // The feedback register starts at zero, so the first cipher block is the salt combined by
  // exclusive or with the encryption of a zero block, which is computed here.
  const Bytes e0 = GcryIdea(key, Bytes(8, '\0'), GCRY_CIPHER_MODE_ECB, true);
  Bytes wantedC1("\x00\x05\x10\x20\x30\x40\x50\x60", 8), salt(8, '\0');
  // Combining that value with the wanted block gives the salt; encrypting it cancels the value
  // again and leaves the wanted bytes 00 05 and so on.
  for (int i = 0; i < 8; ++i) salt[i] = static_cast<char>(e0[i] ^ wantedC1[i]);
  std::string token = GcryToken(salt, kSubject, kKey);
  // Confirms the construction before the digits are replaced; otherwise a failure below could not
  // be blamed on the lenient reading.
  ASSERT_EQ(token.substr(0, 4), "0005");
  token.replace(0, 4, "zz5z");
  EXPECT_EQ(ksTestSubject(token.c_str(), kSubject, kKey), 0);
}

}  // namespace
}  // namespace zvl::test
