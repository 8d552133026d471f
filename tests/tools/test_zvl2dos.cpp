// Our helper zvl2dos, end to end: started by the runner (or directly) from a program folder
// that holds a link to the built helper.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "core/dos_process.h"
#include "core/dos_runner.h"
#include "core/main_window.h"
#include "core/program_clock.h"
#include "core/shell_quote.h"
#include "core/state.h"
#include "platform/files.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Zvl2dosTest : public ::testing::Test {
 protected:
  Zvl2dosTest() {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    LoadMainWindowModel();
    fs::create_symlink(fs::path(ZVL_BIN_DIR) / "zvl2dos", fx.dir.path() / "zvl2dos");
    work = fx.dir.path() / "work";
    fs::create_directory(work);
    St().PData[PD::WorkFolder] = work.string();
    fx.pump.onPump = [this] {
      fx.clock.AdvanceMs(10);
      std::this_thread::sleep_for(300us);
      if (onPump) onPump();
    };
  }

  std::string Read(const fs::path& p) {
    std::string s;
    ReadFileBytes(p, s);
    return s;
  }

  // The output after the header's "Output:" line.
  std::string Output(const std::string& outputFile) {
    std::string s = Read(outputFile);
    auto at = s.find("Output:\r\n");
    return at == std::string::npos ? "<no header>" : s.substr(at + 9);
  }

  bool WaitFor(const fs::path& p) {
    for (int i = 0; i < 500 && !fs::exists(p); ++i) std::this_thread::sleep_for(10ms);
    return fs::exists(p);
  }

  test::StateFixture fx;
  fs::path work;
  std::function<void()> onPump;
};

TEST_F(Zvl2dosTest, OutputIsAppendedAndTheFolderIsHonoured) {
  fs::create_directory(fx.dir.path() / "sub dir");
  int style = 0;
  std::string out;
  RunDosCommand("pwd", style, out, "", (fx.dir.path() / "sub dir").string(), dos::Wait);
  EXPECT_EQ(Output(out), (fx.dir.path() / "sub dir").string() + "\n");

  // Hidden, the error channel lands in the output file too.
  RunDosCommand("sh -c 'echo said; echo oops >&2; exit 3'", style, out = "", "", "", dos::Wait);
  EXPECT_EQ(Output(out), "said\noops\n");

  // Without a folder the command runs in the program folder.
  RunDosCommand("pwd", style, out = "", "", "", dos::Wait);
  EXPECT_EQ(Output(out), fx.dir.path().string() + "\n");
}

TEST_F(Zvl2dosTest, TheTagFileAppearsOnlyWhenTheCommandHasEnded) {
  SpawnRequest r;
  r.argv = {(fx.dir.path() / "zvl2dos").string(),
            "TAB12CD: > started; while [ ! -e go ]; do sleep 0.01; done; : > done"};
  r.cwd = fx.dir.path().string();
  std::string error;
  ASSERT_TRUE(StartDetached(r, error)) << error;
  // The command has begun (its first step is done) and waits for "go": no tag yet.
  ASSERT_TRUE(WaitFor(fx.dir.path() / "started"));
  EXPECT_FALSE(fs::exists(fx.dir.path() / "AB12C.TAG"));
  fx.dir.Write("go", "");
  ASSERT_TRUE(WaitFor(fx.dir.path() / "AB12C.TAG"));
  EXPECT_TRUE(fs::exists(fx.dir.path() / "done"));

  // A command that fails, or a folder that cannot be used, still ends the job.
  r.argv[1] = ":" + (fx.dir.path() / "missing").string() + "::TZZ990Pexit 4";
  ASSERT_TRUE(StartDetached(r, error)) << error;
  EXPECT_TRUE(WaitFor(fx.dir.path() / "ZZ990.TAG"));
}

