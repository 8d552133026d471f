/*
 * Looks remailers up by name or address across three sources: capability lines in RString,
 * statistics rows in RemStats and a Mixmaster list file on disk. The first suite splits single
 * capability lines; the second fills all three sources and checks how FindRemailer joins them. The
 * search text selects a line or list entry, and the name found there selects the statistics row.
 * The kind decides the rest: 0 wants a cpunk line, 1 wants mix and an entry in the list file, and
 * -1 takes either source. Kind 1 reads statistics table 1, the others table 0.
 */
#include <gtest/gtest.h>

#include "core/state.h"
#include "pgp/remailer_directory.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

// A statistics row in its fixed columns: name cut/padded to 13, latency history 12, two blanks,
// latency right-aligned in 5, three blanks, uptime history 12, two blanks, uptime in 5, "%".
std::string Row(std::string name, const std::string& latency, const std::string& uptime) {
  // Names longer than 13 are cut, so "averyverylongname" becomes "averyverylong". The latency and
  // uptime texts may have at most 5 characters, because the padding length is computed unsigned as
  // 5 minus their size.
  name.resize(13, ' ');
  auto right5 = [](const std::string& s) { return std::string(5 - s.size(), ' ') + s; };
  return name + "+++++*++++++" + "  " + right5(latency) + "   " + "############" + "  " +
         right5(uptime) + "%";
}

struct DirectoryCase {
  const char* label;
  const char* line;
  const char* name;
  const char* address;
  const char* caps;
};
// A failing row prints as its name.
void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.label; }

// One parameter is one line with the three texts expected from it.
class ParseRemailerLine : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(ParseRemailerLine, SplitsNameAddressCaps) {
  const auto& c = GetParam();
  // Filled beforehand, so that a line which cannot be split has to clear all three; a leftover "x"
  // would fail the case.
  std::string name = "x", address = "x", caps = "x";
  ParseRemailerListLine(c.line, name, address, caps);
  EXPECT_EQ(name, c.name);
  EXPECT_EQ(address, c.address);
  EXPECT_EQ(caps, c.caps);
}

// The name comes back in lower case, the address as written, and the capabilities in lower case
// with blanks at both ends, so that the first and last words are bounded like the others. HTML
// entities and single quotes are accepted. A line that is commented out or lacks its brackets or
// equals sign gives three empty texts. GoogleTest builds test names from the labels, which must be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseRemailerLine,
    ::testing::Values(
        DirectoryCase{"plain", R"(  $remailer{"Alpha"} = "<Alpha@Example.ORG> cpunk mix pgp";  )",
                      "alpha", "Alpha@Example.ORG", "  cpunk mix pgp "},
        DirectoryCase{
            "entities",
            R"($remailer{&quot;Alpha&quot;} = &quot;&lt;Alpha@Example.ORG&gt; cpunk mix pgp&quot;;)",
            "alpha", "Alpha@Example.ORG", "  cpunk mix pgp "},
        DirectoryCase{"marker_any_case", R"($REMAILER{'beta'} = '<beta@ex.org> CPUNK';)", "beta",
                      "beta@ex.org", "  cpunk "},
        DirectoryCase{"comment_line", R"(# $remailer{"alpha"} = "<alpha@ex.org> cpunk";)", "", "",
                      ""},
        DirectoryCase{"brackets_reversed", R"($remailer{"alpha"} = ">alpha@ex.org< cpunk";)", "",
                      "", ""},
        DirectoryCase{"bracket_missing", R"($remailer{"alpha"} = "alpha@ex.org> cpunk";)", "", "",
                      ""},
        DirectoryCase{"no_equals", R"($remailer{"alpha"} "<alpha@ex.org> cpunk";)", "", "", ""}),
    [](const auto& info) { return std::string(info.param.label); });

