#include <gtest/gtest.h>

#include <functional>

#include "core/state.h"
#include "pgp/mix_keys.h"
#include "pgp/mix_list.h"
#include "platform/files.h"
#include "support/mix_key_page.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

// A failed read is reported with the fixture's name and the test goes on with whatever bytes were
// read. EXPECT is needed because gtest's ASSERT macros return without a value and cannot be used
// in a function that returns a string.
std::string Fixture(const std::string& name) {
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes(fs::path(ZVL_SOURCE_DIR) / "tests/pgp/fixtures/mix" / name, bytes))
      << name;
  return bytes;
}

// Text written with "\n" (or a CR LF fixture) in the line end under test.
std::string Eol(const std::string& text, const std::string& eol) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A CR is dropped only when an LF follows, so text that already has CR LF ends does not gain a
    // second CR. A lone CR stays, which matters for the "\r\r" separators in message texts:
    // "T182\r\repsilon" comes out unchanged.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i] == '\n' ? eol : std::string(1, text[i]);
  }
  return out;
}

const std::string kAlphaEntry =
    "alpha alpha@ex.org AAAA1111 2.0.4 MN\n\n-----Begin Mix "
    "Key-----\nAAAA1111\na1a1a1a1a1a1a1a1\na2a2a2a2\n"
    "-----End Mix Key-----\n\n";
const std::string kBetaEntry =
    "beta beta@ex.org BBBB2222 2.0.4 M\n\n-----Begin Mix Key-----\nBBBB2222\nb1b1b1b1b1b1b1b1\n"
    "-----End Mix Key-----\n\n";
// Only name, address and key id, the fewest fields a valid line can have. This entry shows that a
// missing version and missing flags do not cost a remailer its key block.
const std::string kGammaEntry =
    "gamma gamma@ex.org CCCC3333\n\n-----Begin Mix Key-----\nCCCC3333\nc1c1c1c1c1c1c1c1\n-----End "
    "Mix Key-----\n\n";
const std::string kDeltaLine = "delta delta@ex.org DDDD4444 2.0.5 N";
// Built from kDeltaLine, which must stay defined above it: namespace-scope objects in one source
// file are initialised in the order they are written.
const std::string kDeltaEntry =
    kDeltaLine +
    "\n\n-----Begin Mix Key-----\nDDDD4444\nd1d1d1d1d1d1d1d1\n-----End Mix Key-----\n\n";
const std::string kEpsilonEntry =
    "epsilon epsilon@ex.org EEEE5555 2.0.5\n\n-----Begin Mix Key-----\nEEEE5555\ne1e1e1e1e1e1e1e1\n"
    "-----End Mix Key-----\n\n";

// The key text as callers hand it over: the entry with CR LF ends, without the final empty line.
std::string KeyText(const std::string& entry) {
  // Entries must have plain "\n" ends here. Cutting one character from a CR LF entry would take
  // only the LF and leave a stray CR at the end.
  return Eol(entry.substr(0, entry.size() - 1), "\r\n");
}

// The fixture list and key ring, written with the line end under test.
class MixKeyFiles : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    eol = GetParam();
    list = fx.dir.Write("mix/type2.lis", Eol(Fixture("type2.lis"), eol));
    ring = fx.dir.Write("mix/pubring.mix", Eol(Fixture("pubring.mix"), eol));
    auto& s = St();
    // Short tokens stand in for the real language texts, so an assertion can tell exactly which
    // text was used and where it was placed in a message.
    s.LangText[LangId::Error] = "T4";
    s.LangText[LangId::UnableUpdateMixmasterFiles] = "T17";
    s.LangText[LangId::NewEntry] = "T180";
    s.LangText[LangId::MixmasterKeyImport] = "T181";
    s.LangText[LangId::AddNewMixmasterRemailerKey] = "T182";
    s.LangText[LangId::ThisMixmasterKeyStored] = "T183";
    s.LangText[LangId::ListEntryKeyMixmasterRemailer] = "T388";
  }
  // The text with the line end under test and the real keys in place of the fake ones.
  std::string E(const std::string& text) const {
    // Line ends are reduced to "\n" before the search because some of the fake texts span two
    // lines joined by "\n". With CR LF still in place alpha's two key lines would not be found.
    std::string t = Eol(text, "\n");
    for (const auto& [from, to] : real) {
      // The position moves past the inserted text, so a replacement is never searched again, even
      // if it happened to contain the fake text.
      for (std::size_t at = 0; (at = t.find(from, at)) != std::string::npos; at += to.size())
        t.replace(at, from.size(), to);
    }
    return Eol(t, eol);
  }
  std::string ListNow() const { return fx.dir.Read("mix/type2.lis"); }
  std::string RingNow() const { return fx.dir.Read("mix/pubring.mix"); }

  test::StateFixture fx;
  std::string eol;
  fs::path list, ring;
  std::vector<std::pair<std::string, std::string>> real;  // fake text -> real key text
};

