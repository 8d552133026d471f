// Secure Mode: the configuration saved as "ZVLConf.asc" (checked with gpg), read back at
// start-up after the passphrase question, and no plain copy left anywhere.
#include "pgp/secure_mode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "core/config_file.h"
#include "core/main_window.h"
#include "core/program_data.h"
#include "core/startup.h"
#include "core/state.h"
#include "pgp_ops_fixture.h"
#include "platform/files.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

// The array size counts the closing zero byte, so sizeof kPass - 1 is 11, the number of characters
// in the passphrase.
constexpr char kPass[] = "open sesame";

// Each test gets its own data folder and program folder below the temporary directory, with the
// library back end ("1") and Secure Mode chosen. SaveSecure writes the configuration through the
// program, Start reads it back as a new run would, and GpgOpen and PlainCopies look at the result
// from outside, without the code under test.
class SecureMode : public test::PgpOpsTest {
 protected:
  // The base class owns fx and is built first, so both paths can be derived from its directory
  // here.
  SecureMode() : data(fx.dir.path() / "data"), app(fx.dir.path() / "prog") {
    fs::create_directories(data);
    fs::create_directories(app);
    fs::copy_file(fs::path(ZVL_SOURCE_DIR) / "data" / "ZVLL-en.DAT", app / "ZVLL-en.DAT");
    fs::copy_file(fs::path(ZVL_SOURCE_DIR) / "data" / "ZVLConf.NEW", app / "ZVLConf.NEW");
    // A link and not a copy: tests that need the helper to be missing remove only this link and
    // leave the built program alone.
    fs::create_symlink(fs::path(ZVL_BIN_DIR) / "zvl2dos", app / "zvl2dos");
    auto& st = St();
    st.DataDir = data;
    st.AppDir = app;
    st.PData[PD::LanguageCode] = "en";
    st.PData[PD::PgpBackEnd] = "1";
    st.PData[PD::SecureMode] = "True";
    InstallSecureMode();
  }

  // Saves the settings in Secure Mode with a marker in the configuration.
  void SaveSecure(const std::string& marker) {
    // ArmorVersion is free text, so it can carry a marker that shows later which save a file or a
    // loaded table came from.
    St().Cnf[CnfSec::Global][CnfGlobal::ArmorVersion] = marker;
    std::string pass = kPass;
    SetConfigPassphrase(pass);
    // The passphrase string handed over is overwritten in place: 11 characters of '@' remain. That
    // is why a fresh copy of kPass is made for each save.
    EXPECT_EQ(pass, std::string(sizeof kPass - 1, '@'));
    SaveSettings();
  }

  // Starts the program on the data folder; the tables are emptied first.
  StartResult Start() {
    // Without this the marker of the last save would still be in memory, and a start that read
    // nothing would look like a good one.
    St().Cnf[CnfSec::Global][CnfGlobal::ArmorVersion].clear();
    // With no passphrase left in memory, the start has to ask for it.
    St().ConfigPassphrase.clear();
    LoadMainWindowModel();
    return RunStartup(app, data.string());
  }

  // Every file that holds the configuration in plain text, wherever it lies.
  std::vector<fs::path> PlainCopies() {
    std::vector<fs::path> found;
    // A default-constructed iterator marks the end of the walk.
    for (auto it = fs::recursive_directory_iterator(fx.dir.path());
         it != fs::recursive_directory_iterator(); ++it) {
      // Links are passed over, which leaves out the zvl2dos helper in the program folder.
      if (!it->is_regular_file() || it->is_symlink()) continue;
      // rfind with position 0 tests only the beginning of the file. ZVLConf.NEW is exempt because
      // it is the plain initial configuration that the constructor put there itself.
      if (ReadFile(it->path()).rfind("ZVL_CONFIG", 0) == 0 &&
          it->path().filename() != "ZVLConf.NEW")
        found.push_back(it->path());
    }
    return found;
  }

  // Returns an empty string when gpg fails, so a test that searches the result for its marker
  // fails on a bad decryption as well as on wrong contents.
  std::string GpgOpen(const fs::path& file, const std::string& pass) {
    auto r = keys.home->Gpg({"--pinentry-mode", "loopback", "--passphrase", pass, "--decrypt"},
                            ReadFile(file));
    keys.home->Activate();
    return r.exitStatus == 0 ? r.out : std::string();
  }

  fs::path data, app;
};

