#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "core/scrambler.h"
#include "core/state.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

const std::string kKey = NewScrambleKey();

TEST(Scrambler, StoredFormHasThePrefixSaltAndTwoDigitsPerByte) {
  std::string stored = ScrambleSecret("0123456789", kKey);
  EXPECT_EQ(stored.size(), 29u);
  EXPECT_TRUE(std::regex_match(stored, std::regex("@@@[0-9A-F]{26}"))) << stored;
  EXPECT_EQ(ScrambleSecret(stored, kKey), "0123456789");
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
  int mismatches = 0;
  for (int i = 0; i < 20; ++i) mismatches += ScrambleSecret(stored, NewScrambleKey()).empty();
  EXPECT_GE(mismatches, 18) << "another key passes the one-byte check only by chance";

  std::string damaged = stored;
  damaged[8] = damaged[8] == '0' ? '1' : '0';
  std::string flipped = stored;
  flipped[3] = flipped[3] == '0' ? '1' : '0';  // the salt
  EXPECT_NE(ScrambleSecret(damaged, kKey), "password");
  EXPECT_NE(ScrambleSecret(flipped, kKey), "password");
  EXPECT_EQ(ScrambleSecret("@@@12XYZZ", kKey), "") << "not hex";
  EXPECT_EQ(ScrambleSecret("@@@123", kKey), "") << "too short";
}

TEST(Scrambler, EmptyTextPrefixAloneOrNoKeyGiveTheEmptyText) {
  std::string stored = ScrambleSecret("x", kKey);
  EXPECT_EQ(ScrambleSecret("", kKey), "");
  EXPECT_EQ(ScrambleSecret("@@@", kKey), "");
  EXPECT_EQ(ScrambleSecret("x", ""), "");
  EXPECT_EQ(ScrambleSecret(stored, ""), "");
}

TEST(Scrambler, APlainSecretBeginningWithThePrefixSurvivesTheDirectRoad) {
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

  ResetState();  // a new run
  St().DataDir = f.dir.path();
  EXPECT_EQ(ConfigScrambleKey(), key);
  EXPECT_EQ(f.dir.Read(kScrambleKeyFileName), bytes);
}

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
