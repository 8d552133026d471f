/*
 * Checks name matching, folder listing, and the reading, copying, replacing and creating of files.
 * The pattern cases sit in a table that feeds one parameterised test. Each test that touches the
 * disk builds its own test::TempDir, so none relies on another's files or on the order they run
 * in. Return values alone don't settle a result: contents are read back and leftovers are sought
 * by listing the folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace zvl {
namespace {

struct WildcardCase {
  const char* label;
  const char* pattern;
  const char* name;
  bool match;
};
// A failing row prints as its name.
void PrintTo(const WildcardCase& c, std::ostream* os) { *os << c.label; }

class Wildcard : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(Wildcard, MatchesWithoutRegardToCase) {
  const auto& c = GetParam();
  EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

// The label also becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores. By this table *.* takes even NODOT, while ? must use up a character: A?C
// takes abc but not ac.
INSTANTIATE_TEST_SUITE_P(
    Cases, Wildcard,
    ::testing::Values(WildcardCase{"HeldQueueFile", "*.T*", "AB12CD.T0", true},
                      WildcardCase{"LowerCaseName", "*.T*", "ab12cd.t1", true},
                      WildcardCase{"UpperCaseExtension", "*.tag", "JOB1.TAG", true},
                      WildcardCase{"LongerExtension", "*.tag", "JOB1.TAGX", false},
                      WildcardCase{"DataFiles", "ZVLData.*", "zvldata.dat", true},
                      WildcardCase{"StarDotStarWithoutDot", "*.*", "NODOT", true},
                      WildcardCase{"QuestionMark", "A?C", "abc", true},
                      WildcardCase{"QuestionMarkNeedsOne", "A?C", "ac", false},
                      WildcardCase{"NoMatchInside", "*.tmj", "x.tmj.keep", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ListMatching, TakesAListOfPatternsAndOnlyRegularFiles) {
  test::TempDir dir;
  dir.Write("a.TBK", "");
  dir.Write("b.bk", "");
  dir.Write("c.txt", "");
  std::filesystem::create_directory(dir / "d.BK");
  // d.BK fits the second pattern but is a folder, so two names remain. b.bk is found only if the
  // blank after the semicolon is dropped and case is ignored.
  auto found = ListMatching(dir.path(), "*.TBK; *.BK");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].filename(), "a.TBK");
  EXPECT_EQ(found[1].filename(), "b.bk");
  EXPECT_TRUE(WildcardListMatch(" *.x ;*.Q1", "AB.q1"));
  EXPECT_FALSE(WildcardListMatch("", "AB.q1"));
}

TEST(RealFileSystem, RenameAndCopyNeverReplaceUnlessAsked) {
  test::TempDir dir;
  auto a = dir.Write("a", "new");
  auto b = dir.Write("b", "old");
  auto& files = RealFileSystem();
  std::string error;
  EXPECT_FALSE(files.Rename(a, b, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(files.CopyFile(a, b, false, error));
  EXPECT_EQ(dir.Read("b"), "old");
  EXPECT_TRUE(files.CopyFile(a, b, true, error));
  EXPECT_EQ(dir.Read("b"), "new");
  // Replacing is allowed here, so the missing source is what fails the copy, and no empty target
  // may appear.
  EXPECT_FALSE(files.CopyFile(dir / "missing", dir / "c", true, error));
  EXPECT_FALSE(files.Stat(dir / "c").exists);
  // Nothing but the two files is left: no copy beside the target.
  EXPECT_EQ(ListMatching(dir.path(), "*").size(), 2u);

  std::filesystem::create_directory(dir / "sub");
  std::filesystem::create_directory_symlink(dir / "sub", dir / "link");
  std::vector<std::string> names;
  ASSERT_TRUE(files.ListFolders(dir.path(), names, error));
  // The link leads to a folder, yet it isn't listed as one.
  EXPECT_EQ(names, std::vector<std::string>{"sub"});
  EXPECT_TRUE(files.Stat(dir / "link").isLink);
}

TEST(ReadFileBytes, ReadsEveryByteAndRefusesWhatIsNoFile) {
  test::TempDir dir;
  std::string big;
  // 251 shares no factor with power-of-two block sizes, so neighbouring blocks differ and one read
  // twice or out of order would show.
  for (int i = 0; big.size() < 200000; ++i) big += static_cast<char>(i % 251);
  auto p = dir.Write("big.bin", big);
  std::string read = "old";
  ASSERT_TRUE(ReadFileBytes(p, read));
  EXPECT_EQ(read, big);
  std::filesystem::create_directory(dir / "folder");
  EXPECT_FALSE(ReadFileBytes(dir / "folder", read));
  EXPECT_FALSE(ReadFileBytes(dir / "missing", read));
  EXPECT_EQ(read, big) << "left alone on failure";
  // A pseudo file says it is empty and gives its text a page at a time; the stack's line
  // comes after every library's.
  ASSERT_TRUE(ReadFileBytes("/proc/self/maps", read));
  EXPECT_NE(read.find("[stack]"), std::string::npos) << read.size();
}

TEST(WriteFileAtomic, ReplacesWholeFileAndLeavesNoCopy) {
  test::TempDir dir;
  auto p = dir.Write("ZVLData.DAT", "old");
  ASSERT_TRUE(WriteFileAtomic(p, "new contents"));
  EXPECT_EQ(dir.Read("ZVLData.DAT"), "new contents");
  EXPECT_TRUE(ListMatching(dir.path(), "*.tmj").empty());
}

TEST(WriteFileAtomic, FailureWhenTargetIsAFolderKeepsItAndCleansUp) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "ZVLData.DAT");
  std::string error;
  // A file can't be renamed over a folder, so the write must fail without leaving a .tmj file, the
  // extension CreateTempFile gives.
  EXPECT_FALSE(WriteFileAtomic(dir / "ZVLData.DAT", "new", &error));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "ZVLData.DAT"));
  EXPECT_TRUE(ListMatching(dir.path(), "*.tmj").empty());
}

TEST(CreateTempFile, MakesPrivateUniqueFiles) {
  test::TempDir dir;
  auto a = CreateTempFile(dir.path());
  auto b = CreateTempFile(dir.path());
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_EQ(a.extension(), ".tmj");
  EXPECT_EQ(a.stem().string().size(), 6u);
  struct stat st {};
  ASSERT_EQ(stat(a.c_str(), &st), 0);
  // The mask drops the file type bits; 0600 lets the owner alone read and write.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace zvl
