// The key list of both back ends, the command-line runner and the shell quoting it relies on.
#include "pgp/key_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <fstream>

#include "core/program_clock.h"
#include "core/shell_quote.h"
#include "core/state.h"
#include "core/util.h"
#include "support/fake_pgp_program_runner.h"
#include "test_spgp_keys.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

// The command-line back end with the pgp run replaced by a listing the test writes.
class ProgramKeyList : public ::testing::Test {
 protected:
  // Declared first and so destroyed last: the runner and the paths below are gone before the state
  // they were set up in.
  test::StateFixture state;
  std::string listing;  // what the next run writes to KeyRing.tmj ("\x01": nothing)
  // Each command line handed to the runner, in order. Its size tells how often a listing was made,
  // which is how the tests see whether a kept listing was reused.
  std::vector<std::string> commands;
  test::FakePgpProgramRunner runner;
  // A file that really exists, because a listing's key ring name is kept only when it names one.
  fs::path ring;

  void SetUp() override {
    auto& s = St();
    s.PData[PD::PgpBackEnd] = "0";
    s.PData[PD::WorkFolder] = (state.dir / "work").string();
    fs::create_directory(state.dir / "work");
    // Markers in place of the language texts, so that an expected "L32" names the exact message
    // whatever its wording.
    for (int n : {32, 33, 34}) s.LangText[n] = "L" + std::to_string(n);
    ring = state.dir.Write("PUBRING.PGP", "ring");
    // Returning true even when nothing is written separates two cases: the run itself worked, but
    // it left no KeyRing.tmj. The tests reach the "no listing" message that way and not through a
    // failed run.
    runner.run = [this](char, const std::string& command, const std::string&) {
      commands.push_back(command);
      if (listing != "\x01") std::ofstream(state.dir / "work" / "KeyRing.tmj") << listing;
      return true;
    };
    s.pgp.programRunner = &runner;
  }
  // The key ring name stands between apostrophes on the first line that holds text; the column
  // titles after it must not be taken for a key.
  std::string Header() {
    return "\r\nKey ring: '" + ring.string() + "'\r\nType Bits/KeyID    Date       User ID\r\n";
  }
  // The count is kept as text among the program data, hence the conversion.
  int Count() { return static_cast<int>(SafeVal(St().PData[PD::KeyListCount])); }
};

const char* kPub = "pub  1024/11111111 1996/05/01 Alice <a@x.org>";
const char* kSec = "sec  1024/22222222 1997/01/01 Bob <b@x.org>";

TEST_F(ProgramKeyList, FullListingKeepsKeyLinesAndTheKeyRing) {
  // Five lines follow the header and three of them count as keys: the "pub" line, the "sec" line
  // and the one ending in "ff" after an odd first byte. The fingerprint line and the closing total
  // are dropped. The literal is split after "\xF6" because "f" is a hex digit and would otherwise
  // be read as part of the escape.
  listing = Header() + kPub + "\r\n          Key fingerprint = 12 34 56\r\n" + kSec +
            "  \r\n\xF6"
            "ff  512/33333333 1995/01/01 Carl\r\n3 matching keys found.\r\n";
  EXPECT_EQ(ListKeysWithPgp(""), "");
  ASSERT_EQ(commands.size(), 1u);
  // With an empty argument no file name stands between "-kv" and ">>", so pgp lists its default
  // key ring.
  EXPECT_EQ(commands[0],
            "pgp +verbose=1 -kv >> " + ShellQuote(St().PData[PD::WorkFolder] + "/KeyRing.tmj"));
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(St().PubKeys[0], kPub);
  EXPECT_EQ(St().PubKeys[1], std::string(kSec) + "  ");  // stored as read, not trimmed
  // Only the text after the first byte is compared, which leaves open in what form that byte is
  // stored.
  EXPECT_EQ(St().PubKeys[2].substr(1), "ff  512/33333333 1995/01/01 Carl");
  // The array keeps its full size however few keys were found: a thousand places and one more that
  // stays empty.
  EXPECT_EQ(St().PubKeys.size(), 1001u);
  EXPECT_EQ(St().PData[PD::KeyListRing], ring.string());
  EXPECT_NE(SafeCDate(St().PData[PD::KeyListDate]), 0.0);
  EXPECT_FALSE(fs::exists(state.dir / "work" / "KeyRing.tmj"));
}

