/*
 * Saves the configuration tables to ZVLConf.DAT and the program data to ZVLData.DAT in the
 * fixture's folder, reads them back and compares. Most tests fill the global state behind St(),
 * save, wipe or change memory, then load again; others write file text by hand to reach older
 * versions, cut or foreign files and stored passwords. ReadConfigFile returns an error text, empty
 * on success, while LoadProgramData reports through a message box. A failed load sets a block flag
 * in the state that later saves obey, so a test that loads several bad files in turn has to clear
 * it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/config_file.h"
#include "core/language.h"
#include "core/program_data.h"
#include "core/scrambler.h"
#include "core/state.h"
#include "file_size_limit.h"
#include "support/fake_secure_config_store.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

// The member f is built before the constructor body runs, so the two texts land in state the
// fixture has already set up. They are fixed here because tests compare the start of error
// messages with "Cannot save" and "Cannot read".
class ConfigFile : public ::testing::Test {
 protected:
  ConfigFile() {
    InitBuiltInLanguageTexts();
    St().LangText[LangId::UnableSaveConfigFile] = "Cannot save";
    St().LangText[LangId::UnableReadConfigFile] = "Cannot read";
  }
  fs::path ConfPath() const { return f.dir / "ZVLConf.DAT"; }
  test::StateFixture f;
};

// Empties the configuration tables as a fresh start would find them.
void ClearForTest() {
  // Only Cnf and Nyms are emptied. A test that wants proof for another table, such as PubKeys, has
  // to clear that one itself before reading back.
  State& s = St();
  for (auto& row : s.Cnf) row.fill({});
  for (auto& row : s.Nyms) row.fill({});
}

// The values probe the edges of the tables: cells at the far end of a row, columns that are stored
// scrambled next to ones that are not, and text with line breaks inside a file that keeps one cell
// per line. The round trip test looks for several of these strings in the raw bytes, so changing
// one here means changing it there.
void FillConfig() {
  State& s = St();
  s.Cnf[CnfSec::Global][CnfGlobal::WorkFolder] = "/home/u/tmp";
  s.Cnf[CnfSec::Global][CnfGlobal::PgpBackEnd] = "1";
  s.Cnf[CnfSec::Global][CnfGlobal::DialCredentials] = "dialuser:dialpass";
  s.Cnf[CnfSec::Books][CnfBooks::MiddlemanWarning] = "0";
  s.Cnf[CnfSec::Books][CnfBooks::DirectiveChoices] = "Anon-To: \r\nEncrypt-Key: \r\n";
  s.Cnf[8][40] = "last cell";
  s.UserProf[0][8] = "pop password";
  s.UserProf[31][8] = "news password";
  // Column 8 holds a password in rows 0 and 31 but not in row 15, so scrambling has to go by row
  // as well as by column. The round trip test expects this text to be readable in the file.
  s.UserProf[15][8] = "not a password column of a send profile";
  s.UserProf[45][16] = "last field";
  s.AddrCount = 2;
  s.Addr[0] = "alice@example.org Alice";
  // The double ampersand is plain text here and has to come back as such, although the upgrade
  // test uses the same two characters in a file row that holds several directives.
  s.Addr[1] = "bob@example.org Bob && co";
  // AddrCount is 2, so only entries 0 and 1 are stored; after the reload this third one is
  // expected to be empty.
  s.Addr[2] = "beyond AddrCount";
  s.Nyms[0] = {"nym@example.net", "block 1\r\nblock 2", "", "Nym <nym@example.net>"};
  s.Nyms[1] = {"other@example.net", "", "prior block pass", "Other"};
  s.KeyPass[0] = {"Alice", "0A1B2C"};
  s.Bookmarks[0] = {"Stats", "http://127.0.0.1/stats"};
}

TEST_F(ConfigFile, SaveSettingsWritesBothFilesAndTheyReadBackFieldByField) {
  FillConfig();
  SaveSettings();
  // The streamed text is evaluated only when the assertion fails, which means at least one box was
  // shown, so asked[0] is not touched while the list is empty.
  ASSERT_EQ(f.ui.Count("MsgBox"), 0) << f.ui.asked[0].text;
  ASSERT_TRUE(fs::exists(f.dir / "ZVLData.DAT"));
  struct stat st {};
  ASSERT_EQ(::stat(ConfPath().c_str(), &st), 0);
  // The mask drops the file type bits; 0600 leaves reading and writing to the owner alone, since
  // the file holds passwords, if only scrambled.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string bytes = f.dir.Read("ZVLConf.DAT");
  // rfind with position 0 can match only at the very start, so this is a "begins with" check.
  EXPECT_EQ(bytes.rfind("ZVL_CONFIG\r\n\r\nZorvel User Configuration File\r\n", 0), 0u);
  EXPECT_NE(bytes.find("\r\n---Version\r\n2.1.4\r\n"), std::string::npos);
  for (const char* secret :
       {"dialpass", "pop password", "news password", "block 1", "prior block pass"})
    EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " is stored scrambled";
  EXPECT_NE(bytes.find("not a password column"), std::string::npos);
  EXPECT_NE(bytes.find("\r\n0A1B2C\r\n"), std::string::npos) << "KeyPass passes unchanged";
  // Saving has to scramble a copy of the cells. If it worked in place, the running program would
  // go on with unusable credentials.
  EXPECT_EQ(St().Cnf[CnfSec::Global][CnfGlobal::DialCredentials], "dialuser:dialpass")
      << "memory stays plain";

  // Copies are taken before ResetState wipes the tables. The folders and the ui pointer are set
  // again after it, because the loads below need to find the files and a place to report to.
  const auto cnf = St().Cnf;
  const auto prof = St().UserProf;
  const auto nyms = St().Nyms;
  const auto keypass = St().KeyPass;
  const auto bookmarks = St().Bookmarks;
  ResetState();
  St().DataDir = f.dir.path();
  St().AppDir = f.dir.path();
  St().ui = &f.ui;
  LoadProgramData();
  // FillConfig set these two values only in Cnf. Finding them in PData after loading just the data
  // file shows that the save copied the cells over before writing it.
  EXPECT_EQ(St().PData[PD::WorkFolder], "/home/u/tmp")
      << "the pair: the data file holds the copied cells";
  EXPECT_EQ(St().PData[PD::PgpBackEnd], "1");
  EXPECT_EQ(f.ui.Count("MsgBox"), 0);
  // Cleared so that the check at the end can succeed only if ReadConfigFile copies the cell back
  // into PData; otherwise the value from the data file would hide a missing copy.
  St().PData[PD::WorkFolder].clear();
  ASSERT_EQ(ReadConfigFile(ConfPath()), "");
  State& s = St();
  EXPECT_EQ(s.Cnf, cnf);
  EXPECT_EQ(s.UserProf, prof);
  EXPECT_EQ(s.AddrCount, 2);
  EXPECT_EQ(s.Addr[1], "bob@example.org Bob && co");
  EXPECT_EQ(s.Addr[2], "");
  EXPECT_EQ(s.Nyms, nyms);
  EXPECT_EQ(s.KeyPass, keypass);
  EXPECT_EQ(s.Bookmarks, bookmarks);
  EXPECT_EQ(s.PData[PD::WorkFolder], "/home/u/tmp");
  EXPECT_EQ(s.PData[PD::PgpBackEnd], "1");
}

// A count of 0 does not survive a round trip. It is written as a heading followed directly by the
// end marker and reads back as 1; that one empty entry is then written as a blank line, which
// reads as 1 again, so the count is stable from there on.
TEST_F(ConfigFile, EmptyAddressBookReadsBackAsOneEmptyEntry) {
  St().AddrCount = 0;
  ASSERT_EQ(WriteConfigFile(ConfPath()), "");
  EXPECT_NE(f.dir.Read("ZVLConf.DAT").find("-=-Addr\r\n=====_End_Part_====="), std::string::npos);
  ASSERT_EQ(ReadConfigFile(ConfPath()), "");
  EXPECT_EQ(St().AddrCount, 1);
  ASSERT_EQ(WriteConfigFile(ConfPath()), "");
  EXPECT_NE(f.dir.Read("ZVLConf.DAT").find("-=-Addr\r\n\r\n=====_End_Part_====="),
            std::string::npos);
  ASSERT_EQ(ReadConfigFile(ConfPath()), "");
  EXPECT_EQ(St().AddrCount, 1);
}

TEST_F(ConfigFile, AnAddressBookAbove1001EntriesKeepsTheFirst1001) {
  // The entries run from a0 to a1004. Indexes 0 to 1000 fit, so a1000 is the last one kept and the
  // four after it are dropped without an error.
  std::string text = "ZVL_CONFIG\r\n---Version\r\n2.1.4\r\n-=-Addr\r\n";
  for (int i = 0; i < 1005; ++i) text += "a" + std::to_string(i) + "\r\n";
  f.dir.Write("ZVLConf.DAT", text + "=====_End_Part_=====\r\n\r\n");
  ASSERT_EQ(ReadConfigFile(ConfPath()), "");
  EXPECT_EQ(St().AddrCount, 1001);
  EXPECT_EQ(St().Addr[1000], "a1000");
}

TEST_F(ConfigFile, StoredSecretCells) {
  // "good" is scrambled with the key this configuration uses and "other" with a fresh one, so the
  // same reading code meets a stored form it can undo and one it cannot.
  std::string key = ConfigScrambleKey();
  std::string good = ScrambleSecret("right", key);
  std::string other = ScrambleSecret("wrong key", NewScrambleKey());
  // The number under the section heading is the last column index, not a count: 16 announces rows
  // of 17 lines. The three rows written here are fewer than the table has, and that is no error.
  std::string text = "ZVL_CONFIG\r\n---Version\r\n2.1.4\r\n-=-UserProf\r\n 16 \r\n";
  for (int p = 0; p <= 2; ++p)
    for (int c = 0; c <= 16; ++c)
      text += (c != 8   ? ""
               : p == 0 ? good
               : p == 1 ? "plain in the file"
                        : other) +
              std::string("\r\n");
  f.dir.Write("ZVLConf.DAT", text + "=====_End_Part_=====\r\n\r\n");
  ASSERT_EQ(ReadConfigFile(ConfPath()), "");
  EXPECT_EQ(St().UserProf[0][8], "right");
  EXPECT_EQ(St().UserProf[1][8], "plain in the file") << "a plain cell stays plain";
  EXPECT_EQ(St().UserProf[2][8], "") << "a stored form that does not check out";

  // Record sets of the nym registry: plain ones of older files, stored ones, and a stored
  // one the key does not read, which is written back as it was.
  text = "ZVL_CONFIG\r\n---Version\r\n2.1.4\r\n-=-Nyms\r\n 3 \r\na@nym\r\n---block old\r\n" + good +
         "\r\nkey\r\nb@nym\r\n" + other + "\r\n\r\nkey\r\n=====_End_Part_=====\r\n\r\n";
  f.dir.Write("ZVLConf.DAT", text);
  ASSERT_EQ(ReadConfigFile(ConfPath()), "");
  // With 3 as the last column, each record takes four lines. This one begins with three dashes
  // like the version heading, yet has to be read as the second field of its record.
  EXPECT_EQ(St().Nyms[0][1], "---block old");
  EXPECT_EQ(St().Nyms[0][2], "right");
  // In memory the unreadable cell is empty, but the save below writes the original stored form
  // back in its place. Without that, one save with the wrong key would destroy the block for good.
  EXPECT_EQ(St().Nyms[1][1], "");
  ASSERT_EQ(WriteConfigFile(ConfPath()), "");
  EXPECT_NE(f.dir.Read("ZVLConf.DAT").find("\r\nb@nym\r\n" + other + "\r\n"), std::string::npos);
  // The block was plain in the file that was read; the next save stores it scrambled, so older
  // files are converted as soon as they are saved.
  EXPECT_EQ(f.dir.Read("ZVLConf.DAT").find("---block old"), std::string::npos);

  // A password that itself begins like a stored form still has to be scrambled on saving. Written
  // as it is, it would be taken for a damaged stored form on the next read and come back empty.
  St().UserProf[3][8] = "@@@ begins like a stored form";
  St().UserProf[4][8] = "";
  ASSERT_EQ(WriteConfigFile(ConfPath()), "");
  ASSERT_EQ(ReadConfigFile(ConfPath()), "");
  EXPECT_EQ(St().UserProf[3][8], "@@@ begins like a stored form");
  EXPECT_EQ(St().UserProf[4][8], "") << "an empty password stays an empty line";
}

// Each flag is the expected outcome of an upgrade step for a file of that version, where "old"
// covers steps 1 to 3. The test compares with ==, so a false flag proves that the step left its
// cells alone. Step 6 has no flag because it applies at every version.
struct UpgradeCase {
  const char* version;  // nullptr: no "---Version" line
  bool old, step4, step5, step7, step8, step9;
};

TEST_F(ConfigFile, UpgradesFromOlderVersions) {
  // A file without a version line is treated like 2.0. Later versions need fewer steps: 2.1.c
  // still gets 5, 7, 8 and 9, 2.1.1 only 9. Step 4 is expected for 2.1.a alone, as step 3 already
  // sets the cell it would fill for the two oldest rows.
  const UpgradeCase cases[] = {
      {nullptr, true, false, true, true, true, true},
      {"2.0", true, false, true, true, true, true},
      {"2.1.a", false, true, true, true, true, true},
      {"2.1.c", false, false, true, true, true, true},
      {"2.1.e", false, false, false, true, true, true},
      {"2.1.1", false, false, false, false, false, true},
      {"2.1.4", false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version ? c.version : "no version");
    std::string text = "ZVL_CONFIG\r\n";
    if (c.version) text += "---Version\r\n" + std::string(c.version) + "\r\n";
    // 40 is the last column index, so the loops below write 9 sections of 41 lines each, 369 in
    // all. A line too many or too few would shift every later cell.
    text += "-=-Cnf\r\n 40 \r\n";
    for (int sct = 0; sct <= 8; ++sct)
      for (int i = 0; i <= 40; ++i) {
        std::string v;
        if (sct == 3 && i == 11) v = "http://old/cp";
        if (sct == 3 && i == 20) v = "http://new/cp";
        if (sct == 4 && i == 0) v = "/old/mail";
        if (sct == 2 && i == 21) v = "Anon-To: &&Encrypt-Key: &&";
        text += v + "\r\n";
      }
    text += "=====_End_Part_=====\r\n\r\n";
    f.dir.Write("ZVLConf.DAT", text);
    // Both values are set anew in each round, since the state carries over from one case to the
    // next and a result left by an earlier version would spoil the check.
    St().PData[PD::OldNewsDuplicateSwitch] = "True";
    St().PData[PD::QueueColumnWidthFirst] = "";
    ASSERT_EQ(ReadConfigFile(ConfPath()), "");
    const auto& cnf = St().Cnf;
    // Step 1 puts the address from cell 11 on a line above the one in cell 20 and then empties
    // cell 11; the two checks belong together.
    EXPECT_EQ(cnf[3][20] == "http://old/cp\r\nhttp://new/cp", c.old) << "step 1";
    EXPECT_EQ(cnf[3][11].empty(), c.old) << "step 1";
    EXPECT_EQ(St().PData[PD::QueueColumnWidthFirst] == "73", c.old) << "step 2";
    EXPECT_EQ(cnf[4][0] == (f.dir / "Mail").string(), c.old) << "step 3";
    EXPECT_EQ(cnf[4][8] == "ddd dd mmm yy h:nna/p", c.old) << "step 3";
    EXPECT_EQ(St().PData[PD::OldNewsDuplicateSwitch].empty(), c.step4) << "step 4";
    EXPECT_EQ(cnf[4][18] == "1", c.old || c.step4) << "steps 3 and 4";
    std::string dir = cnf[2][21];
    // The search stops at "Encrypt-" because step 7 may have put its own lines right behind the
    // one from step 5, and this check should not depend on that.
    EXPECT_EQ(dir.find("Encrypt-Subject: \r\nEncrypt-") != std::string::npos, c.step5) << dir;
    EXPECT_EQ(dir.find("Encrypt-3DES: \r\nEncrypt-CAST: \r\nEncrypt-Key: ") != std::string::npos,
              c.step7)
        << dir;
    EXPECT_EQ(cnf[2][9], "1") << "step 6 always";
    EXPECT_EQ(cnf[2][10] == "1", c.step8) << "step 8";
    EXPECT_EQ(cnf[2][28] == "On $date, $from wrote:", c.step9) << "step 9";
    EXPECT_EQ(cnf[2][29] == "On $date, $from wrote:", c.step9) << "step 9";
  }
}

TEST_F(ConfigFile, DirectivesAreInsertedBeforeEncryptKeyOrOnALineOfTheirOwn) {
  // Each pair is the text before and after. The key line is found whatever its case and the new
  // lines go above it. With no key line they go to the end, after a line break if the last line
  // lacks one. Directives already there in capitals are not added again, and in the last pair no
  // CAST line is added either.
  const std::pair<std::string, std::string> cases[] = {
      {"Anon-To: \r\nencrypt-key: x\r\n",
       "Anon-To: \r\nEncrypt-Subject: \r\nEncrypt-3DES: \r\nEncrypt-CAST: \r\nencrypt-key: x\r\n"},
      {"Anon-To: \r\nNull:",
       "Anon-To: \r\nNull:\r\nEncrypt-Subject: \r\nEncrypt-3DES: \r\nEncrypt-CAST: \r\n"},
      {"", "Encrypt-Subject: \r\nEncrypt-3DES: \r\nEncrypt-CAST: \r\n"},
      {"ENCRYPT-SUBJECT: \r\nENCRYPT-3DES: \r\n", "ENCRYPT-SUBJECT: \r\nENCRYPT-3DES: \r\n"},
  };
  for (const auto& [before, after] : cases) {
    St().Cnf[CnfSec::Books][CnfBooks::DirectiveChoices] = before;
    // The table above has both directive steps, 5 and 7, running for this version. UpgradeConfig
    // works on the tables in memory, so no file is needed.
    UpgradeConfig("2.1.a");
    EXPECT_EQ(St().Cnf[CnfSec::Books][CnfBooks::DirectiveChoices], after);
  }
}

TEST_F(ConfigFile, AForeignFileIsAnErrorAndIsNeverSavedOver) {
  // The trailing blank makes the first line differ from the real heading, which has to match
  // exactly.
  const std::string foreign = "ZVL_CONFIG \r\nsomething else\r\n";
  f.dir.Write("ZVLConf.DAT", foreign);
  St().Cnf[CnfSec::Remailers][CnfRemailers::MixVersion] = "x";
  St().Bookmarks[0][0] = "kept";
  std::string err = ReadConfigFile(ConfPath());
  EXPECT_EQ(err.rfind("Cannot read " + ConfPath().string(), 0), 0u) << err;
  // The failed read has already emptied Cnf but has not touched the bookmarks, so after an error
  // the tables are a mixture. That is one more reason why the save below must not write them over
  // the file.
  EXPECT_EQ(St().Cnf[CnfSec::Remailers][CnfRemailers::MixVersion], "");
  EXPECT_EQ(St().Bookmarks[0][0], "kept");

  FillConfig();
  SaveSettings();
  EXPECT_EQ(f.dir.Read("ZVLConf.DAT"), foreign);
  ASSERT_EQ(f.ui.Count("MsgBox"), 1);
  EXPECT_NE(f.ui.asked[0].text.find(ConfPath().string()), std::string::npos);
  EXPECT_TRUE(fs::exists(f.dir / "ZVLData.DAT")) << "the program data file is a file of its own";
}

TEST_F(ConfigFile, AKeptProgramDataFileIsReportedAndTheConfigurationIsStillSaved) {
  const std::string foreign = "not a data file\r\n";
  f.dir.Write("ZVLData.DAT", foreign);
  LoadProgramData();
  // Drops whatever the load itself reported, so that the count below covers the saves alone.
  f.ui.asked.clear();
  FillConfig();
  SaveSettings();
  EXPECT_EQ(f.dir.Read("ZVLData.DAT"), foreign);
  ASSERT_EQ(f.ui.Count("MsgBox"), 1);
  EXPECT_NE(f.ui.asked[0].text.find((f.dir / "ZVLData.DAT").string()), std::string::npos);
  EXPECT_TRUE(fs::exists(ConfPath()));
  // Said once a run: later saves (unattended ones too) keep the file without asking again.
  SaveSettings();
  SaveSettings();
  EXPECT_EQ(f.ui.Count("MsgBox"), 1);
  EXPECT_EQ(f.dir.Read("ZVLData.DAT"), foreign);
}

TEST_F(ConfigFile, ValuesTheOldEscapeCouldNotCarryNeverBlockASave) {
  // A cached key line with the escape text or the end marker in its user id, and settings
  // with an "&" right before a line break.
  FillConfig();
  State& s = St();
  s.Cnf[CnfSec::Global][CnfGlobal::PgpBackEnd] =
      "0";  // the command-line back end keeps the key listing
  s.PubKeys = {"pub  1024/0A1B2C3D 2020/01/01 Eve ===AMPAMP=== <eve@x.org>",
               "pub  1024/0A1B2C3E 2020/01/01 =====_End_Part_=====",
               "pub  1024/0A1B2C3F 2020/01/01 Tom & Jerry &"};
  // The count has to agree with the three lines of the listing, as both are stored in the program
  // data file.
  s.PData[PD::KeyListCount] = "3";
  // If a line break were written as two ampersands, "a&" and its break would become "a&&&", which
  // reads back as "a", a break and "&". These values catch that kind of mix-up.
  s.Cnf[CnfSec::Books][CnfBooks::DirectiveChoices] = "Anon-To: a&\r\nb&&\r\n&";
  s.Nyms[0][1] = "=====_End_Part_=====";
  // Text that looks like a percent escape has to come back letter for letter and not as a line
  // break.
  s.Cnf[CnfSec::Stats][CnfStats::RefreshCapabilities] = "50%0A stays 50%0A";
  SaveSettings();
  ASSERT_EQ(f.ui.Count("MsgBox"), 0) << f.ui.asked[0].text;
  const auto pubKeys = s.PubKeys;
  const auto cnf = s.Cnf;
  const auto nyms = s.Nyms;
  s.PubKeys.clear();
  ClearForTest();
  LoadProgramData();
  ASSERT_EQ(ReadConfigFile(ConfPath()), "");
  EXPECT_EQ(f.ui.Count("MsgBox"), 0);
  // Only the first three entries are compared, because the loaded list may be longer than the one
  // that was saved.
  EXPECT_EQ(std::vector<std::string>(s.PubKeys.begin(), s.PubKeys.begin() + 3), pubKeys);
  EXPECT_EQ(s.Cnf, cnf);
  EXPECT_EQ(s.Nyms, nyms);
}

TEST_F(ConfigFile, AKeyCountOutOfRangeWithoutAListingStillReadsBack) {
  // A negative count, one far beyond any listing here and one too large for an int. With no
  // listing to go with them, none may make the file unreadable. PData is set directly because
  // SaveProgramData is called without SaveSettings.
  for (const char* count : {"-5", "5000000", "1e300"}) {
    SCOPED_TRACE(count);
    St().PData[PD::PgpBackEnd] = "0";
    St().PData[PD::KeyListCount] = count;
    St().PubKeys.clear();
    ASSERT_EQ(SaveProgramData(), "");
    LoadProgramData();
    EXPECT_EQ(f.ui.Count("MsgBox"), 0) << f.ui.asked[0].text;
    EXPECT_FALSE(St().ProgramDataSaveBlocked);
  }
}

// Every place inside a section where a file can break off: right after the heading, in the
// middle, and just before the end marker; each must be reported and the file kept.
TEST_F(ConfigFile, FilesCutInsideAnySectionAreReportedAndKept) {
  FillConfig();
  St().Cnf[CnfSec::Global][CnfGlobal::PgpBackEnd] = "0";
  St().PubKeys = {"pub  1024/0A1B2C3D 2020/01/01 Eve <eve@x.org>"};
  St().PData[PD::KeyListCount] = "1";
  SaveSettings();
  ASSERT_EQ(f.ui.Count("MsgBox"), 0);
  for (const char* name : {"ZVLConf.DAT", "ZVLData.DAT"}) {
    const std::string whole = f.dir.Read(name);
    std::size_t heading = 0;
    int cuts = 0;
    // Each heading stands at the start of a line. Stepping over the line break puts the position
    // on the heading itself and also lets the next search move on instead of finding the same
    // place again.
    while ((heading = whole.find("\r\n-=-", heading)) != std::string::npos) {
      heading += 2;
      std::size_t body = whole.find("\r\n", heading) + 2;
      std::size_t end = whole.find("=====_End_Part_=====", heading);
      // With a body starting at 100 and an end marker at 140, the file is cut at 100, 120 and 140.
      // The last cut holds all the rows and lacks only the marker, which must be enough to report
      // it.
      for (std::size_t at : {body, body + (end - body) / 2, end}) {
        SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(at) + " in " +
                     whole.substr(heading, 12));
        f.dir.Write(name, whole.substr(0, at));
        // The flags stay set after a failed load, so without this reset the checks below would
        // pass on the result of the previous cut.
        St().ConfigSaveBlocked = St().ProgramDataSaveBlocked = false;
        f.ui.asked.clear();
        if (std::string(name) == "ZVLConf.DAT") {
          EXPECT_NE(ReadConfigFile(ConfPath()), "");
          EXPECT_TRUE(St().ConfigSaveBlocked);
        } else {
          LoadProgramData();
          EXPECT_EQ(f.ui.Count("MsgBox"), 1);
          EXPECT_TRUE(St().ProgramDataSaveBlocked);
        }
        ++cuts;
      }
    }
    // Three cuts per heading make 15 the yield of five sections. The check keeps the test from
    // passing when the search finds no headings at all.
    EXPECT_GE(cuts, 15) << name;
    // The last cut copy is still on disk and its flag still set, so this save has to leave it
    // alone. The whole file is put back afterwards for the other name's turn.
    SaveSettings();
    EXPECT_NE(f.dir.Read(name), whole) << "the cut copy is kept, not saved over";
    f.dir.Write(name, whole);
  }
}

TEST_F(ConfigFile, ALostScrambleKeyIsReportedAndTheStoredPasswordsAreKept) {
  FillConfig();
  SaveSettings();
  const std::string keyFile = f.dir.Read("ZVLScramble.key");
  const std::string before = f.dir.Read("ZVLConf.DAT");
  for (const char* loss : {"missing", "damaged"}) {
    SCOPED_TRACE(loss);
    if (std::string(loss) == "missing")
      fs::remove(f.dir / "ZVLScramble.key");
    else
      f.dir.Write("ZVLScramble.key", "not a key\r\n");
    // The key is kept in memory once read; clearing it forces the next read to go to the key file.
    St().ConfigScrambleKey.clear();
    f.ui.asked.clear();
    // A lost key is not a read error: the result is empty and saving stays allowed, but one box
    // names the key file and the passwords are empty in memory.
    ASSERT_EQ(ReadConfigFile(ConfPath()), "");
    ASSERT_EQ(f.ui.Count("MsgBox"), 1);
    EXPECT_NE(f.ui.asked[0].text.find("ZVLScramble.key"), std::string::npos);
    EXPECT_EQ(St().UserProf[0][8], "");
    St().Cnf[CnfSec::Remailers][CnfRemailers::MixVersion] = "a change of the user's";
    SaveSettings();
    EXPECT_NE(f.dir.Read("ZVLConf.DAT").find("a change of the user's"), std::string::npos);
    // Both sides are true for the missing file and both false for the damaged one: an absent key
    // file stays absent, a damaged one is still there. A new key written here would make the old
    // passwords unreadable even after the right file came back.
    EXPECT_EQ(std::string(loss) == "missing", !fs::exists(f.dir / "ZVLScramble.key"))
        << "no new key in place of the lost one";
    // The key back in place: the passwords read again.
    f.dir.Write("ZVLScramble.key", keyFile);
    St().ConfigScrambleKey.clear();
    ASSERT_EQ(ReadConfigFile(ConfPath()), "");
    EXPECT_EQ(St().UserProf[0][8], "pop password");
    EXPECT_EQ(St().UserProf[31][8], "news password");
    EXPECT_EQ(St().Cnf[CnfSec::Global][CnfGlobal::DialCredentials], "dialuser:dialpass");
  }
  EXPECT_NE(before, "");
}

TEST_F(ConfigFile, AFileCutInsideARowIsAnErrorAndIsKept) {
  // Rows of this section have four lines and the file ends after two. The cells read up to that
  // point stay in memory, which is why saving has to be blocked.
  const std::string cut = "ZVL_CONFIG\r\n-=-Nyms\r\n 3 \r\na\r\nb\r\n";
  f.dir.Write("ZVLConf.DAT", cut);
  EXPECT_NE(ReadConfigFile(ConfPath()), "");
  EXPECT_EQ(St().Nyms[0][1], "b");
  SaveSettings();
  EXPECT_EQ(f.dir.Read("ZVLConf.DAT"), cut);
}

TEST_F(ConfigFile, MissingFileIsNoErrorAndLeavesTheTables) {
  St().Cnf[CnfSec::Global][CnfGlobal::WorkFolder] = "kept";
  // Unlike a foreign file, a missing one leaves the tables as they were, so values set before the
  // read remain.
  EXPECT_EQ(ReadConfigFile(f.dir / "none.DAT"), "");
  EXPECT_EQ(St().Cnf[CnfSec::Global][CnfGlobal::WorkFolder], "kept");
}

TEST_F(ConfigFile, ASaveThatBreaksOffIsReportedAndLeavesTheOldFile) {
  FillConfig();
  SaveSettings();
  std::string before = f.dir.Read("ZVLConf.DAT");
  // This one cell is larger than the limit of 60000 below, so writing the configuration has to
  // fail partway. The old file must then still be complete, with no half-written text in it.
  St().Cnf[5][0] = std::string(100000, 'y');
  {
    test::FileSizeLimit limit(60000);  // room for the program data file, not for the configuration
    SaveSettings();
  }
  EXPECT_EQ(f.dir.Read("ZVLConf.DAT"), before);
  ASSERT_EQ(f.ui.Count("MsgBox"), 1);
  EXPECT_EQ(f.ui.asked[0].text.rfind("Cannot save " + ConfPath().string(), 0), 0u)
      << f.ui.asked[0].text;
  EXPECT_EQ(f.ui.asked[0].title, "Error");
}

TEST_F(ConfigFile, SecureModeSavesOnlyThroughItsOwnSave) {
  FillConfig();
  St().PData[PD::SecureMode] = "True";
  // No secure store is set yet, so the save has nowhere to go: it shows a box and must not fall
  // back to the plain file.
  SaveSettings();
  EXPECT_FALSE(fs::exists(ConfPath())) << "never a plain copy in Secure Mode";
  EXPECT_EQ(f.ui.Count("MsgBox"), 1);
  test::FakeSecureConfigStore store;
  St().secureConfig = &store;
  SaveSettings();
  EXPECT_EQ(store.saves, 1);
  EXPECT_FALSE(fs::exists(ConfPath()));
  // "ZVLConf.asc" that could not be read as a configuration is not saved over either.
  St().ConfigSaveBlocked = true;
  f.ui.asked.clear();
  SaveSettings();
  // Saved twice on purpose: the store must not be called either time, and the box may appear only
  // once.
  SaveSettings();
  EXPECT_EQ(store.saves, 1);
  ASSERT_EQ(f.ui.Count("MsgBox"), 1);
  EXPECT_NE(f.ui.asked[0].text.find("ZVLConf.asc"), std::string::npos);
}

TEST_F(ConfigFile, ShippedInitialCopiesLoadWithoutError) {
  fs::path data = fs::path(ZVL_SOURCE_DIR) / "data";
  // The data file is copied because LoadProgramData looks for it under its normal name in the
  // program folder. The configuration below is read where it lies, and the later save goes to the
  // fixture's folder.
  fs::copy_file(data / "ZVLData.NEW", f.dir / "ZVLData.DAT");
  LoadProgramData();
  EXPECT_EQ(f.ui.Count("MsgBox"), 0);
  EXPECT_TRUE(St().DataBrandNew);
  EXPECT_EQ(St().PData[PD::LanguageCode], "en");
  EXPECT_FALSE(St().ProgramDataSaveBlocked);

  EXPECT_EQ(ReadConfigFile(data / "ZVLConf.NEW"), "");
  EXPECT_FALSE(St().ConfigSaveBlocked);
  EXPECT_EQ(St().AddrCount, 1);
  EXPECT_EQ(St().Cnf[CnfSec::Books][CnfBooks::MailReplyHeading], "On $date, $from wrote:");
  // A quoted reply is marked as one, and a follow-up names the group it answers in.
  EXPECT_EQ(St().Cnf[CnfSec::Books][CnfBooks::QuoteChars], "> ");
  EXPECT_EQ(St().Cnf[CnfSec::Books][CnfBooks::NewsReplyHeading], "In $newsgroup, $from wrote:");
  EXPECT_NE(St().Cnf[CnfSec::Books][CnfBooks::DirectiveChoices].find("Encrypt-Subject: \r\n"),
            std::string::npos);
  // Checked before the save: reading a configuration without stored secrets must not create a key
  // file.
  EXPECT_FALSE(fs::exists(f.dir / kScrambleKeyFileName)) << "no secret, no key needed";
  SaveSettings();
  EXPECT_EQ(f.ui.Count("MsgBox"), 0);
  // The brand-new mark must be gone after the first save, or every later start would look like the
  // first one.
  EXPECT_EQ(f.dir.Read("ZVLData.DAT").find("---BrandNew"), std::string::npos);
}

}  // namespace
}  // namespace zvl
