// Queue entries: names and numbers over a run, the control file line by line, Mixmaster
// outputs turned into entries, failures that leave nothing behind, and the commit.
#include "book/queue_entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "book/book_state.h"
#include "core/queue_recovery.h"
#include "core/state.h"
#include "core/util_date.h"
#include "platform/faulty_files.h"
#include "platform/files.h"
#include "platform/scripted_random.h"
#include "support/state_fixture.h"
#include "support/temp_dir.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty queue folder in a temporary directory and a fixed clock, so that
// control files can be compared byte for byte.
class QueueEntry : public ::testing::Test {
 protected:
  QueueEntry() {
    queue = fx.dir.path() / "queue";
    fs::create_directory(queue);
    St().Cnf[CnfSec::Global][CnfGlobal::QueueFolder] = queue.string() + "/";
    // Just the error texts that these tests compare are filled in.
    for (int n : {0, 284, 285}) St().LangText[n] = "L" + std::to_string(n);
    At(2024, 3, 5, 14, 7, 9);
  }
  void At(int y, int mo, int d, int h, int mi, int s) {
    fx.clock.Set(std::chrono::system_clock::from_time_t(
        UnixFromDate(DateSerial(y, mo, d) + TimeSerial(h, mi, s))));
  }
  // Directory iteration has no defined order, so the names are sorted before they are compared.
  // Subdirectories are listed too, which AWriteFailureHalfWayLeavesNoEntry relies on.
  std::vector<std::string> QueueNames() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(queue)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Writes a body file and returns its path. AddQueueEntry takes the file over: it is gone from
  // here once the entry exists.
  std::string Body(const std::string& name, const std::string& text = "body\r\n") {
    return fx.dir.Write(name, text).string();
  }

  test::StateFixture fx;
  fs::path queue;
  // Passed by reference through a run: while it is empty the next AddQueueEntry chooses a new
  // base, and later calls keep it. number holds the last number given out.
  std::string base;
  int number = 0;
};

// The last argument, true, holds the entry: its pair is named .T0 for the control file and .T1 for
// the body until CommitQueueEntries renames it to .Q0 and .Q1.
TEST_F(QueueEntry, AHeldRunGetsOneBaseAndNumbersInOrder) {
  std::string err =
      AddQueueEntry(Body("p1"), "r@x.org", "", "/books/a.BK", 0, 3, base, number, true);
  ASSERT_EQ(err, "");
  ASSERT_EQ(base.size(), 4u);
  EXPECT_EQ(base.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), std::string::npos);
  EXPECT_EQ(number, 1);
  ASSERT_EQ(AddQueueEntry(Body("p2", "second\r\n"), "r@x.org", "Subject: s\r\n", "/books/a.BK", 0,
                          3, base, number, true),
            "");
  EXPECT_EQ(number, 2);
  EXPECT_EQ(QueueNames(), (std::vector<std::string>{base + "0001.T0", base + "0001.T1",
                                                    base + "0002.T0", base + "0002.T1"}));
  // The lines are the mark, the date, the profile label, the origin and five empty lines, then the
  // recipient. Profile 3 has no name here, so its label is its index plus one, "4".
  EXPECT_EQ(test::FileText(queue / (base + "0001.T0")),
            "ZVL2_QMAIL\r\n#2024-03-05 14:07:09#\r\n4\r\n/books/a.BK\r\n\r\n\r\n\r\n\r\n\r\nTo: "
            "r@x.org\r\n\r\n");
  const std::string second = test::FileText(queue / (base + "0002.T0"));
  // The search includes the line end before "To: ", and the 2 skips it. Extra headers follow the
  // recipient directly, ahead of the closing empty line.
  EXPECT_EQ(second.substr(second.find("\r\nTo: ") + 2), "To: r@x.org\r\nSubject: s\r\n\r\n");
  EXPECT_EQ(test::FileText(queue / (base + "0002.T1")), "second\r\n");
  EXPECT_FALSE(fs::exists(fx.dir / "p1"));
  struct stat st {};
  ASSERT_EQ(::stat((queue / (base + "0001.T1")).c_str(), &st), 0);
  // The body is readable and writable by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Cell 10 is empty again once the call has returned, even though the entry is still held.
  EXPECT_EQ(St().book.QueueBaseInProgress[10], "");
}

