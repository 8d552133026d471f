// The PGP library's result texts turned into records.
#include "pgp/pgp_results.h"

#include <gtest/gtest.h>

#include "core/state.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

// Joins fields with tabs the way the library hands them over. The separator depends on whether
// anything has been written yet, so an empty first field would lose its tab and shift the rest:
// {"", "a"} gives "a". The callers here therefore start with a non-empty field.
std::string Tabs(std::initializer_list<const char*> fields) {
  std::string out;
  for (const char* f : fields) out += (out.empty() ? "" : "\t") + std::string(f);
  return out;
}

TEST(SignatureResult, FieldsInOrder) {
  // Fields are read by position: 0 is the status code, 1 the detail, 2 the signer, 3 the date, 4
  // the number, 7 the validity code. Blanks around the detail are cut, and the text after the
  // first line end must not leak into the last field.
  SignatureInfo s =
      ParseSignatureResult(Tabs({"0", " 0x1A2B3C4D ", "Alice <a@b.org>", "2020-01-01 00:00:01 GMT",
                                 "42", "1", "1", "3", "0", "1", "0"}) +
                           "\r\nignored second line");
  EXPECT_EQ(s.Status, "SIGNED_GOOD");
  EXPECT_EQ(s.SignerDetail, "0x1A2B3C4D");
  EXPECT_EQ(s.Signer, "Alice <a@b.org>");
  EXPECT_EQ(s.SignatureDate, "2020-01-01 00:00:01 GMT");
  EXPECT_EQ(s.SpareNumber, 42);
  EXPECT_TRUE(s.SpareFlag);
  EXPECT_TRUE(s.Valid);
  EXPECT_EQ(s.Validity, "Complete");
  EXPECT_FALSE(s.KeyRevoked);
  EXPECT_TRUE(s.KeyDisabled);
  EXPECT_FALSE(s.KeyExpired);
}

TEST(SignatureResult, CodeTables) {
  // Status and validity codes have separate tables. A validity code outside its table, such as
  // "9", falls back to "Unknown", the same word as "0".
  struct Row {
    const char* status;
    const char* statusWord;
    const char* validity;
    const char* validityWord;
  } rows[] = {
      {"0", "SIGNED_GOOD", "0", "Unknown"},    {"2", "SIGNED_BAD", "1", "Invalid"},
      {"3", "SIGNED_NO_KEY", "2", "Marginal"}, {"0", "SIGNED_GOOD", "3", "Complete"},
      {"0", "SIGNED_GOOD", "9", "Unknown"},
  };
  for (const auto& r : rows) {
    // Validity is the eighth field, so the row can stop there; the three key flags are absent and
    // the record is still filled.
    SignatureInfo s =
        ParseSignatureResult(Tabs({r.status, "d", "s", "t", "0", "0", "0", r.validity}));
    EXPECT_EQ(s.Status, r.statusWord) << r.status;
    EXPECT_EQ(s.Validity, r.validityWord) << r.validity;
  }
}

TEST(SignatureResult, NotSignedLeavesEverythingElseEmpty) {
  // Four ways to end up unsigned: no text, code "1" with all other fields filled, a code not in
  // the table, and blanks. The second matters most: a signer sent along with "1" has to be
  // dropped, or a caller would show a name for an unsigned message.
  for (const std::string& text :
       {std::string(""), Tabs({"1", "0x1", "Signer", "date", "5", "1", "1", "3", "1", "1", "1"}),
        std::string("7"), std::string("   ")}) {
    SignatureInfo s = ParseSignatureResult(text);
    EXPECT_EQ(s.Status, "SIGNED_NOT") << text;
    EXPECT_EQ(s.Signer, "");
    EXPECT_EQ(s.SignerDetail, "");
    EXPECT_EQ(s.Validity, "");
    EXPECT_FALSE(s.Valid || s.KeyRevoked || s.KeyDisabled || s.KeyExpired);
  }
}

TEST(SignatureResult, NothingAfterTheFirstNulIsRead) {
  // The NUL has to be added as a one-character string, since a "\0" literal would be taken as
  // empty. What remains to be parsed is "0", "d", "s", so each field from the date on is absent.
  std::string text = Tabs({"0", "d", "s"}) + std::string(1, '\0') + "\tgarbage\t1\t1";
  SignatureInfo s = ParseSignatureResult(text);
  EXPECT_EQ(s.Signer, "s");
  EXPECT_EQ(s.SignatureDate, "");
  EXPECT_FALSE(s.Valid);
  EXPECT_EQ(s.Validity, "");  // field 8 absent: left empty, not "Unknown"
}

TEST(SignatureResult, AWholeNumberFieldThatIsNotOneReadsZero) {
  // Text without a number reads as 0 and does not fail, while a minus sign is kept.
  EXPECT_EQ(ParseSignatureResult(Tabs({"0", "d", "s", "t", "abc"})).SpareNumber, 0);
  EXPECT_EQ(ParseSignatureResult(Tabs({"0", "d", "s", "t", "-7"})).SpareNumber, -7);
}

TEST(KeyProperties, FieldsAndCodeWords) {
  // Positions 7, 8 and 9 hold the trust, validity and algorithm codes, each turned into a word by
  // its own table: "7" is Ultimate, "3" is Complete, "1" is RSA.
  KeyInfo k = ParseKeyProperties(Tabs({"1", "0x1A2B3C4D", "Alice <a@b.org>", "2048", "2020-01-01",
                                       "spare", "AB12 CD34", "7", "3", "1"}));
  EXPECT_TRUE(k.IsPrivate);
  EXPECT_EQ(k.KeyId, "0x1A2B3C4D");
  EXPECT_EQ(k.UserId, "Alice <a@b.org>");
  EXPECT_EQ(k.Bits, "2048");
  EXPECT_EQ(k.Created, "2020-01-01");
  EXPECT_EQ(k.SpareText, "spare");
  EXPECT_EQ(k.Fingerprint, "AB12 CD34");
  EXPECT_EQ(k.Trust, "Ultimate");
  EXPECT_EQ(k.Validity, "Complete");
  EXPECT_EQ(k.Algorithm, "RSA");
}

