/*
 * Checks the Mixmaster list writer by filling a scanned statistics table and the settings by hand,
 * calling Write, and comparing the bytes that land in the fixture's folder. The constructor sets
 * up a case that works: folders, a one-line type2.lis and three table rows. Each test then changes
 * only the setting it is about and must do so before Write. For a Version2 table the output is
 * built from the scan, while for an old-format page it is built from the page file, whose path is
 * the first argument.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/state.h"
#include "mix_setup.h"
#include "stats/mix_stats_list.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

// A statistics row as the table reader stores it.
std::string Row(const std::string& name, const std::string& latency, const std::string& uptime) {
  // Padding before the cut gives every name 13 characters, so latency starts at offset 27 and
  // uptime at 49. Both must be passed five characters wide, as in "  :33" and " 5.00", or the
  // columns after them shift.
  return (name + std::string(13, ' ')).substr(0, 13) + "000000000000  " + latency + "   " +
         "++++++++++++  " + uptime + "%";
}

class MixStatsListTest : public testing::Test {
 protected:
  MixStatsListTest() {
    auto& cnf = St().Cnf[CnfSec::Remailers];
    cnf[CnfRemailers::MixFolder] = (fx.dir / "mix").string();
    cnf[CnfRemailers::MixDataFolder] = (fx.dir / "mixdata").string();
    cnf[CnfRemailers::MixListFile] = "type2.lis";
    cnf[CnfRemailers::MixStatsFile] = "mixmaste.htm";
    fx.dir.Write("mixdata/type2.lis", "mixb mixb@rem.example 0123456789abcdef 2.0.4 M\r\n");
    scan.format = TableFormat::Version2;
    scan.rows[0] = "Generated: Tue 02 Jan 2024 19:00:00 GMT";
    // Row 0 holds the date line, so the increment comes before the store: the first remailer goes
    // to row 1 and rowCount ends as the index of the last one.
    for (const auto& row : {Row("alpha", " 1:07", "99.95"), Row("mixb", "  :33", "87.50"),
                            Row("MixC", "12:00", " 5.00")})
      scan.rows[static_cast<std::size_t>(++scan.rowCount)] = row;
  }
  std::string Written() const { return fx.dir.Read("mixdata/mixmaste.htm"); }

  test::StateFixture fx;
  PageScan scan;
  MixStatsList writer;
};

TEST_F(MixStatsListTest, Version2TableBecomesTheOldListFormat) {
  writer.Write("", scan);
  // The short figures are widened by appending: " 1:07" gains ":00" and "99.95" gains "0". The
  // first twelve-character column of the row, the zeros, does not reach the list.
  EXPECT_EQ(Written(),
            "\r\n"
            "Last update: Tue 02 Jan 2024 19:00:00 GMT\r\n"
            "mixmaster           history  latency  uptime\r\n"
            "--------------------------------------------\r\n"
            "alpha          ++++++++++++  1:07:00 99.950%\r\n"
            "mixb           ++++++++++++   :33:00 87.500%\r\n"
            "MixC           ++++++++++++ 12:00:00  5.000%\r\n"
            "\r\n");
  // The Mixmaster client reads it back.
  std::map<std::string, mixmaste::Reliability> read;
  bool found = false;
  std::string error;
  ASSERT_TRUE(mixmaste::ReadReliability(fx.dir / "mixdata/mixmaste.htm", read, found, error))
      << error;
  // The keys are lower case, so MixC is found as mixc. Checking with count first matters because
  // operator[] would insert an empty entry for a missing name.
  ASSERT_TRUE(read.count("alpha") && read.count("mixb") && read.count("mixc"));
  EXPECT_NEAR(read["alpha"].latencyHours, 1 + 7.0 / 60, 1e-9);
  EXPECT_DOUBLE_EQ(read["alpha"].uptime, 99.95);
  // A latency without hours, ":33", reads as 33 minutes, or 0.55 hours.
  EXPECT_NEAR(read["mixb"].latencyHours, 33.0 / 60, 1e-9);
}

// One set of exclusion settings, with lists as CRLF-separated lines, and the row names that must
// survive it. The names in kept carry a trailing blank because the test collects its search keys
// unchanged.
struct ExclusionCase {
  const char* name;
  const char* neverChosen;
  const char* mode;
  const char* allowList;
  std::vector<std::string> kept;
};

void PrintTo(const ExclusionCase& c, std::ostream* os) { *os << c.name; }

class Exclusions : public MixStatsListTest, public testing::WithParamInterface<ExclusionCase> {};

TEST_P(Exclusions, LeaveOutTheRemailersAutomaticSelectionMayNotChoose) {
  const auto& c = GetParam();
  auto& cnf = St().Cnf[CnfSec::Remailers];
  cnf[CnfRemailers::NeverChosen] = c.neverChosen;
  cnf[CnfRemailers::ExemptionEffect] = c.mode;
  cnf[CnfRemailers::ExemptionList] = c.allowList;
  writer.Write("", scan);
  std::string text = Written();
  std::vector<std::string> kept;
  // The line break before and the blank after tie the match to a whole name at the start of a row.
  for (const char* name : {"alpha ", "mixb ", "MixC "})
    if (text.find(std::string("\r\n") + name) != std::string::npos) kept.push_back(name);
  EXPECT_EQ(kept, c.kept) << text;
  // The blank lines that open and close the list stay even when every row is left out.
  EXPECT_EQ(text.substr(0, 2), "\r\n");
  EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
}

// The never-chosen list applies in every mode used here, while the allow list filters only under "
// 4". There a remailer on both lists is still left out: mixc is excluded, mixb is not allowed, and
// alpha remains. GoogleTest builds test names from the case names, so these must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    MixStatsList, Exclusions,
    testing::Values(
        ExclusionCase{"ByNameWithoutRegardToCase", "ALPHA\r\nmixc\r\n", " 0", "", {"mixb "}},
        // The row names only mixb; its address comes from the Mixmaster list.
        ExclusionCase{
            "ByAddressOfTheMixmasterList", "MIXB@rem.example\r\n", "", "", {"alpha ", "MixC "}},
        ExclusionCase{"AWholeLineOnly", "xalpha\r\nmix\r\n", "", "", {"alpha ", "mixb ", "MixC "}},
        ExclusionCase{"ModeFourWithAnEmptyAllowList", "", " 4", "", {}},
        ExclusionCase{
            "ModeFourKeepsTheListedOnes", "mixc\r\n", " 4", "alpha\r\nmixc\r\n", {"alpha "}},
        ExclusionCase{"AllowListOutsideModeFourIsNoFilter",
                      "",
                      " 3",
                      "alpha\r\n",
                      {"alpha ", "mixb ", "MixC "}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MixStatsListTest, TargetHoldingAFolderIsWrittenThereWhateverTheFolders) {
  fs::create_directories(fx.dir / "elsewhere");
  St().Cnf[CnfSec::Remailers][CnfRemailers::MixStatsFile] = (fx.dir / "elsewhere/rel.txt").string();
  writer.Write("", scan);
  EXPECT_NE(fx.dir.Read("elsewhere/rel.txt").find("alpha          "), std::string::npos);
  EXPECT_FALSE(fs::exists(fx.dir / "mixdata/mixmaste.htm"));
}

TEST_F(MixStatsListTest, NothingWrittenWithoutTheMixmasterProgramFolder) {
  St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder] = "";
  writer.Write("", scan);
  EXPECT_FALSE(fs::exists(fx.dir / "mixdata/mixmaste.htm"));
}

// An old-format page already is a list of the older format: it goes over as it stands, except
// for the table rows of excluded remailers.
TEST_F(MixStatsListTest, OldPageIsCopiedWithoutExcludedRows) {
  // The page row holds only the name mixb, so excluding it by address depends on the line in
  // type2.lis.
  St().Cnf[CnfSec::Remailers][CnfRemailers::NeverChosen] = "mixb@rem.example\r\n";
  const std::string head =
      "<pre>\r\nLast update: Mon 01 Jan 2024\r\n"
      "mixmaster           history  latency  uptime\r\n"
      "--------------------------------------------\r\n"
      "alpha      ++++++++++++  1:07:00 99.95%\r\n";
  // The last line also begins with mixb but stands after the table, so it must stay.
  const std::string tail =
      "mixc       ++++++++++++  2:00:00 90.00%\r\n"
      "</pre>\r\n"
      "mixb is a fine remailer\r\n";
  auto page =
      fx.dir.Write("work/PAGE01.htm", head + "mixb       ++++++++++++    :33 87.50%\r\n" + tail);
  // scan still holds the constructor's date and rows. None of them may appear in the result, which
  // comes from the page file alone.
  scan.format = TableFormat::Old;
  writer.Write(page.string(), scan);
  EXPECT_EQ(Written(), head + tail);
}

}  // namespace
}  // namespace zvl
