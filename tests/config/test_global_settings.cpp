// The global settings: the dial-up credentials list, the program list and the Secure Mode
// switch as the dialog's OK asks it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/global_settings.h"
#include "core/config_file.h"
#include "core/language.h"
#include "core/state.h"
#include "mainwin/phone_book.h"
#include "pgp/pgp_ops_fixture.h"
#include "pgp/secure_mode.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

// Builds a stored list in which each entry takes three lines: name, user and password. Entries(1,
// 2) gives E1, user1, pass1, E2, user2, pass2, each ended by CR LF.
std::string Entries(int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i) {
    const std::string n = std::to_string(i);
    out += "E" + n + "\r\nuser" + n + "\r\npass" + n + "\r\n";
  }
  return out;
}

TEST(DialCredentials, TheEditedEntryComesFirstAndOnlyListedEntriesStay) {
  const std::vector<std::string> book = {"Alpha Net", "Beta"};
  // Entry A typed, then B: both kept, the one edited last first.
  std::string list = CommitEntryCredentials("", "Alpha Net", "ann", "pa", book);
  EXPECT_EQ(list, "Alpha Net\r\nann\r\npa\r\n");
  list = CommitEntryCredentials(list, "Beta", "bob", "", book);
  // Beta's empty password still takes up a line. Without it the three-line grouping would slip and
  // "Alpha Net" would be read as the password.
  EXPECT_EQ(list, "Beta\r\nbob\r\n\r\nAlpha Net\r\nann\r\npa\r\n");
  // Lookup ignores case too, so "alpha net" finds the entry written as "Alpha Net".
  EXPECT_EQ(CredentialsOf(list, "alpha net").user, "ann");
  EXPECT_EQ(CredentialsOf(list, "Beta").password, "");

  // Names compared without regard to case, written as the phone book spells them; an entry
  // the phone book no longer lists and a repeated one disappear.
  const std::string stored =
      "BETA\r\nb\r\npb\r\ngone\r\ng\r\npg\r\nbeta\r\nb2\r\np2\r\nalpha net\r\na\r\npa\r\n";
  // Of the two Beta entries the first one wins, so user b stays and b2 is dropped; "gone" is not
  // in the phone book. Alpha Net moves to the front with the new user and password.
  EXPECT_EQ(CommitEntryCredentials(stored, "Alpha Net", "ann", "x", book),
            "Alpha Net\r\nann\r\nx\r\nBeta\r\nb\r\npb\r\n");
  // No entry being edited: the list stays as it is.
  EXPECT_EQ(CommitEntryCredentials(stored, "", "u", "p", book), stored);
}

TEST(DialCredentials, OnlyTheFirst17EntriesAreRead) {
  const std::string twenty = Entries(1, 20);
  const auto read = ReadDialCredentials(twenty);
  ASSERT_EQ(read.size(), 17u);
  EXPECT_EQ(read[16].name, "E17");
  std::vector<std::string> book;
  for (int i = 1; i <= 20; ++i) book.push_back("E" + std::to_string(i));
  const std::string kept = CommitEntryCredentials(twenty, "E1", "user1", "pass1", book);
  // All twenty names are in the phone book, so the loss of E18 to E20 comes from the reading limit
  // alone. Committing an edit therefore shortens a longer stored list for good.
  EXPECT_EQ(kept, Entries(1, 17));
  // An incomplete last entry is ignored.
  EXPECT_EQ(ReadDialCredentials("A\r\nu\r\np\r\nB\r\nu\r\n").size(), 1u);
}

// A phone book that fails part of the way still yields the entries read before the error, and one
// that yields nothing gives an empty list.
TEST(GlobalSettings, PhoneBookErrorsKeepWhatWasRead) {
  test::StateFixture fx;
  FixedPhoneBook book({"A", "B", "C"});
  St().mainwin.phoneBook = &book;
  // The failure comes at index 2, after A and B have been read, so C is missing.
  book.failAt = 2;
  EXPECT_EQ(PhoneBookEntries(), (std::vector<std::string>{"A", "B"}));
  book.failAt = -2;
  EXPECT_TRUE(PhoneBookEntries().empty());
}

