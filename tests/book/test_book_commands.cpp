/*
 * Runs the commands of a book window's disk menu through MnuDiskClick, and some of the functions
 * behind them directly, on files in the test's own folder. A test scripts the user's answers in ui
 * before the click, and ui.asked then holds the dialogs in the order they came. Results are
 * checked in three places: the document, the files on disk and St().BookPaths, where the window
 * under test has slot 0 and other slots stand for other open books. Expected texts such as "L110"
 * name the language text by its number.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "book/book_commands.h"
#include "book/book_file.h"
#include "book/book_fixture.h"
#include "platform/recording_printer.h"

namespace zvl {
namespace {

using test::kBookHead;

class BookCommandsTest : public ::testing::Test, public test::BookFixture {
 public:
  // A saved book in the folder, open in the window.
  std::string OpenSaved(const std::string& name, const std::string& text = "saved") {
    doc.rtbMessage = text;
    std::string path = Path(name);
    SetPath(path);
    EXPECT_TRUE(SaveBook(doc, path, 0));
    // Forgets dialogs from the preparation, so that a test sees just those of its own command.
    ui.asked.clear();
    return path;
  }
};

struct FreeNameCase {
  const char* label;
  const char* path;                   // in the test folder
  std::vector<const char*> existing;  // files made first
  const char* expected;
};
// GoogleTest finds this by argument type and prints the label for a parameter. It has to stay in
// the namespace of the struct.
void PrintTo(const FreeNameCase& c, std::ostream* os) { *os << c.label; }

class NextFreeBookNameTest : public ::testing::TestWithParam<FreeNameCase>,
                             public test::BookFixture {};

TEST_P(NextFreeBookNameTest, Name) {
  const auto& c = GetParam();
  // The content does not matter, since a name counts as taken as soon as the file exists.
  for (const char* name : c.existing) dir.Write(name, "x");
  EXPECT_EQ(NextFreeBookName(Path(c.path)), Path(c.expected));
}

std::vector<const char*> LetterBooks() {
  // The cases hold bare pointers into these strings, so the list must live as long as the program.
  // It is filled completely before the first pointer is taken, as growing it later could move the
  // strings.
  static std::vector<std::string> names;
  if (names.empty()) {
    names.push_back("letter.BK");
    for (int n = 1; n <= 99; ++n)
      names.push_back("letter_" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".BK");
  }
  std::vector<const char*> out;
  for (const auto& n : names) out.push_back(n.c_str());
  return out;
}

// The rule behind the cases: a template extension becomes .BK, a missing one is added and another
// one is kept. Digits at the end of the name go, together with the underscore before them, and a
// name with nothing left becomes "book". If the result is taken, whatever the case of its letters,
// numbers of at least two digits are tried from _01 upwards, so _99 is followed by _100.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextFreeBookNameTest,
    ::testing::Values(
        FreeNameCase{"template_in_empty_folder", "letter7.TBK", {}, "letter.BK"},
        FreeNameCase{"first_number_after_taken", "letter7.TBK", {"letter.BK"}, "letter_01.BK"},
        FreeNameCase{"taken_in_other_case", "letter7.tbk", {"LETTER.bk"}, "letter_01.BK"},
        FreeNameCase{"after_99_comes_100", "letter7.TBK", LetterBooks(), "letter_100.BK"},
        FreeNameCase{"numbered_book_back_to_plain", "book_07.BK", {}, "book.BK"},
        FreeNameCase{"all_digits_use_book", "2000.BK", {"book.BK"}, "book_01.BK"},
        FreeNameCase{"no_extension_gets_bk", "notes", {}, "notes.BK"},
        FreeNameCase{"other_extension_kept", "notes.txt", {"notes.txt"}, "notes_01.txt"}));

TEST_F(BookCommandsTest, OpenAsksToSaveChangesYesNoAndCancel) {
  St().Cnf[CnfSec::Books][CnfBooks::PromptToSave] = "1";
  std::string path = OpenSaved("a.BK");
  dir.Write("b.BK", kBookHead + "---Text\r\nbook b");
  struct Row {
    int answer;
    bool saved, opened;
  };
  // Cancel stops before the file dialog, No opens the other book and loses the change, and Yes
  // writes the change first and then opens.
  for (Row r :
       {Row{mb::Cancel, false, false}, Row{mb::No, false, true}, Row{mb::Yes, true, true}}) {
    // An earlier row may have switched the window to b.BK, so the path is set back.
    SetPath(path);
    doc.rtbMessage = "changed";
    doc.dirty = true;
    ui.asked.clear();
    ui.msgBoxAnswers = {r.answer};
    ui.fileAnswers = {Path("b.BK")};
    MnuDiskClick(doc, disk::Open);
    ASSERT_GE(ui.asked.size(), 1u);
    EXPECT_EQ(ui.asked[0].text, "L119");
    EXPECT_EQ(ui.asked[0].title, path);
    EXPECT_EQ(dir.Read("a.BK").find("changed") != std::string::npos, r.saved) << r.answer;
    EXPECT_EQ(ui.Count("ChooseFile"), r.opened ? 1 : 0);
    EXPECT_EQ(doc.rtbMessage, r.opened ? "book b" : "changed");
    EXPECT_EQ(St().BookPaths[0], r.opened ? Path("b.BK") : path);
    // Restores the file on disk, so that "changed" found there in the next row can only come from
    // that row's own save.
    dir.Write("a.BK", kBookHead + "---Text\r\nsaved");
  }
}

TEST_F(BookCommandsTest, SaveAsTemplateWritesTheTemplateAndKeepsTheBookTwin) {
  OpenSaved("a.BK");
  // The template x.TBK would give this window the path x.BK, which another window already has in
  // different letter case. The command must refuse before it writes anything.
  St().BookPaths[3] = Path("X.bk");
  ui.fileAnswers = {Path("x.TBK")};
  MnuDiskClick(doc, disk::SaveAsTemplate);
  EXPECT_EQ(Shown(), std::vector<std::string>{"L110"});
  EXPECT_FALSE(std::filesystem::exists(Path("x.TBK")));
  EXPECT_EQ(St().BookPaths[0], Path("a.BK"));

  // With the other window's path gone, the same answer works: the template is written and the
  // window carries on under the book name beside it.
  St().BookPaths[3].clear();
  ui.asked.clear();
  ui.fileAnswers = {Path("x.TBK")};
  MnuDiskClick(doc, disk::SaveAsTemplate);
  EXPECT_EQ(ui.asked.at(0).kind, "ChooseFile");
  EXPECT_EQ(dir.Read("x.TBK").substr(0, 12), "ZVL2_MSGBOOK");
  EXPECT_EQ(St().BookPaths[0], Path("x.BK"));
  EXPECT_EQ(doc.lblStat, "L112 " + Path("x.TBK"));
  EXPECT_EQ(doc.caption, "x - L121");
}

TEST_F(BookCommandsTest, SaveAsThatFailsKeepsTheSaveErrorAndTakesTheNewPath) {
  OpenSaved("a.BK");
  std::string target = Path("missing-folder/b.BK");
  ui.fileAnswers = {target};
  MnuDiskClick(doc, disk::SaveAs);
  // The folder does not exist, so the write fails. The path has changed all the same, and the
  // status line must still show the failure.
  EXPECT_EQ(doc.lblStat, "L82 " + target);
  EXPECT_EQ(St().BookPaths[0], target);
}

TEST_F(BookCommandsTest, NameAsRenamesWithoutWritingOrRefuses) {
  std::string path = OpenSaved("a.BK");
  St().BookPaths[5] = Path("taken.BK");
  struct Row {
    const char* answer;
    const char* message;  // nullptr: renamed
    const char* newName;
  };
  // A bare name gets .BK and stays in the book's folder. A template extension is refused in any
  // letter case, "TAKEN" collides with the book open in slot 5, and another extension is kept.
  for (Row r : {Row{"report", nullptr, "report.BK"}, Row{"old.tbk", "L115", nullptr},
                Row{"TAKEN", "L110", nullptr}, Row{"notes.txt", nullptr, "notes.txt"}}) {
    SetPath(path);
    doc.dirty = false;
    ui.asked.clear();
    ui.inputAnswers = {{true, r.answer}};
    MnuDiskClick(doc, disk::NameAs);
    EXPECT_EQ(ui.asked.at(0).kind, "InputBox");
    if (r.message) {
      EXPECT_EQ(Shown(), std::vector<std::string>{r.message}) << r.answer;
      EXPECT_EQ(St().BookPaths[0], path);
      EXPECT_FALSE(doc.dirty);
    } else {
      EXPECT_EQ(St().BookPaths[0], Path(r.newName));
      EXPECT_EQ(doc.lblStat, "L116 " + Path(r.newName));
      // Nothing has been written under the new name yet, so the book counts as changed. A refusal
      // leaves the mark and the path as they were.
      EXPECT_TRUE(doc.dirty);
      EXPECT_FALSE(std::filesystem::exists(Path(r.newName)));
    }
  }
}

TEST_F(BookCommandsTest, ReOpenOfABookNeverSavedSaysFileNotFound) {
  SetPath(Path("never.BK"));
  MnuDiskClick(doc, disk::ReOpen);
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_EQ(ui.asked[0].text, "L66\r" + Path("never.BK"));
  EXPECT_EQ(ui.asked[0].title, "L66");
}

TEST_F(BookCommandsTest, OpeningATemplateGivesTheWindowABookPath) {
  dir.Write("Default.TBK", kBookHead + "---Text\r\ntemplate");
  ASSERT_TRUE(OpenBook(doc, Path("Default.TBK")));
  EXPECT_EQ(St().BookPaths[0], Path("Default.BK"));
  EXPECT_EQ(doc.lblStat, Path("Default.TBK") + " L125 Default.BK");
  EXPECT_EQ(doc.rtbMessage, "template");
  // Opening a template must not write to it, because the window saves under the book path from now
  // on.
  EXPECT_EQ(dir.Read("Default.TBK"), kBookHead + "---Text\r\ntemplate");

  // Thirteen empty lines fill cells 0 to 12, which puts "True" into cell 13. As Auto.BK is already
  // taken, the window gets the next free name.
  dir.Write("Auto.TBK", kBookHead + "-=-BKData\r\n" + std::string(13, '\n') +
                            "True\r\n=====_End_Part_=====\r\n" + "---Text\r\n");
  dir.Write("Auto.BK", "taken");
  ASSERT_TRUE(OpenBook(doc, Path("Auto.TBK")));
  EXPECT_EQ(doc.BKData[13], "True");
  EXPECT_EQ(St().BookPaths[0], Path("Auto_01.BK"));
}

TEST_F(BookCommandsTest, OpeningAnUnreadableBookKeepsPathAndRecord) {
  // The file is parsed before anything in the window is replaced, so a bad one leaves the path,
  // text and caption alone.
  std::string path = OpenSaved("a.BK", "mine");
  dir.Write("bad.BK", "not a book");
  EXPECT_FALSE(OpenBook(doc, Path("bad.BK")));
  EXPECT_EQ(St().BookPaths[0], path);
  EXPECT_EQ(doc.rtbMessage, "mine");
  EXPECT_EQ(doc.caption, "a - L121");
}

TEST_F(BookCommandsTest, LoadAndInsertTextIntoThePlainBoxTakeOnlyWhatFits) {
  doc.plainActive = true;
  // Cell 6 marks a book whose text is in the plain box, in step with plainActive above. That box
  // holds 31035 characters, so 40000 are cut with message L104.
  doc.BKData[6] = "True";
  dir.Write("big.txt", std::string(40000, 'b'));
  ui.fileAnswers = {Path("big.txt")};
  MnuDiskClick(doc, disk::LoadText);
  EXPECT_EQ(Shown(), std::vector<std::string>{"L104"});
  EXPECT_EQ(doc.txtMessage.size(), 31035u);
  EXPECT_EQ(St().PData[PD::LastTextFile], Path("big.txt"));

  // 2000 characters are there already, which leaves room for 31035 - 2000 = 29035 of the 30000.
  // They go in at position 1000, and the cursor ends up behind them at 30035.
  doc.txtMessage = std::string(2000, 'a');
  doc.selStart = 1000;
  dir.Write("mid.txt", std::string(30000, 'm'));
  ui.asked.clear();
  ui.fileAnswers = {Path("mid.txt")};
  MnuDiskClick(doc, disk::InsertText);
  EXPECT_EQ(ui.Count("MsgBox"), 1);
  EXPECT_EQ(doc.txtMessage.size(), 31035u);
  EXPECT_EQ(doc.txtMessage.substr(995, 10), "aaaaammmmm");
  EXPECT_EQ(doc.selStart, 1000u + 29035u);
}

// The limit counts characters: 20000 accented ones (40000 bytes) fit whole.
TEST_F(BookCommandsTest, LoadTextIntoThePlainBoxCountsCharactersNotBytes) {
  doc.plainActive = true;
  doc.BKData[6] = "True";
  std::string accented;
  for (int i = 0; i < 20000; ++i) accented += "\xC3\xA9";
  dir.Write("accented.txt", accented);
  ui.fileAnswers = {Path("accented.txt")};
  MnuDiskClick(doc, disk::LoadText);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(doc.txtMessage, accented);
}

TEST_F(BookCommandsTest, InsertTextReplacesTheSelectionAndGivesCrLf) {
  doc.rtbMessage = "one TWO three";
  doc.selStart = 4;
  doc.selLength = 3;
  // One lone LF and one lone CR, both of which must become CR LF in the text.
  dir.Write("t.txt", "2\nlines\r");
  std::string error;
  ASSERT_TRUE(LoadTextFile(doc, Path("t.txt"), error));
  EXPECT_EQ(doc.rtbMessage, "one 2\r\nlines\r\n three");
  EXPECT_FALSE(LoadTextFile(doc, Path("none.txt"), error));
  ui.fileAnswers = {Path("none.txt")};
  MnuDiskClick(doc, disk::InsertText);
  // The message starts with L0 and a line break, and the reason follows. That part is left open
  // here because its wording is not fixed by the test.
  EXPECT_EQ(ui.asked.back().text.rfind("L0\r", 0), 0u);
}

TEST_F(BookCommandsTest, SaveTextAsWritesExactlyTheTextsBytes) {
  doc.rtbMessage = "abc";
  // The old content is longer than the new text, so anything left of it would show. The file must
  // end up without a heading or an added line break.
  dir.Write("out.txt", "a longer old text");
  ui.fileAnswers = {Path("out.txt")};
  MnuDiskClick(doc, disk::SaveTextAs);
  EXPECT_EQ(dir.Read("out.txt"), "abc");
  EXPECT_EQ(doc.lblStat, "L118 " + Path("out.txt"));
  EXPECT_EQ(St().PData[PD::LastTextFile], Path("out.txt"));
}

TEST_F(BookCommandsTest, PrintTextPrintsTheSelectionOrTheWholeTextOfEitherBox) {
  RecordingPrinter printer;
  doc.printer = &printer;
  SetPath(Path("p.BK"));
  doc.txtMessage = "plain text";
  doc.plainActive = true;
  MnuDiskClick(doc, disk::PrintText);
  // Position 6 with length 4 picks "text" out of "plain text". The first click had no selection
  // and printed everything.
  doc.selStart = 6;
  doc.selLength = 4;
  MnuDiskClick(doc, disk::PrintText);
  ASSERT_EQ(printer.printed.size(), 2u);
  EXPECT_EQ(printer.printed[0].text, "plain text");
  EXPECT_EQ(printer.printed[0].title, "p.BK");
  EXPECT_EQ(printer.printed[1].text, "text");
  // The printer's own reason must reach the user behind the general error text.
  printer.failWith = "out of paper";
  MnuDiskClick(doc, disk::PrintText);
  EXPECT_EQ(Shown(), std::vector<std::string>{"L0\rout of paper"});
}

// With no printer to print on, Print Text says so in the user's language.
TEST_F(BookCommandsTest, PrintTextWithoutAPrinterSaysSo) {
  St().LangText[810] = "L810";
  doc.rtbMessage = "text";
  MnuDiskClick(doc, disk::PrintText);  // the window gave none
  RecordingPrinter printer;
  printer.available = false;  // a system without a printer
  doc.printer = &printer;
  MnuDiskClick(doc, disk::PrintText);
  EXPECT_TRUE(printer.printed.empty());
  // A window without a printer and a printer that is not available lead to the same message, once
  // per click.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"L0\rL810", "L0\rL810"}));
}

TEST_F(BookCommandsTest, SaveAndCloseSavesThenAsksTheWindowToClose) {
  std::string path = OpenSaved("a.BK");
  doc.rtbMessage = "last words";
  MnuDiskClick(doc, disk::SaveAndClose);
  // The text is the last section of a book file, so the ten letters of "last words" must be its
  // last ten bytes.
  EXPECT_EQ(dir.Read("a.BK").substr(dir.Read("a.BK").size() - 10), "last words");
  EXPECT_EQ(listener.closes, 1);
  MnuDiskClick(doc, disk::Close);
  EXPECT_EQ(listener.closes, 2);
}

TEST_F(BookCommandsTest, FileMenuCommitsAnOpenHopEditorFirst) {
  SetPath(Path("h.BK"));
  doc.lstRemailers = {"alpha", ""};
  doc.lstRemailersIndex = 0;
  UpdateHopEditor(doc, "", 0);
  doc.fraRemEditVisible = true;
  // Typed into the open editor but not yet stored with the hop. Any command of this menu that
  // skipped the commit would save the book without it.
  doc.txtHeaders2 = "Latent-Time: 1:00";
  MnuDiskClick(doc, disk::Save);
  EXPECT_FALSE(doc.fraRemEditVisible);
  EXPECT_EQ(doc.RemDirect[0], "Latent-Time: 1:00\r\n");
  // A line break inside a directive is stored as "&&", which keeps the directives of one hop on
  // one line.
  EXPECT_NE(dir.Read("h.BK").find("Latent-Time: 1:00&&"), std::string::npos);
}

}  // namespace
}  // namespace zvl
