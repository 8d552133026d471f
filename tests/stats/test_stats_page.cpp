#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <stdexcept>

#include "core/state.h"
#include "core/util.h"
#include "stats/stats_page.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

constexpr char kAlphaRow[] = "alpha        000000000000   1:07   ++++++++++++  99.95%";
constexpr char kBetaRow[] = "beta         0123456789AB    :33   +987654321??  87.50%";
constexpr char kMixRow[] = "mixa         ????????????    :12   ????????????  10.00%";

std::string WithCrLf(const std::string& text) { return ReplaceAll(text, "\n", "\r\n"); }

class StatsPageTest : public testing::Test {
 protected:
  StatsPageTest() { fs::create_directories(fx.dir / "Stats"); }
  std::string PageText() const { return fx.dir.Read("Stats/Stats.htm"); }
  // Fills RemStats and the capability list as a refresh would have left them.
  void Tables() {
    auto& st = St();
    st.RemStats[0][0] = "Last update: <a href=x>Mon 01 Jan 2024";
    st.RemStats[0][1] = kAlphaRow;
    st.RemStats[0][2] = kBetaRow;  // beta has no capability line
    st.RemStats[1][0] = "Generated: old";
    st.RemStats[1][1] = kMixRow;
    st.RString[0] =
        "$remailer{\"alpha\"} = <alpha@rem.example> \"cpunk mix middle post hybrid repgp ext max "
        "test ekx esub inflt rhop klen1000\";";
  }

  test::StateFixture fx;
  StatsPage page;
};

// The whole page against one written for the project: escaped texts from pages and settings,
// a local path with doubled backslashes, the letters from column 58, a row without letters, a
// kind with no winner (empty link, the rows it held before) and the legend with the trailing
// blank of its line 47.
TEST_F(StatsPageTest, PageAsExpected) {
  Tables();
  St().Cnf[CnfSec::Stats][CnfStats::CpunkChainPages] = "http://chain.example/c.html\r\n\r\n";
  auto local = fx.dir.Write("work/ABC123.txt", "raw page\r\n");
  fx.dir.Write("Stats/CPunk.htm", "an older copy");
  fx.dir.Write("Stats/Mix.htm", "the Mixmaster copy of an earlier run");

  page.WriteHead();
  page.WriteSourceList(0, {"http://a.example/r?x=1&y=2", "C:\\Stats\\cp<1>.txt"});
  page.MakeRawCopy(0, "http://a.example/r?x=1&y=2", local.string());
  page.WriteSourceList(1, {"stats@b.example"});
  page.WriteEnd();

  std::string got = PageText();
  std::smatch date;
  ASSERT_TRUE(
      std::regex_search(got, date,
                        std::regex("\r\n(<CENTER><A NAME=\"Top\"><BIG>Zorvel v2</BIG></A><BR>"
                                   "\\S{2,}, \\d\\d \\S{2,} \\d{4}  \\d\\d:\\d\\d </CENTER>)\r\n")))
      << got.substr(0, 200);
  got.replace(static_cast<std::size_t>(date.position(1)), static_cast<std::size_t>(date.length(1)),
              "@DATE@");
  std::string expected =
      WithCrLf(test::FileText(fs::path(ZVL_SOURCE_DIR) / "tests/stats/fixtures/stats_page.htm"));
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(got, expected);

  EXPECT_EQ(fx.dir.Read("Stats/CPunk.txt"), "raw page\r\n");
  EXPECT_FALSE(fs::exists(fx.dir / "Stats/CPunk.htm"));
  EXPECT_EQ(fx.dir.Read("Stats/Mix.htm"), "the Mixmaster copy of an earlier run");
}

TEST_F(StatsPageTest, NoChainBlockWithoutChainAddressesAndNoSourceListWithoutSources) {
  Tables();
  page.WriteHead();
  page.WriteSourceList(0, {});
  page.WriteEnd();
  std::string got = PageText();
  EXPECT_EQ(got.find("Chain Stats"), std::string::npos);
  EXPECT_EQ(got.find("Cypherpunk Stats</A></B><BR><UL>"), std::string::npos);
  EXPECT_NE(got.find("<A HREF=\"\">Active Cypherpunk Stats</A>"), std::string::npos);
}

// A copy of a page without an extension, and of a finger answer (".txt").
TEST_F(StatsPageTest, RawCopyTakesTheExtensionOfTheLocalFile) {
  page.WriteHead();
  page.MakeRawCopy(1, "stats@b.example", fx.dir.Write("work/QWE987.", "finger answer").string());
  page.MakeRawCopy(0, "D:\\pages\\x", fx.dir.Write("work/RTY654.htm", "<pre>cp</pre>").string());
  page.WriteEnd();
  EXPECT_EQ(fx.dir.Read("Stats/Mix"), "finger answer");
  EXPECT_EQ(fx.dir.Read("Stats/CPunk.htm"), "<pre>cp</pre>");
  std::string got = PageText();
  EXPECT_NE(got.find("<A HREF=\"Mix\">Active Mixmaster Stats</A>"), std::string::npos);
  EXPECT_NE(got.find("<SMALL>[D:\\\\pages\\\\x]</SMALL><BR>"), std::string::npos);
  EXPECT_NE(got.find("<SMALL>[stats@b.example]</SMALL><BR>"), std::string::npos);
}

// A refresh that breaks off half-way (here: a raw copy that cannot be made) leaves the page of
// the run before as it was, byte for byte.
TEST_F(StatsPageTest, FailureHalfWayLeavesTheOldPage) {
  const std::string old = "<HTML><BODY>the page of the last refresh\r\n</BODY></HTML>\r\n";
  fx.dir.Write("Stats/Stats.htm", old);
  Tables();
  page.WriteHead();
  page.WriteSourceList(0, {"http://a.example/"});
  EXPECT_THROW(page.MakeRawCopy(0, "http://a.example/", (fx.dir / "work/gone.txt").string()),
               std::runtime_error);
  page.Abandon();
  page.WriteEnd();  // a page abandoned is not written by a stray end
  EXPECT_EQ(PageText(), old);
}

}  // namespace
}  // namespace zvl
