/*
 * Checks the loader of the numbered text table: each test puts a language file into the fixture's
 * directory, sets the language code in the settings, calls LoadLanguageFile and reads the result
 * back through Lang or the table itself. The settings, the table and the recorded message boxes
 * are state shared within a test, so the code has to be set before the load and leftovers cleared
 * between loads. Small handwritten files pin the parsing rules and the error texts. The last two
 * tests run the real English file from the source tree through the same path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "core/language.h"
#include "core/state.h"
#include "support/state_fixture.h"

// LangId: numbers on purpose. These tests read the table itself, by the numbers of the file.

namespace zvl {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the CR LF pairs as they are on disk. A file that cannot be opened gives an
// empty string instead of an error.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A small English file: version, top 30, texts 0, 4 and 27 with a blank line between.
const std::string kGood =
    "ZVL_LANG\r\nnot read\r\n---VER\r\nL12\r\n---TOP\r\n30\r\n---0\r\nzero\r\n---4\r\n"
    "Problem\r\n\r\n   \r\n---27\r\ntwenty-seven\r\n---END\r\n";

class Language : public ::testing::Test {
 protected:
  // The member f is constructed before this body runs, so the built-in texts go into the state the
  // fixture has set up.
  Language() { InitBuiltInLanguageTexts(); }
  fs::path Write(const std::string& code, const std::string& text) {
    return f.dir.Write("ZVLL-" + code + ".DAT", text);
  }
  test::StateFixture f;
};

TEST_F(Language, BuiltInTextsBeforeTheFileIsRead) {
  EXPECT_EQ(Lang(LangId::Error), "Error");
  EXPECT_EQ(Lang(LangId::UnableCreateAccessDirectory), "Unable to create or access directory");
  EXPECT_EQ(Lang(3), "");
  // The last key is the table's highest number, so the built-in table ends at 26 even though
  // entries such as 3 are empty.
  EXPECT_EQ(St().LangText.rbegin()->first, 26);
}

TEST_F(Language, LoadsTheTextsAndMakesTheTableAnew) {
  Write("en", kGood);
  St().PData[PD::LanguageCode] = "en";
  LanguageLoadResult r = LoadLanguageFile();
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(Lang(LangId::UnexpectedError), "zero");
  // Text 4 is followed by an empty line and a line of blanks in the file; neither ends up in the
  // text.
  EXPECT_EQ(Lang(LangId::Error), "Problem");
  EXPECT_EQ(Lang(LangId::KeyBeenCopiedClipboard), "twenty-seven");
  EXPECT_EQ(Lang(LangId::UnableCreateAccessDirectory), "")
      << "the file's table replaces the built-in texts";
  // The size comes from ---TOP (30), not from the last text given (27).
  EXPECT_EQ(St().LangText.rbegin()->first, 30);
  EXPECT_EQ(f.ui.asked.size(), 0u);
}

TEST_F(Language, FallsBackToEnglishAndKeepsThatCode) {
  Write("en", kGood);
  // "de" has no file and "" names no language. "../en" and "e*" hold path and wildcard characters;
  // they too must end at the plain English file, with the setting rewritten to "en".
  for (std::string code : {"de", "", "../en", "e*"}) {
    St().PData[PD::LanguageCode] = code;
    LanguageLoadResult r = LoadLanguageFile();
    EXPECT_TRUE(r.ok) << code;
    EXPECT_EQ(St().PData[PD::LanguageCode], "en") << code;
    EXPECT_EQ(r.path, f.dir / "ZVLL-en.DAT");
  }
}

TEST_F(Language, FileNameIsFoundWithoutRegardToCase) {
  f.dir.Write("zvll-en.dat", kGood);
  St().PData[PD::LanguageCode] = "en";
  EXPECT_TRUE(LoadLanguageFile().ok);
  EXPECT_EQ(Lang(LangId::KeyBeenCopiedClipboard), "twenty-seven");
}

TEST_F(Language, OtherLanguagesReadPastTheMessagesAndOverTheLabels) {
  Write("en", kGood);
  // The L11 inside the label section must not fail the load, although the same version ahead of
  // the messages does. The ---TOP behind the second version still counts and gives the table its
  // end at 5.
  Write("de",
        "ZVL_LANG\r\n---0\r\nnull\r\n---END\r\n---LABELS\r\n---VER\r\nL11\r\n---END\r\n"
        "---VER\r\nL12\r\n---TOP\r\n5\r\n");
  St().PData[PD::LanguageCode] = "de";
  LanguageLoadResult r = LoadLanguageFile();
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(St().PData[PD::LanguageCode], "de");
  EXPECT_EQ(St().LangText.rbegin()->first, 5) << "read on to the end after the messages";

  // Were this trailing ---TOP obeyed, the table would end at 3 and text 27 would be gone.
  Write("en", kGood + "---TOP\r\n3\r\n");
  St().PData[PD::LanguageCode] = "en";
  ASSERT_TRUE(LoadLanguageFile().ok);
  EXPECT_EQ(Lang(LangId::KeyBeenCopiedClipboard), "twenty-seven")
      << "English stops after the message section";
}

TEST_F(Language, ABlankLineRightAfterAMarkerIsAnEmptyText) {
  // The empty line closes text 5 at once, so "five6" stands where a marker is expected. Its first
  // three characters are dropped like the dashes, "e6" reads as 0, and "six" replaces "zero".
  Write("en", "ZVL_LANG\r\n---0\r\nzero\r\n---5\r\n\r\nfive6\r\nsix\r\n---END\r\n");
  St().PData[PD::LanguageCode] = "en";
  ASSERT_TRUE(LoadLanguageFile().ok);
  EXPECT_EQ(Lang(LangId::UnixProfileNotDefault), "");
  EXPECT_EQ(Lang(LangId::UnexpectedError), "six")
      << "the text meant for 5 was read as a marker (\"e6\" reads as 0)";
  EXPECT_EQ(Lang(LangId::Error), "Error") << "no ---TOP: the table keeps 0 to 26";
}

struct ErrorCase {
  const char* name;
  const char* file;  // nullptr: no file at all
  const char* error;
};

TEST_F(Language, EveryFaultOfTheFileEndsWithItsErrorBox) {
  // The first line has to be exactly ZVL_LANG, so one trailing blank is enough to refuse the file.
  // Marker 27 fails because without ---TOP the table ends at 26; 99999999999 does not fit a 32-bit
  // integer.
  const ErrorCase cases[] = {
      {"missing", nullptr, "Language File Missing"},
      {"empty", "", "Invalid language file."},
      {"marker with a blank", "ZVL_LANG \r\n---0\r\nx\r\n---END\r\n", "Invalid language file."},
      {"wrong version", "ZVL_LANG\r\n---VER\r\nL11\r\n",
       "Wrong version language file.  This version of Zorvel requires language file version L12"},
      {"incomplete", "ZVL_LANG\r\n---0\r\nzero\r\n---3\r\nthree\r\n", "Language File Incomplete"},
      {"marker above the table", "ZVL_LANG\r\n---0\r\nzero\r\n---27\r\nx\r\n---END\r\n",
       "An error occured reading the language file:"},
      {"damaged table size", "ZVL_LANG\r\n---TOP\r\n99999999999\r\n",
       "An error occured reading the language file:"},
      {"neither version nor texts", "ZVL_LANG\r\nsome words\r\n", "Invalid language file."},
      {"a version without texts", "ZVL_LANG\r\n---VER\r\nL12\r\n---TOP\r\n3\r\n",
       "Invalid language file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing a file that does not exist is no error, so the first round passes here too.
    fs::remove(f.dir / "ZVLL-en.DAT");
    if (c.file) Write("en", c.file);
    // Resetting the texts and the recorded boxes lets the checks below speak for this case alone.
    InitBuiltInLanguageTexts();
    f.ui.asked.clear();
    // No file exists for "xx", so each case goes through the fallback and the box names the
    // English path, even when that file is missing.
    St().PData[PD::LanguageCode] = "xx";
    LanguageLoadResult r = LoadLanguageFile();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
    ASSERT_EQ(f.ui.Count("MsgBox"), 1);
    EXPECT_EQ(f.ui.asked[0].title, "Language File Error");
    // rfind with position 0 is a "starts with" test: error, path and the blank line are fixed,
    // whatever follows is free.
    EXPECT_EQ(f.ui.asked[0].text.rfind(
                  std::string(c.error) + "\r" + (f.dir / "ZVLL-en.DAT").string() + "\r\r", 0),
              0u)
        << f.ui.asked[0].text;
    EXPECT_EQ(Lang(LangId::Error), "Error") << "a failed load leaves the built-in texts";
  }
}

TEST_F(Language, RepeatedTableSizesMakeTheTableOnceWithTheLastSize) {
  // Each "---TOP" used to build a table of its size at once: thousands of them took minutes.
  std::string file = "ZVL_LANG\r\n---VER\r\nL12\r\n";
  // Built one by one, these would be 20000 tables of 100000 entries each.
  for (int i = 0; i < 20000; ++i) file += "---TOP\r\n99999\r\n";
  file += "---TOP\r\n30\r\n---0\r\nzero\r\n---27\r\ntwenty-seven\r\n---END\r\n";
  Write("en", file);
  St().PData[PD::LanguageCode] = "en";
  ASSERT_TRUE(LoadLanguageFile().ok);
  EXPECT_EQ(Lang(LangId::KeyBeenCopiedClipboard), "twenty-seven");
  // Numbers 0 to 30 make 31 entries.
  EXPECT_EQ(St().LangText.size(), 31u);
}

TEST_F(Language, VersionWithBlanksAroundItPasses) {
  Write("en", "ZVL_LANG\r\n---VER\r\n  L12  \r\n---0\r\nz\r\n---END\r\n");
  St().PData[PD::LanguageCode] = "en";
  EXPECT_TRUE(LoadLanguageFile().ok);
}

TEST_F(Language, ShippedEnglishFileLoadsCleanly) {
  fs::path shipped = fs::path(ZVL_SOURCE_DIR) / "data" / "ZVLL-en.DAT";
  Write("en", ReadAll(shipped));
  St().PData[PD::LanguageCode] = "en";
  LanguageLoadResult r = LoadLanguageFile();
  ASSERT_TRUE(r.ok) << r.error;
  for (int n : {0, 1, 2, 4, 26, 66, 325, 539, 555, 584}) EXPECT_NE(Lang(n), "") << "text " << n;
  EXPECT_EQ(Lang(LangId::Delete), "Delete ") << "a text is taken whole, its last blank included";
}

// Every text the code asks for by name is in the shipped English file: a missing one shows an
// empty message box.
TEST_F(Language, ShippedEnglishFileHasEveryNamedText) {
  Write("en", ReadAll(fs::path(ZVL_SOURCE_DIR) / "data" / "ZVLL-en.DAT"));
  St().PData[PD::LanguageCode] = "en";
  ASSERT_TRUE(LoadLanguageFile().ok);
  // The regex iterator points into this string and at the pattern, so both must outlive the loop.
  const std::string names = ReadAll(fs::path(ZVL_SOURCE_DIR) / "src" / "core" / "lang_ids.h");
  const std::regex entry(R"((\w+) = (\d+),)");
  int count = 0;
  for (auto it = std::sregex_iterator(names.begin(), names.end(), entry);
       it != std::sregex_iterator(); ++it) {
    ++count;
    EXPECT_NE(Lang(std::stoi((*it)[2])), "") << (*it)[1] << " (text " << (*it)[2] << ")";
  }
  // Without this floor the test would pass with nothing checked if the header were unreadable or
  // its entries no longer fitted the pattern.
  EXPECT_GT(count, 500);
}

}  // namespace
}  // namespace zvl
