// The remailer settings as the dialog stores them, and the Mixmaster keys page on small
// list and key ring files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/mix_keys_page.h"
#include "config/remailer_settings.h"
#include "core/state.h"
#include "platform/files.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

// A file that can't be read is reported as a non-fatal failure, so the caller goes on and compares
// whatever bytes came back.
std::string Read(const fs::path& p) {
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes(p, bytes)) << p;
  return bytes;
}

TEST(RemailerSettings, ListsAreStoredAsTrimmedLinesAndCapabilityLinesRebuildRString) {
  test::StateFixture fx;
  auto& st = St();
  st.RString[0] = "$remailer{\"old\"} = \"<old@ex.org>\";";
  // Two entries stand here beforehand so that the store has to replace the first and the second
  // alike. An entry left over from the old list would show up in the checks on slots 0 to 2.
  st.RString[1] = "$remailer{\"older\"} = \"<older@ex.org>\";";
  RemailerSettings s = LoadRemailerSettings();
  s.txt[3] = "\r\n  alpha  \r\n\r\n   \r\nbeta@ex.org\t\r\n gamma\r\n";
  s.txt[4] = "";
  // Only lines that start with $remailer in lower case count once trimmed. The line with the
  // capital R and the note are skipped without leaving a gap, so entry c moves up to slot 1 and
  // slot 2 ends up empty.
  s.caps =
      "  $remailer{\"a\"} = \"<a@ex.org> cpunk\";  \r\n\r\n"
      "$Remailer{\"b\"} = \"<b@ex.org> cpunk\";\r\n"
      "some note\r\n"
      "$remailer{\"c\"} = \"<c@ex.org> mix\";\r\n";
  StoreRemailerSettings(s);
  EXPECT_EQ(st.Cnf[CnfSec::Remailers][CnfRemailers::NeverChosen],
            "alpha\r\nbeta@ex.org\t\r\ngamma\r\n");
  EXPECT_EQ(s.txt[3],
            st.Cnf[CnfSec::Remailers][CnfRemailers::NeverChosen]);  // the box shows the stored form
  EXPECT_EQ(st.Cnf[CnfSec::Remailers][CnfRemailers::ExemptionList], "");
  EXPECT_EQ(st.RString[0], "$remailer{\"a\"} = \"<a@ex.org> cpunk\";");
  EXPECT_EQ(st.RString[1], "$remailer{\"c\"} = \"<c@ex.org> mix\";");
  EXPECT_EQ(st.RString[2], "");

  s.caps = "";
  // Without capability lines the store still runs over the old entries, so an emptied box empties
  // RString too.
  StoreRemailerSettings(s);
  EXPECT_EQ(st.RString[0], "");
}

TEST(RemailerSettings, AListKeepsItsFirst301Lines) {
  std::string text;
  // The lines run from r0 to r304. With 301 kept, r300 is the last one stored, and r301 to r304
  // are cut without an error.
  for (int i = 0; i < 305; ++i) text += "r" + std::to_string(i) + "\r\n";
  const std::string stored = NormaliseRemailerList(text);
  EXPECT_NE(stored.find("r300\r\n"), std::string::npos);
  EXPECT_EQ(stored.find("r301"), std::string::npos);
}

TEST(RemailerSettings, LoadShowsDefaultsForEmptyNamesAndTheFirstEntryOutOfRange) {
  test::StateFixture fx;
  auto& cnf = St().Cnf[CnfSec::Remailers];
  // An index outside the combo box, too high or negative, falls back to entry 0. Cell 21 is given
  // a name of its own and appears in txt[11], while its neighbours txt[10] and txt[12] have empty
  // cells and show the default names.
  cnf[0] = "7";
  cnf[1] = "-1";
  cnf[21] = "keys.mix";
  const RemailerSettings s = LoadRemailerSettings();
  EXPECT_EQ(s.cbo[0], 0);
  EXPECT_EQ(s.cbo[1], 0);
  EXPECT_EQ(s.txt[10], "type2.lis");
  EXPECT_EQ(s.txt[11], "keys.mix");
  EXPECT_EQ(s.txt[12], "mixmaste.htm");

  RemailerSettings d = s;
  // 9:00 is put in a field that UseDefaultRemailerLimits must leave alone. If the function reset
  // the whole record, this value would be lost.
  d.txt[6] = "9:00";
  UseDefaultRemailerLimits(d);
  EXPECT_EQ(d.txt[0], "98.0");
  EXPECT_EQ(d.txt[1], "4:00");
  EXPECT_EQ(d.txt[2], "4");
  EXPECT_EQ(d.chk[0], 1);
  EXPECT_EQ(d.txt[6], "9:00");  // the Mixmaster limits keep their values
}