TEST(GlobalSettings, TheProgramBrowserPutsANewPathFirst) {
  const std::string list = "/usr/bin/Fetch\r\n/opt/x\r\n";
  // The path differs from the first line by letter case alone and counts as present, so the list
  // keeps its order and spelling.
  EXPECT_EQ(AddProgramToList(list, "/usr/bin/fetch"), list);
  EXPECT_EQ(AddProgramToList(list, ""), list);
  EXPECT_EQ(AddProgramToList(list, "/bin/new"), "/bin/new\r\n" + list);
  // With its line end the new path would make 9990 + 9 + 2 = 10001 characters. The list is then
  // returned unchanged, neither extended nor cut.
  EXPECT_EQ(AddProgramToList(std::string(9990, 'x'), "/bin/long"), std::string(9990, 'x'));
}

// Pins the text form of each kind of setting, because other code reads these cells directly as
// strings.
TEST(GlobalSettings, StoredFormsAndTheMainWindowsDialMarks) {
  test::StateFixture fx;
  St().Cnf[CnfSec::Global][CnfGlobal::PgpBackEnd] = "9";
  GlobalSettings s = LoadGlobalSettings();
  // A stored choice of 9 is out of range and loads as the first one, index 0.
  EXPECT_EQ(s.cbo[0], 0);
  s.folders = {"  /w  ", " /q ", " zapfile /9 "};
  s.more = {" 5 ", "a\r\n", " v "};
  s.cbo = {1, 2, 3, 1};
  s.dial = true;
  StoreGlobalSettings(s);
  const auto& cnf = St().Cnf[CnfSec::Global];
  // Folders lose their outer blanks, but blanks inside stay, as in "zapfile /9".
  EXPECT_EQ(cnf[0] + "|" + cnf[1] + "|" + cnf[2], "/w|/q|zapfile /9");
  // These three texts are stored exactly as given, with their blanks and line ends.
  EXPECT_EQ(cnf[12] + "|" + cnf[13] + "|" + cnf[14], " 5 |a\r\n| v ");
  // Each choice is written with a leading blank, so 1, 2, 3, 1 join to " 1 2 3 1".
  EXPECT_EQ(cnf[3] + cnf[4] + cnf[5] + cnf[6], " 1 2 3 1");
  EXPECT_EQ(St().PData[PD::DialWhenNeeded], "True");
  EXPECT_EQ(St().PData[PD::HangUpAutomatically], "False");
}

class SecureModeSwitch : public ::testing::Test {
 protected:
  SecureModeSwitch() {
    // Each text becomes "T" plus its number, so a test can tell which message was shown without
    // loading a language file.
    for (int n : {18, 139, 140, 326, 329, 890}) St().LangText[n] = "T" + std::to_string(n);
  }
  test::StateFixture fx;
};

TEST_F(SecureModeSwitch, AMismatchAsksAgainOnRetryAndCancelAppliesNothing) {
  St().PData[PD::SecureMode] = "False";
  // Different answers, Retry; an empty first answer (the second is not asked), Cancel.
  fx.ui.passphraseAnswers = {"one", "two", ""};
  fx.ui.msgBoxAnswers = {mb::Retry, mb::Cancel};
  EXPECT_EQ(AskSecureModeSwitch(true), SecureModeStep::Cancelled);
  EXPECT_EQ(fx.ui.Count("AskPassphrase"), 3);
  ASSERT_EQ(fx.ui.Count("MsgBox"), 2);
  // Entries 0 and 1 are the two passphrase questions, so the first message is entry 2.
  EXPECT_EQ(fx.ui.asked[2].text, "T139");
  EXPECT_EQ(fx.ui.asked[2].style, mb::RetryCancel | mb::Critical);
  // Cancelling must leave both the mode and the passphrase as they were before the question.
  EXPECT_EQ(St().PData[PD::SecureMode], "False");
  EXPECT_EQ(St().ConfigPassphrase, "");

  fx.ui.passphraseAnswers = {"same words", "same words"};
  EXPECT_EQ(AskSecureModeSwitch(true), SecureModeStep::Go);
  EXPECT_EQ(ConfigPassphrasePlain(), "same words");
  // The passphrase is kept in a form that does not contain its plain text; ConfigPassphrasePlain()
  // gives the words back.
  EXPECT_EQ(St().ConfigPassphrase.find("same words"), std::string::npos);
}

