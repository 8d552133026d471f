// FindKeyId over both back ends' key lists.
#include "pgp/key_lookup.h"
#include "pgp/spgp_engine.h"

#include <gtest/gtest.h>

#include "core/state.h"
#include "pgp/key_list.h"
#include "test_spgp_keys.h"

namespace zvl {
namespace {

// One key as a test writes it. The state words, such as "revoked", go into the SpareText of the
// key list entry.
struct Entry {
  std::string id, user, algorithm, state;
};

class LibraryLookup : public ::testing::Test {
 protected:
  test::StateFixture fixture;
  void SetUp() override {
    St().PData[PD::PgpBackEnd] = "1";
    // Tests that need the other preference overwrite this value and rely on SetUp to put it back
    // for the next test.
    St().Cnf[CnfSec::Global][CnfGlobal::KeyPreference] = "0";  // prefer RSA
    for (int n : {577, 578, 579}) St().LangText[n] = "W" + std::to_string(n);
  }
  // Entries whose properties are already known: the lookup fetches nothing.
  void List(const std::vector<Entry>& entries) {
    auto& pgp = St().pgp;
    // One entry more than there are keys, the shape LoadKeyList leaves behind. Assigning the whole
    // list also wipes the entries of an earlier call within the same test.
    pgp.KeyList.assign(entries.size() + 1, KeyInfo{});
    for (std::size_t i = 0; i < entries.size(); ++i) {
      pgp.KeyList[i].KeyId = entries[i].id;
      pgp.KeyList[i].UserId = entries[i].user;
      pgp.KeyList[i].Algorithm = entries[i].algorithm;
      pgp.KeyList[i].SpareText = entries[i].state;
    }
    pgp.KeyListCount = static_cast<int>(entries.size());
  }
  // The info text works in both directions: a non-empty text on entry asks for report mode, which
  // returns warnings in it. It starts empty here, so this helper tests the ordinary lookup.
  std::string Find(const std::string& user, bool forEncryption) {
    std::string info;
    return FindKeyId(user, forEncryption, info);
  }
};

// A result is the key id, three blanks and the user id in quotes. The search text is compared with
// that form too, so "\"Alice T" can only match where a user id begins: it passes over the first
// Alice and finds Alice Two.
TEST_F(LibraryLookup, ResultFormAndPlainMatching) {
  List({{"0x11111111", "Alice <alice@x.org>", "DSA", ""},
        {"0x22222222", "Alice Two <alice2@x.org>", "RSA", ""}});
  struct Row {
    const char* name;
    std::string user;
    std::string result;
  } rows[] = {
      {"part of a user id, first wins", "alice", "0x11111111   \"Alice <alice@x.org>\""},
      {"key id", "0x22222222", "0x22222222   \"Alice Two <alice2@x.org>\""},
      {"quote starts the user id", "\"Alice T", "0x22222222   \"Alice Two <alice2@x.org>\""},
      {"empty text matches every key", "", "0x11111111   \"Alice <alice@x.org>\""},
      {"nothing", "carol", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(Find(r.user, false), r.result) << r.name;
  // The entries are still in the list; the count alone decides that there are none.
  St().pgp.KeyListCount = 0;
  EXPECT_EQ(Find("alice", false), "") << "empty key list";
}

TEST_F(LibraryLookup, PreferredAlgorithmChoosesAmongSeveralForEncryption) {
  // Both keys hold the same address, so only the algorithm can tell them apart. The preferred RSA
  // key stands second, which shows that for encryption the preference beats the order, while a
  // lookup for other uses takes the first.
  List(
      {{"0x11111111", "Bob <bob@x.org>", "DSA", ""}, {"0x22222222", "Bob <bob@x.org>", "RSA", ""}});
  EXPECT_EQ(Find("bob@x.org", true).substr(0, 10), "0x22222222");
  EXPECT_EQ(Find("bob@x.org", false).substr(0, 10), "0x11111111");
  St().Cnf[CnfSec::Global][CnfGlobal::KeyPreference] =
      "1";  // "DSA (DH, ElGamal)": anything but RSA is preferred
  // "RSAEncryptOnly" counts as something other than RSA: the name is compared as a whole, not by
  // its beginning.
  List({{"0x11111111", "Bob <bob@x.org>", "RSA", ""},
        {"0x22222222", "Bob <bob@x.org>", "RSAEncryptOnly", ""}});
  EXPECT_EQ(Find("bob@x.org", true).substr(0, 10), "0x22222222");
  // None of the preferred kind: the first match.
  List(
      {{"0x11111111", "Bob <bob@x.org>", "RSA", ""}, {"0x22222222", "Bob <bob@x.org>", "RSA", ""}});
  // The preference only chooses among matches and never rejects the last ones left, so two RSA
  // keys still give a result when anything but RSA is preferred.
  EXPECT_EQ(Find("bob@x.org", true).substr(0, 10), "0x11111111");
}

TEST_F(LibraryLookup, AnAddressFindsOnlyKeysHoldingExactlyThatAddress) {
  List({{"0x11111111", "Jim Bob <jimbob@x.org>", "RSA", ""},
        {"0x22222222", "Bob <BOB@x.org>", "RSA", ""},
        {"0x33333333", "bob@x.org", "RSA", ""}});
  for (bool enc : {false, true}) {
    EXPECT_EQ(Find("bob@x.org", enc).substr(0, 10), "0x22222222") << enc;
    EXPECT_EQ(Find("<bob@x.org>", enc).substr(0, 10), "0x22222222") << enc;
  }
  List({{"0x11111111", "Jim Bob <jimbob@x.org>", "RSA", ""}});
  // No key is better than a similar one: the lookup does not fall back to plain matching when no
  // entry holds the address.
  EXPECT_EQ(Find("bob@x.org", true), "");
  EXPECT_EQ(Find("bob@x.org", false), "");
  // A text that is more than an address keeps the plain rule.
  EXPECT_EQ(Find("x.org", false).substr(0, 10), "0x11111111");
  // The name in front makes this more than an address, so it is looked for as a part of the user
  // id.
  EXPECT_EQ(Find("Jim Bob <jimbob@x.org>", false).substr(0, 10), "0x11111111");
}

// The GnuPG back end finds keys by the addresses their user ids hold, in the same words.
TEST(AddressTokens, EveryWholeAddressOfAUserId) {
  // The addresses come out in lower case, in the order they stand, and without the brackets around
  // them. An "@" with nothing before it or nothing after it makes no address, so the last case
  // gives an empty list.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"Bob <Bob@X.org>", {"bob@x.org"}},
      {"bob@x.org (Bob Smith)", {"bob@x.org"}},
      {"Carol carol@y.org", {"carol@y.org"}},
      {"Two <a@b.org> and c@d.org", {"a@b.org", "c@d.org"}},
      {"no address here", {}},
      {"@alone and trailing@", {}},
  };
  for (const auto& [userId, want] : cases) EXPECT_EQ(gpg::AddressTokens(userId), want) << userId;
}

// Older remailer keys carry the address beside the name, without angle brackets.
TEST_F(LibraryLookup, AnAddressIsFoundAsAWholeWordOfTheUserId) {
  const std::pair<const char*, const char*> found[] = {
      {"bob@x.org (Bob Smith)", "bob@x.org"},
      {"Carol carol@y.org", "carol@y.org"},
      {"Dave (dave@z.org)", "DAVE@z.org"},
      {"\"Eve\" eve@w.org, mixmaster", "eve@w.org"},
  };
  for (const auto& [userId, address] : found) {
    List({{"0x11111111", userId, "RSA", ""}});
    for (bool enc : {false, true})
      EXPECT_EQ(Find(address, enc).substr(0, 10), "0x11111111") << userId << " / " << enc;
  }
  for (const char* userId : {"jimbob@x.org (Jim)", "Jim jimbob@x.org", "bob@x.org.uk (Bob)"}) {
    List({{"0x11111111", userId, "RSA", ""}});
    EXPECT_EQ(Find("bob@x.org", true), "") << userId;
  }
}

TEST_F(LibraryLookup, UnusableKeysAreNeverChosenForEncryption) {
  // The last value holds two words, so a state must be recognised among others and not only when
  // it is the whole text.
  for (const char* state : {"revoked", "expired", "disabled", "invalid", "revoked expired"}) {
    List({{"0x11111111", "Bob <bob@x.org>", "RSA", state},
          {"0x22222222", "Bob <bob@x.org>", "DSA", ""}});
    // The first key is RSA, the preferred kind, and is still passed over for the DSA key. Without
    // the encryption flag the same list gives the first key, since its state does not count there.
    EXPECT_EQ(Find("bob@x.org", true).substr(0, 10), "0x22222222") << state;
    EXPECT_EQ(Find("bob@x.org", false).substr(0, 10), "0x11111111") << state;
    List({{"0x11111111", "Bob <bob@x.org>", "RSA", state}});
    // When the only match is unusable the result is empty; it does not come back as a last resort.
    EXPECT_EQ(Find("bob@x.org", true), "") << state;
  }
}

TEST_F(LibraryLookup, NymServerSendAndConfigAddressesStandForEachOther) {
  List({{"0x11111111", "Nym Config <config@Nym.Example.net>", "RSA", ""}});
  // The key holds only the "config" address, yet a search for "send" at the same domain finds it,
  // in either use. The pair works the other way round as well, as the "send" key below shows.
  EXPECT_EQ(Find("send@Nym.Example.net", false).substr(0, 10), "0x11111111");
  EXPECT_EQ(Find("SEND@Nym.Example.net", true).substr(0, 10), "0x11111111");
  List({{"0x11111111", "Nym <send@nym.net>", "RSA", ""}});
  EXPECT_EQ(Find("config@nym.net", false).substr(0, 10), "0x11111111");
  List({{"0x11111111", "Nym <config@nymnet>", "RSA", ""}});
  EXPECT_EQ(Find("send@nymnet", false), "") << "no dot: no alternate";
}

TEST_F(LibraryLookup, ReportModeWarnsAboutSeveralKeysOfOneKind) {
  List({{"0x11111111", "R <r@x.org>", "RSA", ""},
        {"0x22222222", "R <r@x.org>", "RSA", ""},
        {"0x33333333", "R <r@x.org>", "DSA", ""}});
  // Any text on entry switches reports on. It is replaced and not added to: the "X" is gone from
  // each result below, even when there is nothing to warn about.
  std::string info = "X";
  // In report mode the search goes on to the end of the list and returns the last match, where the
  // ordinary lookup returns the first.
  EXPECT_EQ(FindKeyId("r@x.org", false, info).substr(0, 10), "0x33333333") << "the last match";
  // Two RSA keys give message 578, followed by the search text. The single DSA key adds nothing,
  // because the warning needs two of the same kind.
  EXPECT_EQ(info, "W578 r@x.org\r\n");
  List({{"0x11111111", "R <r@x.org>", "DSA", ""}, {"0x22222222", "R <r@x.org>", "DSA", ""}});
  info = "X";
  FindKeyId("r@x.org", false, info);
  // Two keys that are both DSA have a message of their own, 579.
  EXPECT_EQ(info, "W579 r@x.org\r\n");
  // One key of each kind is no reason for a warning, although both hold the address.
  List({{"0x11111111", "R <r@x.org>", "RSA", ""}, {"0x22222222", "R <r@x.org>", "DSA", ""}});
  info = "X";
  FindKeyId("r@x.org", false, info);
  EXPECT_EQ(info, "");
}

class ProgramLookup : public LibraryLookup {
 protected:
  void SetUp() override {
    // Runs first because it selects the library back end, which the next line then replaces.
    LibraryLookup::SetUp();
    St().PData[PD::PgpBackEnd] = "0";
  }
  void Lines(const std::vector<std::string>& lines) {
    // The same 1001 places that a real listing leaves. Lines from an earlier call are blanked, and
    // the count is stored as text just as ListKeysWithPgp stores it.
    St().PubKeys.assign(1001, "");
    for (std::size_t i = 0; i < lines.size(); ++i) St().PubKeys[i] = lines[i];
    St().PData[PD::KeyListCount] = std::to_string(lines.size());
  }
};

// These two lines differ in size, id and date but share the user id, so in the tests below the
// date alone decides: 1998/02/10 beats 1996/05/01.
const std::string kOld = "pub  1024/11111111 1996/05/01 Bob <bob@x.org>";
const std::string kNew = "pub  2048/22222222 1998/02/10 Bob <bob@x.org>";

TEST_F(ProgramLookup, TheNewestKeyWinsWhateverTheOrder) {
  Lines({kOld, kNew});
  EXPECT_EQ(Find("bob", false), kNew);
  Lines({kNew, kOld});
  EXPECT_EQ(Find("bob", false), kNew);
  // A line without a proper date never replaces an earlier match.
  Lines({kOld, "pub  2048/33333333 98/02/10   Bob <bob@x.org>"});
  EXPECT_EQ(Find("bob", false), kOld);
  EXPECT_EQ(Find("0x22222222", false), "");
  Lines({kOld, kNew});
  // The list line shows the id as "2048/22222222", without "0x", so the prefix of the search text
  // has to be left out of the comparison.
  EXPECT_EQ(Find("0x22222222", false), kNew);
}

TEST_F(ProgramLookup, ReportModeWarnsOnlyWhenALaterLineReplacesTheResult) {
  // With the newest line first, the older one matches too but replaces nothing, so there is no
  // warning. The reversed order makes the second line take over and brings message 577.
  Lines({kNew, kOld});
  std::string info = "X";
  FindKeyId("bob", false, info);
  EXPECT_EQ(info, "");
  Lines({kOld, kNew});
  info = "X";
  FindKeyId("bob", false, info);
  EXPECT_EQ(info, "W577 bob\r\n");
}

TEST_F(ProgramLookup, AnAddressFindsOnlyTheExactAddress) {
  // Jim Bob's line is newer than the wanted one, so plain matching would choose it by date. The
  // revoked line is newer still, but it holds no address and must not win either.
  Lines({"pub  1024/11111111 1999/05/01 Jim Bob <jimbob@x.org>", kOld,
         "pub  1024/44444444 2001/05/01 *** KEY REVOKED ***"});
  EXPECT_EQ(Find("bob@x.org", false), kOld);
  EXPECT_EQ(Find("<BOB@X.ORG>", false), kOld);
  Lines({"pub  1024/11111111 1999/05/01 Jim Bob <jimbob@x.org>"});
  EXPECT_EQ(Find("bob@x.org", false), "");
  Lines({"pub  1024/11111111 1999/05/01 Nym <config@nym.net>"});
  // The rule that "send" and "config" stand for each other holds for this back end as well.
  EXPECT_EQ(Find("send@nym.net", false), St().PubKeys[0]);
  // The address beside a name, without angle brackets, is found as a whole word.
  Lines({"pub  1024/55555555 1999/05/01 bob@x.org (Bob Smith)"});
  EXPECT_EQ(Find("bob@x.org", false), St().PubKeys[0]);
  Lines({"pub  1024/55555555 1999/05/01 Carol carol@y.org"});
  EXPECT_EQ(Find("Carol@Y.org", false), St().PubKeys[0]);
  Lines({"pub  1024/55555555 1999/05/01 Jim jimbob@x.org"});
  EXPECT_EQ(Find("bob@x.org", false), "");
}

// With a real ring: the properties fetched for an encryption lookup stay in the key list, and
// GnuPG's revoked and expired keys are passed over.
TEST(KeyLookupOnRing, EncryptionLookupFetchesPropertiesAndSkipsUnusableKeys) {
  auto& keys = test::Keys();
  test::StateFixture fixture;
  St().PData[PD::PgpBackEnd] = "1";
  LoadKeyList();
  ASSERT_EQ(St().pgp.KeyListCount, 6);
  std::string info;
  // Without encryption the revoked key is still found, which proves that the empty result after it
  // comes from its state and not from a failed search.
  EXPECT_EQ(FindKeyId("old@x.org", false, info).substr(0, 10),
            test::GnupgHome::KeyIdOf(keys.revoked));
  EXPECT_EQ(FindKeyId("old@x.org", true, info), "");
  EXPECT_EQ(FindKeyId("bob@y.org", true, info), "");
  EXPECT_EQ(FindKeyId("remailer@x.org", true, info).substr(0, 10),
            test::GnupgHome::KeyIdOf(keys.remailer));
  // An empty algorithm marks an entry whose properties were never fetched.
  int withProperties = 0;
  for (int i = 0; i < St().pgp.KeyListCount; ++i)
    withProperties += St().pgp.KeyList[i].Algorithm.empty() ? 0 : 1;
  // One key for each of the three addresses looked up for encryption. The other three stay as
  // loaded, so properties are fetched only for the keys that match, including those then passed
  // over.
  EXPECT_EQ(withProperties, 3);
}

}  // namespace
}  // namespace zvl
