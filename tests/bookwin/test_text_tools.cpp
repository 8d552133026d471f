// The text commands of the book window on its document: wrapping, joining, finding, clearing,
// the clipboard files, the signature and wrap options, and Paste PGP Key.
#include <gtest/gtest.h>

#include <filesystem>

#include "bookwin/bookwin_fixture.h"
#include "bookwin/text_tools.h"
#include "core/cnf_cells.h"
#include "core/main_window.h"
#include "core/pdata_cells.h"
#include "pgp/key_choice.h"
#include "platform/files.h"
#include "support/fake_clipboard.h"
#include "support/fake_key_windows.h"
#include "support/gnupg_home.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

// The window's side: Copy copies the selection of the message text as the widget would.
class FakeHost : public TextEditHost {
 public:
  explicit FakeHost(BookDocument& d, test::FakeClipboard& c) : doc(d), clip(c) {}
  // Records the key and acts on the copy key alone, since Copy Append needs the selection on the
  // clipboard when this returns. With nothing selected the clipboard keeps its text.
  void SendEditKey(char key) override {
    keys += key;
    if (key == 'c' && doc.selLength > 0) clip.SetText(SelectedText(doc));
  }
  void Beep() override { ++beeps; }
  BookDocument& doc;
  test::FakeClipboard& clip;
  std::string keys;
  int beeps = 0;
};

// Gives a test an empty document, a fake clipboard and language texts that read as their own
// number, so an expected "L94" means that text 94 was shown.
class TextTools : public ::testing::Test, public test::BookWinFixture {
 public:
  TextTools() {
    for (int n : {0,  67, 81,  83,  84,  86,  87,  92,  93,  94, 95,
                  96, 97, 117, 118, 275, 431, 576, 811, 812, 814})
      St().LangText[n] = "L" + std::to_string(n);
    St().clipboard = &clipboard;
  }
  // Takes byte offsets, so a CR LF counts as two.
  void Select(std::size_t start, std::size_t length) {
    doc.selStart = start;
    doc.selLength = length;
  }
  test::FakeClipboard clipboard;
  BookDocument doc;
  FakeHost host{doc, clipboard};
  // Carries the search text from one Find to the next.
  TextToolState state;
};

// The answer loses its sign, is capped at 32000 and is cut at the first character that is no
// digit: "-72" gives 72 and "12abc" gives 12. The width is stored with a leading space, so "off"
// is " 0".
TEST_F(TextTools, AutoWrapAnswers) {
  struct Case {
    const char* stored;
    bool ok;
    const char* answer;
    const char* result;
  } cases[] = {
      {"", true, "-72", " 72"}, {" 72", true, "99999", " 32000"}, {" 0", true, "12abc", " 12"},
      {" 60", true, "", " 0"},  {" 60", false, "80", " 0"},  // an empty answer or Cancel: off
  };
  for (const auto& c : cases) {
    BookDocument d;
    d.BKData[2] = c.stored;
    ui.inputAnswers = {{c.ok, c.answer}};
    ui.asked.clear();
    MnuWrapOptClick(d);
    ASSERT_EQ(ui.asked.size(), 1u);
    EXPECT_EQ(ui.asked[0].text, "L81\r\rL811");
    EXPECT_EQ(d.BKData[2], c.result) << c.answer;
    // The menu mark has to follow the stored width. The book counts as changed even where Cancel
    // turned wrapping off.
    EXPECT_EQ(d.mnuWrapOpt, std::string(c.result) != " 0") << c.answer;
    EXPECT_TRUE(d.dirty);
  }
}

// An unset width or 0 means 70. The first row has 60 + 1 + 14 = 75 characters and breaks at its
// space. The quoted line of 75 and the URL of 78 are kept whole, while the plain word of 25 is cut
// into 10, 10 and 5. In the last row 99 + 3 = 102 passes 100, so "yy" moves down and gets the
// quote leader again.
TEST_F(TextTools, HardWrapOfTheWholeText) {
  const std::string quoted75 = "> " + std::string(73, 'q');
  const std::string url78 = "http://" + std::string(71, 'u');
  struct Case {
    const char* name;
    const char* width;
    std::string text;
    std::string wrapped;
  } cases[] = {
      {"Width0Is70AndTheResultEndsWithALineBreak", "",
       std::string(60, 'a') + " " + std::string(14, 'b'),
       std::string(60, 'a') + "\r\n" + std::string(14, 'b') + "\r\n"},
      {"Quoted75StaysAt70", " 0", quoted75, quoted75 + "\r\n"},
      {"Url78StaysAt70", "", url78, url78 + "\r\n"},
      {"OverlongWordIsCutAtTheWidth", " 10", std::string(25, 'w'),
       std::string(10, 'w') + "\r\n" + std::string(10, 'w') + "\r\n" + std::string(5, 'w') +
           "\r\n"},
      {"At100AQuotedLineBreaksOnlyBeyond100", " 100", "> " + std::string(97, 'x') + " yy",
       "> " + std::string(97, 'x') + "\r\n> yy\r\n"},
  };
  for (const auto& c : cases) {
    BookDocument d;
    d.BKData[2] = c.width;
    d.rtbMessage = c.text;
    MnuWrapClick(d, 0);
    EXPECT_EQ(d.rtbMessage, c.wrapped) << c.name;
  }
}

