#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/main_window.h"
#include "core/state.h"
#include "pgp/busy_checks.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

const std::vector<std::string> kSections = {"",          "Global", "Remailers", "Send",
                                            "Retrieval", "News",   "Addresses", "Books",
                                            "Stats",     "Ret",    "Nyms",      "global"};

struct BusyCase {
  const char* name;
  std::function<void()> set;
  std::set<std::string> busy;  // the sections that answer True
};

void PrintTo(const BusyCase& c, std::ostream* os) { *os << c.name; }

class BusyChecks : public ::testing::TestWithParam<BusyCase> {
 protected:
  test::StateFixture fx;
};

TEST_P(BusyChecks, AnswersBySection) {
  GetParam().set();
  for (const auto& section : kSections)
    EXPECT_EQ(IsSectionBusy(section), GetParam().busy.count(section) == 1)
        << "section \"" << section << "\"";
}

const std::set<std::string> kAll(kSections.begin(), kSections.end());

INSTANTIATE_TEST_SUITE_P(
    Flags, BusyChecks,
    ::testing::Values(
        BusyCase{"Nothing", [] {}, {}},
        BusyCase{"SettingsCheckMakesEverySectionBusy", [] { St().SettingsCheckRunning = true; },
                 kAll},
        BusyCase{"LastNymBookSlot",
                 [] { St().DocumentBusy[1][9] = -1; },
                 {"", "Global", "Send", "Remailers", "Nyms"}},
        BusyCase{"FirstBookSlot",
                 [] { St().DocumentBusy[0][0] = -1; },
                 {"", "Global", "Send", "Remailers", "Nyms"}},
        BusyCase{"NetworkJob", [] { St().NetBusy[0] = -1; }, {"", "Global"}},
        BusyCase{"DummyMessagesAlone", [] { St().NetBusy[1] = -1; }, {}},
        BusyCase{"StatisticsRefresh", [] { St().StatsBusy = true; }, {"", "Remailers", "Stats"}},
        BusyCase{"MailRetrieval", [] { St().RetrievalBusy = true; }, {"Retrieval"}},
        BusyCase{"NewsRetrieval", [] { St().NewsBusy = true; }, {"News"}},
        // Sending the queue holds a send profile: its settings wait.
        BusyCase{"QueueBeingSent",
                 [] {
                   LoadMainWindowModel().SendProfileInUse = 2;
                   St().NetBusy[0] = -1;
                 },
                 {"", "Global", "Send"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsBeingApplied, AnyDialogFlagCountsTheRetrievalDialogToo) {
  test::StateFixture fx;
  EXPECT_FALSE(IsSettingsBeingApplied());
  for (std::size_t k = 0; k < 7; ++k) {
    St().SettingsApplying = {};
    St().SettingsApplying[k] = true;
    EXPECT_TRUE(IsSettingsBeingApplied()) << "dialog flag " << k;
  }
}

}  // namespace
}  // namespace zvl
