/*
 * Checks how the header pickers, header boxes, address fields and key boxes of a book window feed
 * each other. A picker line is written into the header box of the same index, or routed to an
 * address field when its name belongs there. The three pages show the same headers through
 * different boxes, so a page switch copies the box being left, and the order TabBeforeClick, then
 * TabClick matters. The document texts live in BookDocument, while the picker texts, carets, page
 * and focus live in the window's fields. The tests act on both through the handlers and compare
 * both.
 */
#include <gtest/gtest.h>

#include "bookwin/bookwin_fixture.h"
#include "bookwin/header_fields.h"
#include "core/window_menus.h"
#include "support/fake_program_windows.h"

namespace zvl {
namespace {

class HeaderFieldsTest : public ::testing::Test, public test::BookWinFixture {
 public:
  // w, d and f are initialized in declaration order, and both references point into the window, so
  // w has to come first.
  HeaderFieldsTest() : w(Open(0, SaveBookFile("a.BK"))), d(*w->doc), f(w->fields) {
    St().Windows = &windows;
  }
  // St() outlives the test, while the fake windows are a member of it; the pointer is reset before
  // that member is destroyed.
  ~HeaderFieldsTest() override { St().Windows = nullptr; }
  // Types `text` into picker i one character at a time, as the keystrokes arrive.
  void Type(int i, const std::string& text) {
    for (char c : text) {
      // True means the handler has consumed the colon and filled the picker itself, so the
      // character must not be appended as well.
      if (c == ':' && HeaderPickerColon(*w, i)) continue;
      f.picker[static_cast<std::size_t>(i)] += c;
      // The caret is moved behind the new character before the change handler runs, as an edit
      // control would have it.
      f.pickerCaret[static_cast<std::size_t>(i)] = {f.picker[static_cast<std::size_t>(i)].size(),
                                                    0};
      HeaderPickerChange(*w, i);
    }
  }
  test::FakeProgramWindows windows;
  std::unique_ptr<test::RecordingBookWindow> w;
  BookDocument& d;
  BookFieldsState& f;
};

TEST_F(HeaderFieldsTest, TypingIntoThePickerWritesTheRecasedLineLive) {
  d.dirty = false;
  // The colon already yields "X-No-Archive: " with a blank, and the blank typed next does not
  // double it.
  Type(0, "x-no-archive: yes");
  EXPECT_EQ(d.txtHeaders[0], "X-No-Archive: yes\r\n");
  EXPECT_EQ(f.picker[0], "X-No-Archive: yes");
  EXPECT_EQ(f.pickerCaret[0].start, f.picker[0].size());
  // 12 characters of name, 2 for the colon and blank and 3 for "yes" make 17.
  EXPECT_EQ(f.boxCaret[0].start, 17u) << "caret at the end of the line, before its CR LF";
  EXPECT_TRUE(d.dirty);
  EXPECT_TRUE(HeaderPickerEnter(*w, 0));
  EXPECT_EQ(f.picker[0], "");
  EXPECT_EQ(d.txtHeaders[0], "X-No-Archive: yes\r\n") << "Enter keeps the line";
}

TEST_F(HeaderFieldsTest, PickerLinesAsATable) {
  struct Row {
    const char* name;
    const char* box;
    const char* picker;
    const char* expected;
    std::size_t caret;
  };
  // The caret column is the end of the written line, counted from the start of the box. In the
  // second row "X-A: 1" and its CR LF take 8 and "Subject: b" takes 10, which gives 18. A 0 stands
  // for a caret that was not moved, because nothing was written.
  const Row rows[] = {
      {"two lines of one name merge into the first", "subject: a\r\nX-A: 1\r\nSUBJECT: b\r\n",
       "subject: c", "Subject: c\r\nX-A: 1\r\n", 10},
      {"a last line without CR LF gets one", "X-A: 1\r\nSubject: a", "Subject: b",
       "X-A: 1\r\nSubject: b\r\n", 18},
      {"a new line after a box without a final CR LF", "X-A: 1", "x-b: 2", "X-A: 1\r\nX-B: 2\r\n",
       14},
      {"a name within a line is no match", "X-Subject: 1\r\n", "subject: 2",
       "X-Subject: 1\r\nSubject: 2\r\n", 24},
      {"a blank in the name writes nothing", "X-A: 1\r\n", "bad name: x", "X-A: 1\r\n", 0},
      {"no colon writes nothing", "", "subject", "", 0},
      {"an empty name writes nothing", "", ": x", "", 0},
  };
  for (const Row& r : rows) {
    d.txtHeaders[0] = r.box;
    // Puts the caret back to 0, so that a row that writes nothing cannot inherit the position of
    // the row before.
    f.boxCaret[0] = {};
    f.picker[0] = r.picker;
    HeaderPickerChange(*w, 0);
    EXPECT_EQ(d.txtHeaders[0], r.expected) << r.name;
    EXPECT_EQ(f.boxCaret[0].start, r.caret) << r.name;
  }
}

TEST_F(HeaderFieldsTest, AColonAfterAKnownNameShowsTheExistingLineWithItsValueSelected) {
  d.txtHeaders[0] = "X-A: 1\r\nSubject: old\r\n";
  Type(0, "subject:");
  EXPECT_EQ(f.picker[0], "Subject: old") << "the colon was swallowed";
  // The selection begins right behind the colon and so takes in the blank: the 4 characters are "
  // old", and further typing replaces them.
  EXPECT_EQ(f.pickerCaret[0].start, 8u);
  EXPECT_EQ(f.pickerCaret[0].length, 4u);
  // The first line "X-A: 1" takes 6 characters and its CR LF 2, so the Subject line starts at 8.
  EXPECT_EQ(f.boxCaret[0].start, 8u) << "the box's caret at the start of that line";
  EXPECT_EQ(d.txtHeaders[0], "X-A: 1\r\nSubject: old\r\n");
  // A name the box lacks: the colon is typed and a new line written.
  Type(1, "x-b:");
  EXPECT_EQ(f.picker[1], "X-B: ");
  EXPECT_EQ(d.txtHeaders[1], "X-B: \r\n");
}

TEST_F(HeaderFieldsTest,
       ChoosingRoutesAddressItemsFromPickersZeroAndOneButNotFromTheDirectivePicker) {
  struct Row {
    const char* item;
    std::string BookDocument::*field;
    int to;  // cboTo index, or -1 for `field`
    const char* value;
  };
  // To, Cc and Bcc items lose their name and leading blanks and go to cboTo 0, 1 and 2. The two
  // posting items keep their whole text in cboTo[0], since there the name is part of the address.
  // Names match in any case.
  const Row rows[] = {{"Subject: hello", &BookDocument::txtSubject, -1, "hello"},
                      {"Post: alt.test", nullptr, 0, "Post: alt.test"},
                      {"Anon-Post-To: alt.x", nullptr, 0, "Anon-Post-To: alt.x"},
                      {"to:   a@b.c", nullptr, 0, "a@b.c"},
                      {"CC: c@d.e", nullptr, 1, "c@d.e"},
                      {"bcc: e@f.g", nullptr, 2, "e@f.g"},
                      {"Nym-Commands: +acksend", &BookDocument::cboNC, -1, "+acksend"}};
  for (const Row& r : rows) {
    HeaderPickerChoose(*w, 1, r.item);
    // The member pointer is null in the rows with a cboTo index, so it may be used only when r.to
    // is negative.
    const std::string got = r.to >= 0 ? d.cboTo[static_cast<std::size_t>(r.to)] : d.*(r.field);
    EXPECT_EQ(got, r.value) << r.item;
    EXPECT_EQ(f.picker[1], "") << r.item;
    EXPECT_EQ(d.txtHeaders[1], "") << r.item;
    EXPECT_EQ(f.focusBox, 1);
  }
  // The first row left "hello" here, which would hide whether picker 2 writes to the field.
  d.txtSubject.clear();
  HeaderPickerChoose(*w, 2, "Subject: hello");
  HeaderPickerChoose(*w, 2, "Post: alt.test");
  EXPECT_EQ(d.txtHeaders2, "Subject: hello\r\nPost: alt.test\r\n");
  EXPECT_EQ(d.txtSubject, "");
  // Not routed: written into its own box; an item without a colon is undone.
  HeaderPickerChoose(*w, 0, "Reply-To: me@x.y");
  EXPECT_EQ(d.txtHeaders[0], "Reply-To: me@x.y\r\n");
  EXPECT_EQ(f.picker[0], "Reply-To: me@x.y");
  f.picker[0] = "typed";
  HeaderPickerChoose(*w, 0, "no colon");
  EXPECT_EQ(f.picker[0], "typed");
  EXPECT_EQ(d.txtHeaders[0], "Reply-To: me@x.y\r\n");
}

TEST_F(HeaderFieldsTest, TheWindowsOwnPickerTextIsIgnoredWhileItWritesIt) {
  // The handler writes the recased text back into the picker, and that write raises a change event
  // too. With the flag set such an event has to leave the box alone.
  w->IgnoreEditEvents = true;
  f.picker[0] = "x-a: 1";
  HeaderPickerChange(*w, 0);
  EXPECT_EQ(d.txtHeaders[0], "");
}

TEST_F(HeaderFieldsTest, HeaderClearKeepsOnlyTheNamesAndEmptiesTheAddressFields) {
  // Holds one line of each kind: a usable header, a word without a colon, an empty line, a name
  // with a blank in it and a header with blanks around its parts. Only the two usable names
  // survive, each with an empty value.
  d.txtHeaders[0] = "To: a@b.c\r\nfoo\r\n\r\nBad Name: x\r\n  X-Keep:  v\r\n";
  d.cboTo = {"a", "b", "c"};
  d.cboNym = "nym";
  d.cboNC = "+acksend";
  d.txtSubject = "s";
  d.cboEncrypt = {"key1", "key2"};
  CmdHeaderClearClick(*w);
  EXPECT_EQ(d.txtHeaders[0], "To: \r\nX-Keep: \r\n");
  EXPECT_EQ(d.txtHeaders[1], d.txtHeaders[0]);
  EXPECT_EQ(d.cboTo, (std::array<std::string, 3>{}));
  EXPECT_EQ(d.cboNym + d.cboNC + d.txtSubject, "");
  // The chosen keys are no address fields and stay.
  EXPECT_EQ(d.cboEncrypt, (std::array<std::string, 2>{"key1", "key2"}));
  // On the Extra page box 1 is the one edited and the source.
  TabClick(*w, 1);
  d.txtHeaders[1] = "X-Extra: 1\r\n";
  CmdHeaderClearClick(*w);
  EXPECT_EQ(d.txtHeaders[0], "X-Extra: \r\n");
}

TEST_F(HeaderFieldsTest, PageSwitchBringsTheHeaderBoxesAlikeAndClosesTheDirectiveEditor) {
  d.txtHeaders[0] = "A: 1\r\n";
  // Copies while the old page is still in front: box 0 goes to box 1 when page 0 is left, and box
  // 1 to box 0 when page 1 is left. Called after TabClick it would take the wrong box as the
  // source.
  TabBeforeClick(*w);
  TabClick(*w, 1);
  EXPECT_EQ(d.txtHeaders[1], "A: 1\r\n");
  EXPECT_TRUE(d.extraTabInFront);
  d.txtHeaders[1] = "B: 2\r\n";
  TabBeforeClick(*w);
  TabClick(*w, 2);
  EXPECT_EQ(d.txtHeaders[0], "B: 2\r\n");
  d.txtHeaders[0] = "C: 3\r\n";
  d.fraRemEditVisible = true;
  TabBeforeClick(*w);  // leaving Full Text copies nothing
  EXPECT_EQ(d.txtHeaders[1], "B: 2\r\n");
  EXPECT_FALSE(d.fraRemEditVisible);
  // The attachment label brings page 1 to the front.
  LblAttachClick(*w);
  EXPECT_EQ(f.page, 1);
}

TEST_F(HeaderFieldsTest, DoubleClickSwitchesPagesOnlyWhenTheSettingIsOne) {
  d.txtHeaders[0] = "X-A: 1\r\nX-B: 2\r\n";
  EXPECT_FALSE(HeaderBoxDoubleClick(*w, 0, 9));
  St().Cnf[CnfSec::Books][CnfBooks::DoubleClickOpensWindow] = "1";
  EXPECT_FALSE(HeaderBoxDoubleClick(*w, 2, 9)) << "never the directive box";
  // Records the selection at the press. The double click then changes page and sets the caret to
  // 9, and the release puts the recorded 8 and 3 into the box now in front.
  HeaderBoxMouseDown(*w, TextCaret{8, 3});
  ASSERT_TRUE(HeaderBoxDoubleClick(*w, 0, 9));
  EXPECT_EQ(f.page, 1);
  EXPECT_EQ(d.txtHeaders[1], d.txtHeaders[0]);
  EXPECT_EQ(f.focusBox, 1);
  EXPECT_EQ(f.boxCaret[1].start, 9u);
  // The release is reported for box 0, where the press happened, yet the selection is applied to
  // box 1.
  ASSERT_TRUE(HeaderBoxMouseUp(*w, 0));
  EXPECT_EQ(f.boxCaret[1].start, 8u);
  EXPECT_EQ(f.boxCaret[1].length, 3u);
  EXPECT_FALSE(HeaderBoxMouseUp(*w, 0)) << "the flag is cleared";
  ASSERT_TRUE(HeaderBoxDoubleClick(*w, 1, 0));
  EXPECT_EQ(f.page, 0);
}

TEST_F(HeaderFieldsTest, AddressButtonStepsThroughTheHitsThenOpensTheEditor) {
  // Entries 0, 2 and 4 contain "ann" in some casing, within a name, a domain or a longer word; the
  // others do not.
  const std::vector<std::string> book = {
      "Ann <ann@x.org>", "bob@y.org",    "Ann Other <other@ANN.net>",
      "carl@z.org",      "joANNa@w.org", "zed@q.org"};
  for (std::size_t k = 0; k < book.size(); ++k) St().Addr[k] = book[k];
  St().AddrCount = static_cast<int>(book.size());
  d.cboTo[1] = "ann";
  std::vector<std::string> shown;
  for (int press = 0; press < 5; ++press) {
    // The first press replaces "ann" with a whole entry, which entry 2 does not contain, so the
    // later presses must go on with the remembered search text. After the last hit, press four
    // leaves the box as it is and opens the editor, and press five starts again at the first hit.
    CmdToClick(*w, 1);
    shown.push_back(d.cboTo[1]);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{book[0], book[2], book[4], book[4], book[0]}));
  EXPECT_EQ(windows.Shows(Window::Addresses), 1) << "the fourth press";
  d.cboTo[0].clear();
  CmdToClick(*w, 0);
  EXPECT_EQ(windows.Shows(Window::Addresses), 2) << "an empty box opens the editor";
  d.cboTo[0] = "nobody";
  // The entries stay in St().Addr; the count alone makes the book empty.
  St().AddrCount = 0;
  CmdToClick(*w, 0);
  EXPECT_EQ(windows.Shows(Window::Addresses), 2) << "an empty address book does nothing";
}

TEST_F(HeaderFieldsTest, KeyBoxesSwallowTypingWithThePgpLibrary) {
  constexpr int kUp = 0x01000013, kBackspace = 0x01000003, kA = 0x41;
  St().PData[PD::PgpBackEnd] = "0";
  EXPECT_EQ(KeyBoxKeyPress(kA, true), KeyBoxKey::Pass);
  EXPECT_EQ(KeyBoxKeyPress(kUp, false), KeyBoxKey::Swallow);
  St().PData[PD::PgpBackEnd] = "1";
  EXPECT_EQ(KeyBoxKeyPress(kA, true), KeyBoxKey::Swallow);
  // Backspace is answered with Empty rather than Swallow, so a chosen key can still be removed
  // from the box.
  EXPECT_EQ(KeyBoxKeyPress(kBackspace, false), KeyBoxKey::Empty);
}

TEST_F(HeaderFieldsTest, StarPicksTheRecipientsKeyFirstAndTheChooserOnceItIsShown) {
  const std::vector<std::string> keys = {"0x1111   Alice <alice@a.org>", "0x2222   Bob <BOB@b.org>",
                                         "0x3333   nym <nym@n.org>"};
  d.cboTo[0] = "Bob <bob@b.org>, alice@a.org";
  std::string preset;
  EXPECT_EQ(StarCandidate(*w, 0, keys, preset), keys[1]);
  // With the candidate already in the box, the result is empty and preset carries the address for
  // the chooser to start with.
  d.cboEncrypt[0] = keys[1];
  EXPECT_EQ(StarCandidate(*w, 0, keys, preset), "") << "already shown: the chooser";
  EXPECT_EQ(preset, "bob@b.org");
  d.cboNym = "nym@n.org";
  // Box 1 looks for the nym's key, not for a recipient's.
  EXPECT_EQ(StarCandidate(*w, 1, keys, preset), keys[2]);
  d.cboNym.clear();
  d.cboEncrypt[1] = "0x9999   Someone";
  EXPECT_EQ(StarCandidate(*w, 1, keys, preset), "");
  EXPECT_EQ(preset, "0x9999") << "no nym: the box's key id";
}

}  // namespace
}  // namespace zvl