TEST_F(SecureMode, SavedConfigurationDecryptsWithGpgAndStartUpReadsIt) {
  // An older plain file lies beside the one about to be encrypted; the PlainCopies check below
  // shows that a save in Secure Mode removes it too.
  fx.dir.Write("data/ZVLConf.DAT", "ZVL_CONFIG\r\nan old plain copy\r\n");
  SaveSecure("Marker text");
  ASSERT_TRUE(fs::exists(data / "ZVLConf.asc"));
  std::string plain = GpgOpen(data / "ZVLConf.asc", kPass);
  EXPECT_EQ(plain.rfind("ZVL_CONFIG", 0), 0u);
  EXPECT_NE(plain.find("Marker text"), std::string::npos);
  EXPECT_TRUE(PlainCopies().empty());
  // The work folder must be empty as well: PlainCopies finds only files beginning with ZVL_CONFIG,
  // while this catches a leftover of whatever content.
  EXPECT_TRUE(ListMatching(work, "*").empty());

  // Only the encrypted file is there and the program data file says Secure Mode is off: it
  // turns on. A wrong passphrase first, Retry, then the right one.
  St().PData[PD::SecureMode] = "False";
  // The start reads the program data from disk, so the "False" has to be written there; an empty
  // string means that the save succeeded.
  ASSERT_EQ(SaveProgramData(), "");
  fx.ui.passphraseAnswers = {"wrong", kPass};
  fx.ui.msgBoxAnswers = {mb::Retry};
  ASSERT_EQ(Start(), StartResult::Loaded);
  EXPECT_EQ(St().Cnf[CnfSec::Global][CnfGlobal::ArmorVersion], "Marker text");
  EXPECT_EQ(St().PData[PD::SecureMode], "True");
  EXPECT_EQ(ConfigPassphrasePlain(), kPass);
  // The passphrase is not held in memory as typed; ConfigPassphrasePlain is the way to get it
  // back.
  EXPECT_EQ(St().ConfigPassphrase.find(kPass), std::string::npos);
  ASSERT_EQ(fx.ui.Count("AskPassphrase"), 2);
  ASSERT_EQ(fx.ui.Count("MsgBox"), 1);
  // The calls are recorded in order: question, box, question. Index 1 is therefore the box shown
  // after the wrong passphrase.
  EXPECT_EQ(fx.ui.asked[1].style, mb::AbortRetryIgnore | mb::DefaultButton2);
  EXPECT_TRUE(PlainCopies().empty());
  EXPECT_TRUE(ListMatching(work, "*").empty());
}

// The same round trip with back end "0", so that both ways of encrypting are held to a file that
// gpg can open with the passphrase alone.
TEST_F(SecureMode, TheCommandLineBackEndSavesAndReadsToo) {
  St().PData[PD::PgpBackEnd] = "0";
  SaveSecure("Program marker");
  EXPECT_NE(GpgOpen(data / "ZVLConf.asc", kPass).find("Program marker"), std::string::npos);
  fx.ui.passphraseAnswers = {kPass};
  ASSERT_EQ(Start(), StartResult::Loaded);
  EXPECT_EQ(St().Cnf[CnfSec::Global][CnfGlobal::ArmorVersion], "Program marker");
  EXPECT_TRUE(PlainCopies().empty());
}

TEST_F(SecureMode, FiveWrongPassphrasesEndTheProgram) {
  SaveSecure("x");
  fx.ui.passphraseAnswers = {"a", "b", "c", "d", "e"};
  // Four boxes offer another try and are answered with Retry. The fifth wrong passphrase uses up
  // the last attempt, so its box has only an OK button and the program ends without a main window.
  fx.ui.msgBoxAnswers = {mb::Retry, mb::Retry, mb::Retry, mb::Retry, mb::OK};
  EXPECT_EQ(Start(), StartResult::EndProgram);
  EXPECT_EQ(St().main, nullptr);
  ASSERT_EQ(fx.ui.Count("MsgBox"), 5);
  EXPECT_EQ(fx.ui.asked.back().style, mb::OKOnly);
  EXPECT_TRUE(PlainCopies().empty());
}

