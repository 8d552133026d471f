// Reply quoting: the header parse, the reply values and heading, the fields and the quoted
// text a reply or follow-up leaves in the book, and the "LY" command from a viewer file.
#include <gtest/gtest.h>

#include <filesystem>

#include "bookwin/bookwin_fixture.h"
#include "bookwin/reply_quote.h"
#include "bookwin/text_tools.h"
#include "core/cnf_cells.h"
#include "core/markers.h"
#include "core/message_file.h"
#include "core/pdata_cells.h"
#include "support/fake_clipboard.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

// Base for the tests that need a clipboard, settings and a work folder. It presets quoting without
// a question, the prefix "> " and one heading each for mail and news; a test changes only the
// cells it is about.
class ReplyQuote : public ::testing::Test, public test::BookWinFixture {
 public:
  ReplyQuote() {
    // Gives the texts used here a recognizable value, so that a message box can be checked by its
    // text number.
    for (int n : {0, 277, 278}) St().LangText[n] = "L" + std::to_string(n);
    St().clipboard = &clipboard;
    // A folder of its own, apart from the book and message files in dir, so that anything a reply
    // leaves behind shows up in WorkFolderEmpty.
    work = dir / "work";
    fs::create_directory(work);
    St().PData[PD::WorkFolder] = work.string();
    Books(CnfBooks::QuoteAlways) = "True";
    Books(CnfBooks::QuotePrompt) = "False";
    Books(CnfBooks::QuoteChars) = "> ";
    Books(CnfBooks::MailReplyHeading) = "On $date, $from wrote:";
    Books(CnfBooks::NewsReplyHeading) = "In $newsgroup, $name wrote:";
  }
  // Returns a reference into the settings, so the same call reads a cell or assigns to it.
  static std::string& Books(CnfBooks::Item item) { return St().Cnf[CnfSec::Books][item]; }
  bool WorkFolderEmpty() const { return fs::is_empty(work); }

  test::FakeClipboard clipboard;
  fs::path work;
  BookDocument doc;
};

// Has LF line ends, a second blank line before the body, a line that is already quoted and a blank
// line at the end. The quoted text must come out with CR LF and without the blank lines around it.
constexpr char kNewsArticle[] =
    "From: \"Ann Other\" <ann@example.org>\n"
    "Subject: test\n"
    "Newsgroups: alt.a, alt.b\n"
    "Message-ID: <m1@example.org>\n"
    "Date: Tue, 15 Dec 2026 15:58:44 +0000\n"
    "\n"
    "\n"
    "Hello there.\n"
    "> earlier words\n"
    "\n";

TEST_F(ReplyQuote, ReplyToTheClipboardFillsTheFieldsAndQuotesUnderTheNewsHeading) {
  clipboard.text = kNewsArticle;
  doc.rtbMessage = "mine\r\n";
  // Position 6 is the end of "mine" and its CR LF, so the quote is inserted behind the existing
  // text.
  doc.selStart = 6;
  MnuReplyClick(doc, 0);
  EXPECT_EQ(doc.cboTo[0], "ann@example.org");
  EXPECT_EQ(doc.txtSubject, "Re: test");
  // The blank after the comma is gone from the groups, and References consists of the message id
  // alone, because the article has no references of its own.
  EXPECT_EQ(doc.txtHeaders[0], "Newsgroups: alt.a,alt.b\r\nReferences: <m1@example.org>\r\n");
  EXPECT_EQ(doc.txtHeaders[1], doc.txtHeaders[0]);
  // The Newsgroups header selects the news heading, whose $newsgroup gives the first group only.
  // The line that was already quoted gets a second prefix, and an empty line closes the quote.
  const std::string inserted =
      "In alt.a, Ann Other wrote:\r\n> Hello there.\r\n> > earlier words\r\n\r\n";
  EXPECT_EQ(doc.rtbMessage, "mine\r\n" + inserted);
  EXPECT_EQ(doc.selStart, doc.rtbMessage.size());
  EXPECT_EQ(doc.selLength, 0u);
  EXPECT_TRUE(doc.dirty);
  EXPECT_EQ(doc.mousePointer, 0);
  EXPECT_TRUE(WorkFolderEmpty());
}