TEST(KeyProperties, CodeTables) {
  // One code is put into all three fields, because the same digit means different things in each:
  // "5" is Marginal trust, Unknown validity and DSA. The "x" row shows that text which is no
  // number is not taken for 0, as its trust is "Unknown" and not "Undefined".
  struct Row {
    const char* code;
    const char* trust;
    const char* validity;
    const char* algorithm;
  } rows[] = {
      {"0", "Undefined", "Unknown", "Invalid"},     {"1", "Unknown", "Invalid", "RSA"},
      {"2", "Never", "Marginal", "RSAEncryptOnly"}, {"3", "Unknown", "Complete", "RSASignOnly"},
      {"4", "Unknown", "Unknown", "ElGamal"},       {"5", "Marginal", "Unknown", "DSA"},
      {"6", "Complete", "Unknown", "Invalid"},      {"7", "Ultimate", "Unknown", "Invalid"},
      {"x", "Unknown", "Unknown", "Invalid"},
  };
  for (const auto& r : rows) {
    KeyInfo k =
        ParseKeyProperties(Tabs({"0", "id", "u", "1", "c", "s", "f", r.code, r.code, r.code}));
    EXPECT_EQ(k.Trust, r.trust) << r.code;
    EXPECT_EQ(k.Validity, r.validity) << r.code;
    EXPECT_EQ(k.Algorithm, r.algorithm) << r.code;
  }
}

TEST(KeyProperties, ShortOrPartialTexts) {
  // Two fields are too little for a key: even with a leading "1" the record stays empty, private
  // flag included. Three fields, as in the text after the loop, are enough.
  for (const std::string& text : {std::string(""), std::string("  1\t2  "), std::string("1\t23")}) {
    KeyInfo k = ParseKeyProperties(text);
    EXPECT_FALSE(k.IsPrivate) << text;
    EXPECT_EQ(k.KeyId, "") << text;
  }
  // Fields that are not there leave the words empty: an unknown algorithm, not "Invalid".
  KeyInfo k = ParseKeyProperties(Tabs({"1", "0x1A2B3C4D", "Alice"}));
  EXPECT_TRUE(k.IsPrivate);
  EXPECT_EQ(k.UserId, "Alice");
  EXPECT_EQ(k.Algorithm, "");
  EXPECT_EQ(k.Trust, "");
}

// ParseKeyList leaves its result in St().pgp, so the tests read KeyList and KeyListCount from
// there after the call.
class KeyListText : public ::testing::Test {
 protected:
  test::StateFixture state;
};

TEST_F(KeyListText, FillsEntriesFromCountedLines) {
  std::string text = "1\t0x11111111\tAlice <a@b.org>\r\n0\t 0x22222222 \t Bob \r\n";
  EXPECT_EQ(CountLines(text), 2);
  // The count goes in as an upper limit and also sizes the list, which gets one element more than
  // the count.
  ParseKeyList(text, CountLines(text));
  auto& pgp = St().pgp;
  ASSERT_EQ(pgp.KeyListCount, 2);
  ASSERT_EQ(pgp.KeyList.size(), 3u);  // indices 0 to count
  EXPECT_TRUE(pgp.KeyList[0].IsPrivate);
  EXPECT_EQ(pgp.KeyList[0].KeyId, "0x11111111");
  EXPECT_EQ(pgp.KeyList[0].UserId, "Alice <a@b.org>");
  EXPECT_FALSE(pgp.KeyList[1].IsPrivate);
  EXPECT_EQ(pgp.KeyList[1].KeyId, "0x22222222");
  EXPECT_EQ(pgp.KeyList[1].UserId, "Bob");
  EXPECT_EQ(pgp.KeyList[1].Algorithm, "");
}

TEST_F(KeyListText, ALastLineWithoutLineEndIsNotRead) {
  std::string text = "1\t0x11111111\tAlice\r\n0\t0x22222222\tBob";
  // The limit allows two entries, but a line counts once its line end is there, so Bob is dropped
  // and KeyListCount reports one.
  ParseKeyList(text, 2);
  EXPECT_EQ(St().pgp.KeyListCount, 1);
}

TEST_F(KeyListText, NothingAfterTheFirstNulIsRead) {
  std::string text = "1\t0x11111111\tAlice\r\n" + std::string(1, '\0') + "0\t0x2\tBob\r\n";
  EXPECT_EQ(CountLines(text), 1);
  // KeyList is sized from the argument (5 + 1 = 6) while KeyListCount follows the lines really
  // read. Code that walks the list has to stop at KeyListCount, as the elements behind it are
  // blank.
  ParseKeyList(text, 5);
  EXPECT_EQ(St().pgp.KeyListCount, 1);
  EXPECT_EQ(St().pgp.KeyList.size(), 6u);
}

TEST_F(KeyListText, StopsAfterTheCount) {
  // The limit also cuts a longer text: the third complete line is left unread.
  ParseKeyList("1\ta\tA\r\n1\tb\tB\r\n1\tc\tC\r\n", 2);
  EXPECT_EQ(St().pgp.KeyListCount, 2);
  EXPECT_EQ(St().pgp.KeyList[1].KeyId, "b");
}

}  // namespace
}  // namespace zvl
