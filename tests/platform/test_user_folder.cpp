#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/user_folder.h"
#include "support/temp_dir.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the test and puts the old value back after it.
class EnvGuard {
 public:
  EnvGuard(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~EnvGuard() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

unsigned Mode(const fs::path& p) {
  struct stat sb {};
  return ::stat(p.c_str(), &sb) == 0 ? (sb.st_mode & 07777) : 0;
}

TEST(UserFolder, WritableIsDecidedByReallyMakingAFile) {
  test::TempDir dir;
  EXPECT_TRUE(CanCreateFilesIn(dir.path()));
  EXPECT_TRUE(ListMatching(dir.path(), "*").empty());  // the probe is gone again
  EXPECT_FALSE(CanCreateFilesIn(dir / "missing"));
  EXPECT_FALSE(CanCreateFilesIn(dir.Write("file", "x")));
  EXPECT_FALSE(CanCreateFilesIn(""));
  // Mode bits would say yes to root here; the attempt says no.
  EXPECT_FALSE(CanCreateFilesIn("/proc"));
}

TEST(UserFolder, TheDataFolderFollowsXdgDataHomeElseTheHomeFolder) {
  test::TempDir dir;
  EnvGuard home("HOME", dir.path().string());
  {
    EnvGuard xdg("XDG_DATA_HOME", (dir / "xdg").string());
    EXPECT_EQ(UserDataFolder(), dir / "xdg" / "zorvel");
  }
  {
    EnvGuard xdg("XDG_DATA_HOME", "relative/data");  // invalid: ignored
    EXPECT_EQ(UserDataFolder(), dir / ".local" / "share" / "zorvel");
  }
  {
    EnvGuard xdg("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(UserDataFolder(), dir / ".local" / "share" / "zorvel");
  }
}

TEST(UserFolder, AWritableProgramFolderIsTheUsersOwn) {
  test::TempDir dir;
  EnvGuard xdg("XDG_DATA_HOME", (dir / "xdg").string());
  EXPECT_EQ(FindUserProgramFolder(dir / "prog-missing"), dir / "xdg" / "zorvel");
  fs::create_directory(dir / "prog");
  fs::remove_all(dir / "xdg");
  EXPECT_EQ(FindUserProgramFolder(dir / "prog"), dir / "prog");
  EXPECT_FALSE(fs::exists(dir / "xdg"));  // nothing made elsewhere
}

// An installed program folder as `cmake --install` lays it out under a prefix, writable here as
// it is to root: the install's mark, not write access, sends every user to a folder of their
// own. The same folder without the mark (a build tree, a private copy) keeps its files.
TEST(UserFolder, AnInstalledProgramFolderIsNeverTheUsersEvenWhenWritable) {
  test::TempDir dir;
  EnvGuard xdg("XDG_DATA_HOME", (dir / "home" / "data").string());
  const fs::path app = dir / "prefix" / "lib" / "zorvel";
  fs::create_directories(app);
  ASSERT_TRUE(CanCreateFilesIn(app));
  EXPECT_FALSE(IsInstalledProgramFolder(app));
  EXPECT_EQ(FindUserProgramFolder(app), app);

  dir.Write("prefix/lib/zorvel/" + std::string(kInstalledMarkName), "installed\n");
  EXPECT_TRUE(IsInstalledProgramFolder(app));
  EXPECT_EQ(FindUserProgramFolder(app), dir / "home" / "data" / "zorvel");
  EXPECT_EQ(Mode(dir / "home" / "data" / "zorvel"), 0700u);
  EXPECT_EQ(ListMatching(app, "*").size(), 1u);  // nothing but the mark
  EXPECT_FALSE(IsInstalledProgramFolder(""));
}

TEST(UserFolder, AReadOnlyProgramFolderSendsTheUserToAPrivateFolder) {
  test::TempDir dir;
  EnvGuard xdg("XDG_DATA_HOME", (dir / "new" / "data").string());
  EXPECT_EQ(FindUserProgramFolder("/proc"), dir / "new" / "data" / "zorvel");
  for (const fs::path& made : {dir / "new", dir / "new" / "data", dir / "new" / "data" / "zorvel"})
    EXPECT_EQ(Mode(made), 0700u) << made;
  // A folder the user already has keeps its mode.
  fs::permissions(dir / "new" / "data" / "zorvel", fs::perms(0750));
  EXPECT_EQ(FindUserProgramFolder("/proc"), dir / "new" / "data" / "zorvel");
  EXPECT_EQ(Mode(dir / "new" / "data" / "zorvel"), 0750u);
}

}  // namespace
}  // namespace zvl