TEST_F(ReplyQuote, FollowUpKeepsTheToFieldAndTurnsAPostAddressIntoTheGroups) {
  // An empty To field is filled with the sender and a mail address is kept. A posting address
  // keeps its kind, spelled in the standard way, and takes the groups; the Newsgroups header is
  // then left empty, so the groups are not named twice.
  struct Case {
    const char* to;
    const char* toAfter;
    const char* headers;
  } cases[] = {
      {"", "ann@example.org", "Newsgroups: alt.a,alt.b\r\n"},
      {"someone@else.org", "someone@else.org", "Newsgroups: alt.a,alt.b\r\n"},
      {"post: misc.test", "Post: alt.a,alt.b", "Newsgroups: \r\n"},
      {"Anon-Post-To: x", "Anon-Post-To: alt.a,alt.b", "Newsgroups: \r\n"},
  };
  for (const auto& c : cases) {
    // A fresh document for each row, since a reply writes To and the header boxes.
    BookDocument d;
    d.cboTo[0] = c.to;
    clipboard.text = kNewsArticle;
    MnuReplyClick(d, 1);
    EXPECT_EQ(d.cboTo[0], c.toAfter) << c.to;
    // Cuts off the References line, which is the same for all rows, and leaves just the Newsgroups
    // line to compare.
    EXPECT_EQ(d.txtHeaders[0].substr(0, d.txtHeaders[0].find("References")), c.headers) << c.to;
  }
}