TEST_F(TextTools, HardWrapOfASelectionSelectsTheWrappedText) {
  doc.BKData[2] = " 10";
  doc.rtbMessage = "keep\r\naaaa bbbb cccc\r\nkeep";
  // Offset 6 is just after the first CR LF, and the 14 characters stop before the next one. The
  // wrapped text brings its own final break, which leaves a blank line before the last "keep" and
  // a selection of 9 + 2 + 4 + 2 = 17.
  Select(6, 14);
  MnuWrapClick(doc, 0);
  EXPECT_EQ(doc.rtbMessage, "keep\r\naaaa bbbb\r\ncccc\r\n\r\nkeep");
  EXPECT_EQ(doc.selStart, 6u);
  EXPECT_EQ(doc.selLength, 17u);
  EXPECT_TRUE(doc.dirty);
}

TEST_F(TextTools, HardWrapInThePlainBoxKeepsItsLimit) {
  doc.plainActive = true;
  doc.txtMessage =
      std::string(kPlainBoxLimit - 1, 'a');  // one line: its line break makes it too long
  MnuWrapClick(doc, 0);
  // One below the limit plus the two characters of CR LF is one over it, so the wrap is refused as
  // a whole and the book isn't marked as changed.
  EXPECT_EQ(doc.txtMessage, std::string(kPlainBoxLimit - 1, 'a'));
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], "L94");
  EXPECT_FALSE(doc.dirty);
}

// The limit counts characters: 20000 of them, accented (36000 bytes), wrapped stay within it.
TEST_F(TextTools, HardWrapInThePlainBoxCountsCharactersNotBytes) {
  doc.plainActive = true;
  // Four accented letters and a space are 5 characters in 9 bytes. Wrapping at 70 swaps a space
  // for CR LF about once a line, which adds fewer than 300 characters.
  for (int i = 0; i < 4000; ++i) doc.txtMessage += "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 ";
  MnuWrapClick(doc, 0);
  EXPECT_TRUE(Shown().empty());
  EXPECT_NE(doc.txtMessage.find("\r\n"), std::string::npos);
}

TEST_F(TextTools, JoinLinesAndReformatQuote) {
  doc.rtbMessage = "  no line break";
  MnuWrapClick(doc, 1);
  // Joining also drops the leading spaces.
  EXPECT_EQ(doc.rtbMessage.find("no line break"), 0u);

  doc.rtbMessage = "x";
  MnuWrapClick(doc, 2);  // Reformat Quote needs a selection
  EXPECT_EQ(Shown(), std::vector<std::string>{"L576"});
  EXPECT_EQ(doc.rtbMessage, "x");

  // Joined into one line of 105 characters, then broken at 70 with the leader repeated.
  const std::string a(50, 'a'), b(50, 'b');
  doc.rtbMessage = "> " + a + "\r\n>  " + b + " c\r\n";
  Select(0, doc.rtbMessage.size());
  // The joined line is 52 + 1 + 50 + 2 characters long. It breaks before the b's, which would pass
  // 70, and the extra space after the second leader is gone.
  MnuWrapClick(doc, 2);
  EXPECT_EQ(doc.rtbMessage, "> " + a + "\r\n> " + b + " c\r\n");
  EXPECT_EQ(doc.selLength, doc.rtbMessage.size());
}

