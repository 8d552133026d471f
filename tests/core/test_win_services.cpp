/*
 * Checks how Windows-style questions about the time zone, file handlers and the registry are
 * answered from a Linux desktop. A file name leads to a MIME type through globs2, the type to a
 * desktop file through mimeapps.list or mimeinfo.cache, and its Exec line to an argument list.
 * RegGetString draws on the same data for class keys and on the program's data folder for shell
 * folders. ShellLayer points the XDG variables into the test's own folder, so the desktop of the
 * machine has no say in the results.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <optional>

#include "core/util.h"
#include "core/win_services.h"
#include "support/state_fixture.h"
#include "tz_guard.h"

namespace zvl {
namespace {

using Args = std::vector<std::string>;

TEST(GetTimeZoneOffset, ReadsTheZoneOfTheProgramClock) {
  test::StateFixture f;
  // In a POSIX zone text the sign is turned round: CET-1 lies one hour east of UTC. The result is
  // a fraction of a day, so one hour is 1/24.
  test::TzGuard tz("CET-1");
  f.clock.Set(test::Utc(2024, 1, 5, 9, 7, 59, 999));
  EXPECT_DOUBLE_EQ(GetTimeZoneOffset(), 1.0 / 24);
  tz.Set("NPT-5:45");
  EXPECT_DOUBLE_EQ(GetTimeZoneOffset(), 345.0 / 1440);
  tz.Set("EST5EDT,M3.2.0,M11.1.0");
  EXPECT_DOUBLE_EQ(GetTimeZoneOffset(), -300.0 / 1440);
  // The rule in the zone text puts July in daylight time, which moves the offset from -300 to -240
  // minutes. The date comes from the program's clock, not from the machine's.
  f.clock.Set(test::Utc(2024, 7, 5, 9, 7, 0));
  EXPECT_DOUBLE_EQ(GetTimeZoneOffset(), -240.0 / 1440);
}

// A private desktop: the MIME database, desktop files and default applications of one test.
class ShellLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
      const char* old = std::getenv(v);
      // An unset variable is kept apart from an empty one, so that TearDown can unset it again.
      saved[v] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    std::string root = f.dir.path().string();
    ::setenv("XDG_DATA_HOME", (root + "/home-data").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (root + "/sys-data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/home-config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (root + "/sys-config").c_str(), 1);
    // A line holds weight, type and glob; "cs" makes the glob case-sensitive. The weight of 55
    // lets *.tar.gz win over *.gz at 50.
    f.dir.Write(
        "sys-data/mime/globs2",
        "# generated\n50:text/plain:*.txt\n50:text/x-readme:README:cs\n"
        "10:text/x-log:*.log\n55:application/x-tar-gz:*.tar.gz\n50:application/gzip:*.gz\n");
    // Each entry brings its own case: a plain %f, a quoted path with a blank, an entry marked as
    // hidden, and a program that needs a terminal.
    Desktop("sys-data", "viewer.desktop", "Exec=viewer --view %f\n");
    Desktop("sys-data", "hexed.desktop", "Exec=\"/opt/hex ed/bin/hexed\" --file=%u --icon %i\n");
    Desktop("sys-data", "gone.desktop", "Exec=gone %f\nHidden=true\n");
    Desktop("sys-data", "vi.desktop", "Exec=vi\nTerminal=true\n");
  }
  void TearDown() override {
    for (auto& [k, v] : saved) {
      if (v)
        ::setenv(k.c_str(), v->c_str(), 1);
      else
        ::unsetenv(k.c_str());
    }
  }
  void Desktop(const std::string& where, const std::string& id, const std::string& body) {
    f.dir.Write(where + "/applications/" + id,
                "[Desktop Entry]\nType=Application\nName=X\n" + body);
  }
  void Defaults(const std::string& body) {
    f.dir.Write("home-config/mimeapps.list", "[Default Applications]\n" + body);
  }
  test::StateFixture f;
  std::map<std::string, std::optional<std::string>> saved;
};

TEST_F(ShellLayer, MimeTypeFromTheName) {
  EXPECT_EQ(MimeTypeOfName("notes.TXT"), "text/plain");
  EXPECT_EQ(MimeTypeOfName("README"), "text/x-readme");
  EXPECT_EQ(MimeTypeOfName("readme"), "");                        // a case-sensitive glob
  EXPECT_EQ(MimeTypeOfName("a.tar.gz"), "application/x-tar-gz");  // the heavier glob wins
  EXPECT_EQ(MimeTypeOfName("noext"), "");
  f.dir.Write("home-data/mime/globs2", "50:text/x-mine:*.txt\n");
  // The user's file is written after the first look-ups, so this also shows that later calls
  // notice a new database.
  EXPECT_EQ(MimeTypeOfName("a.txt"), "text/x-mine");  // the user's database first
}

TEST_F(ShellLayer, HandlerGetsTheFileAsOneArgument) {
  // The handlers are tried in order: the first has no desktop file, the second is hidden, so the
  // third is taken.
  Defaults("text/plain=missing.desktop;gone.desktop;viewer.desktop;\n");
  const std::string hostile = "/tmp/a b\"; rm -rf ~ $(id) 'x'.txt";
  // Quotes, blanks and shell signs in the name must come out unchanged as one argument. The name
  // goes in after the Exec line has been split, so it is never split itself.
  EXPECT_EQ(GetAssociatedProgram(hostile), (Args{"viewer", "--view", hostile}));
  EXPECT_EQ(GetAssociatedProgram("c:\\test1111.txt"),
            (Args{"viewer", "--view", "c:\\test1111.txt"}));
}

TEST_F(ShellLayer, FieldCodesAndQuotes) {
  // A code inside a word is replaced in place, while a lone %i vanishes because there is no icon
  // to pass.
  EXPECT_EQ(ExpandDesktopExec("\"/opt/hex ed/bin/hexed\" --file=%u --icon %i", "/f"),
            (Args{"/opt/hex ed/bin/hexed", "--file=/f", "--icon"}));
  EXPECT_EQ(ExpandDesktopExec("prog %F %U", "/f"), (Args{"prog", "/f"}));       // the file once
  EXPECT_EQ(ExpandDesktopExec("prog --x", "/f"), (Args{"prog", "--x", "/f"}));  // appended
  // %% becomes a plain percent sign, and %c and %k are dropped. None of them stands for the file,
  // so it is added at the end.
  EXPECT_EQ(ExpandDesktopExec("prog 100%% %c %k", "/f"), (Args{"prog", "100%", "/f"}));
  EXPECT_EQ(ExpandDesktopExec("sh -c \"echo \\\"%f\\\"\"", "/f"),
            (Args{"sh", "-c", "echo \"%f\"", "/f"}));  // no expansion inside quotes
  // \s is turned into a blank before the line is split, so it separates two arguments.
  EXPECT_EQ(ExpandDesktopExec("prog\\s1 %f", "/f"), (Args{"prog", "1", "/f"}));
  EXPECT_EQ(ExpandDesktopExec("", "/f"), Args{});
}

TEST_F(ShellLayer, UnknownTypesGoToTheHandlerOfArbitraryData) {
  EXPECT_EQ(GetAssociatedProgram("/x/file.zzz"), Args{});  // nothing registered
  f.dir.Write("sys-data/applications/mimeinfo.cache",
              "[MIME Cache]\napplication/octet-stream=hexed.desktop;\ntext/x-log=vi.desktop;\n");
  // No glob fits .zzz, so the look-up falls back to application/octet-stream.
  EXPECT_EQ(GetAssociatedProgram("/x/file.zzz"),
            (Args{"/opt/hex ed/bin/hexed", "--file=/x/file.zzz", "--icon"}));
  // Without a default the cache names the handler; a terminal program gets a terminal.
  EXPECT_EQ(GetAssociatedProgram("/x/y.log"),
            (Args{"x-terminal-emulator", "-e", "vi", "/x/y.log"}));
}

TEST_F(ShellLayer, ClassesRootReadsTheMimeDatabase) {
  Defaults("text/plain=viewer.desktop\n");
  long hive = 0;
  EXPECT_EQ(RegGetString(".txt", "", hive), "text/plain");
  // Before :: only namespaces and types are looked up, so the local variable hive does not hide
  // the namespace. The call wrote the hive it used into the variable.
  EXPECT_EQ(hive, hive::ClassesRoot);
  // The Exec line's %f is given back as %1, the mark that Windows commands use for the file.
  EXPECT_EQ(RegGetString("text/plain\\shell\\open\\command", "", hive), "viewer --view %1");
  EXPECT_EQ(RegGetString(".zzz", "", hive), "");
  EXPECT_EQ(RegGetString("unknown\\shell\\openas\\command", "", hive), "");
  // Holds a value beforehand, to show that a failed read leaves the caller's variable alone.
  RegValue v = 7L;
  EXPECT_EQ(RegReadValue(RegKey{hive::ClassesRoot, ".zzz"}, "", v), kRegNotFound);
  EXPECT_EQ(std::get<long>(v), 7);  // untouched
}

TEST_F(ShellLayer, ShellFoldersAreTheUsersOwnUnderTheDataFolder) {
  const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  std::string sendTo = RegGetString(key, "SendTo", hive::CurrentUser);
  EXPECT_EQ(sendTo, (f.dir.path() / "SendTo").string());
  struct stat st {};
  // Asking for the folder also makes it: nothing else in this test creates SendTo.
  ASSERT_EQ(::stat(sendTo.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(RegGetString(key, "Start Menu", hive::CurrentUser),
            (f.dir.path() / "Start Menu").string());
  EXPECT_EQ(RegGetString(key, "Favorites", hive::CurrentUser), "");
  EXPECT_EQ(RegGetString("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", hive::LocalMachine),
            "");
  // Without a data folder there is no place for SendTo, so the answer is empty.
  St().DataDir.clear();
  EXPECT_EQ(RegGetString(key, "SendTo", hive::CurrentUser), "");
}

TEST(CommandLineText, QuotesForTheShell) {
  // A quote inside single quotes is written as '\'': close, escaped quote, open again. The empty
  // argument becomes '' because it would otherwise be lost, and words that need no quotes stay
  // bare.
  EXPECT_EQ(CommandLineText({"viewer", "--view", "/a b/it's.txt", ""}),
            "viewer --view '/a b/it'\\''s.txt' ''");
}

}  // namespace
}  // namespace zvl
