/*
 * Runs the built mixmaste program through the shell and checks what it leaves behind: its exit
 * status, its standard output and the files it writes. Tests that touch files make a fresh
 * TempDir, quote its paths with Q and read the outcome from the ProcessRun that Shell returns. The
 * program has to be built beforehand.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kMixmaste = fs::path(ZVL_BIN_DIR) / "mixmaste";

struct ProcessRun {
  int status = -1;
  std::string out;
};

// Runs a shell command line (the arguments are our own temporary paths) and collects stdout.
ProcessRun Shell(const std::string& command) {
  ProcessRun r;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[512];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  // The output is read to its end first, so the child cannot block on a full pipe while pclose
  // waits for it.
  int w = pclose(p);
  r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
  return r;
}

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

TEST(Mixmaste, SeedGoesWhereMixpathSays) {
  ASSERT_TRUE(fs::exists(kMixmaste)) << "build the mixmaste target first";
  zvl::test::TempDir dir;
  fs::create_directory(dir / "conf");
  // The working folder is the parent of MIXPATH, so a seed put in the current folder instead would
  // show up as dir/mixrand.bin.
  ProcessRun r =
      Shell("cd " + Q(dir.path()) + " && MIXPATH=" + Q(dir / "conf") + " " + Q(kMixmaste) + " -X");
  EXPECT_EQ(r.status, 0);
  fs::path seed = dir / "conf/mixrand.bin";
  ASSERT_TRUE(fs::exists(seed));
  EXPECT_EQ(fs::file_size(seed), 256u);
  struct stat st {};
  ASSERT_EQ(stat(seed.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(fs::exists(dir / "mixrand.bin"));

  std::string first = dir.Read("conf/mixrand.bin");
  ASSERT_EQ(Shell("MIXPATH=" + Q(dir / "conf") + " " + Q(kMixmaste) + " -X").status, 0);
  EXPECT_NE(dir.Read("conf/mixrand.bin"), first);
}

TEST(Mixmaste, WithoutMixpathTheSeedGoesBesideTheProgram) {
  ASSERT_TRUE(fs::exists(kMixmaste));
  zvl::test::TempDir dir;
  fs::create_directory(dir / "prog");
  // A copy gives the program a folder of its own, apart from the working folder; env -u clears a
  // MIXPATH inherited from the caller.
  fs::copy_file(kMixmaste, dir / "prog/mixmaste");
  ProcessRun r =
      Shell("cd " + Q(dir.path()) + " && env -u MIXPATH " + Q(dir / "prog/mixmaste") + " -X");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(fs::exists(dir / "prog/mixrand.bin"));
}

TEST(Mixmaste, CheckReadsConfigurationListAndKeyRing) {
  ASSERT_TRUE(fs::exists(kMixmaste));
  zvl::test::TempDir dir;
  dir.Write("conf/mixmaste.con",
            "MINREL 90\r\nREMAILERLIST remailers.lis\r\nPUBRING keys.mix\r\nVERBOSE 1\r\n");
  // The ring below holds AAAA alone, so beta, still number 2 despite the blank line, is reported
  // missing.
  dir.Write("conf/remailers.lis", "alpha alpha@ex.org AAAA\n\nbeta beta@ex.org BBBB 2.0 M\n");
  dir.Write(
      "conf/keys.mix",
      "alpha alpha@ex.org AAAA\n\n-----Begin Mix Key-----\nAAAA\nka\n-----End Mix Key-----\n\n");
  ProcessRun r = Shell("MIXPATH=" + Q(dir / "conf") + " " + Q(kMixmaste) + " --check");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("MINREL 90"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 alpha alpha@ex.org AAAA  : key ok"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2 beta beta@ex.org BBBB 2.0 M: key missing"), std::string::npos) << r.out;

  // With both ids in the ring the status turns from 1 to 0; this ring has CRLF line ends and no
  // name lines before the blocks.
  dir.Write("conf/keys.mix",
            "-----Begin Mix Key-----\r\nAAAA\r\nka\r\n-----End Mix Key-----\r\n"
            "-----Begin Mix Key-----\r\nBBBB\r\nkb\r\n-----End Mix Key-----\r\n");
  EXPECT_EQ(Shell("MIXPATH=" + Q(dir / "conf") + " " + Q(kMixmaste) + " --check").status, 0);
}

TEST(Mixmaste, RefusesUnknownCommandLines) {
  ASSERT_TRUE(fs::exists(kMixmaste));
  EXPECT_EQ(Shell(Q(kMixmaste) + " -l 1 2>/dev/null").status, 2);
  ProcessRun help = Shell(Q(kMixmaste) + " --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("-O base"), std::string::npos);
}

}  // namespace