TEST_F(TextTools, Find) {
  doc.rtbMessage = "Alpha beta\r\nalpha gamma";
  // Find Again before any Find asks for the text.
  ui.inputAnswers = {{true, "ALPHA"}};
  // Case is ignored. The caret is at 0, on "Alpha", so the next match is "alpha" at 10 + 2 = 12.
  MnuFindClick(doc, state, 1, &host);
  EXPECT_EQ(ui.asked.size(), 1u);
  EXPECT_EQ(doc.selStart, 12u);  // the match at the caret is passed over
  EXPECT_EQ(doc.selLength, 5u);
  // The search text now comes from the state, so the count of questions stays at 1.
  MnuFindClick(doc, state, 1, &host);  // wraps round to the start
  EXPECT_EQ(doc.selStart, 0u);
  EXPECT_EQ(ui.asked.size(), 1u);

  ui.inputAnswers = {{true, "delta"}};
  // Index 0 asks even when a search text is stored. A miss drops the selection of five characters
  // left by the last match, but the new text is still kept.
  MnuFindClick(doc, state, 0, &host);
  EXPECT_EQ(doc.selLength, 0u);
  EXPECT_EQ(host.beeps, 1);
  EXPECT_EQ(state.FindText, "delta");

  ui.inputAnswers = {{false, ""}};  // Cancel keeps the search text
  MnuFindClick(doc, state, 0, &host);
  EXPECT_EQ(state.FindText, "delta");

  doc.extraTabInFront = true;
  ui.asked.clear();
  MnuFindClick(doc, state, 0, &host);
  EXPECT_TRUE(ui.asked.empty());
}

TEST_F(TextTools, CopyAppendThroughTheClipboard) {
  doc.rtbMessage = "one two";
  Select(4, 3);
  MnuEditArrayClick(doc, 2, &host);  // an empty clipboard: just the new selection
  EXPECT_EQ(clipboard.text, "two");
  Select(0, 3);
  // The old clipboard text must be read before the copy key replaces it: "two" is held, the key
  // puts "one" there, and both are joined in that order.
  MnuEditArrayClick(doc, 2, &host);
  EXPECT_EQ(clipboard.text, "twoone");
  MnuEditArrayClick(doc, 3, &host);
  MnuEditArrayClick(doc, 0, &host);
  EXPECT_EQ(host.keys, "ccxz");
}

TEST_F(TextTools, ClipboardFiles) {
  const fs::path file = dir.Write("clip.txt", "from file\r\n");
  clipboard.text = "copied";
  doc.lblStat = "status";
  ui.fileAnswers = {""};  // a cancelled load keeps the clipboard and the status line
  MnuWriteClipClick(doc, 0);
  EXPECT_EQ(clipboard.text, "copied");
  EXPECT_EQ(doc.lblStat, "status");

  ui.fileAnswers = {file.string()};
  MnuWriteClipClick(doc, 0);
  EXPECT_EQ(clipboard.text, "from file\r\n");
  EXPECT_EQ(doc.lblStat, "L275 " + file.string());
  EXPECT_EQ(St().PData[PD::LastTextFile], file.string());

  const std::string out = Path("out.txt");
  clipboard.text = "A";
  // One answer per dialog. Index 1 writes the file and index 2 adds to its end, so three calls
  // with "A" give "AAA".
  ui.fileAnswers = {out, out, out};
  MnuWriteClipClick(doc, 1);
  MnuWriteClipClick(doc, 2);
  MnuWriteClipClick(doc, 2);
  std::string written;
  ASSERT_TRUE(ReadFileBytes(out, written));
  EXPECT_EQ(written, "AAA");
  EXPECT_EQ(doc.lblStat, "L118 " + out);
}

TEST_F(TextTools, ClearBookEmptiesTheWholeBook) {
  auto w = Open(0, SaveBookFile("c.BK", "text"));
  BookDocument& d = *w->doc;
  d.lstAttach = {"/tmp/a.txt", ""};
  // Clearing keeps a header's name and drops its value. A line without a colon and a name with a
  // space in it disappear altogether.
  d.txtHeaders[0] = "Subject: x\r\nfoo\r\nBad Name: y\r\nX-Extra: z\r\n";
  d.cboTo = {"a@b.c", "cc@b.c", ""};
  d.cboEncrypt = {"0xENC", "0xSIGN"};
  d.lstRemailers = {"alpha", "beta", ""};
  d.lstRemailersIndex = 0;
  d.BKData[0] = "2";
  St().Cnf[CnfSec::Books][CnfBooks::ConfirmClear] = "1";
  ui.msgBoxAnswers = {mb::Cancel};
  MnuClearClick(*w, 1);
  EXPECT_EQ(d.rtbMessage, "text");
  EXPECT_EQ(Shown(), std::vector<std::string>{"L814"});  // 96 asks about a nym book

  ui.msgBoxAnswers = {mb::OK};
  MnuClearClick(*w, 1);
  EXPECT_EQ(d.rtbMessage, "");
  EXPECT_EQ(d.AttachmentCount(), 0);
  EXPECT_EQ(d.txtHeaders[0], "Subject: \r\nX-Extra: \r\n");
  EXPECT_EQ(d.cboTo[0], "");
  EXPECT_EQ(d.cboEncrypt[0], "");
  EXPECT_EQ(d.HopCount(), 0);
  EXPECT_EQ(d.BKData[0], "1");
  EXPECT_TRUE(d.dirty);
}