TEST_F(ProgramKeyList, LinesThatNameNoKeyRing) {
  // A marker that is no date. It must survive, since without a key ring there is no file whose
  // date could be recorded.
  St().PData[PD::KeyListDate] = "kept";
  for (const std::string first : {"'starts with an apostrophe'", "ends with one'"}) {
    listing = first + "\r\n" + kPub + "\r\n";
    EXPECT_EQ(ListKeysWithPgp(""), "");
    EXPECT_EQ(St().PData[PD::KeyListRing], kNoAutoKeyRing) << first;
    EXPECT_EQ(St().PData[PD::KeyListDate], "kept");
    EXPECT_EQ(Count(), 1);
  }
}

TEST_F(ProgramKeyList, AtMostAThousandKeyLines) {
  listing = Header();
  // 200 lines more than are kept. Places 0 to 999 fill up, and place 1000 must still be empty
  // afterwards.
  for (int i = 0; i < 1200; ++i) listing += std::string(kPub) + "\r\n";
  EXPECT_EQ(ListKeysWithPgp(""), "");
  EXPECT_EQ(St().PData[PD::KeyListCount], "1000");
  EXPECT_EQ(St().PubKeys[999], kPub);
  EXPECT_EQ(St().PubKeys[1000], "");
}

TEST_F(ProgramKeyList, ANamedKeyRingFileIsListedButNotWatched) {
  // Set beforehand so that the empty value expected below proves the name was cleared, although
  // the header names an existing file.
  St().PData[PD::KeyListRing] = ring.string();
  listing = Header() + kPub + "\r\n";
  // Blanks and a semicolon in the name: unquoted, the shell would end the pgp command at the
  // semicolon and run the rest as a second one.
  std::string other = (state.dir / "my keys; rm -rf x.pgp").string();
  EXPECT_EQ(ListKeysWithPgp(other), "");
  EXPECT_EQ(commands.back(), "pgp +verbose=1 -kv " + ShellQuote(other) + " >> " +
                                 ShellQuote(St().PData[PD::WorkFolder] + "/KeyRing.tmj"));
  EXPECT_EQ(St().PData[PD::KeyListRing], "");
  EXPECT_EQ(Count(), 1);
}

// The key ring named by the listing is gone: the keys found stay, and the next use lists again.
TEST_F(ProgramKeyList, AKeyRingNameThatNamesNoFileKeepsTheKeys) {
  listing = "Key ring: '/nowhere/pubring.pgp'\r\n" + std::string(kPub) + "\r\n";
  EXPECT_EQ(ListKeysWithPgp(""), "");
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(St().PData[PD::KeyListRing], "");
  // The empty key ring name left by the first run is what makes this call list again, giving two
  // commands in all.
  LoadKeyList();
  EXPECT_EQ(commands.size(), 2u);
}