// What a rewrite leaves of the type2.lis fixture when no remailer changes. Tests that add a
// remailer append its line to this.
const std::string kCleanList =
    "alpha alpha@ex.org AAAA1111 2.0.4 MN\nbeta beta@ex.org BBBB2222 2.0.4 M\ngamma gamma@ex.org "
    "CCCC3333\n";

TEST_P(MixKeyFiles, AddingNewRemailerAppendsAndKeepsEveryOtherEntry) {
  // FindMixRemailer takes its path from the configuration while AddMixKey is handed paths, so both
  // have to point at the same file for the cache check below to mean anything.
  St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder] = list.parent_path().string();
  St().Cnf[CnfSec::Remailers][CnfRemailers::MixListFile] = "type2.lis";
  std::string id = "delta";
  MixRemailer r;
  ASSERT_EQ(FindMixRemailer(id, r), 0);  // loads the cache

  ASSERT_TRUE(AddMixKey(KeyText(kDeltaEntry), list, ring, false));
  // The comment and blank lines go; gamma's three-field line keeps its key block.
  EXPECT_EQ(ListNow(), E(kCleanList + kDeltaLine + "\n"));
  EXPECT_EQ(RingNow(), E(kAlphaEntry + kBetaEntry + kGammaEntry + kDeltaEntry));
  EXPECT_EQ(FindMixRemailer(id, r), 4);  // our own rewrite dropped the cache

  // Adding the same key again must change nothing: the line and the block are replaced where they
  // stand, not appended a second time.
  ASSERT_TRUE(AddMixKey(KeyText(kDeltaEntry), list, ring, false));
  EXPECT_EQ(ListNow(), E(kCleanList + kDeltaLine + "\n"));
  EXPECT_EQ(RingNow(), E(kAlphaEntry + kBetaEntry + kGammaEntry + kDeltaEntry));
  EXPECT_EQ(fx.ui.asked.size(), 0u);
}

// A line with leading blanks can be found by its address but not by its name. Trimming during the
// rewrite therefore makes alpha reachable by name, which the lookup at the end confirms.
TEST_P(MixKeyFiles, ListLinesWithBlanksAroundThemAreWrittenBackTrimmed) {
  const std::string indented =
      "  alpha alpha@ex.org AAAA1111 2.0.4 MN  \nbeta beta@ex.org BBBB2222 2.0.4 M\n";
  fx.dir.Write("mix/type2.lis", E(indented));
  ASSERT_TRUE(AddMixKey(KeyText(kDeltaEntry), list, ring, false));
  EXPECT_EQ(ListNow(),
            E("alpha alpha@ex.org AAAA1111 2.0.4 MN\nbeta beta@ex.org BBBB2222 2.0.4 M\n" +
              kDeltaLine + "\n"));
  St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder] = list.parent_path().string();
  St().Cnf[CnfSec::Remailers][CnfRemailers::MixListFile] = "type2.lis";
  std::string id = "alpha";
  MixRemailer r;
  EXPECT_GT(FindMixRemailer(id, r), 0) << "found by its name again";
}

