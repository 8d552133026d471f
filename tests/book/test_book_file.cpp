/*
 * Checks how books are read from disk and written back. ParseBook and ComposeBook convert between
 * the bytes of a file and a BookRecord, while ReadBook and SaveBook work on a window's document
 * with its controls, messages and status line. Two layouts occur: the current one, which begins
 * with ZVL2_MSGBOOK, and the older ZVL_MSGBOOK, which is translated on reading. Many tests build a
 * file by hand with the helpers below and compare whole files or fields with what is expected.
 * Failures matter as much as success: a bad file must not disturb the window, and a failed save
 * must not disturb the file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "book/book_file.h"
#include "book/book_fixture.h"
#include "core/section_format.h"
#include "platform/files.h"

namespace zvl {
namespace {

using test::kBookHead;

// Closes a section in the current layout, including the blank line after it.
const std::string kEnd = "=====_End_Part_=====\r\n\r\n";
// Closes a section in the older layout.
const std::string kPart = std::string(45, '=') + "Next_Part===";

// The BKData section of a book whose cells are `cells` (the others empty).
std::string CellSection(const std::map<int, std::string>& cells) {
  std::string out = "-=-BKData\r\n";
  // A cell is known by its line number alone, so an empty cell still needs its line.
  for (int i = 0; i < kBookCells; ++i) {
    auto it = cells.find(i);
    out += (it == cells.end() ? "" : it->second) + "\r\n";
  }
  return out + kEnd;
}

// The cells CollectBookFields writes for untouched controls.
std::map<int, std::string> CollectedCells() {
  // Numbers taken from controls are stored with a blank in front, as in " 0". Cell 0 is the
  // exception here. A test that has read a book first must also expect "False" in cell 5.
  return {{0, "1"}, {15, " 0"}, {40, " 0"}, {41, " 0"}, {42, " 0"}, {43, " 0"}, {45, " 0"}};
}

class BookFileTest : public ::testing::Test, public test::BookFixture {};

TEST_F(BookFileTest, ThreeHopBookIsWrittenExactlyAndReadsBackByteForByte) {
  // The list ends with an empty entry that is not a hop and is not written. Text after the
  // semicolon belongs to the entry and must survive unchanged.
  doc.lstRemailers = {"alpha           ;Latent-Time: 1:00", "beta", "gamma", ""};
  doc.RemDirect[0] = "Latent-Time: 1:00\r\nRand-Hop: 2\r\n";
  doc.RemDirect[1] = "Anon-To: $next\r\n";
  // No hop stands at these positions, so the leftovers must not reach the file. The section gets
  // one line for each of the four list entries, and the last two are empty.
  doc.RemDirect[3] = doc.RemDirect[10] = "stale";
  doc.BKData[3] = "kept";
  // In a cell "&&" stands for a line break, so a real "&&" is written as "===AMPAMP===" first.
  // Thus "a&&b", line break, "c" becomes "a===AMPAMP===b&&c" and reads back as it was.
  doc.BKData[4] = "a&&b\r\nc";
  doc.BKData[5] = "False";  // reading stores the Show Advanced check
  doc.rtbMessage = "abc";
  std::string path = Path("three.BK");
  ASSERT_TRUE(SaveBook(doc, path, 0));

  auto cells = CollectedCells();
  cells[3] = "kept";
  cells[4] = "a===AMPAMP===b&&c";
  cells[5] = "False";
  std::string expected =
      kBookHead + CellSection(cells) + "-=-Remailers\r\nalpha           ;Latent-Time: 1:00\r\n" +
      "beta\r\ngamma\r\n" + kEnd + "-=-RemDirect\r\nLatent-Time: 1:00&&Rand-Hop: 2&&\r\n" +
      "Anon-To: $next&&\r\n\r\n\r\n" + kEnd + "---Text\r\nabc";
  EXPECT_EQ(dir.Read("three.BK"), expected);
  EXPECT_FALSE(doc.dirty);
  EXPECT_EQ(doc.lblStat, "L118 " + path);

  // A fresh document shows that the values come from the file. Saving it again must give the same
  // bytes, which proves that nothing is lost or added on the way.
  BookDocument again;
  again.slot = 0;
  ASSERT_TRUE(ReadBook(again, path));
  EXPECT_EQ(again.lstRemailers, doc.lstRemailers);
  EXPECT_EQ(again.RemDirect[0], doc.RemDirect[0]);
  EXPECT_EQ(again.RemDirect[3], "");
  EXPECT_EQ(again.BKData[4], "a&&b\r\nc");
  EXPECT_EQ(again.rtbMessage, "abc");
  ASSERT_TRUE(SaveBook(again, Path("copy.BK"), 0));
  EXPECT_EQ(dir.Read("copy.BK"), expected);
}

TEST_F(BookFileTest, SixLineBookIsAnEmptyBookAndAnEmptyBookHasNoListSections) {
  dir.Write("empty.BK", kBookHead);
  // The controls are filled beforehand, so the test shows that reading resets them and does not
  // merely leave a new window empty.
  doc.chkEncrypt = {1, 1};
  doc.lstAttach = {"x", ""};
  doc.txtMessage = "old";
  doc.plainActive = true;
  ASSERT_TRUE(ReadBook(doc, Path("empty.BK")));
  EXPECT_TRUE(ui.asked.empty());
  EXPECT_EQ(doc.chainType, 0);
  EXPECT_FALSE(doc.plainActive);
  EXPECT_EQ(doc.cboArcType, 0);
  EXPECT_EQ(doc.cboEncode, 0);
  EXPECT_EQ(doc.chkEncrypt, (std::array<int, 2>{0, 0}));
  EXPECT_EQ(doc.lstRemailers, std::vector<std::string>{""});
  EXPECT_EQ(doc.lstAttach, std::vector<std::string>{""});
  EXPECT_EQ(doc.BKData[0], "1");
  EXPECT_FALSE(doc.mnuOption[0] || doc.mnuOption[1] || doc.mnuFileOpt[0] || doc.mnuExpire ||
               doc.mnuTextEnc[0]);
  // The chain type did not change, so the remailer lists are not filled again.
  EXPECT_EQ(listener.lists, std::vector<std::string>{"Profiles"});
  EXPECT_FALSE(doc.dirty);

  ASSERT_TRUE(SaveBook(doc, Path("out.BK"), 0));
  auto cells = CollectedCells();
  // Reading has stored the unchecked Show Advanced option in its cell, which a book never read
  // leaves empty.
  cells[5] = "False";
  EXPECT_EQ(dir.Read("out.BK"), kBookHead + CellSection(cells) + "---Text\r\n");
}

TEST_F(BookFileTest, NulAndCtrlZAreSavedAsBlanksAndBlankedInTheWindow) {
  // The length is given because the text contains a NUL, at which a plain literal would end.
  doc.rtbMessage = std::string("a\0b\x1a", 4);
  doc.txtHeaders[0] = std::string("X-A: \0\x1a", 7);
  ASSERT_TRUE(SaveBook(doc, Path("b.BK"), 0));
  EXPECT_EQ(doc.rtbMessage, "a b ");
  EXPECT_EQ(doc.txtHeaders[0], "X-A:   ");
  std::string bytes = dir.Read("b.BK");
  // The section line takes 9 bytes and the text 4, so 13 bytes cover both. The blanked characters
  // keep their places, and the length does not change.
  EXPECT_EQ(bytes.substr(bytes.size() - 13), "---Text\r\na b ");
  EXPECT_EQ(bytes.find('\0'), std::string::npos);
}

// The archive copy beside an archived message is not the window's save: the book stays marked
// changed (so closing still asks) and the status line keeps what it said.
TEST_F(BookFileTest, ArchiveCopyLeavesTheWindowsChangedMarkAndStatusAlone) {
  doc.dirty = true;
  doc.lblStat = "Queueing";
  // The last argument tells the two kinds of save apart: 1 writes an archive copy, 0 saves the
  // window's own book.
  ASSERT_TRUE(SaveBook(doc, Path("copy.BK"), 1));
  EXPECT_TRUE(doc.dirty);
  EXPECT_EQ(doc.lblStat, "Queueing");
  ASSERT_TRUE(SaveBook(doc, Path("own.BK"), 0));
  EXPECT_FALSE(doc.dirty);
  EXPECT_EQ(doc.lblStat, "L118 " + Path("own.BK"));
}

TEST_F(BookFileTest, ArchiveCopyCarriesAutoSaveAndNoArchiveTypeWhileTheWindowKeepsItsOwn) {
  doc.cboArcType = 3;
  doc.BKData[11] = "False";
  ASSERT_TRUE(SaveBook(doc, Path("arc.BK"), 1));
  // The copy is written with values of its own in cells 11 and 45. The window's record must still
  // hold what its controls say, here type 3 with a blank in front.
  EXPECT_EQ(doc.BKData[11], "False");
  EXPECT_EQ(doc.BKData[45], " 3");
  auto cells = CollectedCells();
  cells[11] = "True";
  cells[45] = "";
  EXPECT_EQ(dir.Read("arc.BK"), kBookHead + CellSection(cells) + "---Text\r\n");
  BookDocument copy;
  copy.slot = 1;
  // The empty cell 45 reads as type 0, and the "True" in cell 11 comes back as a checked menu
  // option. Opening the copy therefore does not archive it again under the old type.
  ASSERT_TRUE(ReadBook(copy, Path("arc.BK")));
  EXPECT_EQ(copy.cboArcType, 0);
  EXPECT_TRUE(copy.mnuFileOpt[0]);
}

// One stored combination of version and archive cells, with the type expected in cell 45 after
// reading.
struct ArchiveCase {
  const char* label;
  const char* version;  // nullptr: no version line
  std::map<int, std::string> cells;
  const char* type;  // cell 45 after reading
};
void PrintTo(const ArchiveCase& c, std::ostream* os) { *os << c.label; }

class ArchiveTypeTest : public ::testing::TestWithParam<ArchiveCase> {};

TEST_P(ArchiveTypeTest, Conversion) {
  const auto& c = GetParam();
  // A book without a version line goes straight from its first line to the sections.
  std::string head = c.version ? "ZVL2_MSGBOOK\r\n---Version\r\n" + std::string(c.version) + "\r\n"
                               : "ZVL2_MSGBOOK\r\n";
  BookRecord rec;
  std::string error;
  // Works on the bytes alone, so no window or message box is involved.
  ASSERT_EQ(ParseBook(head + CellSection(c.cells) + "---Text\r\n", rec, error),
            BookReadStatus::Read)
      << error;
  EXPECT_EQ(rec.BKData[45], c.type);
  // A converted book loses cells 34 and 35; one that keeps its type keeps them.
  bool keeps = c.version && (std::string(c.version) == "2.1.4" || std::string(c.version) == "2.2");
  EXPECT_EQ(rec.BKData[35], keeps && c.cells.count(35) ? c.cells.at(35) : "");
}

// Versions 2.1.4 and 2.2 keep cell 45, though a value out of range such as " 9" is emptied. Other
// versions, or none, have the type worked out from the older cells and ignore cell 45. Cell 35
// with a file name in cell 37 gives " 6", cell 34 with one gives " 5", and a folder in cell 36
// alone gives " 3". A file name of blanks counts as none and gives " 0".
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveTypeTest,
    ::testing::Values(
        ArchiveCase{"v214_keeps_cell_45", "2.1.4", {{45, " 4"}, {35, "True"}, {37, "f"}}, " 4"},
        ArchiveCase{"v214_type_9_is_emptied", "2.1.4", {{45, " 9"}}, ""},
        ArchiveCase{"v214_none_stays", "2.1.4", {{45, "-1"}}, "-1"},
        ArchiveCase{"v22_keeps_cell_45", "2.2", {{45, " 1"}}, " 1"},
        ArchiveCase{"v21_log_with_file", "2.1", {{35, "True"}, {37, "log.txt"}, {45, " 2"}}, " 6"},
        ArchiveCase{"v21_log_without_file_is_none", "2.1", {{35, "True"}, {37, "  "}}, " 0"},
        ArchiveCase{"v210_converts", "2.1.0", {{45, " 2"}}, " 0"},
        ArchiveCase{"no_version_folder_alone", nullptr, {{36, "/arc"}}, " 3"},
        ArchiveCase{"no_version_append_with_file", nullptr, {{34, "True"}, {37, "a.txt"}}, " 5"}));

TEST_F(BookFileTest, PlainBoxKeeps31035CharactersOfALongTextTheRichBoxAll) {
  for (bool plain : {true, false}) {
    BookRecord rec;
    // Cell 6 decides which box receives the text, and with it whether the limit applies.
    rec.BKData[6] = plain ? "True" : "False";
    rec.text = std::string(40000, 'x');
    std::string bytes, error;
    // Composing from a record gets the long text into a file without passing through a window's
    // box, which might cut it first.
    ASSERT_TRUE(ComposeBook(rec, bytes, error));
    dir.Write("long.BK", bytes);
    ui.asked.clear();
    ASSERT_TRUE(ReadBook(doc, Path("long.BK")));
    EXPECT_EQ(doc.plainActive, plain);
    EXPECT_EQ(doc.ActiveText().size(), plain ? 31035u : 40000u);
    EXPECT_EQ(Shown(), plain ? std::vector<std::string>{"L104"} : std::vector<std::string>{});
  }
}

namespace {
// Repeats a string of several bytes, which std::string's own fill constructor cannot do.
std::string Repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}
}  // namespace

// The plain box's limit counts characters, a line break as two, never bytes: a text of
// accented or 4-byte characters within it is read, saved and read again whole; a cut never
// splits a character or a line break, and says so.
TEST_F(BookFileTest, PlainBoxLimitCountsCharactersALineBreakAsTwo) {
  const std::string e = "\xC3\xA9", lock = "\xF0\x9F\x94\x92";
  // The second text is 124140 bytes long and still fits, as it has exactly 31035 characters. In
  // the last one the break would take places 31035 and 31036, so it is dropped whole, along with
  // the "b" behind it.
  struct Case {
    const char* name;
    std::string text;
    std::string kept;
  } cases[] = {
      {"20000 accented characters are whole", Repeat(e, 20000), Repeat(e, 20000)},
      {"31035 four-byte characters are whole", Repeat(lock, 31035), Repeat(lock, 31035)},
      {"one accented character over is cut", Repeat(e, 31036), Repeat(e, 31035)},
      {"a line break across the limit goes whole", std::string(31034, 'a') + "\r\nb",
       std::string(31034, 'a')},
  };
  for (const auto& c : cases) {
    BookRecord rec;
    rec.BKData[6] = "True";
    rec.text = c.text;
    std::string bytes, error;
    ASSERT_TRUE(ComposeBook(rec, bytes, error));
    dir.Write("plain.BK", bytes);
    ui.asked.clear();
    ASSERT_TRUE(ReadBook(doc, Path("plain.BK"))) << c.name;
    EXPECT_EQ(doc.txtMessage, c.kept) << c.name;
    // The message must appear exactly when something was lost.
    const bool cut = c.kept != c.text;
    EXPECT_EQ(Shown(), cut ? std::vector<std::string>{"L104"} : std::vector<std::string>{})
        << c.name;
    // Saving and reading what was kept must not shorten it a second time.
    ASSERT_TRUE(SaveBook(doc, Path("again.BK"), 0));
    BookDocument again;
    ASSERT_TRUE(ReadBook(again, Path("again.BK")));
    EXPECT_EQ(again.txtMessage, c.kept) << c.name;
  }

  // Switching the rich box's text into the plain box keeps it whole too.
  BookDocument rich;
  rich.rtbMessage = Repeat(e, 20000);
  // Moving the text to the plain box asks first, and this is the user's answer.
  ui.msgBoxAnswers = {mb::OK};
  rich.MnuOptionClick(1);
  EXPECT_EQ(rich.txtMessage, Repeat(e, 20000));
}

TEST_F(BookFileTest, OlderLayoutIsReadIntoTheRecord) {
  // One file with many cases at once: lone LF line ends, an unknown header, a header line without
  // a colon, a section without dashes in its name and a stray line between sections. What is not
  // understood is dropped, and reading goes on.
  std::string older = "ZVL_MSGBOOK\n---Settings\nMix\nRename\nAutoTest\n8Bit\n" + kPart +
                      "\n---Headers\nTo: to@ex.org\nSubject: Hello: world\nFrom: me@nym.example\n"
                      "Nym-Commands: +acksend\nX-Other: ignored\nno colon\n" +
                      kPart + "\nReply-To\nr@ex.org\n" + kPart + "\n---X-Headers\nX-A: 1\n\n" +
                      kPart + "\nstray line\n---Remailers\n" +
                      "m1     ;Latent-Time: 1:00::comment     ;REMAIL-TO: x     ;Null: 1\nm2\n" +
                      kPart + "\n---Chains\n3\n" + kPart +
                      "\n---Attachments\n/tmp/a.txt     Encode: MIME TXT     Encrypt\n" +
                      "/tmp/b.jpg     Encode: MIME JPG     Sign\n/tmp/c.bin\n" + kPart +
                      "\n---Archive\nArchiveTo: /tmp/arc.txt\nMode: 2\n" + kPart +
                      "\n---Text\nEncrypt: key1\nSign: key2\n" + kPart + "\nline1\nline2\r\n";
  dir.Write("old.BK", older);
  ASSERT_TRUE(ReadBook(doc, Path("old.BK")));
  // The user is told once that the book had the older layout.
  EXPECT_EQ(Shown(), std::vector<std::string>{"L403"});
  EXPECT_EQ(doc.chainType, 1);
  EXPECT_EQ(doc.BKData[13], "True");
  EXPECT_TRUE(doc.mnuOption[0]);  // Show Advanced
  EXPECT_EQ(doc.BKData[0], "3");
  EXPECT_EQ(doc.cboTo[0], "to@ex.org");
  // The header is split at its first colon, so the second one stays in the subject.
  EXPECT_EQ(doc.txtSubject, "Hello: world");
  EXPECT_EQ(doc.cboNym, "me@nym.example");
  EXPECT_EQ(doc.cboNC, "+acksend");
  // The Reply-To section becomes a header line ahead of the X-Headers. The unknown X-Other, the
  // line without a colon and the blank line leave no trace.
  EXPECT_EQ(doc.txtHeaders[0], "Reply-To r@ex.org\r\nX-A: 1\r\n");
  EXPECT_EQ(doc.lstRemailers, (std::vector<std::string>{"m1", "m2", ""}));
  // A Mixmaster book's hops start from the empty Mixmaster default; "::" cuts a piece.
  EXPECT_EQ(doc.RemDirect[0], "Latent-Time: 1:00\r\nRemail-To: $next\r\nNull: 1\r\nAnon-To: \r\n");
  // This hop carries no directives of its own, and the Mixmaster default adds none.
  EXPECT_EQ(doc.RemDirect[1], "");
  // Older encoding names are translated and the words Encrypt and Sign behind them are dropped. An
  // attachment without an encoding stays a bare path.
  EXPECT_EQ(doc.lstAttach,
            (std::vector<std::string>{"/tmp/a.txt     Encode: Text Auto",
                                      "/tmp/b.jpg     Encode: Base64", "/tmp/c.bin", ""}));
  EXPECT_EQ(doc.chkEncrypt, (std::array<int, 2>{1, 1}));
  // The target file and mode 2 together become archive type 6, and the cells that held the older
  // form are emptied.
  EXPECT_EQ(doc.cboArcType, 6);
  EXPECT_EQ(doc.txtArchive, "/tmp/arc.txt");
  EXPECT_EQ(doc.BKData[34] + doc.BKData[35], "");
  EXPECT_EQ(doc.cboEncrypt[0], "key1");
  EXPECT_EQ(doc.cboEncrypt[1], "key2");
  EXPECT_EQ(doc.rtbMessage, "line1\r\nline2\r\n");
  // The book switches the window to a Mixmaster chain, so the remailer lists are filled again as
  // well.
  EXPECT_EQ(listener.lists, (std::vector<std::string>{"Remailers", "Profiles"}));
}

TEST_F(BookFileTest, OlderCypherpunkHopsStartFromTheCypherpunkDefault) {
  dir.Write("old.BK", "ZVL_MSGBOOK\r\n---Remailers\r\nalpha     ;Encrypt-Key: k\r\n\r\n" + kPart +
                          "\r\n---Text\r\n" + kPart + "\r\n");
  ASSERT_TRUE(ReadBook(doc, Path("old.BK")));
  // Directives from the book are added behind the default ones and do not replace them.
  EXPECT_EQ(doc.RemDirect[0], "Anon-To: $final\r\nAnon-To: $next\r\nEncrypt-Key: k\r\n");
  // The blank line inside the section is read as an empty entry, and the list's own closing entry
  // comes after it.
  EXPECT_EQ(doc.lstRemailers, (std::vector<std::string>{"alpha", "", ""}));
}

// An encoding name as the older layout stored it, and the name it must have after reading.
struct EncodingCase {
  const char* label;
  const char* stored;
  const char* read;
};
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.label; }

class OlderEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(OlderEncodingTest, Translation) {
  std::string book =
      "ZVL_MSGBOOK\r\n---Attachments\r\nf.dat     Encode: " + std::string(GetParam().stored) +
      "     Encrypt\r\n" + kPart + "\r\n";
  BookRecord rec;
  std::string error;
  ASSERT_EQ(ParseBook(book, rec, error), BookReadStatus::Read);
  EXPECT_EQ(rec.attach.at(0), "f.dat     Encode: " + std::string(GetParam().read));
}

// Names still in use pass unchanged, text kinds map to a Text encoding and GIF or unlisted kinds
// to Base64. A name that is not known at all falls back to MIME Auto, so an odd entry does not
// make the book unreadable.
INSTANTIATE_TEST_SUITE_P(Cases, OlderEncodingTest,
                         ::testing::Values(EncodingCase{"uuencode_stays", "UUEncode", "UUEncode"},
                                           EncodingCase{"pgp_conv_stays", "PGP Conv", "PGP Conv"},
                                           EncodingCase{"pgp_armor", "PGP Armor", "MIME Auto"},
                                           EncodingCase{"none", "None", "Text None"},
                                           EncodingCase{"mime_txt", "MIME TXT", "Text Auto"},
                                           EncodingCase{"mime_gif", "MIME GIF", "Base64"},
                                           EncodingCase{"mime_xxx", "MIME XXX", "Base64"},
                                           EncodingCase{"mime_htm", "MIME HTM", "Text HTML"},
                                           EncodingCase{"mime_alt", "MIME ALT", "Text HTML"},
                                           EncodingCase{"mime_8bit_text", "MIME 8Bit Text",
                                                        "Text 8Bit"},
                                           EncodingCase{"unknown", "Whatever", "MIME Auto"}));

TEST_F(BookFileTest, OlderBookWithoutTextIsReadWithAWarningOneEndingInsideASectionIsNot) {
  // The file stops after its chain count, with neither a closing line nor a text section. That is
  // still enough for a book.
  dir.Write("notext.BK", "ZVL_MSGBOOK\r\n---Chains\r\n2\r\n");
  ASSERT_TRUE(ReadBook(doc, Path("notext.BK")));
  EXPECT_EQ(Shown(), std::vector<std::string>{"L102"});
  EXPECT_EQ(doc.BKData[0], "2");
  dir.Write("cut.BK", "ZVL_MSGBOOK\r\n---Headers\r\nTo: x@y\r\n");
  EXPECT_FALSE(ReadBook(doc, Path("cut.BK")));
  // The "2" comes from the first book: the one that broke off within its headers changed nothing.
  EXPECT_EQ(doc.BKData[0], "2");
}

TEST_F(BookFileTest, UnreadableBookLeavesTheWindowsRecordAsItWas) {
  doc.BKData[29] = "kept";
  doc.txtSubject = "subject";
  doc.lstRemailers = {"alpha", ""};
  doc.rtbMessage = "text";
  doc.dirty = true;
  dir.Write("foreign.BK", "Some other file\r\n");
  // The value 9 in cell 40 and the 7 in cell 43 are out of range. One such cell is enough to
  // reject the whole book.
  dir.Write("badenc.BK", kBookHead + CellSection({{40, " 9"}}) + "---Text\r\n");
  dir.Write("badchk.BK", kBookHead + CellSection({{43, " 7"}}) + "---Text\r\n");
  struct Row {
    const char* name;
    const char* message;
  };
  for (Row r : {Row{"missing.BK", "L106 "}, Row{"foreign.BK", "L85 "}, Row{"badenc.BK", "L106 "},
                Row{"badchk.BK", "L106 "}}) {
    ui.asked.clear();
    EXPECT_FALSE(ReadBook(doc, Path(r.name))) << r.name;
    ASSERT_EQ(ui.asked.size(), 1u) << r.name;
    // A file that is no book gets its own message, L85. The others share L106, and any text after
    // the path is not compared.
    EXPECT_EQ(ui.asked[0].text.rfind(r.message + Path(r.name), 0), 0u) << ui.asked[0].text;
    EXPECT_EQ(ui.asked[0].title, "L4");
    EXPECT_EQ(doc.lblStat, "L108 " + Path(r.name));
    // From here on the window must look as if nothing had been tried, down to its changed mark.
    EXPECT_EQ(doc.BKData[29], "kept");
    EXPECT_EQ(doc.txtSubject, "subject");
    EXPECT_EQ(doc.lstRemailers.size(), 2u);
    EXPECT_EQ(doc.rtbMessage, "text");
    EXPECT_TRUE(doc.dirty);
  }
}

TEST_F(BookFileTest, FailedSaveLeavesTheOldBookByteForByte) {
  doc.rtbMessage = "first";
  std::string path = Path("keep.BK");
  ASSERT_TRUE(SaveBook(doc, path, 0));
  std::string old = dir.Read("keep.BK");
  // Sets a new text before each attempt, so that even a partly written file would differ from the
  // old one. The changed mark must stay, as the text is not on disk.
  auto failsWithOldBook = [&](const char* what) {
    ui.asked.clear();
    doc.rtbMessage = "second";
    doc.dirty = true;
    EXPECT_FALSE(SaveBook(doc, path, 0)) << what;
    EXPECT_EQ(dir.Read("keep.BK"), old) << what;
    EXPECT_TRUE(doc.dirty);
    EXPECT_EQ(doc.lblStat, "L82 " + path);
    ASSERT_EQ(ui.asked.size(), 1u);
    EXPECT_EQ(ui.asked[0].text.rfind("L82 " + path + "\r", 0), 0u);
  };
  // The empty closing entry is added separately and does not count as a hop, so it is the 51 real
  // ones that are refused.
  doc.lstRemailers.assign(51, "hop");
  doc.lstRemailers.emplace_back();
  failsWithOldBook("51 hops");
  // The hops are valid again, so the next failure can only come from the attachments.
  doc.lstRemailers = {"alpha", "beta", ""};
  doc.lstAttach.assign(52, "file     Encode: Base64");
  doc.lstAttach.emplace_back();
  failsWithOldBook("52 attachments");
  doc.lstAttach = {""};
  // Root may write despite the permission bits, so the save would succeed and the check would make
  // no sense.
  if (::geteuid() != 0) {
    // An existing file could still be overwritten in such a folder. That the save fails shows that
    // it needs to create or replace an entry there.
    std::filesystem::permissions(
        dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    failsWithOldBook("read-only folder");
    // Write access is given back, because files in the folder could not be removed without it.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
  }
}

TEST_F(BookFileTest, BookWithShowAdvancedOffLosesItsNymCommandsOnTheNextSave) {
  dir.Write("nc.BK", kBookHead + CellSection({{5, "False"}, {30, "+acksend"}}) + "---Text\r\n");
  // With cell 5 "False" the stored commands are not put into their control. The control is then
  // empty at the next save, and so the cell is emptied too. Reading alone does not mark the book
  // as changed.
  ASSERT_TRUE(ReadBook(doc, Path("nc.BK")));
  EXPECT_FALSE(doc.mnuOption[0]);
  EXPECT_EQ(doc.cboNC, "");
  EXPECT_FALSE(doc.dirty);
  ASSERT_TRUE(SaveBook(doc, Path("nc.BK"), 0));
  EXPECT_EQ(doc.BKData[30], "");
}

TEST_F(BookFileTest, ChainTypeChangeRefillsTheRemailerListsAndWarnsWithoutMixmaster) {
  // Without a Mixmaster folder the book is still read and its chain type taken over. The user just
  // gets the warning.
  St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder].clear();
  dir.Write("mix.BK", kBookHead + CellSection({{1, " 1"}}) + "---Text\r\n");
  ASSERT_TRUE(ReadBook(doc, Path("mix.BK")));
  EXPECT_EQ(Shown(), std::vector<std::string>{"L433"});
  EXPECT_EQ(listener.lists, (std::vector<std::string>{"Remailers", "Profiles"}));
  EXPECT_EQ(doc.cboRemailer.back(), "RANDOM");
  EXPECT_EQ(doc.lblAddRemailer, "L80:");
  EXPECT_TRUE(doc.mixmasterColours);
  // The window already has the Mixmaster type now, so reading the same book again must leave the
  // remailer lists alone.
  listener.lists.clear();
  ASSERT_TRUE(ReadBook(doc, Path("mix.BK")));
  EXPECT_EQ(listener.lists, std::vector<std::string>{"Profiles"});
}

// A new user's first book: the template the build places beside the program is the six header
// lines and opens as an empty book without a word.
TEST_F(BookFileTest, TheTemplateBesideTheProgramIsAnEmptyBook) {
  const std::string shipped = std::string(ZVL_BIN_DIR) + "/Books/Default.TBK";
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(shipped, bytes)) << shipped;
  // An exact comparison, as an additional line or a different line end in the template would find
  // its way into new books.
  EXPECT_EQ(bytes, kBookHead);
  doc.txtMessage = "old";
  ASSERT_TRUE(ReadBook(doc, shipped));
  EXPECT_TRUE(ui.asked.empty());
  EXPECT_EQ(doc.rtbMessage, "");
  EXPECT_EQ(doc.lstRemailers, std::vector<std::string>{""});
}

TEST_F(BookFileTest, PreviewPressedBeforeReadingStaysPressed) {
  // Pressed in the window, while cell 15 of the book says 0. The pressed state wins, and in the
  // second document the 1 comes from the book, so the button ends up pressed if either side says
  // so.
  doc.chkQue[2] = 1;
  dir.Write("p.BK", kBookHead + CellSection({{15, " 0"}}) + "---Text\r\nLF\nonly\rCR");
  ASSERT_TRUE(ReadBook(doc, Path("p.BK")));
  EXPECT_EQ(doc.chkQue[2], 1);
  EXPECT_EQ(doc.rtbMessage, "LF\r\nonly\r\nCR");  // line ends become CR LF
  BookDocument other;
  other.slot = 1;
  dir.Write("q.BK", kBookHead + CellSection({{15, " 1"}}) + "---Text\r\n");
  ASSERT_TRUE(ReadBook(other, Path("q.BK")));
  EXPECT_EQ(other.chkQue[2], 1);
}

}  // namespace
}  // namespace zvl
