// Key export and import, both back ends, against throwaway GnuPG homes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "core/main_window.h"
#include "core/shell_quote.h"
#include "core/state.h"
#include "core/util.h"
#include "pgp/key_chooser.h"
#include "pgp/key_list.h"
#include "pgp/key_transfer.h"
#include "pgp/mix_keys.h"
#include "platform/files.h"
#include "support/fake_clipboard.h"
#include "support/fake_key_windows.h"
#include "support/fake_pgp_program_runner.h"
#include "test_spgp_keys.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using test::GnupgHome;

// The messages the transfer code can show, each replaced by its number, so that a test can tell
// "L252" from "L253" without knowing the wording.
void UseTransferMarkers() {
  for (int n : {0, 26, 28, 252, 253, 381, 382, 383, 384, 386, 442, 563, 564, 565, 581, 740, 741})
    St().LangText[n] = "L" + std::to_string(n);
}

// The fingerprints gpg finds in an armoured text (nothing is imported).
std::string ShownFingerprints(const GnupgHome& home, const std::string& armoured) {
  auto r = home.Gpg({"--with-colons", "--show-keys"}, armoured);
  std::string fprs;
  std::size_t at = 0;
  // Subkeys have "fpr" lines of their own. Only the first one after a "pub" or "sec" line belongs
  // to the main key, so the flag is cleared as soon as that one is read.
  bool wantFpr = false;
  while (at < r.out.size()) {
    auto end = r.out.find('\n', at);
    std::string line = r.out.substr(at, end - at);
    // A last line without a line end has no position to continue from, so the reading stops at the
    // end of the text.
    at = end == std::string::npos ? r.out.size() : end + 1;
    if (line.rfind("pub:", 0) == 0 || line.rfind("sec:", 0) == 0) wantFpr = true;
    if (wantFpr && line.rfind("fpr:", 0) == 0) {
      // The fingerprint is the tenth field of the line: three letters and nine colons put its
      // first character at position 12.
      fprs += line.substr(12, line.find(':', 12) - 12) + " ";
      wantFpr = false;
    }
  }
  return fprs;
}

class KeyTransfer : public ::testing::Test {
 protected:
  // The key set is shared between the tests. Tests that change a ring therefore use one of their
  // own, as KeyImport does.
  test::PgpKeys& keys = test::Keys();
  test::StateFixture state;
  test::FakeClipboard clipboard;
  fs::path work;
  std::vector<std::string> dosErrors;

  void SetUp() override {
    auto& s = St();
    // Creates the main window model whose log the import writes to; Log() reads through that
    // pointer.
    LoadMainWindowModel();
    work = state.dir / "work";
    fs::create_directory(work);
    s.PData[PD::WorkFolder] = work.string();
    s.PData[PD::PgpBackEnd] = "1";
    UseTransferMarkers();
    // The output file is read at the moment of the call, because the export clears the work folder
    // afterwards and a test could no longer look at it.
    state.ui.onDosError = [this](const std::string& out, const std::string& message) {
      dosErrors.push_back(message + "|" + test::ReadFile(out));
    };
  }
  // Switches from the library to the real pgp program of this build. Its folder goes in front of
  // PATH, so it is found before any other pgp on the machine, and PGPPATH is removed so that a
  // value from the tester's own environment does not reach it.
  void UseProgram() {
    ASSERT_TRUE(fs::exists(fs::path(ZVL_BIN_DIR) / "pgp")) << "build the pgp target first";
    std::string path = std::string(ZVL_BIN_DIR) + ":" + std::getenv("PATH");
    setenv("PATH", path.c_str(), 1);
    unsetenv("PGPPATH");
    St().PData[PD::PgpBackEnd] = "0";
  }
  std::string Id(const std::string& fpr) { return GnupgHome::KeyIdOf(fpr); }
  std::string Log() { return St().main->txtLog; }
  // Everything in the work folder, whatever its name; an empty result means that an operation
  // removed its temporary files.
  std::vector<fs::path> WorkFiles() { return ListMatching(work, "*"); }
};