TEST_F(Zvl2dosTest, AFolderEndingInAColonStillReadsWhole) {
  fs::path odd = fx.dir.path() / "odd:";
  fs::create_directory(odd);
  long timeout = 5000, code = -1;
  ASSERT_TRUE(
      ShellWait({(fx.dir.path() / "zvl2dos").string(), ":" + odd.string() + "::Dpwd > here"}, 0,
                timeout, code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Read(odd / "here"), odd.string() + "\n");
  // A line ZVL2 does not make runs nothing.
  ASSERT_TRUE(ShellWait({(fx.dir.path() / "zvl2dos").string(), "Xtouch pwned"}, 0, timeout, code));
  EXPECT_EQ(code, 2);
  EXPECT_FALSE(fs::exists(fx.dir.path() / "pwned"));
}

TEST_F(Zvl2dosTest, AHostileFolderNeverBecomesTheCommand) {
  // Each folder, read bare, would end at its own "::" and run the rest as the command.
  const std::string hostile[] = {"evil::Dtouch pwned; echo x", "evil::TAB12CDtouch pwned #",
                                 "it's::Dtouch pwned '", "evil::"};
  fs::create_directory(fx.dir.path() / "evil");
  fs::create_directory(fx.dir.path() / "it's");
  for (const std::string& name : hostile) {
    fs::path folder = fx.dir.path() / name;
    fs::create_directory(folder);
    int style = 0;
    std::string out;
    RunDosCommand("pwd", style, out, "", folder.string(), dos::Wait);
    EXPECT_EQ(Output(out), folder.string() + "\n") << name;
  }
  EXPECT_FALSE(fs::exists(fx.dir.path() / "evil" / "pwned"));
  EXPECT_FALSE(fs::exists(fx.dir.path() / "it's" / "pwned"));
}

TEST_F(Zvl2dosTest, APausedTaggedRunEndsWithoutATerminal) {
  int style = 1;
  std::string out;
  RunDosCommand("echo done", style, out, "", "", dos::Wait);
  EXPECT_EQ(Output(out), "done\n");
  EXPECT_NE(St().main->tmrDOS.Tag, "TIMEOUT");
  EXPECT_TRUE(ListMatching(fx.dir.path(), "*.TAG").empty());
  EXPECT_EQ(St().DosJobTag, "");
}

// The program folder is the user's own folder (a build tree), or it is read-only and the
// user's own folder lies elsewhere (an installed program): either way the helper runs in the
// user's own folder, leaves its job tag where the runner waits for it, and finds the tools
// shipped beside it first on PATH.
TEST_F(Zvl2dosTest, TheJobTagAppearsWhereTheRunnerWaitsInBothLayouts) {
  for (bool installed : {false, true}) {
    const fs::path own = installed ? fx.dir.path() / "own" : fx.dir.path();
    fs::create_directories(own);
    St().UserDir = installed ? own : fs::path();
    int style = 1;  // a paused window: the runner waits for the job tag
    std::string out;
    RunDosCommand("(pwd; command -v pgp)", style, out, "", "", dos::WaitJob);
    EXPECT_NE(St().main->tmrDOS.Tag, "TIMEOUT") << installed;
    EXPECT_EQ(Output(out), own.string() + "\n" + ZVL_BIN_DIR + "/pgp\n") << installed;
    EXPECT_TRUE(ListMatching(own, "*.TAG").empty()) << installed;  // the runner took it away
    EXPECT_TRUE(ListMatching(fx.dir.path(), "*.TAG").empty()) << installed;
  }
}

// Every process of ours whose argument list or environment holds `needle`, and whether a
// process running zvl2dos was seen at all.
struct ProcessScan {
  int leaks = 0;
  bool sawHelper = false;
};

ProcessScan ScanProcesses(const std::string& needle) {
  ProcessScan scan;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    std::string cmdline, environ;
    if (!ReadFileBytes(entry.path() / "cmdline", cmdline)) continue;
    ReadFileBytes(entry.path() / "environ", environ);
    if (cmdline.find("zvl2dos") != std::string::npos) scan.sawHelper = true;
    if (cmdline.find(needle) != std::string::npos || environ.find(needle) != std::string::npos)
      ++scan.leaks;
  }
  return scan;
}

