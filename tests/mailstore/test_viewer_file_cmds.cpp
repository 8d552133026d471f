// Import, saving selected messages, the clipboard file commands and the folder commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "core/main_window.h"
#include "core/markers.h"
#include "core/pdata_cells.h"
#include "core/program_clock.h"
#include "core/util_text.h"
#include "mailstore/message_display.h"
#include "mailstore/message_import.h"
#include "mailstore/viewer_file_cmds.h"
#include "mailstore/viewer_find.h"
#include "mailstore/viewer_fixture.h"
#include "support/fake_clipboard.h"
#include "support/temp_dir.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using test::Message;
using namespace std::string_literals;

// Starts in the Inbox with numbered texts such as "T481", so a test can tell which message a box
// showed. Dialog answers are scripted before the command that uses them.
class FileCmdTest : public test::ViewerFixture, public ::testing::Test {
 protected:
  FileCmdTest() {
    for (int n : {4, 6, 481, 486, 488, 489, 490, 491, 492, 493, 494, 495, 496, 497})
      St().LangText[n] = "T" + std::to_string(n);
    St().clipboard = &clip;
    viewer.DefaultInbox();
  }
  // Returned by reference: tests assign to it to choose the folder a command acts on and read it
  // to see where the command ended.
  std::string& Current() { return St().mailstore.CurrentMailFolder; }
  // The ".ML0" files of the Inbox, by content.
  std::multiset<std::string> Imported() const {
    std::multiset<std::string> out;
    for (const auto& e : fs::directory_iterator(root + "/Inbox"))
      if (e.path().extension() == ".ML0") out.insert(test::FileText(e.path()));
    return out;
  }
  // Imports a file written with these bytes through the dialog's filter `filter`.
  void Import(const std::string& bytes, int filter) {
    const fs::path file = fx.dir.Write("import.txt", bytes);
    fx.ui.fileAnswers = {file.string()};
    fx.ui.filterAnswers = {filter};
    ImportMessages(viewer);
  }
  test::FakeClipboard clip;
};

// The header the PGP and single passes write, as this test's clock makes it.
std::string Header() { return ImportedMessageFile({}, importpass::Single, SafeNow()); }

// The number of answers is also the number of boxes expected: a case without answers must import
// without asking.
struct ImportCase {
  const char* name;
  std::string input;
  int filter;
  std::vector<std::string> answers;     // Yes/No to "nothing found"
  std::multiset<std::string> messages;  // "H" stands for the import header
};
// Found by the test framework through argument-dependent lookup; a failing case is then reported
// by name and not as a dump of its bytes.
void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.name; }

class ImportTable : public FileCmdTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ImportTable, GivesTheseMessages) {
  const ImportCase& c = GetParam();
  for (const auto& a : c.answers) fx.ui.msgBoxAnswers.push_back(a == "Yes" ? mb::Yes : mb::No);
  Import(c.input, c.filter);
  std::multiset<std::string> expected;
  // Taken by value because the marker is replaced in place: "Hhello" becomes the header followed
  // by "hello". An expected message whose own text starts with "H" would be misread here.
  for (std::string m : c.messages) {
    if (m.rfind("H", 0) == 0) m = Header() + m.substr(1);
    expected.insert(m);
  }
  EXPECT_EQ(Imported(), expected);
  // Catches an error box as well as a repeated question.
  EXPECT_EQ(fx.ui.Count("MsgBox"), static_cast<int>(c.answers.size()));
  // The status text shown during an import has to be empty again at its end, if a main window
  // model exists.
  EXPECT_TRUE(St().main == nullptr || St().main->viewerStat[0].empty());
}

// Without line ends, so a case can use LF in its input and CRLF in its expectation. They must
// stand above the table, which reads them while the file's globals are being initialised.
const std::string kBegin = "-----BEGIN PGP MESSAGE-----";
const std::string kEnd = "-----END PGP MESSAGE-----";