// The directory: capability lines, statistics and a Mixmaster list file.
class FindRemailerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& s = St();
    // Each line serves a case below: "mixonly" has no cpunk, "ab" is the start of "abc" and has no
    // statistics of its own, the long name exceeds its column, and "nostats" has no row at all.
    s.RString[0] = R"($remailer{"alpha"} = "<Alpha@Ex.Org> cpunk pgp";)";
    s.RString[1] = R"($remailer{"mixonly"} = "<mixonly@ex.org> mix";)";
    s.RString[2] = R"($remailer{"abc"} = "<abc@ex.org> cpunk mix pgp";)";
    s.RString[3] = R"($remailer{"ab"} = "<ab@ex.org> cpunk";)";
    s.RString[4] = R"($remailer{"averyverylongname"} = "<long@ex.org> cpunk";)";
    s.RString[5] = R"($remailer{"nostats"} = "<nostats@ex.org> cpunk";)";
    s.RString[6] = R"($remailer{"nopercent"} = "<nopercent@ex.org> cpunk";)";
    // RString[7] stays empty and hides what follows.
    s.RString[8] = R"($remailer{"hidden"} = "<hidden@ex.org> cpunk";)";

    // Row 0 of each table is a heading, which is why a statsRow of 0 can stand for "none" in the
    // cases.
    s.RemStats[0][0] = "Last update: Mon 1 Jan 2024";
    s.RemStats[0][1] = Row("abc", "5:00", "99.9");
    s.RemStats[0][2] = Row("alpha", "1:02", "100.0");
    s.RemStats[0][3] = Row("averyverylongname", "7:00", "50.0");
    // "mlist" is in both tables with different figures, so the row returned shows which table was
    // read.
    s.RemStats[0][4] = Row("mlist", "0:30", "98.0");
    // Cuts the row right before its percent sign and puts an "x" there, so nothing marks the end
    // of the uptime. Six columns from 49 are then taken, giving " 97.0x".
    s.RemStats[0][5] = Row("nopercent", "0:01", "97.0").substr(0, 54) + "x";  // column 55 not "%"
    // Table 1 deliberately has no "abc" row: a Mixmaster search for it finds the remailer but no
    // figures.
    s.RemStats[1][0] = "Last update: Mon 1 Jan 2024";
    s.RemStats[1][1] = Row("mixonly", "2:00", "90.0");
    s.RemStats[1][2] = Row("mlist", "0:10", "99.0");

    // "mlist" occurs here and in no capability line, so its capabilities must come from this
    // entry. "mixonly" is left out, which makes a kind 1 search for it fail.
    fx.dir.Write("mix/type2.lis",
                 "mlist mlist@ex.org KEYM 2.0.4 MN\r\n"
                 "abc abc@ex.org KEYA 2.0.4\r\n");
    s.Cnf[CnfSec::Remailers][CnfRemailers::MixFolder] = (fx.dir.path() / "mix").string();
    s.Cnf[CnfSec::Remailers][CnfRemailers::MixListFile] = "type2.lis";
  }
  test::StateFixture fx;
};

// One search with the complete record expected from it. The statistics texts are not repeated
// here; the test cuts them from the row named by statsKind and statsRow.
struct FindCase {
  const char* label;
  const char* search;
  int kind;
  bool found;
  const char* name;
  const char* address;
  const char* caps;
  int listLine;             // RString index expected in listLine, -1 none
  int statsKind, statsRow;  // RemStats row expected, statsRow 0 none
};
// A failing row prints as its name.
void PrintTo(const FindCase& c, std::ostream* os) { *os << c.label; }

// The first base supplies SetUp and the sources, the second the parameter; TEST_P needs both in
// one class.
class FindRemailerCases : public FindRemailerTest,
                          public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindRemailerCases, Lookup) {
  const auto& c = GetParam();
  std::string search = c.search;
  RemailerInfo info;
  // A leftover value from an earlier lookup, which must be gone whenever no statistics row is
  // found.
  info.latency = "stale";
  EXPECT_EQ(FindRemailer(search, c.kind, info), c.found);
  EXPECT_EQ(info.name, c.name);
  EXPECT_EQ(info.address, c.address);
  EXPECT_EQ(info.caps, c.caps);
  EXPECT_EQ(info.listLine, c.listLine < 0 ? "" : St().RString[c.listLine]);
  if (c.statsRow == 0) {
    EXPECT_EQ(info.statsRow, "");
    EXPECT_EQ(info.latency, "");
    EXPECT_EQ(info.uptime, "");
  } else {
    const std::string& row = St().RemStats[c.statsKind][c.statsRow];
    EXPECT_EQ(info.statsRow, row);
    // Offsets follow from the row layout: 13 for the name and 12 of history give 25, two blanks
    // lead to 27, latency and three blanks to 35, the second history and two blanks to 49.
    EXPECT_EQ(info.latencyHistory, row.substr(13, 12));
    EXPECT_EQ(info.latency, row.substr(27, 5));
    EXPECT_EQ(info.uptimeHistory, row.substr(35, 12));
    // Uptime runs up to the percent sign, normally at 54 and so 5 characters long, or takes 6 when
    // there is none.
    EXPECT_EQ(info.uptime,
              row.substr(49, row.find('%', 49) == std::string::npos ? 6 : row.find('%', 49) - 49));
  }
}