TEST_F(Zvl2dosTest, APassphraseReachesTheCommandThroughPgpPassFdOnly) {
  const std::string secret = "Sw0rdf1sh correct horse";
  std::string passphrase = secret;
  const fs::path got = fx.dir.path() / "got.txt";
  ProcessScan scan;
  bool scanned = false;
  onPump = [&] {
    if (scanned || !fs::exists(got) || fs::file_size(got) == 0) return;
    scan = ScanProcesses(secret);  // while the helper and the command still run
    scanned = true;
    fx.dir.Write("go", "");
  };
  int style = 0;
  std::string out;
  RunDosCommand(
      "cat <&\"$PGPPASSFD\" > got.txt; while [ ! -e go ]; do sleep 0.01; done; echo finished",
      style, out, "pgp -z ***Passphrase*** file", "", dos::WaitJob, &passphrase);
  ASSERT_TRUE(scanned);
  EXPECT_TRUE(scan.sawHelper);
  EXPECT_EQ(scan.leaks, 0);
  EXPECT_EQ(Read(got), secret + "\n");
  EXPECT_EQ(passphrase, std::string(secret.size(), '@'));  // wiped for the caller

  const std::string kept = Read(out);
  EXPECT_EQ(kept.find(secret), std::string::npos);
  EXPECT_NE(kept.find("pgp -z ***Passphrase*** file"), std::string::npos);
  EXPECT_EQ(Output(out), "finished\n");
  EXPECT_EQ(St().main->txtLog.find(secret), std::string::npos);
  EXPECT_EQ(St().ErrorLog.find(secret), std::string::npos);
}

TEST_F(Zvl2dosTest, AnUpperCaseLineHandsNoDescriptorOn) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "leak\n", 5), 5);
  ::close(fds[1]);
  SpawnRequest r;
  r.argv = {(fx.dir.path() / "zvl2dos").string(),
            "Decho \"[$PGPPASSFD]\" > env.txt; cat <&3 > got.txt 2>/dev/null"};
  r.cwd = fx.dir.path().string();
  r.passFd = fds[0];
  long code = 0;
  std::string error;
  ASSERT_TRUE(StartAndWait(r, 5000, dos::StillActive, code, error)) << error;
  ::close(fds[0]);
  EXPECT_EQ(Read(fx.dir.path() / "env.txt"), "[]\n");
  EXPECT_EQ(Read(fx.dir.path() / "got.txt"), "");
}

TEST_F(Zvl2dosTest, ASigningMomentReachesTheCommand) {
  int style = 0;
  std::string out;
  RunDosCommand("printf '[%s]' \"$ZVL_PGP_STAMP\"", style, out, "", "", dos::Wait);
  EXPECT_EQ(Output(out), "[]");
  ShiftClockForPgpStamp(true);
  const std::string stamp = PgpStampText();
  RunDosCommand("printf '[%s]' \"$ZVL_PGP_STAMP\"", style, out = "", "", "", dos::Wait);
  ShiftClockForPgpStamp(false);
  ASSERT_FALSE(stamp.empty());
  EXPECT_EQ(Output(out), "[" + stamp + "]");
}

TEST_F(Zvl2dosTest, QuotedValuesNeverRunCommands) {
  const std::string hostile[] = {
      "\"; touch pwned; \"", "Eve <eve@example.org>; touch pwned", "$(touch pwned)",
      "`touch pwned`",       "it's | touch pwned && echo",         "line\ntouch pwned",
  };
  for (const std::string& userId : hostile) {
    int style = 0;
    std::string out;
    RunDosCommand("printf '%s' " + ShellQuote(userId), style, out, "", "", dos::Wait);
    EXPECT_EQ(Output(out), userId) << userId;
  }
  EXPECT_FALSE(fs::exists(fx.dir.path() / "pwned"));
}

}  // namespace
}  // namespace zvl