struct ParseCase {
  const char* name;
  const char* message;
  // A pointer to member lets one test body check whichever field the row is about.
  std::string QuotedMessage::*field;
  const char* value;
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
class HeaderParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(HeaderParse, Field) {
  const auto& c = GetParam();
  EXPECT_EQ(ParseQuotedMessage(c.message).*c.field, c.value);
}

// The header block ends at the first blank line, and if no line before it has a colon the whole
// text is body. A line with a colon starts a header even when indented; an indented line without
// one continues the value if it begins with a blank, but not with a tab. The receipt notice is cut
// from its "~~~" line only when a signature follows it. A lone CR within a value becomes a blank,
// so "Bcc:" stays part of the References value.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderParse,
    ::testing::Values(
        ParseCase{"SecondSubjectWins", "Subject: one\r\nsubject: two\r\n\r\nbody",
                  &QuotedMessage::subject, "two"},
        ParseCase{"BlankContinuationIsJoined", "Subject: a\r\n  long\r\n   title\r\nX: y\r\n\r\nb",
                  &QuotedMessage::subject, "a long    title"},
        ParseCase{"ContinuationOfAnEmptyValue", "Subject:\r\n more\r\n\r\nb",
                  &QuotedMessage::subject, "more"},
        ParseCase{"TabContinuationIsSkipped", "Subject: a\r\n\tmore\r\n\r\nb",
                  &QuotedMessage::subject, "a"},
        ParseCase{"ContinuationWithAColonIsAHeader", "Subject: a\r\n Date: d\r\n\r\nb",
                  &QuotedMessage::date, "d"},
        ParseCase{"GroupsLoseTheirBlanks", "Newsgroups: alt.a , alt.b\n\nb",
                  &QuotedMessage::newsgroups, "alt.a,alt.b"},
        ParseCase{"LineWithoutColonIsSkipped", "junk line\nFrom: a@b.c\n\nb", &QuotedMessage::from,
                  "a@b.c"},
        ParseCase{"BlankLineEndsTheBlock", "From: a@b.c\n\nFrom: x@y.z\n", &QuotedMessage::from,
                  "a@b.c"},
        ParseCase{"BodyStartsAfterBlankLines", "A: b\r\n\r\n  \r\nfirst\r\nsecond\r\n\r\n",
                  &QuotedMessage::body, "first\r\nsecond"},
        ParseCase{"NoColonBeforeTheBlankLineQuotesAll", "Hello\nworld\n\nA: b\n",
                  &QuotedMessage::body, "Hello\r\nworld\r\n\r\nA: b"},
        ParseCase{"ColonInTheFirstParagraphMakesHeaders", "Note: this\nand that\n\nreal body\n",
                  &QuotedMessage::body, "real body"},
        ParseCase{"ReceiptNoticeIsCutWithTheSignature",
                  "A: b\r\n\r\ntext\r\n~~~\r\nThis PGP signature only certifies the receipt and "
                  "date of the "
                  "message.\r\n-----BEGIN PGP SIGNATURE-----\r\nxx\r\n",
                  &QuotedMessage::body, "text\r\n"},
        ParseCase{"ReceiptNoticeAsTheLastLineStays",
                  "A: b\r\n\r\ntext\r\n~~~\r\nThis PGP signature only certifies the receipt and "
                  "date of the "
                  "message.\r\n",
                  &QuotedMessage::body,
                  "text\r\n~~~\r\nThis PGP signature only certifies the receipt and date of the "
                  "message."},
        ParseCase{"LoneCrInAValueStartsNoHeaderLine", "References: <a@x>\rBcc: x@y\r\n\r\nb",
                  &QuotedMessage::references, "<a@x> Bcc: x@y"},
        ParseCase{"HeadersOnlyHaveNoBody", "A: b\r\nC: d", &QuotedMessage::body, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplyValues, AddressSubjectGroupsAndReferences) {
  QuotedMessage m;
  // Adds the sources from weakest to strongest: Reply-To wins over From, and the author address,
  // once its <DOT> and <AT> are turned back into signs, wins over both.
  m.from = "a@from.org";
  m.replyTo = "b@reply.org";
  EXPECT_EQ(MakeReplyValues(m).address, "b@reply.org");
  m.authorAddress = "c <DOT> d <AT> e <DOT> org";
  EXPECT_EQ(MakeReplyValues(m).address, "c.d@e.org");

  // An existing "Re:" counts in any case and without a blank behind it, so it is never doubled.
  // The first element names std::pair, which gives the loop the type for the plain braces after
  // it.
  for (auto [subject, reply] :
       {std::pair{"RE: test", "RE: test"}, {"test", "Re: test"}, {"", "Re: "}, {"Re:x", "Re:x"}}) {
    QuotedMessage quoted;
    quoted.subject = subject;
    EXPECT_EQ(MakeReplyValues(quoted).subject, reply) << subject;
  }

  m.newsgroups = "alt.a";
  // The follow-up groups replace the original ones rather than being added to them.
  m.followupTo = "alt.b";
  EXPECT_EQ(MakeReplyValues(m).newsgroups, "alt.b");
  // Without groups the value is a single blank, not an empty string; the same holds for the
  // references below.
  EXPECT_EQ(MakeReplyValues(QuotedMessage{}).newsgroups, " ");
  EXPECT_EQ(MakeReplyValues(QuotedMessage{}).references, " ");

  m.references = "<r1@x>";
  m.inReplyTo = "<r2@x>";
  m.messageId = "<m@x>";
  // The order is older references, In-Reply-To, then the message's own id, so the newest id comes
  // last.
  EXPECT_EQ(MakeReplyValues(m).references, "<r1@x> <r2@x> <m@x>");
  // An In-Reply-To id that the references already contain is not repeated.
  m.inReplyTo = "<r1@x>";
  EXPECT_EQ(MakeReplyValues(m).references, "<r1@x> <m@x>");
}

TEST(ReplyValues, LongReferencesKeepTheirLast256CharactersFromAWholeId) {
  QuotedMessage m;
  // Ten ids of 21 and ten of 22 characters, each with a blank, make 450; the joining blank and the
  // last id bring the whole to 473.
  for (int i = 0; i < 20; ++i) m.references += "<id" + std::to_string(i) + "@example.invalid> ";
  m.messageId = "<last@example.invalid>";
  const std::string refs = MakeReplyValues(m).references;
  EXPECT_LE(refs.size(), 256u);
  EXPECT_EQ(refs.front(), '<');
  EXPECT_EQ(refs.substr(refs.size() - 22), "<last@example.invalid>");
  const std::string all = m.references + " " + m.messageId;
  // The result must be an unchanged tail of the full list. Its last 256 characters begin inside
  // id9, so the result starts at the next whole id, id10, and is 253 characters long.
  EXPECT_EQ(all.substr(all.size() - refs.size()), refs);
}

TEST(ReplyHeading, VariablesInTheirOrder) {
  QuotedMessage m;
  m.from = "Ann <ann@example.org>";
  m.date = "Tue, 15 Dec 2026 15:58:44 +0000";
  m.messageId = "<m@x>";
  m.subject = "topic";
  ReplyValues v;
  // The groups in a heading come from the reply values; the other variables are taken from the
  // quoted message.
  v.newsgroups = "alt.a,alt.b";
  // $newsgroups must be replaced before $newsgroup and $datetime before $date, or the shorter name
  // would match the start of the longer one. $date stops before the time of day: the hour in front
  // of the first colon goes as well. Names are case sensitive, and "<< NONE >>" means no heading,
  // just like an empty one.
  struct Case {
    const char* heading;
    const char* expanded;
  } cases[] = {
      {"$newsgroups|$newsgroup", "alt.a,alt.b|alt.a"},
      {"$datetime|$date", "Tue, 15 Dec 2026 15:58:44 +0000|Tue, 15 Dec 2026"},
      {"$address|$from|$name", "ann@example.org|Ann <ann@example.org>|Ann"},
      {"$message-id $messageid $subject", "<m@x> <m@x> topic"},
      {"$Date stays", "$Date stays"},
      {"<< NONE >>", ""},
      {"", ""},
  };
  // A heading that is not empty ends with CR LF, while an empty one adds nothing, not even an
  // empty line.
  for (const auto& c : cases)
    EXPECT_EQ(ExpandReplyHeading(c.heading, m, v),
              *c.expanded ? std::string(c.expanded) + "\r\n" : "")
        << c.heading;

  // A value holding a later variable's name is expanded by that later replacement.
  m.from = "$subject fan";
  EXPECT_EQ(ExpandReplyHeading("$from", m, v), "topic fan\r\n");
  // A date whose first colon comes too early is kept whole.
  m.date = "1:2";
  EXPECT_EQ(ExpandReplyHeading("$date", m, v), "1:2\r\n");
  // The name comes from the parentheses behind an address. An address with no name is kept whole,
  // and an opening quote without its partner is dropped.
  for (auto [from, name] :
       {std::pair{"x@y (Bob Smith)", "Bob Smith"}, {"<x@y>", "<x@y>"}, {"\"Q", "Q"}}) {
    m.from = from;
    EXPECT_EQ(ExpandReplyHeading("$name", m, v), std::string(name) + "\r\n") << from;
  }
}

TEST(HeaderLine, WritesEachHeaderOnce) {
  std::string h = "newsgroups: old\r\nX: 1\r\nNEWSGROUPS: again\r\nY: 2";
  // The first match, in any case, is replaced where it stands and the later one is removed, so the
  // other lines keep their order. The blanks after the colon shrink to one.
  WriteHeaderLine(h, "Newsgroups:   a,b");
  EXPECT_EQ(h, "Newsgroups: a,b\r\nX: 1\r\nY: 2");
  // Y was the last line and had no CR LF; rewriting it adds one.
  WriteHeaderLine(h, "Y: 3");
  EXPECT_EQ(h, "Newsgroups: a,b\r\nX: 1\r\nY: 3\r\n");
  std::string open = "X: 1";
  WriteHeaderLine(open, "References: ");
  EXPECT_EQ(open, "X: 1\r\nReferences: \r\n");
  // An empty line and a name with a blank in it are both refused without a change.
  WriteHeaderLine(open, "");
  WriteHeaderLine(open, "Bad Name: x");
  EXPECT_EQ(open, "X: 1\r\nReferences: \r\n");
}

TEST_F(ReplyQuote, QuestionAndQuoteSettings) {
  Books(CnfBooks::QuotePrompt) = "True";
  clipboard.text = "From: a@b.c\nSubject: s\n\nbody\n";
  // Cancel: nothing changes and nothing is left behind.
  ui.msgBoxAnswers = {mb::Cancel};
  // The question comes before the first field is written, which is why Cancel can leave To, the
  // subject and the dirty flag untouched.
  MnuReplyClick(doc, 0);
  EXPECT_EQ(doc.cboTo[0], "");
  EXPECT_EQ(doc.txtSubject, "");
  EXPECT_FALSE(doc.dirty);
  EXPECT_EQ(doc.mousePointer, 0);
  EXPECT_TRUE(WorkFolderEmpty());
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_EQ(ui.asked[0].text, "L277");
  EXPECT_EQ(ui.asked[0].style, mb::YesNoCancel);
  // No: the fields only.
  ui.msgBoxAnswers = {mb::No};
  MnuReplyClick(doc, 0);
  EXPECT_EQ(doc.txtSubject, "Re: s");
  EXPECT_EQ(doc.rtbMessage, "");
  // Never (neither Prompt nor Always): the fields only, without asking.
  Books(CnfBooks::QuotePrompt) = "False";
  Books(CnfBooks::QuoteAlways) = "False";
  // Drops the questions recorded above, so that the check for an empty list speaks of this call
  // alone.
  ui.asked.clear();
  MnuReplyClick(doc, 0);
  EXPECT_TRUE(ui.asked.empty());
  EXPECT_EQ(doc.rtbMessage, "");
}

TEST_F(ReplyQuote, QuotedTextEdges) {
  struct Case {
    const char* name;
    // A std::string, because one row holds a NUL: its length of 12 is passed explicitly, as the
    // text would otherwise end after the x.
    std::string clipboard;
    const char* mailHeading;
    // The rows have no Newsgroups header, so the mail heading applies. With a width of 40 a quoted
    // line of 78 characters still stays whole. The line of 83 characters in the last row, where no
    // width is set, is broken at its blank, and both halves carry the "> " they had in front of
    // the new prefix.
    const char* width;
    std::string inserted;
  } cases[] = {
      {"NulAndCtrlZBecomeBlanks", std::string("A: b\n\nx\0y\x1az\n", 12), "<< NONE >>", "",
       "> x y z\r\n\r\n"},
      {"EmptyBodyGivesOnePrefixLine", "From: a@b.c\n\n", "Hi:", "", "Hi:\r\n> \r\n\r\n"},
      {"NoHeadersQuotesEverything", "just text\nmore", "", "", "> just text\r\n> more\r\n\r\n"},
      {"QuotedLineWithinTheToleranceStays", "A: b\n\n> " + std::string(76, 'q'), "", "40",
       "> > " + std::string(76, 'q') + "\r\n\r\n"},
      {"LongQuotedLineKeepsItsLeader",
       "A: b\n\n> " + std::string(40, 'a') + " " + std::string(40, 'b'), "", "",
       "> > " + std::string(40, 'a') + "\r\n> > " + std::string(40, 'b') + "\r\n\r\n"},
  };
  for (const auto& c : cases) {
    BookDocument d;
    // Must be set before the reply, which wraps the quoted text as it inserts it.
    d.BKData[2] = c.width;
    Books(CnfBooks::MailReplyHeading) = c.mailHeading;
    clipboard.text = c.clipboard;
    MnuReplyClick(d, 0);
    EXPECT_EQ(d.rtbMessage, c.inserted) << c.name;
  }
  // Without headers there is no reply address: a reply empties the To field.
  doc.cboTo[0] = "old@x.org";
  clipboard.text = "no headers here";
  MnuReplyClick(doc, 0);
  EXPECT_EQ(doc.cboTo[0], "");
  // Both header lines are still written, with nothing behind their names.
  EXPECT_EQ(doc.txtHeaders[0], "Newsgroups: \r\nReferences: \r\n");
}

TEST_F(ReplyQuote, XNoArchiveAndTheHeaderPickerLines) {
  clipboard.text = "From: a@b.c\nX-No-Archive: YES\nReferences: <r@x>\nMessage-ID: <m@x>\n\nbody";
  doc.txtHeaders[0] = "Comments: kept\r\nreferences: stale";
  MnuReplyClick(doc, 0);
  // The stale References line is replaced in its place, while the headers the box lacked are added
  // at the end. The X-No-Archive value is written in lower case although the message had "YES".
  EXPECT_EQ(doc.txtHeaders[0],
            "Comments: kept\r\nReferences: <r@x> <m@x>\r\nNewsgroups: \r\nX-No-Archive: yes\r\n");
}

TEST_F(ReplyQuote, PasteAsQuoteReplacesTheSelection) {
  doc.rtbMessage = "keep SEL keep";
  doc.selStart = 5;
  doc.selLength = 3;
  // The selected text survives as well: the check for an empty clipboard comes before the
  // selection is replaced.
  PasteAsQuote(doc);  // an empty clipboard does nothing
  EXPECT_EQ(doc.rtbMessage, "keep SEL keep");
  EXPECT_FALSE(doc.dirty);
  clipboard.text = "Subject: not a header here\nline";
  PasteAsQuote(doc);
  // The text is not parsed here, so the line that looks like a header is quoted like the rest, and
  // neither a heading nor a closing empty line is added.
  const std::string quoted = "> Subject: not a header here\r\n> line\r\n";
  EXPECT_EQ(doc.rtbMessage, "keep " + quoted + " keep");
  EXPECT_EQ(doc.selStart, 5 + quoted.size());
  EXPECT_TRUE(doc.dirty);
}

TEST_F(ReplyQuote, PlainBoxTakesOnlyWhatFits) {
  // Sends the quote to txtMessage instead of rtbMessage.
  doc.plainActive = true;
  // Leaves room for 10 characters, while the quoted line alone needs more than 50, so the
  // insertion is cut and the box ends up exactly full.
  doc.txtMessage = std::string(kPlainBoxLimit - 10, 'x');
  doc.selStart = doc.txtMessage.size();
  clipboard.text = "A: b\n\n" + std::string(50, 'y');
  MnuReplyClick(doc, 0);
  EXPECT_EQ(doc.txtMessage.size(), kPlainBoxLimit);
}

TEST_F(ReplyQuote, UnreadableFileShowsTheErrorAndChangesNothing) {
  QuoteMessage(doc, Path("missing.ML0"), 2);
  ASSERT_EQ(Shown().size(), 1u);
  // rfind with position 0 tests for a prefix: the message starts with text 0, followed by a CR.
  EXPECT_EQ(Shown()[0].rfind("L0\r", 0), 0u);
  EXPECT_EQ(doc.txtSubject, "");
  EXPECT_FALSE(doc.dirty);
}

TEST_F(ReplyQuote, LY_FromAViewerMessageFileReadsPastThePseudoSenderLine) {
  PlainBookTextCommands commands;
  St().bookwin.textCommands = &commands;
  const std::string file = Path("ABCDEFGH.ML0");
  // The file starts with the pseudo sender line, and the real headers begin on the next one. If
  // that first line were not passed over, it would be parsed as part of the header block.
  dir.Write("ABCDEFGH.ML0",
            PseudoSenderLine(std::string(Pop3SenderPrefix) + "mail.example.org", 46000.5) +
                "\r\nFrom: Ann <ann@example.org>\r\nSubject: hello\r\nDate: Tue, 15 Dec 2026 "
                "15:58:44 +0000\r\n\r\nfirst line\r\n");
  auto w = Open(0, SaveBookFile("reply.BK", ""));
  // The command takes its input from these tags, so they must be filled before Send: the message
  // file in the first, the path of the book in the last.
  w->inbox.txtSubjectTag = file;
  w->inbox.cboNCTag = "0";
  w->inbox.cboNymTag = Path("reply.BK");
  Send(*w, "LY");
  const BookDocument& d = *w->doc;
  EXPECT_EQ(d.cboTo[0], "ann@example.org");
  EXPECT_EQ(d.txtSubject, "Re: hello");
  EXPECT_EQ(d.rtbMessage,
            "On Tue, 15 Dec 2026, Ann <ann@example.org> wrote:\r\n> first line\r\n\r\n");
  // Unlike a reply from the menu, which leaves the caret behind the quote and marks the book as
  // changed, this command ends with the caret at the start and a clean book.
  EXPECT_EQ(d.selStart, 0u);
  EXPECT_FALSE(d.dirty);
  EXPECT_TRUE(fs::exists(file));  // the viewer's own file stays
}

}  // namespace
}  // namespace zvl