TEST_F(SecureMode, IgnoreReadsThePlainFileAndAnEmptyPassphraseIsNoAttempt) {
  SaveSecure("x");
  // With the library an empty passphrase fails without a decryption; Ignore reads the
  // initial copy, as no plain file is there, and Secure Mode is off for this run.
  fx.ui.passphraseAnswers = {""};
  fx.ui.msgBoxAnswers = {mb::Ignore};
  ASSERT_EQ(Start(), StartResult::Loaded);
  EXPECT_EQ(St().PData[PD::SecureMode], "False");
  EXPECT_TRUE(St().ConfigPassphrase.empty());
  // The marker "x" exists only in the encrypted file, so its absence shows that the settings came
  // from elsewhere.
  EXPECT_FALSE(St().Cnf[CnfSec::Global][CnfGlobal::ArmorVersion] == "x");
  // Ignoring the question must not cost the user the encrypted file: it stays for a later start.
  EXPECT_TRUE(fs::exists(data / "ZVLConf.asc"));
}

TEST_F(SecureMode, MissingEncryptedFileWarnsAndReadsPlain) {
  fx.dir.Write("data/ZVLConf.DAT", "");
  St().Cnf[CnfSec::Global][CnfGlobal::ArmorVersion] = "plain marker";
  // Secure Mode is off for this one save so that a plain file is written. It is then turned on
  // again and stored, which gives the state under test: the mode on, with no ZVLConf.asc.
  St().PData[PD::SecureMode] = "False";
  SaveSettings();
  St().PData[PD::SecureMode] = "True";
  ASSERT_EQ(SaveProgramData(), "");
  ASSERT_EQ(Start(), StartResult::Loaded);
  EXPECT_EQ(St().PData[PD::SecureMode], "False");
  EXPECT_EQ(St().Cnf[CnfSec::Global][CnfGlobal::ArmorVersion], "plain marker");
  ASSERT_EQ(fx.ui.Count("MsgBox"), 1);
  EXPECT_EQ(fx.ui.asked[0].style, mb::OKOnly | mb::Exclamation);
  // With no encrypted file there is nothing to decrypt, so the passphrase is not asked for at all.
  EXPECT_EQ(fx.ui.Count("AskPassphrase"), 0);
}

TEST_F(SecureMode, AFailedEncryptionAsksAndNoKeepsTheOldFile) {
  SaveSecure("first");
  const std::string before = ReadFile(data / "ZVLConf.asc");
  // The command-line back end without its helper cannot encrypt.
  St().PData[PD::PgpBackEnd] = "0";
  fs::remove(app / "zvl2dos");
  // This plain file has to disappear even though the encryption fails and the user answers No.
  fx.dir.Write("data/ZVLConf.DAT", "ZVL_CONFIG\r\nplain\r\n");
  // The first answer closes the box about the failure, the second answers the question whether to
  // save plain instead.
  fx.ui.msgBoxAnswers = {mb::OK, mb::No};
  SaveSecure("second");
  // The second button, No, is the default, so pressing Enter by mistake does not write the
  // settings in plain text.
  EXPECT_EQ(fx.ui.asked.back().style, mb::YesNo | mb::DefaultButton2 | mb::Critical);
  EXPECT_EQ(ReadFile(data / "ZVLConf.asc"), before);
  EXPECT_FALSE(fs::exists(data / "ZVLConf.DAT"));
  EXPECT_TRUE(PlainCopies().empty());

  // Yes: Secure Mode goes off and both files are saved plain.
  fx.ui.msgBoxAnswers = {mb::OK, mb::Yes};
  SaveSecure("third");
  EXPECT_EQ(St().PData[PD::SecureMode], "False");
  EXPECT_TRUE(St().ConfigPassphrase.empty());
  EXPECT_NE(ReadFile(data / "ZVLConf.DAT").find("third"), std::string::npos);
}

TEST_F(SecureMode, AFailedSaveSaysItsHeadingOnceAndNamesTheWorkFolder) {
  SaveSecure("first");
  const std::string before = ReadFile(data / "ZVLConf.asc");
  const fs::path gone = fx.dir.path() / "no such folder";
  // The work folder is set in the program data and in the configuration alike, so that both name
  // the missing folder.
  St().PData[PD::WorkFolder] = St().Cnf[CnfSec::Global][CnfGlobal::WorkFolder] = gone.string();
  // Boxes of the first save are dropped, so that asked[0] below belongs to the failing one.
  fx.ui.asked.clear();
  fx.ui.msgBoxAnswers = {mb::No};
  SaveSecure("second");
  ASSERT_EQ(fx.ui.Count("MsgBox"), 1);
  const std::string text = fx.ui.asked[0].text;
  EXPECT_EQ(text.rfind("T1\r\n\r\n", 0), 0u) << text;
  // The search starts at position 2, just behind the heading found at the beginning, so a hit
  // would be a second one.
  EXPECT_EQ(text.find("T1", 2), std::string::npos) << "the heading once: " << text;
  EXPECT_NE(text.find(gone.string()), std::string::npos) << text;
  EXPECT_EQ(ReadFile(data / "ZVLConf.asc"), before);
}

