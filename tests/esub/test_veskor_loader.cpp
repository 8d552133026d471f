/*
 * Checks VeskorLibrary against the library file in ZVL_BIN_DIR, first through the class and then
 * through the program's own calls. The class gets a list of folders to search, so the tests steer
 * it by what those folders hold: the library, nothing, or a file that cannot be loaded. The calls
 * return 0 for success or a match, and -1 when no library is loaded.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/state.h"
#include "core/veskor.h"
#include "support/state_fixture.h"
#include "support/temp_dir.h"

namespace zvl::test {
namespace {

namespace fs = std::filesystem;

TEST(VeskorLoader, BindsTheLibraryBesideTheProgram) {
  VeskorLibrary lib({ZVL_BIN_DIR}, false);
  ASSERT_TRUE(lib.Loaded());
  EXPECT_EQ(fs::path(lib.Source()), fs::path(ZVL_BIN_DIR) / kVeskorLibraryName);
  char version[256] = {};
  EXPECT_EQ(lib.Esub32DLLVersion(version), 0);
  EXPECT_STREQ(version, "1.0.0");
  // Room for a 48-character token and its NUL.
  char token[49];
  ASSERT_EQ(lib.EncryptSubject("subject", "key", token), 0);
  EXPECT_EQ(lib.TestSubject(token, "subject", "key"), 0);
  EXPECT_NE(lib.TestSubject(token, "subject", "other key"), 0);
  char digest[33];
  EXPECT_EQ(lib.MD5Hash("abc", digest), 0);
  EXPECT_STREQ(digest, "900150983cd24fb0d6963f7d28e17f72");
}

TEST(VeskorLoader, TakesTheFirstFolderThatHoldsIt) {
  TempDir empty, copy;
  fs::copy_file(fs::path(ZVL_BIN_DIR) / kVeskorLibraryName, copy / kVeskorLibraryName);
  // The empty folder comes first so the search must go on past a miss; ZVL_BIN_DIR comes last so
  // Source() shows that the earlier copy won.
  VeskorLibrary lib({empty.path(), copy.path(), ZVL_BIN_DIR}, false);
  ASSERT_TRUE(lib.Loaded());
  EXPECT_EQ(fs::path(lib.Source()), copy / kVeskorLibraryName);
}

TEST(VeskorLoader, MissingLibraryFailsQuietlyAndNeverMatches) {
  TempDir empty;
  VeskorLibrary lib({empty.path()}, false);
  EXPECT_FALSE(lib.Loaded());
  EXPECT_EQ(lib.Source(), "");
  char buffer[256] = {};
  EXPECT_EQ(lib.Esub32DLLVersion(buffer), -1);
  EXPECT_EQ(buffer[0], '\0');  // what callers take as "library missing"
  char token[49];
  // The fill makes a write visible: a '#' still in place shows that the failed call left the
  // caller's buffer alone.
  std::memset(token, '#', sizeof token);
  EXPECT_EQ(lib.EncryptSubject("s", "k", token), -1);
  EXPECT_EQ(token[0], '#');
  // -1 is not 0, so a caller that compares with 0 cannot take a missing library for a match.
  EXPECT_EQ(lib.TestSubject(std::string(48, '0').c_str(), "s", "k"), -1);
  EXPECT_EQ(lib.MD5Hash("abc", token), -1);
}

TEST(VeskorLoader, BrokenLibraryFileCountsAsMissing) {
  TempDir dir;
  // The name is right but the content is not, so finding the file is not enough to count as
  // loaded.
  dir.Write(kVeskorLibraryName, "not a shared object");
  VeskorLibrary lib({dir.path()}, false);
  EXPECT_FALSE(lib.Loaded());
}

TEST(VeskorLoader, ProgramCallsBindFromTheProgramFolder) {
  StateFixture fx;
  St().AppDir = ZVL_BIN_DIR;
  EXPECT_EQ(EsubVersion(), "1.0.0");
  char token[49];
  ASSERT_EQ(zvl::ksEncryptSubject("subject", "key", token), 0);
  EXPECT_EQ(zvl::ksTestSubject(token, "subject", "key"), 0);
  char digest[33];
  EXPECT_EQ(zvl::ksMD5Hash("", digest), 0);
  EXPECT_STREQ(digest, "d41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace
}  // namespace zvl::test