// Scripts eight random numbers, enough for two bases. WXYZ is taken by the file in the queue, so
// the second draw, ABCD, must be used.
TEST_F(QueueEntry, ANewBaseIsOneNoQueueFileBeginsWith) {
  fx.dir.Write("queue/wxyz0001.Q0", "");  // names are compared without regard to case
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";
  ScriptedRandom r;
  // Adding 0.5 aims at the middle of a letter's slot, clear of rounding at its edges: W has index
  // 22, and 22.5 / 36 = 0.625.
  for (char c : std::string("WXYZABCD"))
    r.units.push_back((static_cast<double>(alphabet.find(c)) + 0.5) / 36);
  ScopedRandomSource use(r);
  ASSERT_EQ(AddQueueEntry(Body("p"), "r@x.org", "", "o", 0, 0, base, number, true), "");
  EXPECT_EQ(base, "ABCD");
}

// Profile names start at row 15 of UserProf. Index 0 has a name, index 3 falls back to its number
// counted from one, and index 15 gives UNIX even though its row is filled.
TEST_F(QueueEntry, ProfileLabels) {
  auto& prof = St().UserProf;
  prof[15 + 0][1] = "Home";
  prof[15 + 15][1] = "ignored";
  EXPECT_EQ(QueueProfileLabel(0), "Home");
  EXPECT_EQ(QueueProfileLabel(3), "4");
  EXPECT_EQ(QueueProfileLabel(15), "UNIX");
}

TEST_F(QueueEntry, MidnightIsWrittenWithoutTheTime) {
  At(2024, 3, 5, 0, 0, 0);
  ASSERT_EQ(AddQueueEntry(Body("p"), "r@x.org", "", "~Dummy~", 0, 15, base, number, true), "");
  // The expected text is 12 + 14 + 6 + 9 = 41 characters long.
  EXPECT_EQ(test::FileText(queue / (base + "0001.T0")).substr(0, 41),
            "ZVL2_QMAIL\r\n#2024-03-05#\r\nUNIX\r\n~Dummy~\r\n");
}

// With false as the last argument the entry gets its .Q names within the call, and no
// CommitQueueEntries is needed.
TEST_F(QueueEntry, ADirectWriteIsCommittedAtOnceAndReleasesItsCell) {
  ASSERT_EQ(AddQueueEntry(Body("p"), "r@x.org", "", "~Dummy~", 0, 0, base, number, false), "");
  EXPECT_EQ(QueueNames(), (std::vector<std::string>{base + "0001.Q0", base + "0001.Q1"}));
  EXPECT_EQ(St().book.QueueBaseInProgress[10], "");
}

// A Mixmaster output: the recipient comes from the first line, the body starts at the "::" line,
// and what stands between them is dropped.
const char kMixOut[] =
    "To: alpha@remailer.test\r\nX-Extra: not kept\r\n::\r\nRemailer-Type: Mixmaster 2.0\r\n\r\n"
    "-----BEGIN REMAILER MESSAGE-----\r\n";

struct MixRow {
  const char* name;
  std::vector<std::string> outputs;  // suffixes of the output path ("" the path itself)
  int entries;
};
void PrintTo(const MixRow& row, std::ostream* os) { *os << row.name; }

class MixOutputs : public QueueEntry, public ::testing::WithParamInterface<MixRow> {};