TEST_F(SecureModeSwitch, SwitchingOffIsConfirmedAndForgetsThePassphrase) {
  St().PData[PD::SecureMode] = "True";
  std::string pass = "kept";
  SetConfigPassphrase(pass);
  fx.ui.msgBoxAnswers = {mb::Cancel, mb::OK};
  EXPECT_EQ(AskSecureModeSwitch(false), SecureModeStep::Cancelled);
  // Cancel is the preselected button, so pressing Enter by reflex does not switch the mode off.
  EXPECT_EQ(fx.ui.asked[0].style, mb::OKCancel | mb::Exclamation | mb::DefaultButton2);
  EXPECT_EQ(fx.ui.asked[0].text, "T329");
  EXPECT_EQ(fx.ui.asked[0].title, "T890");  // its own title, not the key check's
  EXPECT_EQ(AskSecureModeSwitch(false), SecureModeStep::Go);
  // Go means that the user agreed; storing is a separate call, and it also clears the passphrase.
  StoreSecureMode(false);
  EXPECT_EQ(St().PData[PD::SecureMode], "False");
  EXPECT_EQ(St().ConfigPassphrase, "");
  // Secure Mode that stays on asks nothing.
  St().PData[PD::SecureMode] = "True";
  EXPECT_EQ(AskSecureModeSwitch(true), SecureModeStep::Go);
  // The two messages are those of the switching off above; the last question added none.
  EXPECT_EQ(fx.ui.Count("MsgBox"), 2);
  EXPECT_EQ(fx.ui.Count("AskPassphrase"), 0);
}

class SecureModeSave : public test::PgpOpsTest {};

// Follows the switch through to the disk with real GnuPG: ask, store, save, then decrypt the saved
// file independently.
TEST_F(SecureModeSave, SwitchedOnTheSaveIsEncryptedUnderTheNewPassphraseAndNoPlainCopyStays) {
  namespace fs = std::filesystem;
  const fs::path data = fx.dir / "data";
  fs::create_directories(data);
  auto& st = St();
  // A separate data folder keeps the saved settings apart from the language file in the parent
  // folder.
  st.DataDir = data;
  fs::copy_file(fs::path(ZVL_SOURCE_DIR) / "data" / "ZVLL-en.DAT", fx.dir / "ZVLL-en.DAT");
  st.PData[PD::LanguageCode] = "en";
  LoadLanguageFile();
  st.PData[PD::PgpBackEnd] = "1";
  st.PData[PD::SecureMode] = "False";
  // A recognisable text that should turn up again in the decrypted settings.
  st.Cnf[CnfSec::Global][CnfGlobal::ArmorVersion] = "Marker of this test";
  InstallSecureMode();
  fx.ui.passphraseAnswers = {"correct horse", "correct horse"};
  ASSERT_EQ(AskSecureModeSwitch(true), SecureModeStep::Go);
  StoreSecureMode(true);
  SaveSettings();
  // If the file is missing, the last message shown to the user is printed as a hint to the cause.
  ASSERT_TRUE(fs::exists(data / "ZVLConf.asc"))
      << (fx.ui.asked.empty() ? std::string() : fx.ui.asked.back().text);
  std::string armoured;
  ASSERT_TRUE(ReadFileBytes(data / "ZVLConf.asc", armoured));
  // Loopback mode lets gpg take the passphrase from the command line instead of opening a prompt,
  // which would hang an unattended test.
  const auto run = keys.home->Gpg(
      {"--pinentry-mode", "loopback", "--passphrase", "correct horse", "--decrypt"}, armoured);
  keys.home->Activate();
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // Searching backwards from position 0 can match only at the start, so this tests that the text
  // begins with the header.
  EXPECT_EQ(run.out.rfind("ZVL_CONFIG", 0), 0u);
  EXPECT_NE(run.out.find("Marker of this test"), std::string::npos);
  EXPECT_FALSE(fs::exists(data / "ZVLConf.DAT"));
  // Temporary files of the encryption must be gone as well, since they could hold the settings in
  // plain text.
  EXPECT_TRUE(ListMatching(work, "*").empty());
}

}  // namespace
}  // namespace zvl
