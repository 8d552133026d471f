#include <gtest/gtest.h>

#include <filesystem>

#include "core/state.h"
#include "pgp/mix_list.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

struct ParseCase {
  const char* label;
  const char* line;
  bool valid;
  const char* name;
  const char* address;
  const char* keyId;
  const char* version;
  const char* flags;
};
// A failing row prints as its name.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.label; }

class ParseMixLine : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseMixLine, SplitsFields) {
  const auto& c = GetParam();
  MixListEntry e;
  e.name = "stale";
  EXPECT_EQ(ParseMixListLine(c.line, e), c.valid);
  EXPECT_EQ(e.name, c.name);
  EXPECT_EQ(e.address, c.address);
  EXPECT_EQ(e.keyId, c.keyId);
  EXPECT_EQ(e.version, c.version);
  EXPECT_EQ(e.flags, c.flags);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseMixLine,
    ::testing::Values(ParseCase{"five_fields", "Alpha  Alpha@Ex.org   KeyA1 2.0.4 MN", true,
                                "alpha", "Alpha@Ex.org", "KeyA1", "2.0.4", "MN"},
                      ParseCase{"extra_fields_ignored", "a a@b k v MN extra words", true, "a",
                                "a@b", "k", "v", "MN"},
                      ParseCase{"leading_blanks", "   a a@b k", true, "a", "a@b", "k", "", ""},
                      ParseCase{"three_fields_valid", "a a@b k", true, "a", "a@b", "k", "", ""},
                      ParseCase{"two_fields_invalid", "a a@b", false, "a", "a@b", "", "", ""},
                      ParseCase{"address_without_at", "a ab k v", false, "a", "ab", "k", "v", ""},
                      ParseCase{"tab_is_part_of_a_field", "a\ta@b k", false, "a\ta@b", "k", "", "",
                                ""},
                      ParseCase{"blank_line", "    ", false, "", "", "", "", ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(MixCaps, FlagsGiveCapabilityWords) {
  EXPECT_EQ(MixCaps(""), " mix ");
  EXPECT_EQ(MixCaps("M"), " mix middle ");
  EXPECT_EQ(MixCaps("N"), " mix post ");
  EXPECT_EQ(MixCaps("MN"), " mix middle post ");
  EXPECT_EQ(MixCaps("NM"), " mix middle post ");
  EXPECT_EQ(MixCaps("mn"), " mix ");
}

// The list as the chain engine sees it: blank lines between entries, one entry with leading
// blanks, one invalid line sharing a name with a later valid one.
const char kList[] =
    "alpha alpha@ex.org KA 2.0 M\r\n"
    "\r\n"
    "   \r\n"
    "beta beta@ex.org KB 2.0 N\r\n"
    "  indented indented@ex.org KI 2.0\r\n"
    "dup nothing-here KX\r\n"
    "Dup dup@ex.org KD 2.0 MN\r\n";

std::string WithEol(std::string text, const std::string& eol) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\r\n") == 0) {
      out += eol;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

class FindMixRemailerTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder] = (fx.dir.path() / "prog").string();
    St().Cnf[CnfSec::Remailers][CnfRemailers::MixDataFolder] = (fx.dir.path() / "conf").string();
    St().Cnf[CnfSec::Remailers][CnfRemailers::MixListFile] = "type2.lis";
    fx.dir.Write("conf/type2.lis", WithEol(kList, GetParam()));
    St().LangText[LangId::UnableReadMixmasterRemailerList] = "T15";
    St().LangText[LangId::Error] = "T4";
  }
  int Find(std::string id, MixRemailer& r) { return FindMixRemailer(id, r); }
  test::StateFixture fx;
};

TEST_P(FindMixRemailerTest, NumbersCountNonBlankLinesOnly) {
  MixRemailer r;
  EXPECT_EQ(Find("ALPHA", r), 1);
  EXPECT_EQ(r.caps, " mix middle ");
  EXPECT_EQ(Find("beta", r), 2);
  EXPECT_EQ(r.name, "beta");
  EXPECT_EQ(r.address, "beta@ex.org");
  EXPECT_EQ(r.keyId, "KB");
  EXPECT_EQ(r.version, "2.0");
  EXPECT_EQ(r.caps, " mix post ");
}

TEST_P(FindMixRemailerTest, IndentedLineFoundByAddressOnly) {
  MixRemailer r;
  EXPECT_EQ(Find("indented", r), 0);
  EXPECT_EQ(r.name, "");
  EXPECT_EQ(Find("indented@ex.org", r), 3);
  EXPECT_EQ(r.name, "indented");
  EXPECT_EQ(Find("INDENTED@ex.org", r), 0);
}

TEST_P(FindMixRemailerTest, InvalidMatchingLineIsPassedOver) {
  MixRemailer r;
  EXPECT_EQ(Find("dup", r), 5);
  EXPECT_EQ(r.address, "dup@ex.org");
  EXPECT_EQ(r.caps, " mix middle post ");
}

TEST_P(FindMixRemailerTest, EmptyIdentifierGivesWholeList) {
  std::string id;
  MixRemailer r;
  EXPECT_EQ(FindMixRemailer(id, r), 0);
  EXPECT_EQ(id,
            "alpha alpha@ex.org KA 2.0 M\r\n"
            "beta beta@ex.org KB 2.0 N\r\n"
            "  indented indented@ex.org KI 2.0\r\n"
            "dup nothing-here KX\r\n"
            "Dup dup@ex.org KD 2.0 MN\r\n");
}