// The result and the outputs are separate: "mixonly" with kind 1 returns false, yet its name,
// address and figures are filled. After a miss the search text itself comes back, as a lowered
// name or as an address with its case kept. Addresses match in any case in capability lines but
// exactly in the list file. With "abc" in both sources, the capability line supplies the
// capabilities.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindRemailerCases,
    ::testing::Values(
        FindCase{"name_any_case", " Alpha ", 0, true, "alpha", "Alpha@Ex.Org", "  cpunk pgp ", 0, 0,
                 2},
        FindCase{"address_any_case", "ALPHA@EX.ORG", 0, true, "alpha", "Alpha@Ex.Org",
                 "  cpunk pgp ", 0, 0, 2},
        FindCase{"miss_keeps_trimmed_address", "  Nobody@Ex.Org ", -1, false, "", "Nobody@Ex.Org",
                 "", -1, 0, 0},
        FindCase{"miss_keeps_lowered_name", "Nobody", -1, false, "nobody", "", "", -1, 0, 0},
        FindCase{"blank_search", "   ", -1, false, "", "", "", -1, 0, 0},
        FindCase{"cypherpunk_skips_line_without_cpunk", "mixonly", 0, false, "mixonly", "", "", -1,
                 0, 0},
        FindCase{"mixmaster_skips_line_without_mix", "alpha", 1, false, "alpha", "", "", -1, 0, 0},
        FindCase{"mixmaster_needs_the_list_but_fills_outputs", "mixonly", 1, false, "mixonly",
                 "mixonly@ex.org", "  mix ", 1, 1, 1},
        FindCase{"any_kind_takes_every_line", "mixonly", -1, true, "mixonly", "mixonly@ex.org",
                 "  mix ", 1, 0, 0},
        FindCase{"list_only_any_kind_uses_cypherpunk_stats", "MList", -1, true, "mlist",
                 "mlist@ex.org", " mix middle post ", -1, 0, 4},
        FindCase{"list_only_by_address", "mlist@ex.org", 1, true, "mlist", "mlist@ex.org",
                 " mix middle post ", -1, 1, 2},
        FindCase{"list_address_is_case_sensitive", "MLIST@ex.org", 1, false, "", "MLIST@ex.org", "",
                 -1, 0, 0},
        FindCase{"both_sources_caps_from_capability_line", "abc", 1, true, "abc", "abc@ex.org",
                 "  cpunk mix pgp ", 2, 0, 0},
        FindCase{"cypherpunk_does_not_read_the_list", "abc", 0, true, "abc", "abc@ex.org",
                 "  cpunk mix pgp ", 2, 0, 1},
        FindCase{"prefix_name_never_takes_longer_row", "ab", 0, true, "ab", "ab@ex.org", "  cpunk ",
                 3, 0, 0},
        FindCase{"long_name_matches_its_cut_row", "averyverylongname", 0, true, "averyverylongname",
                 "long@ex.org", "  cpunk ", 4, 0, 3},
        FindCase{"missing_statistics", "nostats", 0, true, "nostats", "nostats@ex.org", "  cpunk ",
                 5, 0, 0},
        FindCase{"uptime_without_percent_is_six_columns", "nopercent", 0, true, "nopercent",
                 "nopercent@ex.org", "  cpunk ", 6, 0, 5},
        FindCase{"empty_element_hides_later_lines", "hidden", -1, false, "hidden", "", "", -1, 0,
                 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(FindRemailerTest, TrimsTheCallersSearchText) {
  // The search text is passed as a variable because FindRemailer trims it in place, so callers see
  // their own string changed.
  std::string search = "  alpha  ";
  RemailerInfo info;
  EXPECT_TRUE(FindRemailer(search, 0, info));
  EXPECT_EQ(search, "alpha");
}

TEST_F(FindRemailerTest, BlankSearchDoesNotReadTheMixmasterList) {
  // The blank search has to come first, while the list is still unread. The second search then
  // proves that the flag does change once the file is needed.
  std::string search = " ";
  RemailerInfo info;
  EXPECT_FALSE(FindRemailer(search, -1, info));
  EXPECT_FALSE(St().pgp.MixListCache.Loaded);
  search = "mlist";
  EXPECT_TRUE(FindRemailer(search, -1, info));
  EXPECT_TRUE(St().pgp.MixListCache.Loaded);
}

}  // namespace
}  // namespace zvl
