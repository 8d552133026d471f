// The outgoing queue list: RefreshQueue over small queue folders of pairs written by the real
// queue writer and broken ones, the schedule of new entries, the column texts, the latency
// boxes.
#include "mainwin/queue_list.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "book/queue_entry.h"
#include "core/util_date.h"
#include "platform/scripted_random.h"
#include "scheduler_fixture.h"
#include "support/temp_dir.h"

namespace zvl::test {
namespace {

namespace fs = std::filesystem;

// Dates are counted in days, so an hour is 1/24 and the tolerance 1.0 / 86400 used below is one
// second.
constexpr double kHour = 1.0 / 24;

// Fixture that fills a queue folder and scripts the random source, so that each drawn delay can be
// worked out in advance.
class QueueList : public SchedulerTest {
 protected:
  // One pair through the queue writer; returns its path without extension.
  std::string Queued(const std::string& to, int profile,
                     const std::string& origin = "/home/u/Books/a.BK") {
    const std::string body = fx.dir.Write("body.txt", std::string(2050, 'b')).string();
    std::string base;
    int number = 0;
    // An empty result means success. The writer chooses the base name itself and hands it back
    // through `base`.
    EXPECT_EQ(AddQueueEntry(body, to, "", origin, 0, profile, base, number, false), "");
    return QueueEntryPath(base, 1);
  }
  // A control file written by hand (and a body when `body` is not empty).
  fs::path Control(const std::string& name, const std::string& text, const std::string& body = "") {
    std::ofstream(queue / name, std::ios::binary) << text;
    // The body belongs to the control file by its stem alone. A control file without a body is
    // listed as well, which the schedule rows rely on.
    if (!body.empty())
      std::ofstream(queue / (fs::path(name).stem().string() + ".Q1"), std::ios::binary) << body;
    return queue / name;
  }
  // Lines in the order the reader expects: marker, date, profile number, origin, an empty line,
  // then the headers with "To: ".
  static std::string Dated(const std::string& line2, const std::string& profile = "1",
                           const std::string& origin = "book") {
    return "ZVL2_QMAIL\r\n" + line2 + "\r\n" + profile + "\r\n" + origin +
           "\r\n\r\nTo: a@b.org\r\n";
  }
  const QueueEntry& Entry(int slot) {
    return St().mainwin.QueueList[static_cast<std::size_t>(slot)];
  }
  // A slot is free when its FileName is empty. Slots in use start at 1.
  int ListedCount() {
    int n = 0;
    for (const auto& e : St().mainwin.QueueList) n += e.FileName.empty() ? 0 : 1;
    return n;
  }
  ScriptedRandom random;
  // Declared after `random`, which it refers to: members are built in this order and destroyed in
  // reverse.
  ScopedRandomSource useRandom{random};
};

TEST_F(QueueList, ListsGoodPairsOnceAndDealsWithBrokenOnes) {
  auto& st = St();
  st.UserProf[15][1] = "Home";
  st.UserProf[15][7] = "1";  // the default send profile: 16, which has no nickname
  const std::string good = Queued("bob@x.org", 0);
  const fs::path reliable =
      Control("RELI0001.Q0", "RURE_MAIL\r\nold\r\nX: y\r\nTo: carol@x.org\r\n", "r");
  // This kind of control file carries no date, so the scan takes the file's own time. Setting it
  // 30 hours back makes that visible in Created.
  fs::last_write_time(reliable,
                      std::chrono::file_clock::from_sys(fx.clock.Now() - std::chrono::hours(30)));
  // The marker is compared with regard to case, so this otherwise plausible file counts as wrong.
  const fs::path lower =
      Control("LOWC0001.Q0", "zvl2_qmail\r\n#2020-01-01#\r\n1\r\nbook\r\nTo: a@b\r\n", "x");
  const fs::path noTo =
      Control("NOTO0001.Q0", "ZVL2_QMAIL\r\n#2020-01-01#\r\n1\r\nbook\r\n\r\nSubject: s\r\n", "x");
  const fs::path onlyMarker = Control("ONLY0001.Q0", "ZVL2_QMAIL\r\n", "x");
  Main().txtRLatent = {"1:00", "3:00"};
  // One draw for each new entry. Both are equal because it is not fixed which entry is read first;
  // each gives 1:00 + 0.5 * 2:00, two hours after creation.
  random.units = {0.5, 0.5};

  RefreshQueue();

  // The unreadable file is reported, stays, and does not stop the others.
  ASSERT_EQ(fx.ui.Count("MsgBox"), 1);
  EXPECT_EQ(fx.ui.asked[0].text.rfind("L406\r" + onlyMarker.string(), 0), 0u)
      << fx.ui.asked[0].text;
  EXPECT_EQ(fx.ui.asked[0].title, "L4");
  EXPECT_TRUE(fs::exists(onlyMarker));
  // A wrong marker and a missing "To: " line: both files deleted, each named in the log.
  for (const fs::path& gone : {lower, noTo}) {
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_FALSE(fs::exists(fs::path(gone).replace_extension(".Q1")));
    EXPECT_NE(Main().txtLog.find("L765 " + gone.string()), std::string::npos) << Main().txtLog;
  }
  EXPECT_EQ(St().ErrorLog, "");  // logged only: no pop-up, no error

  ASSERT_EQ(ListedCount(), 2);
  ASSERT_EQ(Main().lstQItems.size(), 2u);
  EXPECT_EQ(QueueTabCaption(), "Queue [2]");
  // The writer picks the good pair's name, so it can land in either slot.
  const bool goodFirst = Entry(1).FileName == good;
  const QueueEntry& g = Entry(goodFirst ? 1 : 2);
  const QueueEntry& r = Entry(goodFirst ? 2 : 1);
  EXPECT_EQ(g.FileName, good);
  EXPECT_EQ(g.Profile, "Home");
  EXPECT_EQ(g.Origin, "/home/u/Books/a.BK");
  EXPECT_EQ(g.To, "bob@x.org");
  EXPECT_EQ(g.Status, "L286");
  EXPECT_EQ(g.BodySize, 2050);
  EXPECT_NEAR(g.Created, SafeNow(), 1.0 / 86400);
  EXPECT_NEAR(g.Schedule, g.Created + 2 * kHour, 1e-9);
  // Default profile 1 has no nickname, so the label is its number counted from one, "2". Profile 0
  // has one and shows "Home".
  EXPECT_EQ(r.Profile, "2");
  EXPECT_EQ(r.Origin, "~Reliable~");
  EXPECT_EQ(r.To, "carol@x.org");
  EXPECT_NEAR(r.Created, SafeNow() - 30 * kHour, 2.0 / 86400);  // the control file's time

  // A second scan reads nothing again: no new box, no new entry, the schedules kept.
  const double schedule = g.Schedule;
  // Other draws than before: scheduling again would give one hour in place of two. `g` refers to
  // the live slot, so the comparison below would notice.
  random.units = {0.0, 0.0};
  RefreshQueue();
  EXPECT_EQ(fx.ui.Count("MsgBox"), 1);
  EXPECT_EQ(ListedCount(), 2);
  EXPECT_EQ(Main().lstQItems.size(), 2u);
  EXPECT_EQ(g.Schedule, schedule);
  EXPECT_FALSE(St().mainwin.QueueLock);
}

struct ScheduleRow {
  const char* name;
  std::string line2, profile, origin, lower, upper;
  double r;
  double created;   // < 0: now
  double schedule;  // hours after `created`; NaN: hours after now
};
// GoogleTest finds this by argument lookup and prints the row's name in place of its raw bytes.
void PrintTo(const ScheduleRow& row, std::ostream* os) { *os << row.name; }

class Schedule : public QueueList, public ::testing::WithParamInterface<ScheduleRow> {};

TEST_P(Schedule, OfANewEntry) {
  const auto& row = GetParam();
  Main().txtRLatent = {row.lower, row.upper};
  random.units = {row.r};
  Control("AAAA0001.Q0", Dated(row.line2, row.profile, row.origin));
  RefreshQueue();
  ASSERT_EQ(ListedCount(), 1);
  const double created = row.created < 0 ? SafeNow() : row.created;
  EXPECT_NEAR(Entry(1).Created, created, 1e-9);
  // NaN marks rows that count from the scan and not from creation. It never equals itself, hence
  // isnan. Their delay is the draw itself in hours, so 0.75 is 45 minutes.
  const double from = std::isnan(row.schedule) ? SafeNow() : created;
  const double hours = std::isnan(row.schedule) ? row.r : row.schedule;
  EXPECT_NEAR(Entry(1).Schedule, from + hours * kHour, 1e-9);
}

const double kMorning = SafeCDate("2026-12-17 06:00:00");
const double kAfterNow = std::nan("");

// With boxes 1:00 and 3:00 a draw of 0.25 gives 1 + 0.25 * 2 = 1.5 hours. Reversed boxes ignore
// the draw and give one hour; empty boxes add nothing, even with a draw of 0.9. The unix profile
// and the dummy origin take no account of the boxes at all.
INSTANTIATE_TEST_SUITE_P(
    QueueList, Schedule,
    ::testing::Values(
        ScheduleRow{"AFutureDateIsNow", "#2099-01-01 10:00:00#", "1", "b", "", "", 0.5, -1, 0},
        ScheduleRow{"TheZeroDateIsNow", "#00:00:00#", "1", "b", "", "", 0.5, -1, 0},
        ScheduleRow{"BothBoxesEmptyIsTheCreationTime", "#2026-12-17 06:00:00#", "1", "b", "", "",
                    0.9, kMorning, 0},
        ScheduleRow{"ADrawBetweenTheBoxes", "#2026-12-17 06:00:00#", "1", "b", "1:00", "3:00", 0.25,
                    kMorning, 1.5},
        ScheduleRow{"LowerAboveUpperIsExactlyOneHour", "#2026-12-17 06:00:00#", "1", "b", "2:00",
                    "1:00", 0.8, kMorning, 1},
        ScheduleRow{"TheUnixProfileInAnyCaseIsDueAtOnce", "#2026-12-17 06:00:00#", "uNiX", "b",
                    "1:00", "3:00", 0.5, kMorning, 0},
        ScheduleRow{"ADummyQueuedLongAgoIsDueWithinAnHourOfTheScan", "#2026-12-01 06:00:00#", "1",
                    "~Dummy~", "5:00", "9:00", 0.75, SafeCDate("2026-12-01 06:00:00"), kAfterNow}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueueList, MixedCaseNamesAreReadByTheirRealPathsAndHeldBasesWait) {
  // The two files of this pair differ in case in both stem and extension. They must still be
  // matched, and FileName keeps the control file's spelling.
  Control("MiXd0001.q0", Dated("#2026-12-17 06:00:00#"));
  std::ofstream(queue / "mixd0001.Q1") << std::string(1026, 'x');
  Control("HeLd0001.Q0", Dated("#2026-12-17 06:00:00#"));
  // A base in progress holds back the pairs whose names begin with it, whatever the case: "hELD"
  // covers HeLd0001. Once it is cleared, the next scan lists the pair.
  St().book.QueueBaseInProgress[3] = "hELD";
  RefreshQueue();
  ASSERT_EQ(ListedCount(), 1);
  EXPECT_EQ(Entry(1).FileName, (queue / "MiXd0001").string());
  EXPECT_EQ(Entry(1).BodySize, 1026);
  EXPECT_EQ(Main().lstQItems[0].cells[5], "2k");
  EXPECT_EQ(Main().lstQItems[0].cells[7], "MIXD0001");
  St().book.QueueBaseInProgress[3].clear();
  RefreshQueue();
  EXPECT_EQ(ListedCount(), 2);
}

TEST_F(QueueList, AFullListLeavesThe1501stPairUnlistedUntilASlotIsFree) {
  const std::string text = Dated("#2026-12-17 06:00:00#");
  char name[16];
  for (int i = 1; i <= 1501; ++i) {
    // Padding to four digits makes name order equal to counting order, so slot 1500 gets number
    // 1500 and only number 1501 is left over.
    std::snprintf(name, sizeof name, "Q%04d001.Q0", i);
    std::ofstream(queue / name) << text;
  }
  RefreshQueue();
  EXPECT_EQ(ListedCount(), 1500);
  EXPECT_EQ(QueueTabCaption(), "Queue [1500]");
  EXPECT_EQ(Entry(1500).FileName, (queue / "Q1500001").string());
  // One entry is sent: its files go and it leaves the list.
  fs::remove(St().mainwin.QueueList[7].FileName + ".Q0");
  // Clearing the name frees the slot. The control file has to be gone first, or the next scan
  // would find it and list it again.
  St().mainwin.QueueList[7].FileName.clear();
  RefreshQueue();
  EXPECT_EQ(Entry(7).FileName, (queue / "Q1501001").string());
}

// A folder that does not exist is treated like an empty one, and the caption then has no count,
// not even "[0]".
TEST_F(QueueList, AMissingFolderGivesAnEmptyListAndTheBareCaption) {
  St().Cnf[CnfSec::Global][CnfGlobal::QueueFolder] = (queue / "none").string();
  RefreshQueue();
  EXPECT_EQ(ListedCount(), 0);
  EXPECT_EQ(QueueTabCaption(), "Queue");
}

TEST(QueueColumns, SizeAndSortTexts) {
  // From 2 bytes on the results fit (bytes - 2) / 1024 + 1 in whole numbers: 1025 gives 1, 1026
  // gives 2. Below that the size is 0k.
  const std::pair<long long, const char*> sizes[] = {{0, "0k"},    {1, "0k"},    {2, "1k"},
                                                     {1024, "1k"}, {1025, "1k"}, {1026, "2k"}};
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(QueueSizeText(bytes), text) << bytes;
  EXPECT_EQ(QueueSizeSortText(1026), "0000001026");
  // The fraction is cut after seven digits, not rounded, which would end in 9. The whole part is
  // padded to eight digits; without that, 9999 would sort after 46373 as text.
  EXPECT_EQ(QueueDateSortText(46373.2951388889), "00046373.2951388");
  EXPECT_EQ(QueueDateSortText(46373), "00046373.0000000");
  EXPECT_EQ(QueueDateSortText(46373.5), "00046373.5000000");
  // Text order is date order.
  EXPECT_LT(QueueDateSortText(9999.9), QueueDateSortText(46373.25));
}

struct LatencyRow {
  const char* name;
  std::string lower, upper, shownLower, shownUpper;
};
void PrintTo(const LatencyRow& row, std::ostream* os) { *os << row.name; }

class LatencyBoxes : public SchedulerTest, public ::testing::WithParamInterface<LatencyRow> {};

TEST_P(LatencyBoxes, AreNormalisedOnFocusLoss) {
  Main().txtRLatent = {GetParam().lower, GetParam().upper};
  // Works on both boxes together, since the lower value may have to come down to the upper one.
  NormalizeLatencyBoxes();
  EXPECT_EQ(Main().txtRLatent[0], GetParam().shownLower);
  EXPECT_EQ(Main().txtRLatent[1], GetParam().shownUpper);
}

// "3:7" reads as 3:07, which is above 2:00, so the lower box takes the upper value. "99:99" is 99
// hours and 99 minutes, and 60 of those minutes carry over to give 100:39.
INSTANTIATE_TEST_SUITE_P(
    QueueList, LatencyBoxes,
    ::testing::Values(LatencyRow{"TheLowerNeverAboveTheUpper", "3:7", "2", "2:00", "2:00"},
                      LatencyRow{"MinutesWithALeadingZero", "1:5", "2:30", "1:05", "2:30"},
                      LatencyRow{"NinetyNineMinutesCarryOver", "", "99:99", "0:00", "100:39"},
                      LatencyRow{"EmptyBoxesAreZero", "", "", "0:00", "0:00"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zvl::test
