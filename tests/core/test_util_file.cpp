/*
 * Checks the path and file helpers, the latter on real files in the fixture's folder. Names are
 * matched without regard to case, as Windows programs expect, while results carry the spelling
 * found on disk. EnsureDirectory is the one helper here that may ask the user: when it cannot make
 * a folder it puts a timed Retry or Cancel question to the UI in the shared state and tries again
 * on each Retry. The scripted UI records those questions and falls back to the default when no
 * answer is queued.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "core/util.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

TEST(SplitPath, GivesEachPart) {
  struct Case {
    const char* name;
    const char* path;
    // Indexed by the part number: 0 is the folder with its separator, 1 the full name, 2 the name
    // without extension, 3 the extension without its dot. The last dot of the name decides, so
    // "a.b.c" gives "a.b" and "c".
    const char* parts[4];
  } cases[] = {
      {"windows_path",
       "D:\\MAIL\\INBOX\\AB12CD34.ML0",
       {"D:\\MAIL\\INBOX\\", "AB12CD34.ML0", "AB12CD34", "ML0"}},
      {"linux_path",
       "/home/u/mail/AB12CD34.ML0",
       {"/home/u/mail/", "AB12CD34.ML0", "AB12CD34", "ML0"}},
      {"no_dot", "/x/README", {"/x/", "README", "README", ""}},
      {"no_folder", "a.b.c", {"", "a.b.c", "a.b", "c"}},
      {"ends_in_separator", "/x/y/", {"/x/y/", "", "", ""}},
      {"dot_in_folder_only", "/x.d/name", {"/x.d/", "name", "name", ""}},
  };
  for (const auto& c : cases)
    for (int part = 0; part < 4; ++part)
      EXPECT_EQ(SplitPath(c.path, part), c.parts[part]) << c.name << " part " << part;
  EXPECT_EQ(SplitPath("/x/a.b", 4), "");
}

TEST(StripTrailingBackslash, TrimsAndDropsOneSeparator) {
  EXPECT_EQ(StripTrailingBackslash("D:\\"), "D:");
  // Blanks go first, otherwise the separator would not be the last character. Only one separator
  // is dropped, as the next line shows.
  EXPECT_EQ(StripTrailingBackslash("  /home/u/mail/  "), "/home/u/mail");
  EXPECT_EQ(StripTrailingBackslash("/home/u//"), "/home/u/");
  EXPECT_EQ(StripTrailingBackslash("/"), "/");  // the root stays a folder name
  EXPECT_EQ(StripTrailingBackslash(""), "");
}

class FileHelpers : public ::testing::Test {
 protected:
  test::StateFixture f;
  std::string Dir() const { return f.dir.path().string(); }
};

TEST_F(FileHelpers, SafeDirMatchesPatternsWithoutRegardToCase) {
  f.dir.Write("AB12.ml0", "x");
  f.dir.Write("ZZ.Q0", "x");
  f.dir.Write(".hidden.ml0", "x");
  fs::create_directory(f.dir / "sub.ML0");
  // Three entries fit the pattern, but the hidden file and the folder are passed over unless their
  // attribute is asked for, which leaves one possible result.
  EXPECT_EQ(SafeDir(Dir() + "/*.ML0"), "AB12.ml0");
  EXPECT_EQ(SafeDir(Dir() + "/ab12.ML0"), "AB12.ml0");  // a name in another case
  EXPECT_EQ(SafeDir(Dir() + "/zz.q?"), "ZZ.Q0");
  EXPECT_EQ(SafeDir(Dir() + "/*.T0"), "");
  EXPECT_EQ(SafeDir(Dir() + "/sub.ML0"), "");  // a folder is no file
  EXPECT_EQ(SafeDir(Dir() + "/sub.ML0", attr::Directory), "sub.ML0");
  EXPECT_EQ(SafeDir(Dir() + "/.h*", attr::Normal), "");
  EXPECT_EQ(SafeDir(Dir() + "/.h*", attr::Hidden), ".hidden.ml0");
  EXPECT_EQ(SafeDir(Dir() + "/.hidden.ml0"), ".hidden.ml0");  // named exactly
  EXPECT_EQ(SafeDir(""), "");
  EXPECT_EQ(SafeDir(Dir() + "/missing/*.*"), "");
}

TEST_F(FileHelpers, DeleteFilesRemovesEveryMatch) {
  f.dir.Write("BASE.T0", "x");
  f.dir.Write("base.t1", "x");
  f.dir.Write("OTHER.T0", "x");
  EXPECT_TRUE(DeleteFiles(Dir() + "/BASE.*"));
  EXPECT_FALSE(fs::exists(f.dir / "BASE.T0"));
  EXPECT_FALSE(fs::exists(f.dir / "base.t1"));
  EXPECT_TRUE(fs::exists(f.dir / "OTHER.T0"));
  // Nothing to delete counts as success; false is kept for files that are still there.
  EXPECT_TRUE(DeleteFiles(Dir() + "/NONE.*"));
  EXPECT_TRUE(DeleteFiles(""));
}

TEST_F(FileHelpers, DeleteFilesReportsWhatStays) {
  if (::geteuid() == 0) GTEST_SKIP() << "root deletes from a read-only folder";
  f.dir.Write("ro/KEEP.T0", "x");
  // Removing a file needs write permission on its folder, not on the file itself.
  fs::permissions(f.dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(DeleteFiles(Dir() + "/ro/*.T0"));
  // Gives the rights back so that the folder can be cleared afterwards.
  fs::permissions(f.dir / "ro", fs::perms::owner_all);
}

TEST_F(FileHelpers, IsDirectoryTrimsBlanks) {
  EXPECT_TRUE(IsDirectory("  " + Dir() + " "));
  f.dir.Write("file", "x");
  EXPECT_FALSE(IsDirectory(Dir() + "/file"));
  EXPECT_FALSE(IsDirectory(""));
}

TEST_F(FileHelpers, EnsureDirectoryMakesAPrivateFolder) {
  std::string p = Dir() + "/made/";
  ASSERT_TRUE(EnsureDirectory(" " + p));
  struct stat st {};
  ASSERT_EQ(::stat((Dir() + "/made").c_str(), &st), 0);
  // Only the user has any rights on the new folder.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(EnsureDirectory(p));  // already there: no question
  EXPECT_EQ(f.ui.Count("TimedMsgBox"), 0);
  EXPECT_FALSE(EnsureDirectory("   "));
}

TEST_F(FileHelpers, EnsureDirectoryAsksRetryWhenTheParentIsMissing) {
  St().LangText[LangId::UnableCreateAccessDirectory] = "Unable to create or access directory";
  St().LangText[LangId::Error] = "Error";
  // Two levels are missing, and only the last one is made by the call, so the missing "no" makes
  // it fail.
  std::string p = Dir() + "/no/such";
  // Unanswered: the count-down picks Cancel.
  EXPECT_FALSE(EnsureDirectory(p));
  ASSERT_EQ(f.ui.Count("TimedMsgBox"), 1);
  const auto& asked = f.ui.asked[0].timed;
  EXPECT_EQ(asked.message, "Unable to create or access directory " + p + "\r");
  EXPECT_EQ(asked.title, "Error");
  // Code 5 shows Retry and Cancel. With 2 as the default, an unattended program gives up after 90
  // seconds and does not retry for ever.
  EXPECT_EQ(asked.buttons, 5);
  EXPECT_EQ(asked.defaultButton, 2);
  EXPECT_EQ(asked.seconds, 90);

  // Retry tries again; the second box is left to count down.
  TimedBoxAnswer retry;
  retry.button = 1;
  retry.answered = true;
  // A plain file named "no" keeps the folder from being made, so the retry fails as well.
  f.dir.Write("no", "a file in the way");
  f.ui.timedAnswers.push_back(retry);
  EXPECT_FALSE(EnsureDirectory(p));  // Retry, then the count-down
  // One question from the first call and two from the second, whose only queued answer was used up
  // by the Retry.
  EXPECT_EQ(f.ui.Count("TimedMsgBox"), 3);
}

// Answers Retry after making the missing parent, as a user who fixed the problem would.
class FixingUi : public test::ScriptedUi {
 public:
  std::filesystem::path parent;
  TimedBoxAnswer TimedMsgBox(const TimedBoxRequest& request) override {
    // Called for its record of the question, which Count reads later; its answer is dropped.
    ScriptedUi::TimedMsgBox(request);
    fs::create_directory(parent);
    TimedBoxAnswer a;
    a.button = 1;
    a.answered = true;
    return a;
  }
};

TEST_F(FileHelpers, EnsureDirectoryRetriesAfterTheUserFixedIt) {
  FixingUi ui;
  ui.parent = f.dir / "later";
  // The state keeps only a pointer, so ui has to live as long as calls are made through it. The
  // fixture's own UI is bypassed.
  St().ui = &ui;
  EXPECT_TRUE(EnsureDirectory(Dir() + "/later/data"));
  EXPECT_EQ(ui.Count("TimedMsgBox"), 1);
  EXPECT_TRUE(IsDirectory(Dir() + "/later/data"));
}

TEST_F(FileHelpers, ShortPathNameIsThePathItself) {
  EXPECT_EQ(ShortPathName(Dir()), Dir());
  EXPECT_EQ(ShortPathName(Dir() + "/missing"), "");
}

TEST(RandomName, DrawsFromTheNameAlphabet) {
  int length = 0;
  std::string name = RandomName(length);
  // A length of 0 asks for the default of 8, and the length used is written back to the caller's
  // variable.
  EXPECT_EQ(length, 8);
  EXPECT_EQ(name.size(), 8u);
  EXPECT_EQ(RandomName(6).size(), 6u);
  std::set<char> seen;
  for (int i = 0; i < 200; ++i)
    for (char c : RandomName(10)) seen.insert(c);
  for (char c : seen) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << c;
  // With 2000 draws from 36 possible characters, missing six or more of them is next to impossible
  // unless the choice is lopsided.
  EXPECT_GT(seen.size(), 30u);
}

TEST_F(FileHelpers, TempFileNameCreatesAPrivateFileInTheWorkFolder) {
  St().PData[PD::WorkFolder] = Dir();
  std::string folder;
  std::string a = TempFileName(folder);
  // An empty folder is filled in from the work folder setting, so the second call passes a folder
  // that is already set.
  EXPECT_EQ(folder, Dir());
  std::string b = TempFileName(folder);
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_EQ(SplitPath(a, 0), Dir() + "/");
  EXPECT_EQ(SplitPath(a, 2).size(), 6u);
  EXPECT_EQ(SplitPath(a, 3), "tmj");
  // Made at once, empty and readable by the user alone, so no one else can take the name.
  struct stat st {};
  ASSERT_EQ(::stat(a.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);
  // A folder that does not exist gives an empty name.
  EXPECT_EQ(TempFileName(Dir() + "/missing"), "");
}

TEST_F(FileHelpers, FileDialogsGoThroughTheUi) {
  f.ui.fileAnswers.push_back("/home/u/a.txt");
  EXPECT_EQ(ShowOpenDialog(Dir(), "a.txt", "Open", 0, "Text (*.txt)|*.txt", 1), "/home/u/a.txt");
  // The single queued answer went to the first dialog; with none left, this one counts as
  // cancelled and returns an empty path.
  EXPECT_EQ(ShowSaveDialog(Dir(), "b.txt", "Save", 0, "", 1), "");  // cancelled
  ASSERT_EQ(f.ui.Count("ChooseFile"), 2);
  EXPECT_EQ(f.ui.asked[0].title, "Open");
}

}  // namespace
}  // namespace zvl