TEST_F(TextTools, SignatureAndFileOptions) {
  doc.rtbMessage = "abcdef";
  Select(2, 2);
  PasteSignature(doc);  // neither signature: the selection goes
  EXPECT_EQ(doc.rtbMessage, "abef");
  St().Cnf[CnfSec::Books][CnfBooks::GlobalSignature] = "-- \r\nglobal";
  PasteSignature(doc);
  EXPECT_EQ(doc.rtbMessage, "ab-- \r\nglobalef");
  // The book's own signature is used in place of the global one. The caret stands behind the text
  // pasted before, so "own" lands between "global" and "ef".
  doc.BKData[4] = "own";
  PasteSignature(doc);
  EXPECT_EQ(doc.rtbMessage, "ab-- \r\nglobalownef");

  // An answer of just blanks and line breaks counts as empty, so it removes the signature and the
  // menu mark.
  ui.inputWindowAnswers = {{true, "\r\n \r\n", {}, 0, 0}};
  doc.mnuSetSig = true;
  MnuSetSigClick(doc);
  EXPECT_EQ(doc.BKData[4], "");
  EXPECT_FALSE(doc.mnuSetSig);
  ui.inputWindowAnswers = {{true, "Bob", {}, 0, 0}};
  MnuSetSigClick(doc);
  EXPECT_EQ(doc.BKData[4], "Bob");
  EXPECT_TRUE(doc.mnuSetSig);
  EXPECT_EQ(ui.asked.back().text, "L86\r\rL812");

  // The options are stored as the words "True" and "False", and an unset one counts as off. The
  // index isn't the cell number: 3 goes to cell 18 and 0 to cell 11.
  MnuFileOptClick(doc, 3);
  EXPECT_EQ(doc.BKData[18], "True");
  MnuFileOptClick(doc, 3);
  EXPECT_EQ(doc.BKData[18], "False");
  MnuFileOptClick(doc, 0);
  EXPECT_EQ(doc.BKData[11], "True");
}

// Cancel in Set Signature keeps the book's signature; only OK with an empty answer removes it.
TEST_F(TextTools, SetSignatureCancelledKeepsTheSignature) {
  doc.BKData[4] = "-- \r\nBob";
  doc.mnuSetSig = true;
  // The first value is the OK flag. The empty answer beside it would remove the signature if the
  // flag were ignored.
  ui.inputWindowAnswers = {{false, "", {}, 0, 0}};
  MnuSetSigClick(doc);
  EXPECT_EQ(doc.BKData[4], "-- \r\nBob");
  EXPECT_TRUE(doc.mnuSetSig);
  EXPECT_FALSE(doc.dirty);
}

TEST_F(TextTools, PasteKeyPutsTheArmouredKeyAtTheCaret) {
  test::GnupgHome home;
  const std::string fpr = home.MakeKey("Paste Test <paste@example.org>");
  LoadMainWindowModel();
  St().PData[PD::PgpBackEnd] = "1";
  std::string caption;
  test::FakeKeyWindows windows;
  // Plays the user's choice: Tag carries the key id, three spaces and the quoted user ID, and
  // Accepted confirms it.
  windows.ring = [&](KeyRingModel& w) {
    caption = w.Caption;
    w.Tag = test::GnupgHome::KeyIdOf(fpr) + "   \"Paste Test <paste@example.org>\"";
    w.Accepted = true;
  };
  St().pgp.keyWindows = &windows;
  doc.rtbMessage = "before|after";
  // Selects the bar, which the key replaces.
  Select(6, 1);
  PasteKey(doc);
  EXPECT_EQ(caption, "L431");
  EXPECT_EQ(doc.rtbMessage.find("before\r\n-----BEGIN PGP PUBLIC KEY BLOCK-----\r\n"), 0u)
      << doc.rtbMessage;
  EXPECT_NE(doc.rtbMessage.find("-----END PGP PUBLIC KEY BLOCK-----\r\n\r\nafter"),
            std::string::npos);
  EXPECT_EQ(doc.rtbMessage.find('\n'), doc.rtbMessage.find("\r\n") + 1);
}

}  // namespace
}  // namespace zvl
