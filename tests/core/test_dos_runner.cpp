// The runner of outside command lines, against a stand-in helper (a shell script named
// zvl2dos) that records the line it was given; the real helper is tested in
// tests/tools/test_zvl2dos.cpp.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/dos_runner.h"
#include "core/main_window.h"
#include "core/state.h"
#include "core/util.h"
#include "platform/files.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

// Records its argument (one line per run) and the folder it was started in; a tagged line
// leaves its tag file at once, or once the file "go" exists when the line holds "wait-go".
constexpr char kRecordingHelper[] = R"(#!/bin/sh
printf '%s\n' "$1" >> lines.txt
pwd > cwd.txt
case "$1" in
  *wait-go*) while [ ! -e go ]; do sleep 0.01; done ;;
esac
case "$1" in
  T*) tag=$(printf '%s' "$1" | cut -c2-6); : > "$tag.TAG" ;;
esac
)";
constexpr char kSilentHelper[] = "#!/bin/sh\nexit 0\n";
// Leaves no trace for a line that holds "never-ends" (a job whose tag file never comes), and
// records every other line. One script for both, so no helper is replaced while a run of the
// other may still be starting.
constexpr char kNeverEndingThenRecordingHelper[] = R"(#!/bin/sh
case "$1" in
  *never-ends*) exit 0 ;;
esac
printf '%s\n' "$1" >> lines.txt
case "$1" in
  T*) tag=$(printf '%s' "$1" | cut -c2-6); : > "$tag.TAG" ;;
esac
)";

class DosRunnerTest : public ::testing::Test {
 protected:
  DosRunnerTest() {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("TERMINAL");
    LoadMainWindowModel();
    work = fx.dir.path() / "work";
    fs::create_directory(work);
    St().PData[PD::WorkFolder] = work.string();
    for (int n : {0, 4, 22, 66, 68, 69, 330}) St().LangText[n] = "T" + std::to_string(n);
    // Real processes run while the runner pumps: let them have some time.
    fx.pump.onPump = [this] {
      fx.clock.AdvanceMs(10);
      if (realDelay) std::this_thread::sleep_for(std::chrono::microseconds(300));
      if (onPump) onPump();
    };
    InstallHelper(kRecordingHelper);
  }

  void InstallHelper(const char* script) {
    fs::path p = fx.dir.Write("zvl2dos", script);
    fs::permissions(p, fs::perms::owner_all);
  }

  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    std::ifstream in(fx.dir.path() / "lines.txt");
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

  std::vector<fs::path> WorkFiles() { return ListMatching(work, "*"); }

  MainWindowModel& m() { return *St().main; }

  test::StateFixture fx;
  fs::path work;
  std::function<void()> onPump;
  bool realDelay = true;
};