TEST(RemailerSettings, MixFilesFollowTheBoxes) {
  test::StateFixture fx;
  // The test creates neither folder, as the results are compared as text. The first case adds a
  // slash to the folder and still expects a single slash before each file name.
  const std::string mix = (fx.dir / "mix").string(), prog = (fx.dir / "prog").string();
  struct Case {
    const char* name;
    // The first four strings are the arguments and the next three the paths expected from them. A
    // MIXPATH of one blank counts as empty, and " my.lis " is trimmed before it is joined to the
    // folder. A list name with its own folder is taken as it is and does not move the key ring or
    // the config file.
    std::string mixPath, program, list, ring;
    std::string wantList, wantRing, wantConfig;
  } cases[] = {
      {"MIXPATH wins", mix + "/", prog, "", "", mix + "/type2.lis", mix + "/pubring.mix",
       mix + "/mixmaste.con"},
      {"empty MIXPATH uses the program folder", " ", prog, " my.lis ", "", prog + "/my.lis",
       prog + "/pubring.mix", prog + "/mixmaste.con"},
      {"a path with a folder stands", "", prog, "/elsewhere/t.lis", "", "/elsewhere/t.lis",
       prog + "/pubring.mix", prog + "/mixmaste.con"},
      {"no folder at all", "", "", "", "", "type2.lis", "pubring.mix", "/mixmaste.con"},
  };
  for (const auto& c : cases) {
    const MixFiles f = MixFilesOf(c.mixPath, c.program, c.list, c.ring);
    EXPECT_EQ(f.list, c.wantList) << c.name;
    EXPECT_EQ(f.keyRing, c.wantRing) << c.name;
    EXPECT_EQ(f.config, c.wantConfig) << c.name;
  }
}

// --- the Mixmaster keys page ---

const char kAlpha[] = "alpha alpha@ex.org AAAA1111 2.0.4 MN";
const char kBeta[] = "beta beta@ex.org BBBB2222 2.0.4 M";
// The capital G is deliberate: in byte order it would come before alpha and beta, so expecting
// this line last shows that the sort ignores case.
const char kGamma[] = "Gamma gamma@ex.org CCCC3333 2.0.4";

// Builds one key ring entry: the list line, an empty line, then the block with the key id on its
// first inner line. The key may itself hold several lines joined with CRLF.
std::string Entry(const std::string& line, const std::string& id, const std::string& key) {
  return line + "\r\n\r\n-----Begin Mix Key-----\r\n" + id + "\r\n" + key +
         "\r\n-----End Mix Key-----\r\n\r\n";
}

// Gives each test its own folders and the two paths that the page functions take. Only the work
// folder is created here; the list and ring files are written by the tests that need them. fx is
// declared before the paths and so exists by the time the constructor body uses it.
class MixKeysPage : public ::testing::Test {
 protected:
  MixKeysPage() {
    St().PData[PD::WorkFolder] = (fx.dir / "work").string();
    fs::create_directories(fx.dir / "work");
    for (int n : {4, 17, 181, 183}) St().LangText[n] = "T" + std::to_string(n);
    list = fx.dir / "mix/type2.lis";
    ring = fx.dir / "mix/pubring.mix";
  }
  test::StateFixture fx;
  fs::path list, ring;
};

TEST_F(MixKeysPage, AnUnsortedListIsShownSortedAndRewrittenTrimmed) {
  // The list is read with all three line ends, and the rewritten file has CRLF in each case.
  const std::string eols[] = {"\r\n", "\n", "\r"};
  for (const std::string& eol : eols) {
    // The entries are written in reverse order, with outer blanks, an empty line, a line of blanks
    // and no line end after the last. Each of these has to disappear for the byte comparison below
    // to hold.
    fx.dir.Write("mix/type2.lis", std::string("  ") + kGamma + eol + eol + kBeta + "  " + eol +
                                      "   " + eol + kAlpha);
    // Declared inside the loop so that each line end starts with an empty result.
    std::vector<std::string> entries;
    std::string error;
    ASSERT_TRUE(LoadMixListPage(list, entries, error)) << error;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], kAlpha);
    EXPECT_EQ(entries[1], kBeta);
    EXPECT_EQ(entries[2], kGamma);
    EXPECT_EQ(Read(list), std::string(kAlpha) + "\r\n" + kBeta + "\r\n" + kGamma + "\r\n")
        << "line end "
        << (eol == "\n"   ? "LF"
            : eol == "\r" ? "CR"
                          : "CRLF");
  }
}