// The files are found without regard to case, as the set-up check finds them: lookups read
// them and a key import rewrites them, never making a second pair beside them.
TEST_P(MixKeyFiles, FilesOfAnotherCaseAreFoundAndRewrittenInPlace) {
  fs::rename(list, list.parent_path() / "TYPE2.LIS");
  fs::rename(ring, ring.parent_path() / "PUBRING.MIX");
  St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder] = list.parent_path().string();
  St().Cnf[CnfSec::Remailers][CnfRemailers::MixListFile] = "type2.lis";
  St().Cnf[CnfSec::Remailers][CnfRemailers::MixKeyRingFile] = "pubring.mix";
  EXPECT_EQ(MixListPath(), list.parent_path() / "TYPE2.LIS");
  EXPECT_EQ(MixKeyRingPath(), ring.parent_path() / "PUBRING.MIX");
  std::string id = "beta";
  MixRemailer r;
  EXPECT_GT(FindMixRemailer(id, r), 0);
  ASSERT_TRUE(AddMixKey(KeyText(kDeltaEntry), MixListPath(), MixKeyRingPath(), false));
  // After the renames the lower-case path names nothing on a file system that distinguishes case,
  // so a file there could only have been made by the import.
  EXPECT_FALSE(fs::exists(list)) << "no lower-case copy beside the originals";
  EXPECT_FALSE(fs::exists(ring));
  EXPECT_NE(fx.dir.Read("mix/TYPE2.LIS").find(kDeltaLine), std::string::npos);
  EXPECT_NE(fx.dir.Read("mix/PUBRING.MIX").find("DDDD4444"), std::string::npos);
}

TEST_P(MixKeyFiles, NewKeyIdReplacesListLineInPlaceAndAppendsEntry) {
  const std::string beta2 =
      "beta beta2@ex.org BBBB9999 2.0.5 M\n\n-----Begin Mix Key-----\nBBBB9999\nb9b9\n-----End Mix "
      "Key-----\n\n";
  ASSERT_TRUE(AddMixKey(KeyText(beta2), list, ring, false));
  EXPECT_EQ(ListNow(),
            E("alpha alpha@ex.org AAAA1111 2.0.4 MN\nbeta beta2@ex.org BBBB9999 2.0.5 M\n"
              "gamma gamma@ex.org CCCC3333\n"));
  // The old block BBBB2222 goes because no list line carries that id any more. The new id has no
  // block to replace, so beta moves behind gamma in the ring although its list line keeps second
  // place.
  EXPECT_EQ(RingNow(), E(kAlphaEntry + kGammaEntry + beta2));
}

TEST_P(MixKeyFiles, SameKeyIdIsReplacedInPlace) {
  const std::string alpha2 =
      "alpha alpha2@ex.org AAAA1111 2.0.5 M\n\n-----Begin Mix Key-----\nAAAA1111\nnewkey\n-----End "
      "Mix Key-----\n\n";
  ASSERT_TRUE(AddMixKey(KeyText(alpha2), list, ring, false));
  EXPECT_EQ(ListNow(), E("alpha alpha2@ex.org AAAA1111 2.0.5 M\nbeta beta@ex.org BBBB2222 2.0.4 M\n"
                         "gamma gamma@ex.org CCCC3333\n"));
  // With the key id unchanged, the block is replaced where it stood and the ring keeps its order,
  // unlike the case of a new id.
  EXPECT_EQ(RingNow(), E(alpha2 + kBetaEntry + kGammaEntry));
}

TEST_P(MixKeyFiles, RemovingDropsListLineAndKeyBlock) {
  // A removal needs only the list line, without a key block, and matches the name without regard
  // to case. It returns false although both files change, so the result cannot be used to tell
  // whether the entry was removed.
  EXPECT_FALSE(AddMixKey("BETA beta@ex.org BBBB2222 2.0.4 M\r\n", list, ring, true));
  EXPECT_EQ(ListNow(), E("alpha alpha@ex.org AAAA1111 2.0.4 MN\ngamma gamma@ex.org CCCC3333\n"));
  EXPECT_EQ(RingNow(), E(kAlphaEntry + kGammaEntry));
}