TEST_F(DosRunnerTest, TheHelperLineIsBuiltPieceByPiece) {
  struct Row {
    const char* name;
    int style, mode;
    const char* display;
    const char* folder;
    const char* expected;  // "" when the line is not checked as a whole
  };
  const Row rows[] = {
      {"hidden, no folder", 0, dos::Wait, "", "", "Decho hi"},
      {"display text makes it lower case", 0, dos::Wait, "echo hi", "", "decho hi"},
      {"folder loses outer blanks and one trailing slash", 0, dos::Wait, "", " /tmp/x/ ",
       ":'/tmp/x'::Decho hi"},
      {"the root folder stays", 0, dos::Wait, "", "/", ":'/'::Decho hi"},
      {"style 99 is D and runs unwaited as asked", 99, dos::Start, "", "", "Decho hi"},
      {"minimised styles are D", 2, dos::Wait, "", "", "Decho hi"},
  };
  for (const Row& r : rows) {
    fs::remove(fx.dir.path() / "lines.txt");
    int style = r.style;
    std::string out = "NUL";
    RunDosCommand("echo hi", style, out, r.display, r.folder, r.mode);
    if (r.mode == dos::Start)
      for (int i = 0; i < 500 && Lines().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(Lines().size(), 1u) << r.name;
    EXPECT_EQ(Lines()[0], r.expected) << r.name;
    EXPECT_EQ(out, "") << r.name;
    EXPECT_EQ(style, r.style > 6 ? 1 : r.style) << r.name;
  }
  // The helper starts in the program folder.
  std::ifstream cwd(fx.dir.path() / "cwd.txt");
  std::string started;
  std::getline(cwd, started);
  EXPECT_EQ(fs::path(started), fx.dir.path());
  EXPECT_TRUE(fx.ui.asked.empty());
}

TEST_F(DosRunnerTest, AnOutputFileGetsItsHeaderAndTheRedirection) {
  int style = 0;
  std::string out;
  RunDosCommand("pgp -kv", style, out, "", "/opt/pgp/", dos::Wait);
  ASSERT_FALSE(out.empty());
  fs::path path(out);
  EXPECT_EQ(path.parent_path(), work);
  EXPECT_EQ(path.filename().string().size(), 8u);  // 4 characters + ".tmj"
  EXPECT_EQ(path.extension(), ".tmj");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0], ":'/opt/pgp'::Dpgp -kv>>" + out);

  std::string text;
  ASSERT_TRUE(ReadFileBytes(path, text));
  std::vector<std::string> lines;
  SplitLines(text, lines, 20, true);
  EXPECT_EQ(lines[0].substr(0, out.size() + 5), out + "     ");
  EXPECT_EQ(lines[1], "DOS Path: /opt/pgp/");  // the folder as the caller gave it
  EXPECT_EQ(lines[2], "DOS Command:");
  EXPECT_EQ(lines[3], "pgp -kv");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], "Output:");

  // Without a folder the header names the program folder; a display text stands in line 4.
  RunDosCommand("pgp -kv", style, out = "", "pgp ***Passphrase***", "", dos::Wait);
  ASSERT_TRUE(ReadFileBytes(out, text));
  EXPECT_NE(text.find("DOS Path: " + fx.dir.path().string() + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("DOS Command:\r\npgp ***Passphrase***\r\n"), std::string::npos);

  // Mode 1 makes no file whatever is asked.
  const auto before = WorkFiles().size();
  RunDosCommand("echo hi", style, out = "", "", "", dos::Start);
  EXPECT_EQ(out, "");
  EXPECT_EQ(WorkFiles().size(), before);
}

TEST_F(DosRunnerTest, AnOutputPathTheShellWouldSplitIsQuoted) {
  work = fx.dir.path() / "my work";
  fs::create_directory(work);
  St().PData[PD::WorkFolder] = work.string();
  int style = 0;
  std::string out;
  RunDosCommand("echo hi", style, out, "", "", dos::Wait);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0], "Decho hi>>'" + out + "'");
}

TEST_F(DosRunnerTest, VisibleWindowsRunInTheDesktopsTerminalButPassphrasesNever) {
  // A terminal that records how it was asked to run the helper, then runs it.
  fs::path term = fx.dir.Write("fake-term",
                               "#!/bin/sh\nprintf '%s\\n' \"$@\" > term.txt\nshift\nexec \"$@\"\n");
  fs::permissions(term, fs::perms::owner_all);
  ::setenv("DISPLAY", ":99", 1);
  ::setenv("TERMINAL", term.c_str(), 1);
  const fs::path asked = fx.dir.path() / "term.txt";
  auto Asked = [&] {
    std::string s;
    ReadFileBytes(asked, s);
    fs::remove(asked);
    return s;
  };

  RunDosCommand("echo hi", dos::Visible, "NUL", "", "", dos::Wait);
  EXPECT_EQ(Asked(), "-e\n" + (fx.dir.path() / "zvl2dos").string() + "\nDecho hi\n");
  RunDosCommand("echo hi", dos::Hidden, "NUL", "", "", dos::Wait);
  EXPECT_EQ(Asked(), "");
  std::string passphrase = "secret";
  RunDosCommand("echo hi", dos::Visible, "NUL", "", "", dos::Wait, &passphrase);
  EXPECT_EQ(Asked(), "");  // a terminal might not hand the descriptor on
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Decho hi", "Decho hi", "decho hi"}));

  ::unsetenv("DISPLAY");
  RunDosCommand("echo hi", dos::Visible, "NUL", "", "", dos::Wait);
  EXPECT_EQ(Asked(), "");  // no desktop: hidden
  ::unsetenv("TERMINAL");
}