TEST_F(KeyTransfer, LibraryExportsTheKeyOfAComboEntryByItsKeyId) {
  std::string err = "left over";
  // The id belongs to one key and the quoted user id to another. The export must follow the id,
  // since the rest of a combo entry is only there to be read.
  std::string block = ExtractPublicKey(Id(keys.alice) + "   \"Remailer <remailer@x.org>\"", err);
  EXPECT_EQ(err, "");
  EXPECT_EQ(block.rfind("-----BEGIN PGP PUBLIC KEY BLOCK-----", 0), 0u);
  EXPECT_EQ(ShownFingerprints(*keys.remote, block), keys.alice + " ");
}

TEST_F(KeyTransfer, LibraryReducesAUserTextToItsAddress) {
  std::string err;
  // Neither the name nor the remark in parentheses belongs to any key; only the address between
  // the angle brackets leads to the remailer key.
  std::string block = ExtractPublicKey("Somebody Else <remailer@x.org> (work)", err);
  EXPECT_EQ(ShownFingerprints(*keys.remote, block), keys.remailer + " ");
  EXPECT_EQ(ExtractPublicKey("Nobody <none@q.org>", err), "");
  // The message repeats the text as it was typed, not the address taken from it.
  EXPECT_EQ(err, "L253 Nobody <none@q.org>");
  EXPECT_EQ(ExtractPublicKey("no address here", err), "");
  EXPECT_EQ(err, "L253 no address here");
  err = "stale";
  // An empty request is not an error: no block and no message, but the text of an earlier failure
  // is still cleared.
  EXPECT_EQ(ExtractPublicKey("", err), "");
  EXPECT_EQ(err, "");
}

TEST_F(KeyTransfer, ProgramExportReadsTheKeyFileAndLeavesNothingBehind) {
  UseProgram();
  std::string err;
  std::string block = ExtractPublicKey(Id(keys.remailer) + "   \"Remailer <remailer@x.org>\"", err);
  EXPECT_EQ(err, "");
  EXPECT_EQ(ShownFingerprints(*keys.remote, block), keys.remailer + " ");
  // The block is read from a file pgp writes into the work folder, and that file must be gone once
  // the text is returned.
  EXPECT_TRUE(WorkFiles().empty());
  EXPECT_TRUE(dosErrors.empty());
}

TEST_F(KeyTransfer, ProgramExportFailureShowsTheOutputAndNeverAnOldKeyFile) {
  UseProgram();
  // A key file left by an earlier run must not pass for the key asked for now.
  std::string err;
  // A genuine block of another key, so the leftover would pass every look at its form and be
  // returned as a success if it were read.
  std::string old = ExtractPublicKey(Id(keys.remailer), err);
  ASSERT_NE(old, "");
  // The command names "ZVLKey" without an ending, and the key file that results is "ZVLKey.asc",
  // so this is exactly where the export looks.
  state.dir.Write("work/ZVLKey.asc", old);
  EXPECT_EQ(ExtractPublicKey("0x0BADC0DE", err), "");
  EXPECT_EQ(err, "L252");
  ASSERT_EQ(dosErrors.size(), 1u);
  // The error window gets message 442, a carriage return and the full command. The part after the
  // bar is what the program printed.
  EXPECT_EQ(dosErrors[0].rfind("L442\rpgp +bat -kxa 0x0BADC0DE " + work.string() + "/ZVLKey|", 0),
            0u)
      << dosErrors[0];
  EXPECT_NE(dosErrors[0].find("0x0BADC0DE"), std::string::npos);
  EXPECT_TRUE(WorkFiles().empty());
}

