/*
 * Checks how a Mixmaster client is run to turn a message into packets. An answer text and a shell
 * command line are built first, the client reads the answers from its standard input, and the
 * packets appear under a base path in the work folder. A successful run returns that base and
 * removes its helper files; a failed one returns an empty string, sets the error text and keeps
 * the captured output for the error window. Leftovers under a base are removed by the same
 * numbering rule that the client's output follows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "chain/mix_run.h"
#include "core/shell_quote.h"
#include "core/util_file.h"
#include "mix_run_fixture.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

TEST(MixAnswer, DestinationRows) {
  struct Case {
    const char* name;
    // What the user typed as destination, and the lines it has to become at the top of the
    // answers.
    std::string destination, lines;
  } cases[] = {
      {"post with blanks", "POST: alt.test, misc.test", "Post: alt.test,misc.test\r\n"},
      {"post without the blank", "post:alt.test, misc.test", "Post: alt.test,misc.test\r\n"},
      {"blanks before post: is an address list", " post:alt.test", " post:alt.test\r\n"},
      {"addresses kept as they stand", "a@x.org, b@y.org", "a@x.org\r\n b@y.org\r\n"},
      {"empty parts skipped", "a@x.org,,b@y.org,", "a@x.org\r\nb@y.org\r\n"},
  };
  // With no headers, the blank line after the destination and the one before the chain stand
  // together. The rows differ in how commas are treated: newsgroups stay on one line without
  // blanks, while addresses get a line each and keep the blank after the comma.
  for (const auto& c : cases)
    EXPECT_EQ(MixAnswerText("/m.txt", c.destination, "", "1\r\n"),
              c.lines + "\r\n\r\n1\r\n\r\n/m.txt\r\n\r\n\r\n\r\n\r\n\r\n")
        << c.name;
  // With headers present, the order of the answers is visible: destination, headers, chain,
  // message file, with a blank line between them. The client reads them by position, so the order
  // matters.
  EXPECT_EQ(MixAnswerText("/m.txt", "a@x.org", "Subject: s\r\n", "2\r\n0\r\n"),
            "a@x.org\r\n\r\nSubject: s\r\n\r\n2\r\n0\r\n\r\n/m.txt\r\n\r\n\r\n\r\n\r\n\r\n");
}

TEST(MixCommand, CopiesOptionOnlyFromTwo) {
  test::StateFixture fx;
  St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder] = "/opt/mix it";
  // Without a data folder, MIXPATH is the client's own folder. The blank in that path brings the
  // quotes; paths that need none stay bare.
  for (int copies : {0, 1})
    EXPECT_EQ(MixCommandLine(copies, "/w/ABC123", "/w/ans.tmj"),
              "MIXPATH='/opt/mix it' '/opt/mix it/mixmaste' -O /w/ABC123 </w/ans.tmj");
  // The data folder replaces the value of MIXPATH only. The program is still taken from the client
  // folder.
  St().Cnf[CnfSec::Remailers][CnfRemailers::MixDataFolder] = "/srv/mixconf";
  // A quote inside the file name has to close the quoted text, stand escaped and open it again, or
  // the shell would split the redirection target wrongly.
  EXPECT_EQ(MixCommandLine(3, "/w/ABC123", "/w/a'b.tmj"),
            "MIXPATH=/srv/mixconf '/opt/mix it/mixmaste' -n 3 -O /w/ABC123 <'/w/a'\\''b.tmj'");
  // The client's name as it lies on disk.
  fx.dir.Write("Mix/MixMaste", "");
  // The file is found although its letter case differs from "mixmaste", and the command has to use
  // the spelling on disk, as file names may be case-sensitive.
  St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder] = (fx.dir / "Mix").string();
  EXPECT_NE(MixCommandLine(1, "/w/B", "/w/a")
                .find(ShellQuote((fx.dir / "Mix/MixMaste").string()) + " -O"),
            std::string::npos);
}

TEST(MixOutput, StaleFilesUnderTheBaseAreDeleted) {
  test::TempDir dir;
  const std::string base = (dir / "ABC123").string();
  for (const char* name :
       {"ABC123", "ABC123.1", "ABC123.12", "ABC123.9x", "ABC123.0", "ABC1234", "ABC123x.1"})
    dir.Write(name, "old");
  // Deletes the base itself and names with a dot and a digit from 1 to 9 after it; ".9x" goes too.
  // ".0" stays, and so do names that merely begin with the same letters, since they may belong to
  // another base.
  DeleteMixOutput(base);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.path()))
    left.push_back(e.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before the comparison.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"ABC123.0", "ABC1234", "ABC123x.1"}));
}

class MixRun : public ::testing::Test, public test::MixRunSetup {
 protected:
  MixRun() {
    // Records what would go to the error window, so a test can check both that it opened and that
    // it stayed closed.
    fx.ui.onDosError = [this](const std::string& tag, const std::string& message) {
      shown.push_back(message);
      shownTag = tag;
    };
  }
  std::vector<std::string> shown;
  std::string shownTag;
  std::string folder, error;
};

TEST_F(MixRun, OnePacketAtTheBaseAndNothingElseLeft) {
  std::string base =
      RunMixmaster(message, "bob@example.org", "Subject: s\r\n", "1\r\n", folder, error, 1);
  // Stops here on failure, because the paths checked below are built from the base.
  ASSERT_FALSE(base.empty()) << error;
  EXPECT_EQ(folder, work.string());  // the empty folder became the work folder
  EXPECT_EQ(fs::path(base).parent_path(), work);
  EXPECT_EQ(fs::path(base).filename().string().size(), 6u);
  EXPECT_NE(test::FileText(base).find("-----BEGIN REMAILER MESSAGE-----"), std::string::npos);
  // The answer file, the reserved name and the captured output are gone.
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{fs::path(base).filename().string()});
  EXPECT_EQ(error, "");
  EXPECT_TRUE(shown.empty());
  // The input message belongs to the caller and must survive the run.
  EXPECT_TRUE(fs::exists(message));
}

TEST_F(MixRun, CopiesGoToNumberedFiles) {
  folder = work.string();
  std::string base = RunMixmaster(message, "bob@example.org", "", "1\r\n", folder, error, 2);
  ASSERT_FALSE(base.empty()) << error;
  EXPECT_TRUE(fs::exists(base + ".1"));
  EXPECT_TRUE(fs::exists(base + ".2"));
  // With two copies nothing lies at the base itself, so a caller has to look for ".1" and ".2"
  // instead.
  EXPECT_FALSE(fs::exists(base));
}

TEST_F(MixRun, NothingRunsWithoutMessageOrChain) {
  for (auto [file, chain] : {std::pair{(work / "gone.txt").string(), std::string("1\r\n")},
                             std::pair{message, std::string()}}) {
    // Cleared for each pass, so the second can't succeed on the error text left by the first.
    error.clear();
    EXPECT_EQ(RunMixmaster(file, "bob@example.org", "", chain, folder, error, 1), "");
    EXPECT_EQ(error, "T166");
  }
  // Both refusals come before any file is left in the work folder.
  EXPECT_TRUE(WorkFiles().empty());
  EXPECT_TRUE(shown.empty());
}

TEST_F(MixRun, AFailingClientLeavesItsOutputForTheErrorWindow) {
  // Stands for the output kept from a previous failure. A new failure replaces it: the old file is
  // deleted and the state names the new one.
  const std::string old = fx.dir.Write("old-output.tmj", "earlier failure").string();
  St().pgp.DosErrorFile = old;
  EXPECT_EQ(RunMixmaster(message, "bob@example.org", "", "9\r\n", folder, error, 1), "");
  EXPECT_EQ(error, "T166");
  const std::string kept = St().pgp.DosErrorFile;
  ASSERT_FALSE(kept.empty());
  EXPECT_FALSE(fs::exists(old));
  EXPECT_NE(test::FileText(kept).find("no remailer has the number 9"), std::string::npos);
  ASSERT_EQ(shown.size(), 1u);
  // The tag passed to the window is the path of the kept output, which lets the window find the
  // text belonging to its message.
  EXPECT_EQ(shownTag, kept);
  // Only the beginning is compared, because the command goes on with a base name that is created
  // during the run.
  EXPECT_EQ(shown[0].rfind("T442\rMIXPATH=" + ShellQuote(mix.string()) + " " +
                               ShellQuote((mix / "mixmaste").string()) + " -O ",
                           0),
            0u)
      << shown[0];
  // Only the captured output stays behind.
  for (const auto& name : WorkFiles()) EXPECT_EQ((work / name).string(), kept);
}

}  // namespace
}  // namespace zvl
