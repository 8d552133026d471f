/*
 * Feeds small hand-made statistics pages to ScanStatsPage and compares the fixed-width rows that
 * come back. OldPage and V2 wrap a table body in the two page layouts, Scan runs the text through
 * the line reader, and Row spells out the expected line. The PageCase list drives one
 * parameterised test for winning and losing pages. Two further tests cover the latency field
 * through BuildStatsRow and a table longer than the row limit.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "stats/stats_table.h"
#include "stats_pages.h"

namespace zvl {
namespace {

using test::At;
using test::OldRow;
using test::V2Row;

// `kind` picks the pass: the same version 2 Mixmaster page wins with 1 and loses with 0.
PageScan Scan(const std::string& page, int kind) {
  std::istringstream in(page);
  StreamPageLines lines(in);
  return ScanStatsPage(lines, kind, nullptr);
}

// Callers pad the parts themselves: 13 + 12 + 5 + 12 + 5 characters, the gaps of 2, 3 and 2 and
// the percent sign make 55. Name and first history touch, so the name's padding is their only
// separator.
std::string Row(const std::string& name, const std::string& lh, const std::string& lat,
                const std::string& uh, const std::string& up) {
  return name + lh + "  " + lat + "   " + uh + "  " + up + "%";
}

const std::string kBlank12(12, ' ');

// Losing cases stop after `rows`; the omitted strings stay empty and are not compared.
struct PageCase {
  const char* name;
  std::string page;
  int kind;
  int rows;          // -1: the page does not win
  std::string row0;  // the date row (checked when the page wins)
  std::string row1;  // the first statistics row (idem)
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in PageCase's namespace;
// otherwise failures print the struct as raw bytes.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

// The body starts right after the dash line, so a leading newline in it makes the table's first
// line blank.
std::string OldPage(const std::string& body, const std::string& header = test::OldHeader()) {
  return "Last update: today\n" + header + "\n-----\n" + body;
}

std::string V2(const std::string& marker, const std::string& date, const std::string& kind,
               const std::string& body, const std::string& latentHist = "Latent-Hist") {
  return marker + "\n" + date + "\n" + test::V2Header(kind, latentHist) + "\n-----\n" + body;
}

class PageTable : public testing::TestWithParam<PageCase> {};

TEST_P(PageTable, Scan) {
  const PageCase& c = GetParam();
  PageScan s = Scan(c.page, c.kind);
  if (c.rows < 0) {
    EXPECT_FALSE(s.Wins());
    return;
  }
  ASSERT_TRUE(s.Wins());
  EXPECT_EQ(s.rowCount, c.rows);
  EXPECT_EQ(s.rows[0], c.row0);
  EXPECT_EQ(s.rows[1], c.row1);
  EXPECT_EQ(s.rows[1].size(), 55u);
  // The date sits in rows[0] and statistics start at 1, so with two rows rows[3] must exist and be
  // empty.
  EXPECT_EQ(s.rows[static_cast<std::size_t>(c.rows) + 1], "");
}

// Each case's name becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Pages, PageTable,
    testing::Values(
        PageCase{"OldTableSymbolsTranslated", test::OldCpunkPage(), 0, 2,
                 "Last update: Mon 01 Jan 2024",
                 Row("alpha        ", "44104CGH?44?", " 1:12", kBlank12, "99.99")},
        PageCase{"OldLineEndingBeforeHistoryGivesQuestionMarks", OldPage("short 1\nb\n"), 0, 2,
                 "Last update: today",
                 Row("short        ", "????????????", "  :00", kBlank12, "     ")},
        PageCase{"NameOfFifteenCutToThirteen",
                 OldPage(OldRow("abcdefghijklmno", "############", "    9", "99.00") + "\n"), 0, 1,
                 "Last update: today",
                 Row("abcdefghijklm", "000000000000", "  :09", kBlank12, "99.00")},
        PageCase{"OldHeaderWithoutLatencyNotRead",
                 OldPage(OldRow("a", "#", "1", "1") + "\n", "remailer history uptime"), 0, -1},
        PageCase{"OldMixmasterTableSkippedInCypherpunkPass",
                 "Last update: x\nmixmaster history latency uptime\n-----\nm 1\n", 0, -1},
        PageCase{"HeaderWithoutDashLineSkipped",
                 "Last update: x\n" + test::OldHeader() + "\nalpha 1\n", 0, -1},
        PageCase{"TableWithoutRowsDoesNotWin", OldPage("\nalpha 1\n"), 0, -1},
        PageCase{"PreEndsTheTable", OldPage("</PRE>\nalpha 1\n"), 0, -1},
        PageCase{"StrayTextLineIsARow", OldPage("stray-text\n"), 0, 1, "Last update: today",
                 Row("stray-text   ", "????????????", "  :00", kBlank12, "     ")},
        PageCase{"Version2Cypherpunk", test::V2Page("Cypherpunk"), 0, 2,
                 "Generated: Tue 02 Jan 2024",
                 Row("mixa         ", "0123456789AB", " 4:21", "++++99998888", "100.0")},
        PageCase{"Version2Mixmaster", test::V2Page("Mixmaster"), 1, 2, "Generated: Tue 02 Jan 2024",
                 Row("mixa         ", "0123456789AB", " 4:21", "++++99998888", "100.0")},
        PageCase{"Version2MixmasterSkippedInCypherpunkPass", test::V2Page("Mixmaster"), 0, -1},
        PageCase{
            "Version2EmptyDateLineGivesGenerated",
            V2("STATS-VERSION: 2", "", "Mixmaster", V2Row("m", "0", " 1:00", "+", "99.0") + "\n"),
            1, 1,
            "Generated:", Row("m            ", "0           ", " 1:00", "+           ", " 99.0")},
        PageCase{"Version2WithoutLatentHistRefused",
                 V2("Stats-Version: 2", "d", "Mixmaster", V2Row("m", "0", "1", "+", "9") + "\n",
                    "Lat-History"),
                 1, -1},
        PageCase{"NoTable", "<html>no statistics here</html>\n", 0, -1},
        PageCase{"EmptyPage", "", 0, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StatsRow, LatencyForms) {
  TableColumns c{1, 20, 40, 50};
  // A plain number counts as minutes: 9.9 loses its fraction, and 130 stays :130 instead of
  // becoming 2:10. Blank or non-numeric text gives :00.
  struct {
    const char* field;
    const char* latency;
  } rows[] = {{"    7", "  :07"}, {"   45", "  :45"}, {"     ", "  :00"}, {"12:34", "12:34"},
              {" abc ", "  :00"}, {"  9.9", "  :09"}, {"  130", " :130"}};
  for (const auto& r : rows) {
    std::string line = At("n" + std::string(30, ' '), 1, std::string("n ") + r.field);
    c.latency = 3;
    // Latency starts at offset 27: name 13, history 12, gap 2.
    EXPECT_EQ(BuildStatsRow(line, TableFormat::Version2, c).substr(27, 5), r.latency) << r.field;
  }
}

TEST(StatsTable, LongTableTakesThreeHundredRowsAndScanGoesOn) {
  std::string body;
  // Ten rows more than the table keeps, r0 to r309.
  for (int i = 0; i < 310; ++i) body += OldRow("r" + std::to_string(i), "#", "1", "1") + "\n";
  PageScan s =
      Scan(OldPage(body) + "\nLast update: again\n" + test::OldHeader() + "\n-----\nx\n", 0);
  EXPECT_EQ(s.rowCount, 300);
  // Row r0 is at index 1, so the last one kept, at index 300, is r299.
  EXPECT_EQ(s.rows[300].substr(0, 5), "r299 ");
  EXPECT_EQ(s.rows[0], "Last update: today");  // the second header is ignored
}

}  // namespace
}  // namespace zvl