TEST_F(KeyTransfer, ProgramCommandNamesTheKeyRingAndQuotesEveryValue) {
  St().PData[PD::PgpBackEnd] = "0";
  // This runner only records. No key file ever appears, so each of the calls ends in message 252,
  // which the last check confirms.
  test::FakePgpProgramRunner runner;
  St().pgp.programRunner = &runner;
  const std::vector<std::string>& commands = runner.commands;
  std::string err;
  // The key ring name stands in parentheses after the key id, and the blank before the closing one
  // does not belong to it. The word "trailing" and, in the next call, the quoted user id are left
  // out of the command.
  ExtractPublicKey("0x12345678 trailing (" + state.dir.path().string() + "/my ring.pgp )", err);
  ExtractPublicKey("0x12345678 (/keys/ring.pgp)   \"Someone\"", err);
  // With neither a key id nor a plain user name to rely on, the whole text goes to pgp as one
  // quoted word, so the shell neither runs the part in backquotes nor replaces $HOME.
  ExtractPublicKey("Eve `touch pwned`; $HOME <eve@x.org>", err);
  ASSERT_EQ(commands.size(), 3u);
  const std::string base = "pgp +bat -kxa 0x12345678 " + work.string() + "/ZVLKey ";
  EXPECT_EQ(commands[0], base + ShellQuote(state.dir.path().string() + "/my ring.pgp"));
  EXPECT_EQ(commands[1], base + "/keys/ring.pgp");
  EXPECT_EQ(commands[2],
            "pgp +bat -kxa 'Eve `touch pwned`; $HOME <eve@x.org>' " + work.string() + "/ZVLKey");
  EXPECT_EQ(err, "L252");
}

TEST_F(KeyTransfer, ProgramExportFromANamedKeyRingFile) {
  UseProgram();
  // The blank in the file name runs the quoting through a real shell and the real program, where
  // the test before only compared the command text.
  fs::path ring =
      state.dir.Write("friends ring.pgp", keys.remote->Gpg({"--export", keys.remailer}).out);
  std::string err;
  std::string block = ExtractPublicKey(Id(keys.remailer) + " (" + ring.string() + ")", err);
  EXPECT_EQ(err, "");
  EXPECT_EQ(ShownFingerprints(*keys.remote, block), keys.remailer + " ");
}

// Import tests work on a ring of their own, so the shared keys stay as they are.
class KeyImport : public KeyTransfer {
 protected:
  std::unique_ptr<GnupgHome> ring;
  std::string checks;
  void SetUp() override {
    // Has to come first: it builds the state, the main window model and the markers that the ring
    // and the checker are added to.
    KeyTransfer::SetUp();
    ring = std::make_unique<GnupgHome>();
    // Writes down the section and both flags of every settings check, so one string shows how many
    // checks ran and how. Returning true makes each of them pass.
    state.checker.Install([this](const std::string& section, bool noSave, bool keyCheck) {
      checks += section + (noSave ? "+nosave" : "") + (keyCheck ? "+keycheck" : "") + ";";
      return true;
    });
  }
  void TearDown() override { ring.reset(); }
  // Exported from the remote home, so the key text exists without the key being on the ring under
  // test.
  std::string Public(const std::string& fpr) {
    return keys.remote->Gpg({"--armor", "--export", fpr}).out;
  }
  bool OnRing(const std::string& fpr) { return ring->Gpg({"--list-keys", fpr}).exitStatus == 0; }
  // The log line as the import writes it: message, fingerprint in groups, two blanks and the user
  // id.
  std::string Line(const char* text, const std::string& fpr, const std::string& uid) {
    return std::string(text) + " " + FingerprintGroups(fpr) + "  " + uid;
  }
};