TEST_F(MixKeysPage, AListWithNothingOnItIsNeverRewritten) {
  fx.dir.Write("mix/type2.lis", "  \r\n\n\r\n");
  std::vector<std::string> entries;
  std::string error;
  // A list that holds only blank lines loads successfully with no entries. The mixed line ends
  // must survive unchanged, which would not be so if an empty result were written back.
  ASSERT_TRUE(LoadMixListPage(list, entries, error));
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(Read(list), "  \r\n\n\r\n");
  // A missing file differs from an empty list: the call returns false and gives an error text.
  EXPECT_FALSE(LoadMixListPage(fx.dir / "mix/missing.lis", entries, error));
  EXPECT_FALSE(error.empty());
}

TEST_F(MixKeysPage, TheKeyBlockOfARemailerIsFoundOnlyUnderItsOwnLineAndId) {
  // A decoy: the same list line followed by a block of another key id.
  fx.dir.Write("mix/pubring.mix", Entry(kAlpha, "ZZZZ9999", "zz") + Entry(kBeta, "BBBB2222", "b1") +
                                      Entry(kAlpha, "AAAA1111", "a1\r\na2"));
  std::string block;
  // The search may not stop at the first matching line, because the id under it is ZZZZ9999 and
  // not the AAAA1111 in the list line. It passes the decoy and the beta entry and takes the third
  // one. The result ends right after the End line, without the empty line that separates entries
  // in the ring.
  ASSERT_TRUE(MixKeyBlockOf(kAlpha, ring, block));
  EXPECT_EQ(block, std::string(kAlpha) +
                       "\r\n\r\n-----Begin Mix Key-----\r\nAAAA1111\r\na1\r\na2\r\n"
                       "-----End Mix Key-----\r\n");
  // Not finding a key is no failure: the call succeeds and clears the block, which still held
  // alpha's text. Only a ring that can't be read gives false.
  ASSERT_TRUE(MixKeyBlockOf(kGamma, ring, block));
  EXPECT_EQ(block, "");
  EXPECT_FALSE(MixKeyBlockOf(kAlpha, fx.dir / "mix/none.mix", block));
}

TEST_F(MixKeysPage, PastedSignedKeysAreMergedAndATextWithoutAKeyBlockChangesNothing) {
  const std::string oldList = std::string(kBeta) + "\r\n";
  const std::string oldRing = Entry(kBeta, "BBBB2222", "b1");
  fx.dir.Write("mix/type2.lis", oldList);
  fx.dir.Write("mix/pubring.mix", oldRing);

  std::string error;
  // A list line alone, and a key block alone: nothing merges.
  EXPECT_EQ(AddMixKeysFromText(std::string(kAlpha) + "\r\nno key here\r\n", list, ring, error), 0);
  // A block without its list line above it gives no entry for the list, so neither file is
  // touched.
  EXPECT_EQ(
      AddMixKeysFromText("-----Begin Mix Key-----\r\nAAAA1111\r\na1\r\n-----End Mix Key-----\r\n",
                         list, ring, error),
      0);
  EXPECT_EQ(Read(list), oldList);
  EXPECT_EQ(Read(ring), oldRing);

  // Clear-signed text: every line that begins with a dash carries "- ".
  fx.ui.msgBoxAnswers = {1};
  // The "- " in front of the Begin and End lines has to be removed before they can be recognised,
  // and the block stored in the ring no longer has it.
  const std::string pasted = std::string("-----BEGIN PGP SIGNED MESSAGE-----\r\n\r\n") + kAlpha +
                             "\r\n\r\n- -----Begin Mix Key-----\r\nAAAA1111\r\na1\r\n"
                             "- -----End Mix Key-----\r\n- -----BEGIN PGP SIGNATURE-----\r\n";
  EXPECT_EQ(AddMixKeysFromText(pasted, list, ring, error), 1) << error;
  // The new line is appended after beta although alpha sorts first. Sorting belongs to
  // LoadMixListPage, not to the merge.
  EXPECT_EQ(Read(list), std::string(kBeta) + "\r\n" + kAlpha + "\r\n");
  std::string block;
  ASSERT_TRUE(MixKeyBlockOf(kAlpha, ring, block));
  EXPECT_NE(block.find("AAAA1111\r\na1\r\n-----End Mix Key-----"), std::string::npos);
  EXPECT_EQ(Read(ring).rfind(oldRing, 0), 0u);              // the other entry byte for byte
  EXPECT_TRUE(ListMatching(fx.dir / "work", "*").empty());  // no temporary file left
}

}  // namespace
}  // namespace zvl