TEST_P(MixKeyFiles, RewriteCleansBothFiles) {
  fx.dir.Write("mix/type2.lis",
               E("alpha alpha@ex.org AAAA1111\nonly two@fields\n\nbeta beta@ex.org BBBB2222\n"));
  // alpha's block stands behind beta's list line; zulu's block is listed nowhere.
  fx.dir.Write("mix/pubring.mix",
               E("beta beta@ex.org BBBB2222\n\n-----Begin Mix Key-----\nAAAA1111\nka\n"
                 "-----End Mix Key-----\n\nzulu zulu@ex.org ZZZZ\n\n-----Begin Mix Key-----\n"
                 "ZZZZ\nkz\n-----End Mix Key-----\n"));
  ASSERT_TRUE(AddMixKey(KeyText(kDeltaEntry), list, ring, false));
  EXPECT_EQ(ListNow(),
            E("alpha alpha@ex.org AAAA1111\nbeta beta@ex.org BBBB2222\n" + kDeltaLine + "\n"));
  // Blocks are kept by the id inside them, not by the line above. AAAA1111 is listed, so its block
  // stays, while beta's line, which does not belong to it, is emptied but leaves its line end:
  // hence the two leading line ends. ZZZZ is not listed, so zulu's line and block both go.
  EXPECT_EQ(RingNow(), E("\n\n-----Begin Mix Key-----\nAAAA1111\nka\n-----End Mix Key-----\n\n" +
                         kDeltaEntry));
}

TEST_P(MixKeyFiles, SecondLineOfTheSameNameIsNotRepeated) {
  fx.dir.Write("mix/type2.lis", E("delta old@ex.org DDDD0000\nbeta beta@ex.org BBBB2222 2.0.4 M\n"
                                  "Delta old2@ex.org DDDD0001\n"));
  ASSERT_TRUE(AddMixKey(KeyText(kDeltaEntry), list, ring, false));
  // The new line takes the place of the first match, and the later "Delta" line is dropped because
  // names compare without regard to case. Three lines with two deltas become two lines with one.
  EXPECT_EQ(ListNow(), E(kDeltaLine + "\nbeta beta@ex.org BBBB2222 2.0.4 M\n"));
  EXPECT_EQ(RingNow(), E(kBetaEntry + kDeltaEntry));
}

TEST_P(MixKeyFiles, NewLineIsAppendedEvenWhenAnotherLineEndsWithIt) {
  // "xdelta ..." ends with the whole new line; the new remailer must still be listed.
  const std::string xdelta = "x" + kDeltaLine;
  fx.dir.Write("mix/type2.lis", E(xdelta + "\n"));
  ASSERT_TRUE(AddMixKey(KeyText(kDeltaEntry), list, ring, false));
  EXPECT_EQ(ListNow(), E(xdelta + "\n" + kDeltaLine + "\n"));
  // The fixture's alpha, beta and gamma blocks disappear because the list written above no longer
  // names their key ids.
  EXPECT_EQ(RingNow(), E(kDeltaEntry));
}

TEST_P(MixKeyFiles, InvalidKeyTextTouchesNothing) {
  std::string oldList = ListNow(), oldRing = RingNow();
  // The second field has no "@", so the line is invalid. The fixture list still holds its comment
  // and blank lines, which a rewrite would remove, so unchanged bytes prove that no rewrite took
  // place.
  EXPECT_FALSE(AddMixKey("nobody no-address KEY\r\n", list, ring, false));
  EXPECT_EQ(ListNow(), oldList);
  EXPECT_EQ(RingNow(), oldRing);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, MixKeyFiles, ::testing::Values("\r\n", "\n"),
                         [](const auto& info) {
                           // The parameter is a char pointer, so it is made a string to compare
                           // characters rather than addresses. The names are spelled out because
                           // gtest allows no control characters in test names.
                           return std::string(info.param) == "\n" ? "LF" : "CRLF";
                         });

class MixKeyFailures : public ::testing::Test {
 protected:
  test::StateFixture fx;
};