TEST_F(KeyImport, LibraryImportLogsNewAndChangedKeysOnly) {
  // Two armoured blocks one after the other in a single file; both have to be imported, not just
  // the first.
  fs::path file = state.dir.Write("keys.asc", Public(keys.remailer) + Public(keys.disabled));
  EXPECT_TRUE(ImportKeyFile(file.string()));
  EXPECT_TRUE(OnRing(keys.remailer));
  EXPECT_TRUE(OnRing(keys.disabled));
  EXPECT_NE(Log().find(Line("L740", keys.remailer, "Remailer <remailer@x.org>")), std::string::npos)
      << Log();
  EXPECT_NE(Log().find(Line("L740", keys.disabled, "Disabled <dis@x.org>")), std::string::npos);
  EXPECT_EQ(state.ui.Count("MsgBox"), 0);

  // The same keys again change nothing and log nothing.
  St().main->txtLog.clear();
  EXPECT_TRUE(ImportKeyFile(file.string()));
  EXPECT_EQ(Log(), "");

  // A key that gained a user id is logged as changed.
  GnupgHome source;
  std::string carol = source.MakeKey("Carol <carol@w.org>");
  // Exports again on every call, so the second file holds the user id that was added in between.
  auto exportCarol = [&] { return source.Gpg({"--armor", "--export", carol}).out; };
  fs::path first = state.dir.Write("carol1.asc", exportCarol());
  source.Gpg({"--quick-add-uid", carol, "Carol Two <c2@w.org>"});
  fs::path second = state.dir.Write("carol2.asc", exportCarol());
  // The home made for Carol is a second one, so the ring is made the active home again before the
  // imports; otherwise they could not be told apart from changes to Carol's own home.
  ring->Activate();
  ImportKeyFile(first.string());
  // Clears the line about the new key, so that the "L741" looked for below can only come from the
  // second import.
  St().main->txtLog.clear();
  ImportKeyFile(second.string());
  // (the newest user id is the primary one now)
  EXPECT_NE(Log().find(Line("L741", carol, "Carol Two <c2@w.org>")), std::string::npos) << Log();
}

TEST_F(KeyImport, LibraryImportFailuresAreShown) {
  // A file that is not there counts as nothing to do: the result is true and no window opens. Only
  // a file that holds no key is reported as a failure.
  EXPECT_TRUE(ImportKeyFile((state.dir / "missing.asc").string()));
  EXPECT_EQ(state.ui.asked.size(), 0u);

  fs::path file = state.dir.Write("nokey.asc", "just some text\r\n");
  EXPECT_FALSE(ImportKeyFile(file.string()));
  ASSERT_EQ(state.ui.asked.size(), 1u);
  // The general failure message comes first, then the reason, with a carriage return between them.
  EXPECT_EQ(state.ui.asked[0].text, "L384\rL581");
  EXPECT_EQ(state.ui.asked[0].title, "L382");
  EXPECT_EQ(state.ui.asked[0].style, mb::OKOnly | mb::Critical);
}

TEST_F(KeyImport, ClipboardKeyBlockInsideASignedMessage) {
  // Signing escapes the armour lines of the key block with a dash and a blank; this desktop's
  // clipboard hands the text over with LF line ends.
  std::string message = "Here is my key.\n\n" + Public(keys.remailer);
  std::string signedText =
      keys.remote->Gpg({"--clearsign", "--local-user", keys.remailer}, message).out;
  // Makes sure that the text really has the escaped armour line. Without it the import could
  // succeed without ever removing the dash and the blank.
  ASSERT_NE(signedText.find("- -----BEGIN PGP PUBLIC KEY BLOCK-----"), std::string::npos);
  clipboard.text = signedText;
  St().clipboard = &clipboard;
  ImportKeysFromClipboard();
  EXPECT_TRUE(OnRing(keys.remailer));
  ASSERT_EQ(state.ui.asked.size(), 1u);
  EXPECT_EQ(state.ui.asked[0].text, "L386");
  EXPECT_EQ(state.ui.asked[0].style, mb::OKOnly | mb::Information);
  // One check after a successful import, of the remailer section alone, without saving and with
  // the key check on.
  EXPECT_EQ(checks, "Remailers+nosave+keycheck;");
  EXPECT_TRUE(WorkFiles().empty());
}

