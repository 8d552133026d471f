/*
 * Drives the attachment controls of an open book window: list lines, list buttons, menu switches,
 * archive choices and browse buttons. The fixture opens a saved book in slot 0; a test writes
 * document fields, calls a handler on the window and reads the fields back. Message boxes and
 * dialogs take answers from queues in ui, so these must be queued in the order of the questions.
 * The list keeps an empty end line that the attachment count leaves out.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "bookwin/attachments.h"
#include "bookwin/bookwin_fixture.h"
#include "bookwin/header_fields.h"

namespace zvl {
namespace {

class AttachmentsTest : public ::testing::Test, public test::BookWinFixture {
 public:
  // d and f refer into the window, so w must stay declared before them: members are initialised in
  // declaration order. Texts become L plus their number, which lets a check name a message by
  // number.
  AttachmentsTest() : w(Open(0, SaveBookFile("a.BK"))), d(*w->doc), f(w->fields) {
    for (int n : {65, 66, 67, 95, 413, 573}) St().LangText[n] = "L" + std::to_string(n);
  }
  // A file that exists, under a name of `length` characters in all.
  std::string FileOfLength(std::size_t length) {
    std::string path = Path("");
    // The length includes the folder prefix and the subtraction is unsigned, so length must exceed
    // the prefix size. With a prefix of 20 characters, a length of 70 appends 50 letters.
    path += std::string(length - path.size(), 'f');
    std::ofstream(path) << "x";
    return path;
  }
  void Add(const std::string& path, int encoding, int button = 0) {
    d.txtAttach = path;
    d.cboEncode = encoding;
    CmdAttachClick(*w, button);
  }
  std::unique_ptr<test::RecordingBookWindow> w;
  BookDocument& d;
  BookFieldsState& f;
};

TEST(AttachmentLine, PadsShortPathsToSixtyAndSpacesLongOnes) {
  struct Row {
    const char* name;
    std::string path;
    std::string expected;
  };
  // These lengths sit where the two rules meet: 54 + 6 and 55 + 5 blanks both reach 60, and beyond
  // that the gap stays at five.
  const std::string p54(54, 'p'), p55(55, 'p');
  const Row rows[] = {
      {"8 characters", "/a/b.txt", "/a/b.txt" + std::string(52, ' ') + "Encode: Base64"},
      {"54 characters", p54, p54 + std::string(6, ' ') + "Encode: Base64"},
      {"55 characters", p55, p55 + "     Encode: Base64"},
      {"accented letters count once", "/\xC3\xA9.txt",
       "/\xC3\xA9.txt" + std::string(54, ' ') + "Encode: Base64"},
  };
  // The accented path has 6 characters in 7 bytes, so it needs 54 blanks; counting bytes would
  // give 53.
  for (const Row& r : rows) {
    EXPECT_EQ(AttachmentLine(r.path, "Base64"), r.expected) << r.name;
    std::string path, encoding;
    ASSERT_TRUE(ParseAttachmentLine(r.expected, path, encoding)) << r.name;
    EXPECT_EQ(path, r.path) << r.name;
    EXPECT_EQ(encoding, "Base64") << r.name;
  }
  std::string path, encoding;
  EXPECT_FALSE(ParseAttachmentLine("no mark here", path, encoding));
  EXPECT_FALSE(ParseAttachmentLine("x   Encode: lower mark has three blanks", path, encoding));
}

TEST_F(AttachmentsTest, AddThenClickGivesBackPathAndEncoding) {
  // 70 characters take the long form, hence exactly five blanks in the expected line. The blanks
  // around the path must be trimmed before it is listed.
  const std::string path = FileOfLength(70);
  Add("  " + path + " ", 6);
  ASSERT_EQ(d.lstAttach, (std::vector<std::string>{path + "     Encode: Base64", ""}));
  EXPECT_EQ(f.lstAttachIndex, 1) << "the end line stays selected";
  EXPECT_EQ(d.lblAttach, "L122: 1");
  d.txtAttach.clear();
  d.cboEncode = 0;
  f.lstAttachIndex = 0;
  LstAttachClick(*w);
  EXPECT_EQ(d.txtAttach, path);
  EXPECT_EQ(d.cboEncode, 6);
  d.lstAttach[0] = path + "     Encode: Unknown";
  LstAttachClick(*w);
  EXPECT_EQ(d.cboEncode, 6) << "an encoding not in the list changes no entry";
}

TEST_F(AttachmentsTest, SetRemoveAndClear) {
  const std::string a = FileOfLength(60), b = FileOfLength(61);
  Add(a, 0);
  f.lstAttachIndex = 0;
  Add(b, 7, 1);
  EXPECT_EQ(d.lstAttach, (std::vector<std::string>{AttachmentLine(b, "UUEncode"), ""}))
      << "Set replaces";
  // With one attachment listed, index 1 is the end line; the add below moves that line to index 2.
  f.lstAttachIndex = 1;
  Add(a, 0, 1);
  EXPECT_EQ(d.AttachmentCount(), 2) << "Set on the end line adds";
  EXPECT_EQ(d.lstAttach[1], AttachmentLine(a, "MIME Auto"));
  f.lstAttachIndex = 2;
  CmdAttachClick(*w, 2);
  EXPECT_EQ(d.AttachmentCount(), 2) << "Remove on the end line does nothing";
  f.lstAttachIndex = 0;
  CmdAttachClick(*w, 2);
  EXPECT_EQ(d.lstAttach, (std::vector<std::string>{AttachmentLine(a, "MIME Auto"), ""}));
  d.txtAttach = "x";
  d.cboEncode = 4;
  d.dirty = false;
  CmdAttachClick(*w, 3);
  EXPECT_EQ(d.lstAttach, std::vector<std::string>{""});
  EXPECT_EQ(d.txtAttach, "");
  EXPECT_EQ(d.cboEncode, 0);
  EXPECT_EQ(d.lblAttach, "");
  EXPECT_FALSE(d.dirty) << "the buttons leave BookChanged alone";
}

TEST_F(AttachmentsTest, AMissingFileAsksAndAFullListOrEmptyPathAddsNothing) {
  // Cancel answers the first missing file and OK the second. A blank path or a full list must
  // raise no question, as the total of boxes stays at two.
  ui.msgBoxAnswers = {mb::Cancel, mb::OK};
  Add(Path("missing"), 0);
  EXPECT_EQ(d.AttachmentCount(), 0);
  EXPECT_EQ(Shown(), std::vector<std::string>{"L65"});
  Add(Path("missing"), 0);
  EXPECT_EQ(d.AttachmentCount(), 1) << "OK lists it anyway";
  Add("   ", 0);
  EXPECT_EQ(d.AttachmentCount(), 1);
  // An existing file is listed without a question, so the loop can fill the list from 1 to 49.
  const std::string path = FileOfLength(50);
  while (d.AttachmentCount() < 49) Add(path, 0);
  Add(path, 0);
  EXPECT_EQ(d.AttachmentCount(), 49) << "49 attachments at most";
  EXPECT_EQ(Shown().size(), 2u);
}

TEST_F(AttachmentsTest, TextEncodingsExcludeEachOtherWithoutMarkingTheBook) {
  d.dirty = false;
  // Item 1 goes on, then item 0 goes on and turns 1 off, and a second click on 0 leaves both off.
  // BKData cells 16 and 17 follow as text.
  MnuTextEncClick(*w, 1);
  MnuTextEncClick(*w, 0);
  EXPECT_EQ(d.mnuTextEnc, (std::array<bool, 2>{true, false}));
  EXPECT_EQ(d.BKData[16] + d.BKData[17], "TrueFalse");
  MnuTextEncClick(*w, 0);
  EXPECT_EQ(d.mnuTextEnc, (std::array<bool, 2>{false, false}));
  EXPECT_EQ(d.BKData[16] + d.BKData[17], "FalseFalse");
  EXPECT_FALSE(d.dirty);
}

TEST_F(AttachmentsTest, ShowAttachmentInSubjectAsksOnlyWhenSwitchedOn) {
  ui.msgBoxAnswers = {mb::Cancel, mb::OK};
  MnuAttSubjectClick(*w);
  EXPECT_FALSE(d.mnuAttSubject);
  EXPECT_EQ(d.BKData[19], "False");
  MnuAttSubjectClick(*w);
  EXPECT_TRUE(d.mnuAttSubject);
  EXPECT_EQ(d.BKData[19], "True");
  // Switching off needs no answer; the first two clicks have used both.
  MnuAttSubjectClick(*w);
  EXPECT_FALSE(d.mnuAttSubject);
  EXPECT_EQ(Shown().size(), 2u);
}

TEST_F(AttachmentsTest, ArchiveChoicesSetTheirControls) {
  struct Row {
    int choice;
    bool folderInFront, fileEnabled, browseEnabled;
  };
  // The last row leaves the folder box in front, which gives the later check with choice 9 a state
  // to keep.
  const Row rows[] = {{5, false, true, true}, {1, false, false, false}, {3, true, false, true},
                      {6, false, true, true}, {0, false, false, false}, {4, true, false, true}};
  for (const Row& r : rows) {
    d.dirty = false;
    d.cboArcType = r.choice;
    d.CboArcTypeChange();
    EXPECT_EQ(d.cboArchiveInFront, r.folderInFront) << r.choice;
    EXPECT_EQ(d.txtArchiveEnabled, r.fileEnabled) << r.choice;
    EXPECT_EQ(d.cmdBrowseArchiveEnabled, r.browseEnabled) << r.choice;
    EXPECT_TRUE(d.dirty);
  }
  d.cboArcType = 9;
  d.CboArcTypeChange();
  EXPECT_TRUE(d.cboArchiveInFront) << "a choice outside the list changes no control";
  d.chkSplit = 1;
  d.txtSplit = "60000";
  d.ChkSplitClick();
  EXPECT_TRUE(d.txtSplitEnabled);
  d.chkSplit = 0;
  d.ChkSplitClick();
  EXPECT_FALSE(d.txtSplitEnabled);
  EXPECT_EQ(d.txtSplit, "60000");
}

TEST_F(AttachmentsTest, BrowseFillsTheBoxOfTheChoiceAndACancelLeavesIt) {
  d.cboArcType = 5;
  d.txtArchive = " /old/log.txt ";
  // An empty answer is a cancelled dialog. The name offered is the last part of the old path,
  // without its outer blanks.
  ui.fileAnswers = {"", "/new/log.txt"};
  CmdBrowseClick(*w, 0);
  EXPECT_EQ(d.txtArchive, " /old/log.txt ");
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_EQ(ui.asked[0].text, "log.txt");
  EXPECT_EQ(ui.asked[0].title, "L67");
  CmdBrowseClick(*w, 0);
  EXPECT_EQ(d.txtArchive, "/new/log.txt");
  d.cboArcType = 3;
  ui.folderAnswers = {Path("Archive")};
  CmdBrowseClick(*w, 0);
  EXPECT_EQ(d.cboArchive, Path("Archive"));
  EXPECT_EQ(ui.asked.back().kind, "ChooseFolder");
  d.cboArcType = 1;
  const std::size_t asked = ui.asked.size();
  CmdBrowseClick(*w, 0);
  EXPECT_EQ(ui.asked.size(), asked) << "no archive box to browse for";
  ui.fileAnswers = {"/tmp/x.zip"};
  CmdBrowseClick(*w, 1);
  EXPECT_EQ(d.txtAttach, "/tmp/x.zip");
}

TEST_F(AttachmentsTest, MessageMenuClearItems) {
  d.lstAttach = {"a     Encode: Base64", ""};
  d.txtHeaders[0] = "X-A: 1\r\n";
  d.txtSubject = "s";
  d.fraRemEditVisible = true;
  // Unlike the Clear button, this menu item has to mark the book as changed.
  d.dirty = false;
  MnuMessClearClick(*w, 0);
  EXPECT_EQ(d.lstAttach, std::vector<std::string>{""});
  EXPECT_FALSE(d.fraRemEditVisible);
  EXPECT_TRUE(d.dirty);
  MnuMessClearClick(*w, 1);
  EXPECT_EQ(d.txtHeaders[1], "X-A: \r\n");
  EXPECT_EQ(d.txtSubject, "");
}

}  // namespace
}  // namespace zvl