TEST_F(MixKeyFailures, MissingFilesAreCreatedEvenForInvalidKeyText) {
  fs::path list = fx.dir / "type2.lis", ring = fx.dir / "pubring.mix";
  // The files are created before the key text is judged, so a rejected line still leaves two empty
  // files behind.
  EXPECT_FALSE(AddMixKey("bad line\r\n", list, ring, false));
  EXPECT_TRUE(fs::exists(list));
  EXPECT_TRUE(fs::exists(ring));
  EXPECT_EQ(fs::file_size(list), 0u);
  EXPECT_EQ(fs::file_size(ring), 0u);
}

TEST_F(MixKeyFailures, UnwritableKeyRingIsReportedAndListStaysAsItWas) {
  St().LangText[LangId::UnableUpdateMixmasterFiles] = "T17";
  St().LangText[LangId::Error] = "T4";
  // A regular file where a folder is needed makes the key ring path impossible to create, whatever
  // rights the test runs with.
  fx.dir.Write("blocker", "a file, not a folder");
  fs::path list = fx.dir.Write("type2.lis", "beta beta@ex.org BBBB2222\r\n");
  EXPECT_FALSE(AddMixKey(KeyText(kDeltaEntry), list, fx.dir / "blocker/pubring.mix", false));
  ASSERT_EQ(fx.ui.Count("MsgBox"), 1);
  // rfind with position 0 can match only at the start, so this checks that the message begins with
  // T17 and allows further text after the CR.
  EXPECT_EQ(fx.ui.asked[0].text.rfind("T17\r", 0), 0u);
  EXPECT_EQ(fx.ui.asked[0].title, "T4");
  EXPECT_EQ(fx.ui.asked[0].style, mb::OKOnly | mb::Critical);
  EXPECT_EQ(fx.dir.Read("type2.lis"), "beta beta@ex.org BBBB2222\r\n");
}

// Imports: the local files are the fixture's alpha, beta and gamma; the fetched files list alpha
// (unchanged), delta and epsilon (new) and zeta, whose block is incomplete.
// An automatic import offers only keys the Mixmaster client can use, so alpha, delta and
// epsilon carry real keys here (made once): their fake key ids and key lines are replaced in
// the fixtures and in every expected text.
class MixKeyImport : public MixKeyFiles {
 protected:
  // Made on first use and shared by all tests in the process. The order is relied on by index: 0
  // is alpha's working key, 1 delta, 2 epsilon, and 3 a second alpha key with another id, used for
  // a key change.
  static const std::vector<test::MixPageKey>& Keys() {
    static const std::vector<test::MixPageKey> keys = {
        test::MakeMixPageKey("alpha"), test::MakeMixPageKey("delta"),
        test::MakeMixPageKey("epsilon"), test::MakeMixPageKey("alpha", "2.0.5", "MN")};
    return keys;
  }
  static std::string Body(const test::MixPageKey& k) {
    std::string out;
    // The separator goes before each line except the first, so the result has no trailing line
    // end, just like the fake key text it replaces.
    for (const auto& l : k.body) out += (out.empty() ? "" : "\n") + l;
    return out;
  }
  void SetUp() override {
    // The base set-up comes first because E() needs the line end it stores. It writes the files
    // with fake keys, since the replacement table is still empty, and they are written again below
    // once the table is filled.
    MixKeyFiles::SetUp();
    real = {{"AAAA1111", Keys()[0].id}, {"a1a1a1a1a1a1a1a1\na2a2a2a2", Body(Keys()[0])},
            {"DDDD4444", Keys()[1].id}, {"d1d1d1d1d1d1d1d1", Body(Keys()[1])},
            {"EEEE5555", Keys()[2].id}, {"e1e1e1e1e1e1e1e1", Body(Keys()[2])}};
    fx.dir.Write("mix/type2.lis", E(Fixture("type2.lis")));
    fx.dir.Write("mix/pubring.mix", E(Fixture("pubring.mix")));
    remoteList = fx.dir.Write("fetched/type2.lis", E(Fixture("remote-type2.lis")));
    remoteKeys = fx.dir.Write("fetched/pubring.mix", E(Fixture("remote-keys.mix")));
  }
  int Import(bool manual, std::string& title) {
    return ImportMixKeys(remoteList, remoteKeys, list, ring, manual, title);
  }
  // Answers are consumed in the order the questions appear: 1 is Yes, 2 is No and 3 is Yes To All.
  static TimedBoxAnswer Button(int n) {
    TimedBoxAnswer a;
    a.button = n;
    a.answered = true;
    return a;
  }
  fs::path remoteList, remoteKeys;
};