TEST_F(KeyImport, ClipboardImportThatFailsShowsNoSuccessAndRunsNoCheck) {
  // The begin line is enough for the text to be taken as a key block, so the import is tried and
  // fails inside the library instead of being refused beforehand.
  clipboard.text = "-----BEGIN PGP PUBLIC KEY BLOCK-----\nrubbish\n";
  St().clipboard = &clipboard;
  ImportKeysFromClipboard();
  ASSERT_EQ(state.ui.asked.size(), 1u);
  EXPECT_EQ(state.ui.asked[0].text.rfind("L384\r", 0), 0u);
  EXPECT_EQ(checks, "");
  EXPECT_TRUE(WorkFiles().empty());

  // While a settings check runs, a good import is reported but starts no second check.
  state.ui.asked.clear();
  // A check can itself lead to an import. Starting another from there would nest one check in the
  // other, so the flag suppresses it while the success message still appears.
  St().SettingsCheckRunning = true;
  std::string key = Public(keys.disabled);
  clipboard.text = key;
  ImportKeysFromClipboard();
  ASSERT_EQ(state.ui.asked.size(), 1u);
  EXPECT_EQ(state.ui.asked[0].text, "L386");
  EXPECT_EQ(checks, "");
}

TEST_F(KeyImport, ProgramImportAsksForAKeyAndRunsPgpOnTheFile) {
  UseProgram();
  std::vector<std::string> commands;
  // Records the command and then really runs it, with the runner's letter in front so that the
  // test can compare both at once.
  auto direct = [&](char letter, const std::string& command, const std::string& out) {
    commands.push_back(std::string(1, letter) + " " + command);
    return RunPgpCommandDirect(letter, command, out);
  };
  test::FakePgpProgramRunner runner(direct);
  St().pgp.programRunner = &runner;
  fs::path file = state.dir.Write("new keys.asc", Public(keys.remailer));
  // Yes, then a key choice that is cancelled: nothing runs.
  state.ui.msgBoxAnswers = {mb::Yes};
  test::FakeKeyWindows windows;
  windows.chooser = [](KeyChooserModel& m) { m.Cancel(); };
  St().pgp.keyWindows = &windows;
  // Cancelling the key choice is not a failure: the call returns true although nothing was
  // imported.
  EXPECT_TRUE(ImportKeyFile(file.string()));
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(state.ui.asked[0].text, "L381");
  EXPECT_EQ(state.ui.asked[0].style, mb::YesNo | mb::Question);

  // Yes and a key: "-u" names it.
  state.ui.msgBoxAnswers = {mb::Yes};
  // Only records from here on, because the chosen id belongs to no key on the ring and a real run
  // could not use it.
  runner.run = [&](char letter, const std::string& command, const std::string&) {
    commands.push_back(std::string(1, letter) + " " + command);
    return true;
  };
  windows.chooser = [](KeyChooserModel& m) {
    // The whole combo entry is chosen, but only the key id in front of the user id reaches the
    // command.
    m.cboIDText = "0x1234ABCD   \"Me <me@z.org>\"";
    m.OK();
  };
  ImportKeyFile(file.string());
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], "P pgp " + ShellQuote(file.string()) + " -u 0x1234ABCD");

  // No: pgp adds the keys with its defaults, and the log names them.
  commands.clear();
  // The last part needs the real program again, since it checks the ring and the log and not just
  // the command.
  runner.run = direct;
  state.ui.msgBoxAnswers = {mb::No};
  EXPECT_TRUE(ImportKeyFile(file.string()));
  EXPECT_EQ(commands, std::vector<std::string>{"P pgp " + ShellQuote(file.string())});
  EXPECT_TRUE(OnRing(keys.remailer));
  EXPECT_NE(Log().find(Line("L740", keys.remailer, "Remailer <remailer@x.org>")),
            std::string::npos);
}