// A key ring name is a file name, never a pattern: "*.*" names the file called so, and other
// files it would match stand for nothing.
TEST_F(ProgramKeyList, AKeyRingNamedLikeAPatternIsThatFileAlone) {
  // This file would match "*.*" and "*", and the PUBRING.PGP made in SetUp would match
  // "?UBRING.PGP". A lookup by pattern would therefore take the three missing names for existing
  // files.
  state.dir.Write("other.pgp", "not the ring");
  struct Case {
    std::string name;
    bool exists;
  };
  for (const Case& c : {Case{"*.*", true}, Case{"?UBRING.PGP", true}, Case{"*.*", false},
                        Case{"?UBRING.PGP", false}, Case{"*", false}}) {
    SCOPED_TRACE(c.name + (c.exists ? " (exists)" : " (missing)"));
    fs::path named = state.dir / c.name;
    // The earlier round with the same name may have left the file behind, so each round starts
    // without it and creates it only when the case asks for it.
    fs::remove(named);
    if (c.exists) state.dir.Write(c.name, "ring");
    St().PData[PD::KeyListDate] = "kept";
    listing = "Key ring: '" + named.string() + "'\r\n" + kPub + "\r\n";
    EXPECT_EQ(ListKeysWithPgp(""), "");
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(St().PData[PD::KeyListRing], c.exists ? named.string() : "");
    if (c.exists) {
      EXPECT_NE(SafeCDate(St().PData[PD::KeyListDate]), 0.0);
      std::size_t runs = commands.size();
      LoadKeyList();  // unchanged: the kept listing stands
      EXPECT_EQ(commands.size(), runs);
    }
    // Listing that file by name hands it to the shell as one quoted word.
    EXPECT_EQ(ListKeysWithPgp(named.string()), "");
    EXPECT_EQ(commands.back(), "pgp +verbose=1 -kv " + ShellQuote(named.string()) + " >> " +
                                   ShellQuote(St().PData[PD::WorkFolder] + "/KeyRing.tmj"));
  }
  // The name the listing gives relative to the current folder is taken literally too.
  listing = "Key ring: '*.*'\r\n" + std::string(kPub) + "\r\n";
  // The expected value depends on the folder the tests run in, so it is worked out with the same
  // literal file test and not fixed.
  EXPECT_EQ(ListKeysWithPgp(""), "");
  EXPECT_EQ(St().PData[PD::KeyListRing], fs::exists("*.*") ? "*.*" : "");
}

TEST_F(ProgramKeyList, Failures) {
  listing = "\x01";
  // No listing file at all gives message 32 with a line end, while a listing without key lines
  // gives message 33 without one.
  EXPECT_EQ(ListKeysWithPgp(""), "L32\r\n");
  EXPECT_EQ(St().PData[PD::KeyListCount], "0");
  listing = Header() + "0 matching keys found.\r\n";
  EXPECT_EQ(ListKeysWithPgp(""), "L33");
  EXPECT_FALSE(fs::exists(state.dir / "work" / "KeyRing.tmj"));
  // A listing left from an earlier run is never read as this run's.
  std::ofstream(state.dir / "work" / "KeyRing.tmj") << Header() << kPub << "\r\n";
  listing = "\x01";
  // The command appends with ">>", so an old file must be removed before the run. Were it still
  // there, its key line would be counted and the result would be empty instead of this message.
  EXPECT_EQ(ListKeysWithPgp(""), "L32\r\n");
}

TEST_F(ProgramKeyList, LoadListsAgainOnlyWhenTheKeyRingChanged) {
  listing = Header() + kPub + "\r\n";
  LoadKeyList();
  LoadKeyList();
  EXPECT_EQ(commands.size(), 1u);
  struct utimbuf later {};
  // Two minutes ahead, so the new time differs from the recorded one even when the file was
  // created within the same second.
  later.actime = later.modtime = time(nullptr) + 120;
  ASSERT_EQ(utime(ring.c_str(), &later), 0);
  LoadKeyList();
  EXPECT_EQ(commands.size(), 2u);
  LoadKeyList();
  EXPECT_EQ(commands.size(), 2u);
  // A listing without a key ring name is listed again on every call.
  listing = std::string(kPub) + "\r\n";
  // Two calls with an unchanged file still make two runs, which takes the total from 2 to 4.
  St().PData[PD::KeyListRing] = kNoAutoKeyRing;
  LoadKeyList();
  LoadKeyList();
  EXPECT_EQ(commands.size(), 4u);
  EXPECT_EQ(state.ui.Count("MsgBox"), 0);
  listing = "\x01";
  // ListKeysWithPgp only returns its message; LoadKeyList is the one that shows it, and it stays
  // silent when the listing succeeds.
  LoadKeyList();
  ASSERT_EQ(state.ui.Count("MsgBox"), 1);
  EXPECT_EQ(state.ui.asked.back().text, "L32\r\n");
  EXPECT_EQ(state.ui.asked.back().style, mb::OKOnly | mb::Critical);
}