TEST_P(MixKeyImport, AutomaticAsksAboutNewRemailersOnly) {
  fx.ui.timedAnswers = {Button(2), Button(1)};  // delta: No, epsilon: Yes
  std::string title;
  // The result counts stored keys, not questions: two were asked and one accepted. An empty title
  // is filled in with the default text, and the caller gets it back.
  EXPECT_EQ(Import(false, title), 1);
  EXPECT_EQ(title, "T181");
  ASSERT_EQ(fx.ui.Count("TimedMsgBox"), 2);
  const auto& box = fx.ui.asked[0].timed;
  EXPECT_EQ(box.message, "T182\r\r" + E(kDeltaLine));
  EXPECT_EQ(box.title, "T181");
  EXPECT_EQ(box.caption1, "&Yes");
  EXPECT_EQ(box.caption2, "&No");
  EXPECT_EQ(box.caption3, "Yes To &All");
  EXPECT_EQ(box.defaultButton, 2);
  EXPECT_EQ(box.seconds, 0);
  EXPECT_EQ(fx.ui.asked[1].timed.message, E("T182\r\repsilon epsilon@ex.org EEEE5555 2.0.5"));
  EXPECT_EQ(ListNow(), E(kCleanList + "epsilon epsilon@ex.org EEEE5555 2.0.5\n"));
  EXPECT_EQ(RingNow(), E(kAlphaEntry + kBetaEntry + kGammaEntry + kEpsilonEntry));
}

TEST_P(MixKeyImport, YesToAllStoresTheRestWithoutQuestions) {
  fx.ui.timedAnswers = {Button(3)};
  std::string title = "Mix keys";
  // Button 3 on delta's question accepts delta and also epsilon, giving 2 stored keys from one
  // box. The title passed in is not empty, so it is used as it stands.
  EXPECT_EQ(Import(false, title), 2);
  EXPECT_EQ(fx.ui.Count("TimedMsgBox"), 1);
  EXPECT_EQ(fx.ui.asked[0].title, "Mix keys");
  EXPECT_EQ(RingNow(), E(kAlphaEntry + kBetaEntry + kGammaEntry + kDeltaEntry + kEpsilonEntry));
}

TEST_P(MixKeyImport, ChangedAddressAsksAboutAChangedRemailer) {
  // Same name and key id but another address, which is enough for alpha to count as changed. Its
  // question shows the old line and then the new one; delta and epsilon follow as new remailers.
  fx.dir.Write("mix/type2.lis", E("alpha old@ex.org AAAA1111 2.0.4 MN\n"));
  fx.ui.timedAnswers = {Button(2), Button(2), Button(2)};
  std::string title;
  EXPECT_EQ(Import(false, title), 0);
  ASSERT_EQ(fx.ui.Count("TimedMsgBox"), 3);
  EXPECT_EQ(fx.ui.asked[0].timed.message, E("T388\r\ralpha old@ex.org AAAA1111 2.0.4 MN\r\rT180\r\r"
                                            "alpha alpha@ex.org AAAA1111 2.0.4 MN"));
  EXPECT_EQ(ListNow(), E("alpha old@ex.org AAAA1111 2.0.4 MN\n"));
}

