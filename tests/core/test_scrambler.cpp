/*
 * Checks that a scrambled secret comes back under its own key and gives the empty text when the
 * key is wrong or the stored form is damaged. ScrambleSecret works in both directions and chooses
 * by the "@@@" prefix, while ScrambleToStored and StoredToPlain go one way each. The last two
 * tests cover the key file that ConfigScrambleKey makes in the data folder and reads again in
 * later runs.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "core/scrambler.h"
#include "core/state.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

// Drawn anew in each run, so the tests that use it compare lengths, patterns and read-back text,
// not fixed enciphered bytes.
const std::string kKey = NewScrambleKey();

TEST(Scrambler, StoredFormHasThePrefixNonceTextAndALongCheck) {
  std::string stored = ScrambleSecret("0123456789", kKey);
  // "@@@Z", 12 nonce bytes, the 10 enciphered bytes and a 16-byte check, in hex.
  EXPECT_EQ(stored.size(), 4u + 2 * (12 + 10 + 16));
  // 38 bytes at two hex digits each give the 76 digits, 80 characters with the prefix.
  EXPECT_TRUE(std::regex_match(stored, std::regex("@@@Z[0-9A-F]{76}"))) << stored;
  EXPECT_EQ(ScrambleSecret(stored, kKey), "0123456789");
}

TEST(Scrambler, TheShortFormOfEarlierVersionsStillReads) {
  std::string key(32, '\0');
  // The stored text below belongs to the key bytes 1 to 32, so the key is built here.
  for (int i = 0; i < 32; ++i) key[i] = static_cast<char>(i + 1);
  // Written by an earlier version (16-bit salt, one check byte) under this key.
  const std::string old = "@@@1234468FFA313BA9A253";
  EXPECT_EQ(StoredToPlain(old, key), "hunter2");
  // A fixed other key: with a random one the one-byte check would let 1 run in 256 through.
  std::string other = key;
  other[0] = 'x';
  EXPECT_EQ(StoredToPlain(old, other), "") << "another key";
  EXPECT_EQ(ScrambleToStored("hunter2", key).substr(0, 4), "@@@Z")
      << "written anew in the long form";
}

TEST(Scrambler, NoDamagedCellOrWrongKeyGivesAWrongSecret) {
  // With a one-byte check about 1 in 256 of these decrypted to a wrong password.
  const std::string stored = ScrambleSecret("password", kKey);
  const char digits[] = "0123456789ABCDEF";
  int tried = 0;
  // Starts behind the four prefix characters. The replacement is again a hex digit, so the text
  // stays well formed and the check has to reject it.
  for (std::size_t at = 4; at < stored.size(); ++at) {
    for (char d : std::string(digits)) {
      if (d == stored[at]) continue;
      std::string damaged = stored;
      damaged[at] = d;
      ASSERT_EQ(StoredToPlain(damaged, kKey), "") << damaged;
      ++tried;
    }
  }
  for (int i = 0; i < 2000; ++i, ++tried)
    ASSERT_EQ(StoredToPlain(stored, NewScrambleKey()), "") << "a wrong key";
  // The 8-letter secret takes 12 + 8 + 16 = 36 bytes, or 72 digits; 15 other digits at each place
  // make 1080 tries, and the 2000 wrong keys bring the count to 3080.
  EXPECT_GT(tried, 3000);
}

TEST(Scrambler, EachScramblingDrawsANewSaltAndBothReadBack) {
  std::string a = ScrambleSecret("secret passphrase", kKey);
  std::string b = ScrambleSecret("secret passphrase", kKey);
  std::string c = ScrambleSecret("secret passphrase", kKey);
  EXPECT_TRUE(a != b || b != c) << "three equal salts in a row";
  for (const auto& s : {a, b, c}) EXPECT_EQ(ScrambleSecret(s, kKey), "secret passphrase");
}

TEST(Scrambler, AStoredFormThatDoesNotCheckOutGivesTheEmptyText) {
  std::string stored = ScrambleSecret("password", kKey);
  // Two digits are one whole byte, so what remains is still valid hex.
  EXPECT_EQ(ScrambleSecret(stored.substr(0, stored.size() - 2), kKey), "") << "cut short";
  EXPECT_EQ(ScrambleSecret("@@@12XYZZ", kKey), "") << "not hex";
  EXPECT_EQ(ScrambleSecret("@@@123", kKey), "") << "too short";
  EXPECT_EQ(ScrambleSecret("@@@Z12", kKey), "") << "too short for the long form";
}

TEST(Scrambler, EmptyTextPrefixAloneOrNoKeyGiveTheEmptyText) {
  std::string stored = ScrambleSecret("x", kKey);
  EXPECT_EQ(ScrambleSecret("", kKey), "");
  EXPECT_EQ(ScrambleSecret("@@@", kKey), "");
  EXPECT_EQ(ScrambleSecret("x", ""), "");
  EXPECT_EQ(ScrambleSecret(stored, ""), "");
}

TEST(Scrambler, APlainSecretBeginningWithThePrefixSurvivesTheDirectRoad) {
  // ScrambleSecret would take this text for a stored form and try to read it; ScrambleToStored
  // enciphers it whatever it begins with.
  std::string stored = ScrambleToStored("@@@weird", kKey);
  EXPECT_EQ(stored.compare(0, 3, "@@@"), 0);
  EXPECT_EQ(StoredToPlain(stored, kKey), "@@@weird");
  EXPECT_EQ(ScrambleSecret(stored, kKey), "@@@weird");
  EXPECT_EQ(StoredToPlain("plain", kKey), "") << "not a stored form";
}

TEST(ScrambleKey, MadeOnFirstUseWithMode0600AndKeptAfterwards) {
  test::StateFixture f;
  std::string err;
  std::string key = ConfigScrambleKey(&err);
  ASSERT_EQ(key.size(), 32u) << err;
  auto path = f.dir / kScrambleKeyFileName;
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string bytes = f.dir.Read(kScrambleKeyFileName);

  // With the state cleared and DataDir set to the same folder, the second call must arrive at the
  // key the first one left in the file.
  ResetState();  // a new run
  St().DataDir = f.dir.path();
  EXPECT_EQ(ConfigScrambleKey(), key);
  EXPECT_EQ(f.dir.Read(kScrambleKeyFileName), bytes);
}

// A new key written over the damaged file would not open secrets scrambled under the old one, so
// the caller gets an error text and the file keeps its bytes.
TEST(ScrambleKey, ADamagedKeyFileGivesNoKeyAndIsLeftAlone) {
  test::StateFixture f;
  f.dir.Write(kScrambleKeyFileName, "not a key\r\n");
  std::string err;
  EXPECT_EQ(ConfigScrambleKey(&err), "");
  EXPECT_NE(err, "");
  EXPECT_EQ(f.dir.Read(kScrambleKeyFileName), "not a key\r\n");
}

}  // namespace
}  // namespace zvl