// --- Mixmaster key entries from the clipboard ---

const char kMixLine[] = "alpha alpha@remailer.example 0123456789abcdef0123456789abcdef 2.9b33 MN";
const char kMixBlock[] =
    "-----Begin Mix Key-----\r\n0123456789abcdef0123456789abcdef\r\n258\r\nAAECAwQF\r\n"
    "-----End Mix Key-----";

TEST(MixKeyEntry, WhatTheClipboardMayHold) {
  const std::string line = kMixLine, block = kMixBlock;
  // The form every accepted text is brought to: list line, one empty line, key block and a line
  // end. Extra empty lines around it are dropped and a missing one in the middle is added, so
  // three different inputs give this same text.
  const std::string entry = line + "\r\n\r\n" + block + "\r\n";
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"list line, empty line, key", line + "\r\n\r\n" + block, entry},
      {"extra empty lines around", "\r\n\r\n" + line + "\r\n\r\n" + block + "\r\n\r\n\r\n", entry},
      {"key right after the line", line + "\r\n" + block, entry},
      {"another line after the key", line + "\r\n\r\n" + block + "\r\nthanks", ""},
      {"no @ in the first line", "alpha\r\n\r\n" + block, ""},
      {"no begin line", line + "\r\n\r\n-----End Mix Key-----", ""},
      {"begin marker not on a line of its own",
       line + " -----Begin Mix Key-----\r\nx\r\n-----End Mix Key-----", ""},
  };
  // An empty result means the text is refused. Anything after the end marker is enough for that,
  // even one polite word, because the text must be an entry and nothing else.
  for (const auto& c : cases) EXPECT_EQ(MixKeyEntryOf(c.text), c.expected) << c.name;
  // The clipboard may deliver LF line ends. They are put right by CleanClipboardText before the
  // entry is looked for, so the two functions belong together in this order.
  EXPECT_EQ(MixKeyEntryOf(CleanClipboardText(line + "\n\n" + ReplaceAll(block, "\r\n", "\n"))),
            entry);
}

TEST(ClipboardMixKey, GoesToTheMixmasterFiles) {
  test::StateFixture state;
  test::FakeClipboard clipboard;
  UseTransferMarkers();
  auto& s = St();
  fs::path mix = state.dir / "mix";
  fs::create_directory(mix);
  s.Cnf[CnfSec::Remailers][CnfRemailers::MixFolder] = mix.string();
  // The list file and the key ring file are given as bare names and are found in the folder set
  // above.
  s.Cnf[CnfSec::Remailers][CnfRemailers::MixListFile] = "type2.lis";
  s.Cnf[CnfSec::Remailers][CnfRemailers::MixKeyRingFile] = "pubring.mix";
  clipboard.text =
      std::string("\n") + kMixLine + "\n\n" + ReplaceAll(kMixBlock, "\r\n", "\n") + "\n\n";
  s.clipboard = &clipboard;
  ImportKeysFromClipboard();
  ASSERT_EQ(state.ui.asked.size(), 1u);
  EXPECT_EQ(state.ui.asked[0].text, "L564");
  EXPECT_NE(test::ReadFile(mix / "type2.lis").find(kMixLine), std::string::npos);
  // The clipboard text had only LF line ends, so finding CR LF between these two lines shows that
  // the key was written in the normal form.
  EXPECT_NE(test::ReadFile(mix / "pubring.mix").find("0123456789abcdef0123456789abcdef\r\n258"),
            std::string::npos);

  // The text that was just accepted, with one line added after the key. It is now refused with
  // message 563, and the earlier answer stays in the list as the first of two.
  clipboard.text += "Regards\n";
  ImportKeysFromClipboard();
  ASSERT_EQ(state.ui.asked.size(), 2u);
  EXPECT_EQ(state.ui.asked[1].text, "L563");
}

}  // namespace
}  // namespace zvl