TEST_P(MixKeyImport, ManualStoresEveryCompleteBlockAndConfirmsEach) {
  std::string title = "Import";
  // Alpha is stored too although nothing about it changed, so three keys are counted and
  // confirmed. Zeta's incomplete block is passed over.
  EXPECT_EQ(Import(true, title), 3);
  EXPECT_EQ(fx.ui.Count("TimedMsgBox"), 0);
  ASSERT_EQ(fx.ui.Count("MsgBox"), 3);
  // The expected entry is brought back to "\n" ends first, because KeyText cuts one character and
  // then puts in CR LF itself.
  EXPECT_EQ(fx.ui.asked[1].text, "T183\r\r" + KeyText(Eol(E(kDeltaEntry), "\n")));
  EXPECT_EQ(fx.ui.asked[1].title, "Import");
  EXPECT_EQ(fx.ui.asked[1].style, mb::OKOnly);
  EXPECT_EQ(ListNow(), E(kCleanList + kDeltaLine + "\nepsilon epsilon@ex.org EEEE5555 2.0.5\n"));
  EXPECT_EQ(RingNow(), E(kAlphaEntry + kBetaEntry + kGammaEntry + kDeltaEntry + kEpsilonEntry));
}

TEST_P(MixKeyImport, BlockPairsOnlyWithTheLineCarryingExactlyItsKeyId) {
  // omega's key id merely begins with delta's.
  fx.dir.Write("fetched/type2.lis", E("omega omega@ex.org DDDD44445 2.0.5\n" + kDeltaLine + "\n"));
  std::string title;
  // The fetched key file still holds the alpha and epsilon blocks, but no fetched line carries
  // their ids, so only delta is stored. E() also turns omega's id into delta's real id followed by
  // "5", so the shared beginning survives the replacement.
  EXPECT_EQ(Import(true, title), 1);
  EXPECT_EQ(ListNow(), E(kCleanList + kDeltaLine + "\n"));
}