// In a mailbox a line starting with "From " opens a message: "junk" before the first one is
// dropped, and no header is added. A last "From " with nothing after it opens none and stays in
// the message before. PGP import keeps the blocks alone, each under its own header. The case with
// a NUL needs std::string literals, since a plain literal would end at that byte; there a lone CR
// counts as a line end and becomes CRLF, while Ctrl-Z and NUL pass through.
INSTANTIATE_TEST_SUITE_P(
    Files, ImportTable,
    ::testing::Values(ImportCase{"MailboxOfThree",
                                 "junk\nFrom a\nx\nFrom b\ny\r\nFrom c\nz\n",
                                 1,
                                 {},
                                 {"From a\r\nx\r\n", "From b\r\ny\r\n", "From c\r\nz\r\n"}},
                      ImportCase{"NeitherFromNorPgpAsksAndTakesTheWholeFile",
                                 "hello\nworld\n",
                                 1,
                                 {"Yes"},
                                 {"Hhello\r\nworld\r\n"}},
                      ImportCase{"NoToTheQuestionImportsNothing", "hello\nworld\n", 2, {"No"}, {}},
                      ImportCase{"PgpFileWithTwoBlocks",
                                 "intro\n" + kBegin + "\nA\n" + kEnd + "\nbetween\n" + kBegin +
                                     "\nB\n" + kEnd + "\nafter\n",
                                 3,
                                 {},
                                 {"H" + kBegin + "\r\nA\r\n" + kEnd + "\r\n",
                                  "H" + kBegin + "\r\nB\r\n" + kEnd + "\r\n"}},
                      ImportCase{"OneLineFileIsOneMessage", "only line", 4, {}, {"Honly line\r\n"}},
                      ImportCase{"TrailingFromLineStaysWithTheMessageBefore",
                                 "From a\nx\nFrom ",
                                 1,
                                 {},
                                 {"From a\r\nx\r\nFrom \r\n"}},
                      ImportCase{"CtrlZNulAndLoneCrsAreKept",
                                 "From a\rx\x1Ay\r\0z\rFrom b\nw"s,
                                 1,
                                 {},
                                 {"From a\r\nx\x1Ay\r\n\0z\r\n"s, "From b\r\nw\r\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileCmdTest, ImportRemembersThePathAndCancelDoesNothing) {
  ImportMessages(viewer);  // no answer: cancelled
  EXPECT_TRUE(Imported().empty());
  // The dialog did appear, so it was the cancel that stopped the import.
  EXPECT_EQ(fx.ui.Count("ChooseFile"), 1);
  Import("From a\nb\n", 2);
  EXPECT_EQ(St().PData[PD::ImportPath], (fx.dir.path() / "import.txt").string());
  EXPECT_EQ(Imported().size(), 1u);
  // The list shows it, not marked new.
  ASSERT_EQ(viewer.lstMail.Count(), 1);
  // Rows count from 1 and may stand in another order than MailIndex; the row's slot leads to its
  // entry.
  EXPECT_FALSE(viewer.MailIndex.at(static_cast<std::size_t>(viewer.lstMail.Row(1).slot)).IsNew);
}

TEST_F(FileCmdTest, SaveSelectedWritesEachMessageWithThreeEmptyLinesAndAppendAdds) {
  Put("Inbox/A.ML0", "From a\nline a\n");
  Put("Inbox/B.ML0", "From b\r\nline b");
  Put("Inbox/C.ML0", "From c\n");
  viewer.LoadMessageList(true);
  // Selects by key, so the test does not depend on how the list is sorted.
  for (int i = 1; i <= viewer.lstMail.Count(); ++i)
    viewer.lstMail.Row(i).selected = viewer.lstMail.Row(i).key != "B.ML0";
  const std::string out = (fx.dir.path() / "out.txt").string();
  fx.ui.fileAnswers = {out};
  SaveSelectedMessages(viewer, false);
  // One CRLF ends the last line and three more make the empty lines. Input with LF comes out as
  // CRLF, and message B, stored without a final line end, is given one before its empty lines.
  const std::string a = "From a\r\nline a\r\n\r\n\r\n\r\n", c = "From c\r\n\r\n\r\n\r\n";
  EXPECT_EQ(test::FileText(out), a + c);
  EXPECT_EQ(St().PData[PD::SavedMessagesPath], out);

  for (int i = 1; i <= viewer.lstMail.Count(); ++i)
    viewer.lstMail.Row(i).selected = viewer.lstMail.Row(i).key == "B.ML0";
  fx.ui.fileAnswers = {out};
  // The second argument makes the save append: the text of A and C must still stand in front of B.
  SaveSelectedMessages(viewer, true);
  EXPECT_EQ(test::FileText(out), a + c + "From b\r\nline b\r\n\r\n\r\n\r\n");
  EXPECT_EQ(fx.ui.Count("MsgBox"), 0);
}

// "&Save Message" and "Save Message &As..." with "Raw" on: the pane's text comes back from the
// window with LF line ends, as the text box gives it.
struct RawSaveCase {
  const char* name;
  std::string file;    // the stored message
  std::string edited;  // the pane's body line after the user's edit ("" for none)
  bool saveAs;
  std::string expected;  // the saved file
};
void PrintTo(const RawSaveCase& c, std::ostream* os) { *os << c.name; }

class RawSave : public FileCmdTest, public ::testing::WithParamInterface<RawSaveCase> {};

// Shows a stored message in raw view, imitates the text box and the user's edit, saves, and
// compares bytes. An unedited save must give back the stored bytes, although the pane's text has
// passed through UTF-8 and LF line ends.
TEST_P(RawSave, KeepsTheFilesBytesAndCharacterSet) {
  const RawSaveCase& c = GetParam();
  const std::string source = Put("Inbox/A.ML0", c.file);
  viewer.LoadMessageList(true);
  // Both settings are made before the message is shown, because showing it is what turns the raw
  // view on.
  St().PData[PD::ViewerOriginalHeaders] = St().PData[PD::ViewerOriginalRaw] = "1";
  MessageDisplay display{viewer};
  display.ShowListItem(viewer.FindListItem("A.ML0"));
  ASSERT_TRUE(display.chkRaw);
  std::string shown = ReplaceAll(display.pane.text, "\r\n", "\n");
  // Cuts at the last "na", the start of the accented body line, and puts the edit in place of all
  // that follows. In the Latin-1 message the line "body" goes as well.
  if (!c.edited.empty()) shown = shown.substr(0, shown.rfind("na")) + c.edited + "\n";
  display.pane.text = shown;
  const std::string target = c.saveAs ? (fx.dir.path() / "copy.txt").string() : source;
  fx.ui.fileAnswers = {target};
  SaveShownMessage(viewer, display, c.saveAs);
  EXPECT_EQ(test::FileText(target), c.expected);
  // With "Save As" the stored message must keep its old content even when the pane was edited.
  EXPECT_EQ(test::FileText(source), c.saveAs || c.edited.empty() ? c.file : c.expected);
  EXPECT_EQ(fx.ui.Count("MsgBox"), 0);
}

// Ends in the middle of a word, so each message can add the accented letter in its own character
// set: one byte E9 in Latin-1, two bytes C3 A9 in UTF-8.
const std::string kRawHead = "From POP3-Server@host Tue Dec 05 14:07:09 2023\r\nSubject: caf";
const std::string kLatin1 =
    kRawHead + "\xE9\r\nContent-Type: text/plain; charset=ISO-8859-1\r\n\r\nna\xEFve\nbody\r\n";
const std::string kUtf8 =
    kRawHead + "\xC3\xA9\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\nna\xC3\xAFve\r\n";
// No Content-Type line here. The byte E9 followed by CR is not valid UTF-8, and that is how the
// character set is found.
const std::string kUnnamed = kRawHead + "\xE9\r\n\r\nna\xEFve\r\n";
const std::string kEdit = "new \xC3\xA9";  // the edit as the pane holds it: UTF-8

// Cuts the stored bytes where the test cuts the pane's text. Going to LF first and then to CRLF
// keeps an existing CRLF from turning into CR CR LF.
std::string EditedCrLf(const std::string& file, const std::string& line) {
  const std::string before = ReplaceAll(file.substr(0, file.rfind("na")), "\r\n", "\n");
  return ReplaceAll(before, "\n", "\r\n") + line + "\r\n";
}

// The edit enters as UTF-8 and must leave in the message's set: C3 A9 becomes E9 for Latin-1 and
// stays as it is for UTF-8. The accented subject, which the user did not touch, has to survive
// too. The euro sign takes three bytes in the pane and becomes a single "?".
INSTANTIATE_TEST_SUITE_P(
    Messages, RawSave,
    ::testing::Values(
        RawSaveCase{"Latin1UnchangedSave", kLatin1, "", false, kLatin1},
        RawSaveCase{"Latin1UnchangedSaveAs", kLatin1, "", true, kLatin1},
        RawSaveCase{"Latin1EditedSave", kLatin1, kEdit, false, EditedCrLf(kLatin1, "new \xE9")},
        RawSaveCase{"Latin1EditedSaveAs", kLatin1, kEdit, true, EditedCrLf(kLatin1, "new \xE9")},
        RawSaveCase{"Utf8UnchangedSave", kUtf8, "", false, kUtf8},
        RawSaveCase{"Utf8UnchangedSaveAs", kUtf8, "", true, kUtf8},
        RawSaveCase{"Utf8EditedSave", kUtf8, kEdit, false, EditedCrLf(kUtf8, kEdit)},
        RawSaveCase{"Utf8EditedSaveAs", kUtf8, kEdit, true, EditedCrLf(kUtf8, kEdit)},
        // Without a charset parameter the bytes tell: these are not UTF-8.
        RawSaveCase{"UnnamedLatin1Edited", kUnnamed, kEdit, false,
                    EditedCrLf(kUnnamed, "new \xE9")},
        // A character the message's character set cannot hold becomes "?".
        RawSaveCase{"Latin1EditedBeyondItsSet", kLatin1, "euro \xE2\x82\xAC", false,
                    EditedCrLf(kLatin1, "euro ?")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileCmdTest, ClipboardLoadSaveAndAppend) {
  clip.text = "kept";
  ClipboardFileCommand(0);  // cancelled
  EXPECT_EQ(clip.text, "kept");
  const fs::path file = fx.dir.Write("clip.txt", "from file\r\n");
  fx.ui.fileAnswers = {file.string()};
  ClipboardFileCommand(0);
  EXPECT_EQ(clip.text, "from file\r\n");
  // Two answers for two commands. Entry 1 writes the clipboard over the file, leaving one line,
  // and entry 2 appends the same text, which gives the line twice.
  fx.ui.fileAnswers = {file.string(), file.string()};
  ClipboardFileCommand(1);
  ClipboardFileCommand(2);
  EXPECT_EQ(test::FileText(file), "from file\r\nfrom file\r\n");
  EXPECT_EQ(St().PData[PD::LastTextFile], file.string());
}

TEST_F(FileCmdTest, NewFolderBareNameGoesBelowTheRootAndRenameCancelShowsTheInbox) {
  fs::create_directories(root + "/Sub");
  Current() = root + "/Sub";
  // Used in order: a bare name goes below the root although "Sub" is current, a full path is taken
  // as it stands, and the repeated "Made" meets an existing folder.
  fx.ui.inputAnswers = {{true, "Made"}, {true, root + "/Sub/Deeper"}, {true, "Made"}};
  FolderCommand(viewer, 0);
  FolderCommand(viewer, 0);
  EXPECT_TRUE(fs::is_directory(root + "/Made"));
  EXPECT_TRUE(fs::is_directory(root + "/Sub/Deeper"));
  FolderCommand(viewer, 0);  // exists: the error is told
  EXPECT_EQ(fx.ui.Count("MsgBox"), 1);

  Current() = root + "/Made";
  // Cancelling the rename leaves the folder on disk but still moves the view to the Inbox.
  fx.ui.inputAnswers = {{false, ""}};
  FolderCommand(viewer, 1);
  EXPECT_EQ(Current(), root + "/Inbox");
  EXPECT_TRUE(fs::is_directory(root + "/Made"));

  Current() = root + "/Made";
  fx.ui.inputAnswers = {{true, "Renamed"}};
  FolderCommand(viewer, 1);
  EXPECT_TRUE(fs::is_directory(root + "/Renamed"));
  EXPECT_FALSE(fs::exists(root + "/Made"));
  // The tree is searched by the path in upper case; a result of 0 or more means that the renamed
  // folder has its node.
  EXPECT_GE(viewer.trvFolder.Find(Upper(root + "/Renamed")), 0);
}

TEST_F(FileCmdTest, ProtectedFoldersAreRefusedAndAFullFolderKeepsItsIndex) {
  fs::create_directories(root + "/Trash/Spam");
  // The lower-case "/inbox" shows that case is ignored when protected folders are recognised. Two
  // folders times two commands, delete (2) and rename (1), make the four boxes counted below; no
  // input box means the refusal comes before a new name is asked for.
  for (const char* f : {"/inbox", "/Trash"}) {
    Current() = root + f;
    FolderCommand(viewer, 2);
    FolderCommand(viewer, 1);
  }
  EXPECT_EQ(fx.ui.Count("MsgBox"), 4);
  EXPECT_EQ(fx.ui.asked.back().text, "T481");
  EXPECT_EQ(fx.ui.Count("InputBox"), 0);

  // A subfolder of the trash is not protected.
  Put("Full/A.ML0", Message("a"));
  // An index file beside a message: the delete must find the folder in use before it removes the
  // index, or the refused folder would be left without one.
  Put("Full/ZVL2NEW.IDX", "x\r\n");
  Current() = root + "/Full";
  FolderCommand(viewer, 2);
  EXPECT_EQ(fx.ui.asked.back().text, "T486");
  EXPECT_TRUE(fs::exists(root + "/Full/ZVL2NEW.IDX"));
  Current() = root + "/Trash/Spam";
  // A folder holding nothing but an index file counts as empty and goes together with it. No box
  // is added, so the total stays at 5.
  Put("Trash/Spam/ZVL2Mail.IDX", "x");
  FolderCommand(viewer, 2);
  EXPECT_FALSE(fs::exists(root + "/Trash/Spam"));
  EXPECT_EQ(Current(), root + "/Inbox");
  EXPECT_EQ(fx.ui.Count("MsgBox"), 5);
}

// Positions count from 0. From 1 the next match in "abc ABC" is at 4; from 5 nothing follows, so
// the result is npos, or 0 with wrapping. An empty search text is not found even with wrapping,
// and a start beyond the end still wraps.
TEST(FindInPane, IgnoresCaseAndWrapsOnlyWhenAsked) {
  EXPECT_EQ(FindInPane("abc ABC", "abc", 1, false), 4u);
  EXPECT_EQ(FindInPane("abc ABC", "abc", 5, false), std::string::npos);
  EXPECT_EQ(FindInPane("abc ABC", "abc", 5, true), 0u);
  EXPECT_EQ(FindInPane("abc", "", 0, true), std::string::npos);
  EXPECT_EQ(FindInPane("abc", "c", 99, true), 2u);
}

TEST_F(FileCmdTest, FindInMessagesGoesOnFromTheSelectedRowAndWraps) {
  auto file = [](const std::string& body) {
    return "From x\r\nSubject: s\r\n\r\n" + body + "\r\n";
  };
  Put("Inbox/A.ML0", file("a Needle"));
  Put("Inbox/B.ML0", file("nothing"));
  // Holds the search text too, but must be passed over because of its file type.
  Put("Inbox/C.bin", "needle in a file that is not searched");
  Put("Inbox/D.TXT", "the needle twice: needle");
  viewer.LoadMessageList(true);
  MessageDisplay display{viewer};
  viewer.lstMail.SelectOnly(viewer.FindListItem("A.ML0"));
  // Carries the position from one call to the next: each successful search stores its match here
  // and the following one goes on from it.
  std::size_t at = 0;
  ASSERT_TRUE(FindInMessages(viewer, display, "NEEDLE", at));
  EXPECT_EQ(viewer.lstMail.Row(viewer.lstMail.Selected()).key, "D.TXT");
  EXPECT_EQ(display.pane.text.substr(at, 6), "needle");
  // Again: first the shown message's next occurrence, then on past the last row.
  const std::size_t first = at;
  ASSERT_TRUE(FindInMessages(viewer, display, "NEEDLE", at));
  EXPECT_GT(at, first);
  // The second "needle" of D.TXT is used up and no later row matches, so the search starts over at
  // the top and reaches A.ML0.
  ASSERT_TRUE(FindInMessages(viewer, display, "NEEDLE", at));
  EXPECT_EQ(viewer.lstMail.Row(viewer.lstMail.Selected()).key, "A.ML0");
  // A text found nowhere has to end the search after one round instead of wrapping for ever.
  EXPECT_FALSE(FindInMessages(viewer, display, "absent", at));
}

}  // namespace
}  // namespace zvl