TEST_F(DosRunnerTest, TheLineLimitIsTheSystemsArgumentLimit) {
  const std::size_t limit = DosLineLimit();
  EXPECT_GE(limit, 100000u);
  // "D" + command: exactly the limit runs, one more is refused.
  int style = 0;
  std::string out = "NUL";
  RunDosCommand(std::string(limit - 1, 'x'), style, out, "", "", dos::Wait);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0].size(), limit);

  fs::remove(fx.dir.path() / "lines.txt");
  out = "";
  RunDosCommand(std::string(limit, 'x'), style, out, "shown", "", dos::Wait);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(out, "");
  ASSERT_EQ(fx.ui.Count("MsgBox"), 1);
  EXPECT_EQ(fx.ui.asked[0].text, "T22\r\n\r\nshown");
  EXPECT_EQ(fx.ui.asked[0].title, "T69");
  EXPECT_EQ(fx.ui.asked[0].style, mb::OKOnly | mb::Critical);
}

TEST_F(DosRunnerTest, AMissingHelperIsReportedAndNothingIsMade) {
  fs::remove(fx.dir.path() / "zvl2dos");
  int style = 1;  // a tagged run: its tag must be given back
  std::string out = "NUL";
  RunDosCommand("echo hi", style, out, "", "", dos::Wait);
  ASSERT_EQ(fx.ui.Count("MsgBox"), 1);
  EXPECT_EQ(fx.ui.asked[0].text, "T68");
  EXPECT_EQ(fx.ui.asked[0].title, "T66");
  EXPECT_TRUE(WorkFiles().empty());
  EXPECT_EQ(St().DosJobTag, "");
  EXPECT_EQ(out, "");  // no output file made: the empty text, whatever was asked
  RunDosCommand("echo hi", style, out = "wanted", "", "", dos::Wait);
  EXPECT_EQ(out, "");
}

TEST_F(DosRunnerTest, AnOutputFileThatCannotBeMadeIsARunTimeFailure) {
  St().PData[PD::WorkFolder] = (fx.dir.path() / "missing").string();
  int style = 1;
  std::string out = "wanted";
  RunDosCommand("echo hi", style, out, "", "", dos::Wait);
  EXPECT_EQ(out, "");
  ASSERT_EQ(fx.ui.Count("MsgBox"), 1);
  EXPECT_EQ(fx.ui.asked[0].text.substr(0, 5), "T0\r\n/");
  EXPECT_EQ(fx.ui.asked[0].title, "T69");
  EXPECT_EQ(St().DosJobTag, "");
  EXPECT_FALSE(m().tmrDOS.Enabled());
  EXPECT_TRUE(Lines().empty());
}

TEST_F(DosRunnerTest, StyleOneWaitsForTheTagFileAndCleansUp) {
  int style = 1;
  std::string out;
  RunDosCommand("echo hi", style, out, "", "", dos::Wait);  // the caller's mode 0 becomes 2
  ASSERT_EQ(Lines().size(), 1u);
  const std::string line = Lines()[0];
  ASSERT_EQ(line.size(), std::string("T12345Pecho hi>>").size() + out.size());
  EXPECT_EQ(line[0], 'T');
  EXPECT_EQ(line.substr(6), "Pecho hi>>" + out);
  EXPECT_FALSE(m().tmrDOS.Enabled());
  EXPECT_NE(m().tmrDOS.Tag, "TIMEOUT");
  EXPECT_TRUE(fs::exists(out));
  EXPECT_TRUE(ListMatching(fx.dir.path(), "*.TAG").empty());  // the runner deleted it
  EXPECT_EQ(St().DosJobTag, "");
}

TEST_F(DosRunnerTest, DosTimerCountsTicksAndGivesUpAfter750) {
  InstallDosTimer(m());
  St().DosJobTag = "ABCDE";
  m().tmrDOS.Tag = "";
  m().tmrDOS.SetEnabled(true);
  fx.clock.AdvanceMs(750 * 400);
  EXPECT_TRUE(m().tmrDOS.Enabled());
  EXPECT_EQ(m().tmrDOS.Tag, "750");
  fx.clock.AdvanceMs(400);
  EXPECT_FALSE(m().tmrDOS.Enabled());
  EXPECT_EQ(m().tmrDOS.Tag, "TIMEOUT");

  // The tag file ends the wait and the count stays.
  m().tmrDOS.Tag = "";
  m().tmrDOS.SetEnabled(true);
  fx.clock.AdvanceMs(3 * 400);
  fx.dir.Write("ABCDE.TAG", "");
  fx.clock.AdvanceMs(400);
  EXPECT_FALSE(m().tmrDOS.Enabled());
  EXPECT_EQ(m().tmrDOS.Tag, "3");

  // No job waited for: the timer stops at its first tick.
  St().DosJobTag.clear();
  m().tmrDOS.Tag = "";
  m().tmrDOS.SetEnabled(true);
  fx.clock.AdvanceMs(400);
  EXPECT_FALSE(m().tmrDOS.Enabled());
  EXPECT_EQ(m().tmrDOS.Tag, "");
}