TEST_F(SecureMode, AnEncryptedFileThatIsNoConfigurationIsNamedAndNeverSavedOver) {
  // The passphrase is the right one and the decryption works; only the contents lack the
  // ZVL_CONFIG beginning. This separates a wrong file from a wrong passphrase.
  auto enc = keys.home->Gpg(
      {"--pinentry-mode", "loopback", "--passphrase", kPass, "--symmetric", "--armor"},
      "not a configuration\r\n");
  keys.home->Activate();
  ASSERT_EQ(enc.exitStatus, 0);
  fx.dir.Write("data/ZVLConf.asc", enc.out);
  ASSERT_EQ(SaveProgramData(), "");
  fx.ui.passphraseAnswers = {kPass};
  ASSERT_EQ(Start(), StartResult::Loaded);
  bool named = false;
  for (const auto& a : fx.ui.asked) {
    named = named || a.text.find((data / "ZVLConf.asc").string()) != std::string::npos;
    // The message must name the file the user knows, not the temporary decrypted copy, which is
    // gone by the time the box is read.
    EXPECT_EQ(a.text.find(work.string()), std::string::npos) << "a wiped copy named: " << a.text;
  }
  EXPECT_TRUE(named);
  SaveSecure("would replace it");
  // Comparing the bytes with gpg's own output proves that the later save did not touch the file.
  EXPECT_EQ(ReadFile(data / "ZVLConf.asc"), enc.out);
  EXPECT_TRUE(PlainCopies().empty());
}

// A Ui whose box about the missing helper fails: an error that no callee of the save handles.
struct FailingUi : test::ScriptedUi {
  int MsgBox(const std::string& text, int style, const std::string& title) override {
    // The throw comes before the scripted box records the call, so the one box counted in the test
    // is the report of the error itself.
    if (text == "T68") throw std::runtime_error("the disk is on fire");
    return ScriptedUi::MsgBox(text, style, title);
  }
};

TEST_F(SecureMode, AnErrorNoCalleeHandlesIsShownOnceThePlainCopyIsGone) {
  SaveSecure("first");
  const std::string before = ReadFile(data / "ZVLConf.asc");
  St().PData[PD::PgpBackEnd] = "0";
  fs::remove(app / "zvl2dos");
  FailingUi failing;
  St().ui = &failing;
  EXPECT_NO_THROW(SaveSecure("second"));
  // failing lives only in this test body, so the state must point back to the fixture's Ui before
  // it goes.
  St().ui = &fx.ui;
  ASSERT_EQ(failing.Count("MsgBox"), 1);
  EXPECT_EQ(failing.asked[0].style, mb::OKOnly | mb::Critical);
  EXPECT_EQ(failing.asked[0].title, "T4");
  // The report is built from the heading, the file being saved, an empty line and the text of the
  // exception.
  EXPECT_EQ(failing.asked[0].text,
            "T1\r\n" + (data / "ZVLConf.DAT").string() + "\r\n\r\nthe disk is on fire");
  EXPECT_EQ(ReadFile(data / "ZVLConf.asc"), before);
  EXPECT_EQ(St().PData[PD::SecureMode], "True");
  EXPECT_TRUE(PlainCopies().empty());
  EXPECT_TRUE(ListMatching(work, "*").empty());
}

TEST_F(SecureMode, NoPassphraseInMemoryTurnsSecureModeOffAndWritesNothing) {
  // Secure Mode is on from the constructor but no passphrase is there, so the save can neither
  // encrypt nor fall back to plain text without asking.
  St().ConfigPassphrase.clear();
  SaveSettings();
  EXPECT_EQ(St().PData[PD::SecureMode], "False");
  EXPECT_FALSE(fs::exists(data / "ZVLConf.asc"));
  EXPECT_FALSE(fs::exists(data / "ZVLConf.DAT"));
  ASSERT_EQ(fx.ui.Count("MsgBox"), 1);
  EXPECT_EQ(fx.ui.asked[0].style, mb::OKOnly | mb::Critical);
}

}  // namespace
}  // namespace zvl
