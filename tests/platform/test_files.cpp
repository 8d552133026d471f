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
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace zvl