TEST_F(DosRunnerTest, AJobThatNeverEndsTimesOutAndLosesItsOutput) {
  InstallHelper(kNeverEndingThenRecordingHelper);
  realDelay = false;  // nothing to wait for in real time: 751 ticks are 30040 pumps
  const auto start = fx.clock.Now();
  int style = 0;
  std::string out;
  RunDosCommand("echo never-ends", style, out, "", "", dos::WaitJob);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(fx.clock.Now() - start);
  EXPECT_GE(waited.count(), 751 * 400);
  EXPECT_LT(waited.count(), 752 * 400);
  EXPECT_EQ(m().tmrDOS.Tag, "TIMEOUT");
  EXPECT_FALSE(out.empty());  // the path stays, the file is gone
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(St().DosJobTag, "");

  // The next tagged run starts at once (its helper needs real time to leave the tag file).
  realDelay = true;
  RunDosCommand("echo again", style, out = "NUL", "", "", dos::WaitJob);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0].substr(6), "Decho again");
  EXPECT_NE(m().tmrDOS.Tag, "TIMEOUT");
}

TEST_F(DosRunnerTest, AnAbandonedWaitEndsAsIfTheJobHadEnded) {
  InstallHelper(kSilentHelper);
  int pumps = 0;
  onPump = [&] {
    // A closing book window gives up the wait.
    if (++pumps == 5) {
      m().tmrDOS.SetEnabled(false);
      St().DosJobTag.clear();
    }
  };
  int style = 0;
  std::string out;
  RunDosCommand("echo hi", style, out, "", "", dos::WaitJob);
  EXPECT_LT(pumps, 10);
  EXPECT_TRUE(fs::exists(out));  // not a time-out: the output stays for the caller
  EXPECT_EQ(St().DosJobTag, "");
}

TEST_F(DosRunnerTest, AWaitedRunInsideAnotherWaitDoesNotDeadlock) {
  // The outer job runs until "go" exists. A second tagged run starts from an event handled
  // while the outer run waits: it waits for the outer job to end, then runs at once, since
  // the outer run's wait (below it on the stack) resumes only after it returns.
  const fs::path go = fx.dir.path() / "go";
  bool innerStarted = false, innerDone = false, outerEndedFirst = false;
  int pumpsInside = 0;
  onPump = [&] {
    if (!innerStarted && Lines().size() == 1) {
      innerStarted = true;
      int style = 1;
      std::string out = "NUL";
      RunDosCommand("echo inner", style, out, "", "", dos::WaitJob);
      outerEndedFirst = fs::exists(go);
      innerDone = true;
    } else if (innerStarted && !innerDone && ++pumpsInside == 20) {
      fx.dir.Write("go", "");
    }
  };
  int style = 0;
  std::string out = "NUL";
  RunDosCommand("echo outer wait-go", style, out, "", "", dos::WaitJob);
  EXPECT_TRUE(innerDone);
  EXPECT_TRUE(outerEndedFirst);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0][0], 'T');
  EXPECT_EQ(lines[0].substr(6), "Decho outer wait-go");
  EXPECT_EQ(lines[1], "Pecho inner");  // waited for as a plain run, untagged
  EXPECT_EQ(St().DosJobTag, "");
  EXPECT_NE(m().tmrDOS.Tag, "TIMEOUT");
  EXPECT_TRUE(ListMatching(fx.dir.path(), "*.TAG").empty());
}