TEST_P(MixOutputs, EachOutputFileBecomesOneEntry) {
  const MixRow& row = GetParam();
  const std::string out = (fx.dir / "packet").string();
  for (const auto& suffix : row.outputs)
    fx.dir.Write("packet" + suffix, std::string(kMixOut) + suffix + "\r\n");
  // The 1 after the origin marks the path as Mixmaster output, so the recipients come from the
  // files and the address given here is ignored.
  ASSERT_EQ(AddQueueEntry(out, "unused@x.org", "", "/b.BK", 1, 0, base, number, true), "");
  EXPECT_EQ(number, row.entries);
  EXPECT_EQ(QueueNames().size(), static_cast<std::size_t>(2 * row.entries));
  for (int n = 1; n <= row.entries; ++n) {
    // The three zeros fit numbers up to 9, enough for these rows.
    const std::string entry = base + "000" + std::to_string(n);
    // A single file at the plain path has an empty suffix; otherwise entry n belongs to output n.
    // The row without outputs never gets here, so outputs[0] isn't read from an empty list.
    const std::string suffix =
        row.outputs[static_cast<std::size_t>(row.outputs[0].empty() ? 0 : n - 1)];
    EXPECT_EQ(test::FileText(queue / (entry + ".T1")),
              "::\r\nRemailer-Type: Mixmaster 2.0\r\n\r\n-----BEGIN REMAILER MESSAGE-----\r\n" +
                  suffix + "\r\n");
    const std::string control = test::FileText(queue / (entry + ".T0"));
    // The compared tail is 31 characters: 4 for the two line ends, 23 for the To line and 4 for
    // the last two line ends.
    EXPECT_EQ(control.substr(control.size() - 31), "\r\n\r\nTo: alpha@remailer.test\r\n\r\n");
    EXPECT_EQ(control.find("X-Extra"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(out + ".1"));
}

INSTANTIATE_TEST_SUITE_P(Rows, MixOutputs,
                         ::testing::Values(MixRow{"plain_path_only", {""}, 1},
                                           MixRow{"three_numbered_outputs", {".1", ".2", ".3"}, 3},
                                           MixRow{"no_output_no_entry", {}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first output is good and the second is not, so an entry may already exist when the error is
// found. The call must remove it, restore number and delete the outputs, the unread third
// included.
TEST_F(QueueEntry, AMixmasterOutputWithoutItsMarksUndoesTheCall) {
  struct Row {
    const char* name;
    std::string second;  // the second output file
  };
  for (const Row& row :
       {Row{"no_double_colon_line", "To: alpha@remailer.test\r\nbody\r\n"},
        Row{"no_to_line_first", "From: x\r\n::\r\nbody\r\n"}, Row{"empty_file", ""}}) {
    SCOPED_TRACE(row.name);
    // Set again for each row, since base and number are changed by reference.
    base = "WXYZ";
    number = 4;
    fx.dir.Write("packet.1", kMixOut);
    fx.dir.Write("packet.2", row.second);
    fx.dir.Write("packet.3", kMixOut);
    EXPECT_EQ(
        AddQueueEntry((fx.dir / "packet").string(), "", "", "/b.BK", 1, 0, base, number, false),
        "L285\rL284");
    EXPECT_EQ(number, 4);
    EXPECT_TRUE(QueueNames().empty());
    for (const char* f : {"packet.1", "packet.2", "packet.3"})
      EXPECT_FALSE(fs::exists(fx.dir / f)) << f;
    EXPECT_EQ(St().book.QueueBaseInProgress[10], "");
  }
}

TEST_F(QueueEntry, AWriteFailureHalfWayLeavesNoEntry) {
  // A directory of that name blocks the file. This is a direct write, yet it is stopped at a .T1
  // name, so direct entries are also written under held names first.
  fs::create_directory(queue / "ABCD0002.T1");  // the second body cannot be written
  fx.dir.Write("packet.1", kMixOut);
  fx.dir.Write("packet.2", kMixOut);
  base = "ABCD";
  const std::string err =
      AddQueueEntry((fx.dir / "packet").string(), "", "", "/b.BK", 1, 0, base, number, false);
  // rfind with position 0 tests for a prefix. The size check below then requires some detail after
  // the three characters "L0\r".
  EXPECT_EQ(err.rfind("L0\r", 0), 0u) << err;
  EXPECT_GT(err.size(), 3u);
  EXPECT_EQ(number, 0);
  // The first entry has been removed, while the directory, which the call didn't create, stays.
  EXPECT_EQ(QueueNames(), std::vector<std::string>{"ABCD0002.T1"});
  EXPECT_EQ(St().book.QueueBaseInProgress[10], "");
}

TEST_F(QueueEntry, CommitRenamesEveryHeldEntryBodyFirst) {
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(AddQueueEntry(Body("p"), "r@x.org", "", "o", 0, 0, base, number, true), "");
  // Takes the base, the number of entries and the cell of QueueBaseInProgress to use. Unlike cell
  // 10 after AddQueueEntry, this cell still holds the base after success.
  ASSERT_EQ(CommitQueueEntries(base, 3, 4), "");
  EXPECT_EQ(St().book.QueueBaseInProgress[4], base);
  std::vector<std::string> expected;
  for (const char* n : {"0001", "0002", "0003"})
    for (const char* ext : {".Q0", ".Q1"}) expected.push_back(base + n + ext);
  EXPECT_EQ(QueueNames(), expected);

  // A run whose second entry lost its body: no entry of it is committed, none stays.
  std::string other;
  int count = 0;
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(AddQueueEntry(Body("p"), "r@x.org", "", "o", 0, 0, other, count, true), "");
  // The first entry is complete and could be renamed, but it must go as well; the run committed
  // earlier is left alone.
  fs::remove(queue / (other + "0002.T1"));
  EXPECT_EQ(CommitQueueEntries(other, 2, 5).rfind("L0\r", 0), 0u);
  EXPECT_EQ(QueueNames(), expected);
}

// The commit is one step for the queue: stopped before any of its file steps (the program
// ended there), or before any step of the removal after a failed rename, or again while the
// restart clears it away, the run is after the restart wholly sendable or wholly gone.
class QueueCommitStops : public QueueEntry {
 protected:
  // The state is global and outlives the test, so the destructor clears the pointer before files
  // is destroyed.
  QueueCommitStops() { St().book.queueFiles = &files; }
  ~QueueCommitStops() override { St().book.queueFiles = nullptr; }

  // A run of three held entries.
  void HeldRun() {
    // An earlier round may have left files in the queue; they are removed so that later name lists
    // show this run alone.
    for (const auto& n : QueueNames()) fs::remove(queue / n);
    base.clear();
    number = 0;
    for (int i = 0; i < 3; ++i)
      ASSERT_EQ(AddQueueEntry(Body("p"), "r@x.org", "", "o", 0, 0, base, number, true), "");
  }
  // The program starts again (stopped `stop` steps into its clean-up, then once more whole).
  void Restart(int stop = 0) {
    files.StopAt(stop);
    if (stop > 0) {
      // This fails if the clean-up finishes in fewer than `stop` steps, so it also checks that the
      // clean-up was really interrupted.
      EXPECT_THROW(RecoverQueueFolder(queue.string(), files), FaultyFileSystem::Stopped);
    }
    files.StopAt(0);
    // Runs to the end on whatever the interrupted clean-up left, so recovery must be repeatable.
    RecoverQueueFolder(queue.string(), files);
  }
  std::vector<std::string> Committed() const {
    std::vector<std::string> all;
    for (const char* n : {"0001", "0002", "0003"})
      for (const char* ext : {".Q0", ".Q1"}) all.push_back(base + n + ext);
    return all;
  }
  // A commit (failing at `failing`, a file name part, when not empty) stopped at step `stop`;
  // its number of file steps when it was not stopped.
  int Commit(int stop, const std::string& failing = "") {
    // The run is built before the failure and the stop are set, so that they strike during the
    // commit.
    HeldRun();
    files.Heal();
    if (!failing.empty()) files.Fail("Rename", failing);
    files.StopAt(stop);
    if (stop == 0) {
      CommitQueueEntries(base, 3, 4);
    } else {
      EXPECT_THROW(CommitQueueEntries(base, 3, 4), FaultyFileSystem::Stopped);
    }
    // The faults end with the stopped program; the restart works on healthy files.
    files.Heal();
    return files.Changes();
  }

  FaultyFileSystem files;
};

TEST_F(QueueCommitStops, AllOrNoneAfterARestart) {
  const int steps = Commit(0);
  ASSERT_EQ(steps, 8);  // the marker, three times two renames, the marker again
  Restart();
  EXPECT_EQ(QueueNames(), Committed());
  // Tries 8 commit stops with 5 restarts each. Even at k = 8, with the six renames done, the run
  // is removed: until the last marker step is done it doesn't count as committed.
  for (int k = 1; k <= steps; ++k)
    for (int j = 0; j <= 4; ++j) {
      SCOPED_TRACE("stopped before commit step " + std::to_string(k) + ", then restart step " +
                   std::to_string(j));
      Commit(k);
      Restart(j);
      EXPECT_EQ(QueueNames(), std::vector<std::string>{});
    }
}

TEST_F(QueueCommitStops, AFailedRenameRemovesTheRunEvenIfStoppedOnTheWay) {
  // Bodies go first, so the order is 0001.T1, 0001.T0, 0002.T1, 0002.T0. The step count is
  // measured, not fixed, because it includes the removal that follows the failure.
  const int steps = Commit(0, "0002.T0");  // the fourth rename fails
  EXPECT_EQ(QueueNames(), std::vector<std::string>{});
  for (int k = 1; k <= steps; ++k) {
    SCOPED_TRACE("stopped at step " + std::to_string(k));
    Commit(k, "0002.T0");
    Restart();
    EXPECT_EQ(QueueNames(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace zvl
