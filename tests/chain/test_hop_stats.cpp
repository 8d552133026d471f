/*
 * Checks the tests a hop has to pass on the published lists and statistics. Pair exclusion and
 * list matching are called directly with small texts, while latency, uptime and history limits are
 * reached through CheckHop on a request for one hop. A silent check answers without asking; an
 * interactive one may put a question to the user and remember an OK in the shared state. Settings
 * and rows therefore have to be in place before each check, and remembered answers last from one
 * check to the next.
 */
#include <gtest/gtest.h>

#include "chain/chain_fixture.h"
#include "chain/hop_check.h"
#include "chain/hop_stats.h"

namespace zvl {
namespace {

using test::ChainFixture;
using test::StatsRow;

// A list text, an ordered pair of names and the kind of section to search: 0 for groups, 1 for
// type-I, 2 for type-II. A negative kind searches the whole text, and the tested kind above 2
// finds nothing.
struct PairCase {
  const char* label;
  const char* text;
  const char* first;
  const char* second;
  int kind;
  bool excluded;
};
void PrintTo(const PairCase& c, std::ostream* os) { *os << c.label; }

class PairExclusion : public ::testing::TestWithParam<PairCase>, public ChainFixture {};

TEST_P(PairExclusion, Answer) {
  const auto& c = GetParam();
  St().PData[PD::BrokenChains] = c.text;
  EXPECT_EQ(IsPairExcluded(c.first, c.second, c.kind), c.excluded);
}

// The same short text serves most cases. A star in a listed pair stands for any name on its side,
// so (c *) bars whatever follows c, and (* d) bars d after whatever comes before it.
constexpr const char* kGroupsFirst =
    "Groups of remailers sharing a machine or operator:\r\n(g1 g2)\r\n"
    "Broken type-I remailer chains:\r\n(a b) (c *)\r\n"
    "Broken type-II remailer chains:\r\n(* d) (x yz)\r\n";
// Type-I first, then the groups, then type-II: type-I ends at the groups heading.
constexpr const char* kTypeIFirst =
    "broken TYPE-I remailer chains:\r\n(a b)\r\n"
    "Groups of remailers sharing a machine or operator:\r\n(e f)\r\n"
    "Broken type-II remailer chains:\r\n(g h)\r\n";

// A pair must match as a whole up to its closing bracket: "x" and "y" don't match (x yz), nor do
// "a" and "b" match (a bc). Order counts as well, so (a b) says nothing about b followed by a. A
// section ends at the next heading, whichever that is, which is why (e f) isn't found as a type-I
// pair when the groups come after type-I.
INSTANTIATE_TEST_SUITE_P(
    Cases, PairExclusion,
    ::testing::Values(
        PairCase{"type_i_pair", kGroupsFirst, "a", "b", 1, true},
        PairCase{"type_i_pair_not_in_type_ii", kGroupsFirst, "a", "b", 2, false},
        PairCase{"order_matters", kGroupsFirst, "b", "a", 1, false},
        PairCase{"letter_case_ignored", kGroupsFirst, "A", "B", 1, true},
        PairCase{"first_wildcard", kGroupsFirst, "c", "anything", 1, true},
        PairCase{"second_wildcard", kGroupsFirst, "anyone", "d", 2, true},
        PairCase{"group_pair_excludes_nothing_for_chains", kGroupsFirst, "g1", "g2", 1, false},
        PairCase{"group_kind", kGroupsFirst, "g1", "g2", 0, true},
        PairCase{"prefix_of_second_is_no_match", kGroupsFirst, "x", "y", 2, false},
        PairCase{"a_then_bc_not_from_a_bc", "Broken type-I remailer chains:\r\n(a bc)", "a", "b", 1,
                 false},
        PairCase{"sections_in_any_order_end_at_next_heading", kTypeIFirst, "e", "f", 1, false},
        PairCase{"type_ii_after_groups", kTypeIFirst, "g", "h", 2, true},
        PairCase{"kind_above_2", kGroupsFirst, "a", "b", 3, false},
        PairCase{"negative_kind_whole_text", kGroupsFirst, "e", "f", -1, false},
        PairCase{"negative_kind_finds_any_section", kGroupsFirst, "x", "yz", -1, true},
        PairCase{"heading_missing", "(a b)", "a", "b", 1, false},
        PairCase{"empty_text", "", "a", "b", 1, false}),
    [](const auto& info) { return std::string(info.param.label); });

// A line may hold the name or the address, in any letter case. It has to match from its first
// character to its CR LF, so extra letters on either side make it a different entry.
TEST(ListNamesRemailer, WholeLinesEndedByCrLf) {
  EXPECT_TRUE(ListNamesRemailer("x\r\nALPHA\r\n", "alpha", ""));
  EXPECT_TRUE(ListNamesRemailer("Alpha@Ex.org\r\n", "alpha", "alpha@ex.org"));
  EXPECT_FALSE(ListNamesRemailer("xalpha\r\n", "alpha", ""));
  EXPECT_FALSE(ListNamesRemailer("alphax\r\n", "alpha", ""));
  EXPECT_FALSE(ListNamesRemailer("x\r\nalpha", "alpha", ""));  // last line without CR LF
  EXPECT_FALSE(ListNamesRemailer("a\r\n\r\nb\r\n", "", ""));   // an empty name names nothing
}

// The statistics stage, reached through CheckHop on beta.
struct StatsCase {
  const char* label;
  const char* latency;
  const char* uptime;
  const char* uptimeHistory;
  const char* latencyHistory;
  const char* maxLatency;  // Cnf(1,11)
  const char* minUptime;   // Cnf(1,10)
  // 1 lifts the uptime tests, 2 the latency limit and 3 both. With 0 or 4 the exemption list
  // changes nothing.
  const char* listEffect;  // Cnf(1,0), with beta on the exemption list
  // "1" has the history weighed as well; an empty value leaves it out.
  const char* history;     // Cnf(1,2)
  bool accepted;
};
void PrintTo(const StatsCase& c, std::ostream* os) { *os << c.label; }

class StatisticsStage : public ::testing::TestWithParam<StatsCase>, public ChainFixture {};

TEST_P(StatisticsStage, SilentVerdict) {
  const auto& c = GetParam();
  auto& cnf = St().Cnf;
  // Cnf[1] is the section with the chain limits. The values are set before CheckHop runs, as it
  // takes them from the shared state.
  cnf[1][11] = c.maxLatency;
  cnf[1][10] = c.minUptime;
  cnf[1][0] = c.listEffect;
  // The CR LF is needed, because a last line without it names nobody.
  cnf[1][14] = "beta\r\n";
  cnf[1][2] = c.history;
  SetStats("beta", StatsRow("beta", c.latency, c.uptime, c.uptimeHistory, c.latencyHistory));
  HopCheckRequest q;
  q.hop = "beta";
  q.directives = "Anon-To: a@b.c\r\n";
  q.silent = true;
  HopCheckResult out;
  HopLimitRecord limits;
  EXPECT_EQ(CheckHop(q, out, limits), c.accepted);
  // A silent check must reach its verdict without a question, whether it accepts or refuses.
  EXPECT_TRUE(ui.asked.empty());
}

constexpr const char* kUp = "++++++++++++";
// The limits themselves still pass: 1:00 is accepted against 1:00, 1:30 is not. A limit of 0:00 or
// an empty one switches the latency test off. For history the end of the 12 characters counts: a
// plus in place 12 or 11 passes, and so does a plus in place 10 when a digit such as 5 follows,
// but not when a 0 does. If the uptime history is blank, the latency history is judged instead.
// Lifting the uptime test also lifts the history test, as the cases ending in 0 with effect 1 or 3
// show.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatisticsStage,
    ::testing::Values(
        StatsCase{"latency_over_limit", "1:30", "99.0", kUp, kUp, "1:00", "", "0", "", false},
        StatsCase{"latency_at_limit", "1:00", "99.0", kUp, kUp, "1:00", "", "0", "", true},
        StatsCase{"zero_limit_is_none", "9:30", "99.0", kUp, kUp, "0:00", "", "0", "", true},
        StatsCase{"empty_limit_is_none", "9:30", "99.0", kUp, kUp, "", "", "0", "", true},
        StatsCase{"uptime_below_minimum", "0:10", "80.0", kUp, kUp, "", "90", "0", "", false},
        StatsCase{"exempt_1_skips_uptime", "0:10", "80.0", "-----------0", kUp, "", "90", "1", "1",
                  true},
        StatsCase{"exempt_1_keeps_latency", "1:30", "99.0", kUp, kUp, "1:00", "", "1", "", false},
        StatsCase{"exempt_2_skips_latency", "1:30", "99.0", kUp, kUp, "1:00", "", "2", "", true},
        StatsCase{"exempt_3_skips_both", "1:30", "80.0", "-----------0", kUp, "1:00", "90", "3",
                  "1", true},
        StatsCase{"exempt_4_skips_none", "1:30", "99.0", kUp, kUp, "1:00", "", "4", "", false},
        StatsCase{"history_last_plus", "0:10", "99.0", "-----------+", kUp, "", "", "0", "1", true},
        StatsCase{"history_11th_plus", "0:10", "99.0", "----------+-", kUp, "", "", "0", "1", true},
        StatsCase{"history_10th_plus_11th_digit", "0:10", "99.0", "---------+5-", kUp, "", "", "0",
                  "1", true},
        StatsCase{"history_10th_plus_11th_zero", "0:10", "99.0", "---------+0-", kUp, "", "", "0",
                  "1", false},
        StatsCase{"history_not_weighed_unless_asked", "0:10", "99.0", "---------+0-", kUp, "", "",
                  "0", "", true},
        StatsCase{"latency_history_unknown_end", "0:10", "99.0", "            ", "++++++++++??", "",
                  "", "0", "1", false}),
    [](const auto& info) { return std::string(info.param.label); });

// Runs one check per call with a fresh result and limit record, so anything remembered between two
// calls lives in the shared state.
class StatisticsQuestions : public ::testing::Test, public ChainFixture {
 protected:
  bool Check(const std::string& hop, bool silent) {
    HopCheckRequest q;
    q.hop = hop;
    q.hopNumber = 2;
    q.directives = "Anon-To: a@b.c\r\n";
    q.silent = silent;
    // Warnings are on exactly when the check isn't silent, which gives the tests two modes: a
    // plain verdict or a question.
    q.warnings = !silent;
    HopCheckResult out;
    HopLimitRecord limits;
    return CheckHop(q, out, limits);
  }
};

TEST_F(StatisticsQuestions, AskedOncePerRunCancelRefuses) {
  St().Cnf[CnfSec::Books][CnfBooks::StatsWarnings] = "1";
  St().Cnf[CnfSec::Remailers][CnfRemailers::CpunkMaxLatency] = "1:00";
  std::string row = StatsRow("beta", "1:30", "99.0");
  SetStats("beta", row);
  // Answers are used in order. Cancel refuses the hop and isn't remembered, so the second check
  // asks again and gets OK. The third finds that OK and passes without asking, which leaves the
  // count at 2.
  ui.msgBoxAnswers = {mb::Cancel, mb::OK};
  EXPECT_FALSE(Check("beta", false));
  ASSERT_EQ(ui.asked.size(), 1u);
  // The hop number from the request appears in brackets, and the statistics row is quoted at the
  // end so the user sees what was judged.
  EXPECT_EQ(ui.asked[0].text, "beta [2] L175\r\rL407: Mon 1 Jan 2024\r\r" + row);
  EXPECT_EQ(ui.asked[0].title, "L410");
  EXPECT_EQ(ui.asked[0].style, mb::OKCancel | mb::Information);
  EXPECT_TRUE(Check("beta", false));
  EXPECT_TRUE(Check("beta", false));
  EXPECT_EQ(ui.asked.size(), 2u);
  // Without "Pop-up stats warnings" nothing is weighed in an interactive check.
  St().chain.ConfirmedWarnings.Clear();
  // With the remembered OK cleared just before, the absence of a new question can come only from
  // this setting.
  St().Cnf[CnfSec::Books][CnfBooks::StatsWarnings] = "0";
  EXPECT_TRUE(Check("beta", false));
  EXPECT_EQ(ui.asked.size(), 2u);
}

TEST_F(StatisticsQuestions, MissingRowFailsOnlySilentUptimeTests) {
  St().RString[20] = "";
  // The remailer is known through its capability line, but has no statistics row to judge.
  St().RString[9] = test::CapLine("norow", "cpunk pgp");
  St().Cnf[CnfSec::Books][CnfBooks::StatsWarnings] = "1";
  St().Cnf[CnfSec::Remailers][CnfRemailers::CpunkMaxLatency] = "1:00";
  EXPECT_TRUE(Check("norow", true));  // a missing latency never fails
  EXPECT_TRUE(Check("norow", false));
  // A minimum of 90 makes the counted uptime of 0 matter. Before this line there was no minimum
  // for it to miss.
  St().Cnf[CnfSec::Remailers][CnfRemailers::CpunkMinReliability] = "90";
  EXPECT_FALSE(Check("norow", true));  // a missing uptime counts as 0
  EXPECT_TRUE(Check("norow", false));  // not silent: passes every test
  // Effect 1 skips the uptime test for listed names, so the silent check that failed above passes
  // with the row still missing.
  St().Cnf[CnfSec::Remailers][CnfRemailers::ExemptionEffect] = "1";
  St().Cnf[CnfSec::Remailers][CnfRemailers::ExemptionList] = "norow\r\n";
  EXPECT_TRUE(Check("norow", true));
  EXPECT_TRUE(ui.asked.empty());
}

}  // namespace
}  // namespace zvl