INSTANTIATE_TEST_SUITE_P(LineEnds, FindMixRemailerTest, ::testing::Values("\r\n", "\n", "\r"),
                         [](const auto& info) {
                           std::string e = info.param;
                           return e == "\r\n" ? std::string("CRLF") : e == "\n" ? "LF" : "CR";
                         });

class MixListPlaces : public ::testing::Test {
 protected:
  test::StateFixture fx;
};

TEST_F(MixListPlaces, ProgramFolderWhenNoConfigFolderAndWholePathWithFolderPart) {
  fx.dir.Write("prog/type2.lis", "p p@ex.org K\r\n");
  fx.dir.Write("elsewhere/list.txt", "x\r\nw w@ex.org K\r\n");
  auto& cnf = St().Cnf[CnfSec::Remailers];
  cnf[15] = (fx.dir.path() / "prog").string();
  cnf[20] = "type2.lis";
  MixRemailer r;
  std::string id = "p";
  EXPECT_EQ(FindMixRemailer(id, r), 1);
  cnf[20] = (fx.dir.path() / "elsewhere/list.txt").string();
  id = "w";
  EXPECT_EQ(FindMixRemailer(id, r), 2);
}

// Our mixmaste in an installed, read-only program folder keeps its files (the seed, list
// and key ring) in the user's own folder; any other Mixmaster folder keeps them itself.
TEST_F(MixListPlaces, TheProgramsOwnMixmasterKeepsItsFilesInTheUsersFolder) {
  auto& cnf = St().Cnf[CnfSec::Remailers];
  const fs::path app = fx.dir.path() / "prog", own = fx.dir.path() / "own";
  fs::create_directories(app);
  St().AppDir = app;
  cnf[15] = app.string() + "/";
  EXPECT_EQ(MixConfigFolder(), cnf[15]);  // the program folder is the user's own
  St().UserDir = own;
  EXPECT_EQ(MixConfigFolder(), own.string());
  cnf[20] = "type2.lis";
  EXPECT_EQ(MixListPath(), own / "type2.lis");
  cnf[19] = (fx.dir.path() / "conf").string();  // a configuration folder the user chose
  EXPECT_EQ(MixConfigFolder(), cnf[19]);
  cnf[19].clear();
  cnf[15] = (fx.dir.path() / "mix").string();  // another Mixmaster installation
  EXPECT_EQ(MixConfigFolder(), cnf[15]);
}

TEST_F(MixListPlaces, NothingWithoutProgramFolderOrFile) {
  fx.dir.Write("conf/type2.lis", "p p@ex.org K\r\n");
  auto& cnf = St().Cnf[CnfSec::Remailers];
  cnf[19] = (fx.dir.path() / "conf").string();
  cnf[20] = "type2.lis";
  MixRemailer r;
  std::string id = "p";
  EXPECT_EQ(FindMixRemailer(id, r), 0);  // Cnf(1,15) empty: Mixmaster not set up
  cnf[15] = "/nowhere";
  cnf[20] = "missing.lis";
  id.clear();
  EXPECT_EQ(FindMixRemailer(id, r), 0);
  EXPECT_EQ(id, "");
  EXPECT_EQ(fx.ui.asked.size(), 0u);
}

// The cache: one load, reloaded on a new modification time or a new size, and after our own
// rewrites; a deleted file gives 0 while the stale lines stay unread.
TEST_F(MixListPlaces, CacheFollowsTheFile) {
  auto& cnf = St().Cnf[CnfSec::Remailers];
  cnf[15] = fx.dir.path().string();
  cnf[20] = "type2.lis";
  fs::path list = fx.dir.Write("type2.lis", "aaaa a@ex.org K1\r\n");
  MixRemailer r;
  std::string id = "aaaa";
  ASSERT_EQ(FindMixRemailer(id, r), 1);
  auto stamp = fs::last_write_time(list);

  // Same size, same time: the cached lines stay in use.
  fx.dir.Write("type2.lis", "bbbb b@ex.org K1\r\n");
  fs::last_write_time(list, stamp);
  EXPECT_EQ(FindMixRemailer(id, r), 1);

  // A new time with the same size is seen.
  fs::last_write_time(list, stamp + std::chrono::seconds(5));
  EXPECT_EQ(FindMixRemailer(id, r), 0);
  id = "bbbb";
  EXPECT_EQ(FindMixRemailer(id, r), 1);

  // A rewrite within the same time stamp but with another size is seen too.
  fx.dir.Write("type2.lis", "cc c@ex.org K1\r\nbbbb b@ex.org K2\r\n");
  fs::last_write_time(list, stamp + std::chrono::seconds(5));
  EXPECT_EQ(FindMixRemailer(id, r), 2);

  // Dropping the cache forces a read even when neither time nor size changed.
  fx.dir.Write("type2.lis", "bbbb b@ex.org K3\r\ncc c@ex.org K1\r\n");
  fs::last_write_time(list, stamp + std::chrono::seconds(5));
  EXPECT_EQ(FindMixRemailer(id, r), 2);
  DropMixListCache();
  EXPECT_EQ(FindMixRemailer(id, r), 1);
  EXPECT_EQ(r.keyId, "K3");

  fs::remove(list);
  EXPECT_EQ(FindMixRemailer(id, r), 0);
  EXPECT_EQ(St().pgp.MixListCache.LineCount, 2);
}

}  // namespace
}  // namespace zvl