TEST(LibraryKeyList, LoadsTheRingThroughTheLibraryLayer) {
  auto& keys = test::Keys();
  test::StateFixture state;
  St().PData[PD::PgpBackEnd] = "1";
  // A name left by the command-line back end must not outlive a load through the library.
  St().PData[PD::KeyListRing] = "/some/ring";
  LoadKeyList();
  EXPECT_EQ(St().PData[PD::KeyListRing], "");
  ASSERT_EQ(St().pgp.KeyListCount, 6);
  // One place more than there are keys, so loops have to go by KeyListCount and not by the size.
  EXPECT_EQ(St().pgp.KeyList.size(), 7u);
  bool alice = false;
  // The id and the private mark must belong to the same entry; where it stands in the list is left
  // open.
  for (int i = 0; i < 6; ++i)
    alice = alice || (St().pgp.KeyList[i].KeyId == test::GnupgHome::KeyIdOf(keys.alice) &&
                      St().pgp.KeyList[i].IsPrivate);
  EXPECT_TRUE(alice);
  EXPECT_EQ(state.ui.Count("MsgBox"), 0);
}

// The quoted values go through a real shell. printf repeats its format for every argument, so "two
// words" split in two would come out as "two|words|" and not as "two words|".
TEST(ShellQuote, EveryValueStaysOneWordForTheShell) {
  test::TempDir dir;
  for (const std::string& value :
       {std::string("plain-name_1.asc"), std::string(""), std::string("two words"),
        std::string("it's"), std::string("$(touch pwned)"), std::string("`touch pwned`;x"),
        std::string("a\nb"), std::string("'\"\\*?[]<>|&")}) {
    auto out = dir / "out";
    std::string command = "cd " + ShellQuote(dir.path().string()) + " && printf '%s|' " +
                          ShellQuote(value) + " > out";
    ASSERT_TRUE(RunPgpCommandDirect('D', command, ""));
    EXPECT_EQ(test::ReadFile(out), value + "|") << value;
    // The command first changes to this folder, so a "touch pwned" that the shell did carry out
    // would leave its file here.
    EXPECT_FALSE(fs::exists(dir / "pwned"));
  }
  EXPECT_EQ(ShellQuote("plain-name_1.asc"), "plain-name_1.asc");
  // A single quote cannot stand inside single quotes, so the quoted part is closed, an escaped
  // quote added and a new part opened.
  EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
}

TEST(DirectRunner, AppendsOutputAndHandsOverTheSigningMoment) {
  test::StateFixture state;
  auto out = state.dir.Write("out.tmj", "header\r\n");
  EXPECT_TRUE(RunPgpCommandDirect('D', "echo \"[${ZVL_PGP_STAMP:-none}]\"", out.string()));
  // 1715009400 is 15:30:00 UTC on 6 May 2024. With no zone offset the date stays the same, and the
  // stamp expected below is one second past midnight of that day.
  state.clock.Set(std::chrono::system_clock::from_time_t(1715009400));
  St().TimeZoneOffset = 0;
  ShiftClockForPgpStamp(true);
  // The text goes to the error output here, which has to end up in the same file as the normal
  // output.
  EXPECT_TRUE(RunPgpCommandDirect('D', "echo \"[$ZVL_PGP_STAMP]\" 1>&2", out.string()));
  ShiftClockForPgpStamp(false);
  EXPECT_FALSE(RunPgpCommandDirect('D', "exit 3", out.string()));
  // The header is still there, so the runs append. The first run saw no stamp variable, and the
  // one with exit status 3 added nothing.
  EXPECT_EQ(test::ReadFile(out), "header\r\n[none]\n[20240506T000001]\n");
}

}  // namespace
}  // namespace zvl