TEST_F(DosRunnerTest, WithoutTheMainWindowAWaitedRunWaitsForItsHelper) {
  St().main.reset();
  int style = 1;
  std::string out = "NUL";
  RunDosCommand("echo hi", style, out, "", "", dos::WaitJob);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0], "Pecho hi");
  EXPECT_EQ(St().DosJobTag, "");
}

TEST_F(DosRunnerTest, ShellWaitReportsExitCodesTimeOutsAndStartFailures) {
  long timeout = 0, code = -5;
  EXPECT_TRUE(ShellWait({"/bin/sh", "-c", "exit 7"}, 0, timeout, code));
  EXPECT_EQ(code, 7);
  EXPECT_EQ(timeout, -1);  // "without limit" is written back as -1

  // A time-out leaves the program running and reads as still active.
  const fs::path marker = fx.dir.path() / "late";
  timeout = 50;
  EXPECT_TRUE(
      ShellWait({"/bin/sh", "-c", "while [ ! -e \"$0.go\" ]; do sleep 0.01; done; : > \"$0\"",
                 marker.string()},
                0, timeout, code));
  EXPECT_EQ(code, dos::StillActive);
  EXPECT_EQ(timeout, 50);
  fx.dir.Write("late.go", "");
  for (int i = 0; i < 500 && !fs::exists(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(marker));

  timeout = 1000;
  EXPECT_FALSE(ShellWait({(fx.dir.path() / "no-such-program").string()}, 0, timeout, code));
}

class WipeFileTest : public DosRunnerTest {
 protected:
  WipeFileTest() {
    fs::remove(fx.dir.path() / "zvl2dos");
    fs::create_symlink(fs::path(ZVL_BIN_DIR) / "zvl2dos", fx.dir.path() / "zvl2dos");
  }
};

TEST_F(WipeFileTest, TheDefaultWipeOverwritesAndDeletes) {
  for (const char* setting : {"", "zapfile /9", " ZAPFILE /9 "}) {
    St().PData[PD::WipeCommand] = setting;
    // A name the shell would read as commands is one argument of the wipe program.
    fs::path victim = fx.dir.Write("it's $(touch pwned) a; file", "secret");
    WipeFile(victim.string());
    EXPECT_FALSE(fs::exists(victim)) << setting;
  }
  EXPECT_FALSE(fs::exists(fx.dir.path() / "pwned"));
  EXPECT_TRUE(fx.ui.asked.empty());
}

TEST_F(WipeFileTest, ASurvivingFileAsksRetryOrCancel) {
  St().PData[PD::WipeCommand] = "true";  // a wipe program that leaves the file
  fs::path victim = fx.dir.Write("keep.txt", "x");
  fx.ui.msgBoxAnswers = {mb::Retry, mb::Cancel};
  WipeFile(victim.string());
  ASSERT_EQ(fx.ui.Count("MsgBox"), 2);
  EXPECT_EQ(fx.ui.asked[0].text, "T330 " + victim.string());
  EXPECT_EQ(fx.ui.asked[0].title, "T4");
  EXPECT_EQ(fx.ui.asked[0].style, mb::RetryCancel | mb::Critical);

  // The setting overrides the default.
  St().PData[PD::WipeCommand] = "rm -f";
  WipeFile(victim.string());
  EXPECT_FALSE(fs::exists(victim));
  EXPECT_EQ(fx.ui.Count("MsgBox"), 2);
}

TEST_F(WipeFileTest, AnEmptyPathOrAMissingFileDoesNothing) {
  WipeFile("");
  WipeFile((fx.dir.path() / "missing.tmj").string());
  EXPECT_TRUE(fx.ui.asked.empty());
  EXPECT_TRUE(WorkFiles().empty());
}

TEST(DosErrorDetails, ShowsTheFirst31000CharactersWithoutBells) {
  test::StateFixture fx;
  std::string big(40000, 'a');
  big[10] = '\a';
  fs::path p = fx.dir.Write("out.tmj", big);
  std::string shown = DosErrorDetails(p.string());
  EXPECT_EQ(shown.size(), 30999u);  // 31000 read, one bell taken out
  EXPECT_EQ(shown.find('\a'), std::string::npos);
  EXPECT_EQ(DosErrorDetails((fx.dir.path() / "gone.tmj").string()), "");
  EXPECT_EQ(DosErrorDetails(""), "");
}

}  // namespace
}  // namespace zvl