// A damaged key page never replaces a working key. The page gives alpha a new key id, as when
// its operator changes keys, with a block the Mixmaster client could not use: it is neither
// offered nor stored, both files stay byte for byte, the refusal names alpha with the reason,
// and mixmaste still builds a chain through alpha. The whole new key is offered and stored.
TEST_P(MixKeyImport, DamagedKeyIsRefusedAndTheWorkingKeyKept) {
  const test::MixPageKey& changed = Keys()[3];
  struct Case {
    const char* name;
    std::function<void(std::string& id, std::vector<std::string>& body)> damage;
    int reason;
  };
  const auto garbage = [](std::vector<std::string>& b) {
    for (std::size_t i = 2; i < 5; ++i) b[i] = "#garbage# %% not a key line %%";
  };
  const auto cutShort = [](std::vector<std::string>& b) {
    b.pop_back();
    b.back().resize(b.back().size() / 2);
  };
  const std::vector<Case> cases = {
      {"BodyLinesReplacedByGarbage", [&](auto&, auto& b) { garbage(b); }, LangId::MixKeyNotBase64},
      {"BodyLinesReplacedByOtherBase64",
       [](auto&, auto& b) {
         // Each line keeps its size and still decodes, so the length is right and only the
         // comparison of the key with its id can reveal the change.
         for (std::size_t i = 2; i < 5; ++i) b[i] = std::string(b[i].size(), 'A');
       },
       LangId::MixKeyIdMismatch},
      {"CutShortNearItsEnd", [&](auto&, auto& b) { cutShort(b); }, LangId::MixKeyWrongLength},
      {"GarbageAndCutShort",
       [&](auto&, auto& b) {
         garbage(b);
         cutShort(b);
       },
       LangId::MixKeyNotBase64},
      {"KeyIdNotItsKeysDigest", [&](auto& id, auto&) { id = Keys()[1].id; },
       LangId::MixKeyIdMismatch},
      {"StatedLengthOfAnotherKind", [](auto&, auto& b) { b[0] = "257"; },
       LangId::MixKeyWrongLength},
  };
  auto& s = St();
  // The refusal's reason is compared with "T" and the number of the expected text, so each reason
  // needs a text of that form here.
  for (int n : {902, 903, 904, 905}) s.LangText[n] = "T" + std::to_string(n);
  const std::string listBefore = ListNow(), ringBefore = RingNow();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string id = changed.id, line = changed.line;
    std::vector<std::string> body = changed.body;
    c.damage(id, body);
    // The list line must carry the same id as the block. If they differed, the block would pair
    // with no line and be ignored, and no refusal would be noted.
    line.replace(line.find(changed.id), changed.id.size(), id);
    fx.dir.Write("fetched/type2.lis", E(line + "\n"));
    fx.dir.Write("fetched/pubring.mix", E("Keys\n\n" + test::MixBlockText(id, body)));
    // The fixture is shared by all cases, so boxes recorded by an earlier one must not count for
    // this one.
    fx.ui.asked.clear();
    MixImportNotes notes;
    std::string title;
    EXPECT_EQ(ImportMixKeys(remoteList, remoteKeys, list, ring, false, title, &notes), 0);
    EXPECT_EQ(fx.ui.asked.size(), 0u);
    ASSERT_EQ(notes.refused.size(), 1u);
    EXPECT_EQ(notes.refused[0].listLine, line);
    EXPECT_EQ(notes.refused[0].reason, "T" + std::to_string(c.reason));
    EXPECT_EQ(ListNow(), listBefore);
    EXPECT_EQ(RingNow(), ringBefore);
    std::string out;
    EXPECT_TRUE(test::MixmasteBuildsChain(list.parent_path(), 1, out)) << out;
  }

  // The same key undamaged is the counter-check: it shows that the refusals above came from the
  // damage and not from alpha's new id.
  fx.dir.Write("fetched/type2.lis", E(changed.line + "\n"));
  fx.dir.Write("fetched/pubring.mix", E(test::MixBlockText(changed.id, changed.body)));
  fx.ui.asked.clear();
  fx.ui.timedAnswers = {Button(1)};
  MixImportNotes notes;
  std::string title;
  EXPECT_EQ(ImportMixKeys(remoteList, remoteKeys, list, ring, false, title, &notes), 1);
  EXPECT_TRUE(notes.refused.empty());
  ASSERT_EQ(fx.ui.Count("TimedMsgBox"), 1);
  EXPECT_EQ(fx.ui.asked[0].timed.message.substr(0, 6), "T388\r\r");
  EXPECT_NE(ListNow().find(changed.line), std::string::npos);
  EXPECT_NE(RingNow().find(changed.id), std::string::npos);
  // Once alpha's line carries the new id, the old block is no longer listed and must be gone from
  // the ring.
  EXPECT_EQ(RingNow().find(Keys()[0].id), std::string::npos);
  std::string out;
  EXPECT_TRUE(test::MixmasteBuildsChain(list.parent_path(), 1, out)) << out;
}

// The warning of an unprotected source stands above every question of the import.
TEST_P(MixKeyImport, WarningStandsAboveEveryQuestion) {
  fx.ui.timedAnswers = {Button(2), Button(2)};
  MixImportNotes notes;
  // The notes work in both directions: the caller sets the warning before the import, and the
  // import adds the refusals.
  notes.warning = "Unprotected: x ; y";
  std::string title;
  EXPECT_EQ(ImportMixKeys(remoteList, remoteKeys, list, ring, false, title, &notes), 0);
  ASSERT_EQ(fx.ui.Count("TimedMsgBox"), 2);
  EXPECT_EQ(fx.ui.asked[0].timed.message, "Unprotected: x ; y\r\rT182\r\r" + E(kDeltaLine));
  EXPECT_EQ(fx.ui.asked[1].timed.message.rfind("Unprotected: x ; y\r\rT182\r\r", 0), 0u);
}

// Deriving from MixKeyFiles brings in its helpers but not its tests, so this suite needs its own
// instantiation to run under both line ends.
INSTANTIATE_TEST_SUITE_P(LineEnds, MixKeyImport, ::testing::Values("\r\n", "\n"),
                         [](const auto& info) {
                           return std::string(info.param) == "\n" ? "LF" : "CRLF";
                         });

}  // namespace
}  // namespace zvl
