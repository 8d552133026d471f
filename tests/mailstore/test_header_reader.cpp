/*
 * Feeds hand-made message files to ReadMessageHeaders and checks the index entry it fills and, in
 * display mode, the header texts and the stream it leaves open at the body. Read writes the file,
 * names a still unnamed entry after it and calls the reader. The entry's name then settles whether
 * the file is the entry's own or the other one of a pair, which changes what the reader may touch.
 * SenderDisplayName, which picks the name to show for a From value, is tested on its own at the
 * end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <istream>

#include "core/mail_date.h"
#include "core/markers.h"
#include "core/state.h"
#include "mailstore/header_reader.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

// Begins with a blank and ends the line, because it is appended straight to the sender address of
// the first "From " line.
const std::string kDate = " Tue Dec 05 14:07:09 2023\r\n";
// Ends with the empty line that closes the headers, so text appended to it is body.
const std::string kHeaders =
    "From: \"Bob Smith\" <bob@example.org>\r\nSubject: Hi there\r\n"
    "Date: Tue, 05 Dec 2023 14:07:09 +0000\r\n\r\n";

// Builds twenty body lines with the armour start at the given line, counted from 1. Moving that
// line shows how far into the body the reader looks.
std::string Body(int armourLine) {
  std::string b;
  for (int i = 1; i <= 20; ++i)
    b += i == armourLine ? "-----BEGIN PGP MESSAGE-----\r\n" : "line " + std::to_string(i) + "\r\n";
  return b;
}

// One row of the table: the file to write and the kind, subject and sender expected in the entry.
// The rows are filled by position, so a new field must not shift the others.
struct KindCase {
  const char* name;
  std::string file, content;
  int kind;
  std::string subject, sender;
};
// Found by GoogleTest through the argument type, so a failure prints the case name and not the raw
// bytes of the struct.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

// Serves both the table and the TEST_F tests below. Those have no parameter, so they must not call
// GetParam.
class HeaderReader : public ::testing::TestWithParam<KindCase> {
 protected:
  test::StateFixture fx;
  // The reader builds subjects such as "Not a message: A.ML0" from this text, so it must be set
  // before the table's expectations can hold.
  void SetUp() override { St().LangText[LangId::NotAMessage] = "Not a message"; }
  // The name is set only while it is empty. A second call with the same entry and another file
  // name therefore reads the other file of the pair, not the entry's own.
  HeaderReadResult Read(const std::string& name, const std::string& content, MailIndexEntry& e,
                        bool display = false, std::vector<std::string>* aliases = nullptr) {
    fx.dir.Write(name, content);
    if (e.FileName.empty()) e.FileName = name;
    return ReadMessageHeaders({fx.dir.path().string(), aliases}, name, e, display);
  }
};

TEST_P(HeaderReader, Classifies) {
  const auto& c = GetParam();
  MailIndexEntry e;
  // Set beforehand to show that reading the headers does not reset it.
  e.IsNew = true;
  const auto r = Read(c.file, c.content, e);
  EXPECT_FALSE(r.failed) << r.error;
  EXPECT_EQ(r.file, nullptr);
  EXPECT_EQ(e.Kind, c.kind);
  EXPECT_EQ(e.Subject, c.subject);
  EXPECT_EQ(e.Sender, c.sender);
  // The size is the whole file in bytes, headers included.
  EXPECT_EQ(e.Size, static_cast<std::int32_t>(c.content.size()));
  EXPECT_TRUE(e.IsNew);  // the reader leaves the marks alone
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HeaderReader,
    ::testing::Values(
        KindCase{"Pop3Received", "A.ML0", "From POP3-Server@host:110" + kDate + kHeaders + "hi\r\n",
                 1, "Hi there", "Bob Smith"},
        KindCase{"ArmourInFifthBodyLine", "A.ML0",
                 "From POP3-Server@h" + kDate + kHeaders + Body(5), 2, "Hi there", "Bob Smith"},
        KindCase{"NewsWithArmourInLine5", "A.ML0",
                 "From NNTP-Server@news" + kDate + kHeaders + Body(5), 2, "Hi there", "Bob Smith"},
        KindCase{"NewsWithArmourInLine16", "A.ML0",
                 "From NNTP-Server@news" + kDate + kHeaders + Body(16), 8, "Hi there", "Bob Smith"},
        KindCase{"DecryptedIsKind3", "A.ML1",
                 "From TAG.1&1" + std::string(DecryptSenderDomain) + kDate + kHeaders + Body(2), 3,
                 "Hi there", "Bob Smith"},
        KindCase{"ArchiveCopyListsRecipient", "A.ML0",
                 "From " + std::string(ArchiveSenderAddress) + kDate +
                     "To: alice@example.org\r\nSubject: Sent\r\n\r\nbody\r\n",
                 4, "Sent", "To: alice@example.org"},
        KindCase{"ImportIsPlainReceived", "A.ML0",
                 "From " + std::string(ImportSenderAddress) + kDate +
                     "From: Imported Message\r\nDate: x\r\n\r\nbody\r\n",
                 1, "", "Imported Message"},
        KindCase{"QueueDeliveryIsPlainReceived", "A.ML0",
                 "From " + std::string(QueueDeliveryAddress) + kDate + kHeaders, 1, "Hi there",
                 "Bob Smith"},
        KindCase{"AssembledMl0", "A.ML0",
                 "From TAG.1&0" + std::string(AssembledSenderDomain) + kDate + kHeaders, 1,
                 "Hi there", "Bob Smith"},
        KindCase{"HeadersWithoutPseudoSender", "A.ML0", kHeaders + "b\r\n", 1, "Hi there",
                 "Bob Smith"},
        KindCase{"PlainTextInMessageFile", "A.ML0", "hello world\r\nmore: text\r\n", 5,
                 "Not a message: A.ML0", ""},
        KindCase{"EmptyMessageFile", "E.ML0", "", 5, "Not a message: E.ML0", ""},
        KindCase{"TextFileAnyCase", "notes.TxT", "From: x\r\n", 5, "Text File: notes.TxT", ""},
        KindCase{"PictureFile", "p.png", "\x89PNG", 6, "File: p.png", ""},
        KindCase{"NymAcknowledgement", "A.ML1",
                 "From X.1&0@ZVL2.Decrypt" + kDate + kHeaders +
                     "\r\nYour message was sent under your pseudonym: nym@server\r\n"
                     "To: carol@example.org\r\nSubject: Re: plans\r\n",
                 3, "---Ack: Re: plans", "To: carol@example.org"},
        KindCase{"NymRefusal", "A.ML0",
                 "From POP3-Server@h" + kDate + kHeaders +
                     "Mail under your pseudonym: nym was NOT REMAILED\r\nTo: carol@example.org\r\n",
                 1, "!!!NAK", "To: carol@example.org"},
        KindCase{"NoticeBeyondFifthLineIgnored", "A.ML0",
                 "From POP3-Server@h" + kDate + kHeaders +
                     "1\r\n2\r\n3\r\n4\r\n5\r\nsent under your pseudonym: x\r\nSubject: s\r\n",
                 1, "Hi there", "Bob Smith"}));

TEST_F(HeaderReader, NoDateTakesTheFileDate) {
  MailIndexEntry e;
  Read("A.ML0", "From POP3-Server@h" + kDate + "Subject: s\r\n\r\n", e);
  EXPECT_NE(e.ReceivedDate, 0);
  // Without a Date header the sent date is taken from the received date, so the two must be equal.
  EXPECT_EQ(e.SentDate, e.ReceivedDate);
  MailIndexEntry dated;
  Read("B.ML0", kHeaders, dated);
  // Comparing with ParseMailDate keeps the test free of how a date is stored as a number.
  EXPECT_EQ(dated.SentDate, ParseMailDate("Tue, 05 Dec 2023 14:07:09 +0000"));
}

TEST_F(HeaderReader, DisplayModeTextsAndOpenFile) {
  MailIndexEntry e;
  // Content-Type is folded over three lines, the second starting with a blank and the third with a
  // tab, to show how many continuation lines are joined.
  const std::string content =
      "From ABCDEFGHIJ.2&1@ZVL2.Decrypt" + kDate +
      "Subject: =?iso-8859-1?q?Caf=E9?=\r\nTo: a@b\r\nCc: c@d\r\nX-Other: 1\r\n"
      "Content-Type: multipart/mixed;\r\n boundary=\"xyz\"\r\n\tthird=1\r\n"
      "Content-Transfer-Encoding: 7bit\r\nContent-Disposition: inline\r\n"
      "From: me@example.org\r\n\r\nfirst body line\r\n";
  auto r = Read("A.ML1", content, e, true);
  ASSERT_NE(r.file, nullptr);
  std::string line;
  std::getline(*r.file, line);
  // getline stops at the line feed, so the carriage return stays. The stream must stand just
  // behind the empty line, ready for the body to be read.
  EXPECT_EQ(line, "first body line\r");
  EXPECT_EQ(r.contentType, "multipart/mixed; boundary=\"xyz\"");  // the third line is not joined
  EXPECT_EQ(r.transferEncoding, "7bit");
  EXPECT_EQ(r.disposition, "inline");
  EXPECT_EQ(r.pseudoSenderTag, "ABCDEFGHIJ.2&1");
  // Only these four headers are kept, in the order of the file, with encoded words decoded and
  // "Cc" written as "CC".
  EXPECT_EQ(r.shortHeaderText,
            "Subject: Caf\xC3\xA9\r\nTo: a@b\r\nCC: c@d\r\nFrom: me@example.org\r\n");
  // The 33 characters are "From ", the 14 of the tag, "@ZVL2.Decrypt" and the blank before the
  // date.
  EXPECT_EQ(r.fullHeaderText.substr(0, 33), "From ABCDEFGHIJ.2&1@ZVL2.Decrypt ");
  EXPECT_NE(r.fullHeaderText.find("X-Other: 1\r\n"), std::string::npos);
  EXPECT_NE(r.fullHeaderText.find("\tthird=1\r\n"), std::string::npos);
  EXPECT_EQ(r.fullHeaderText.find(" boundary"), std::string::npos);  // the joined line
  EXPECT_EQ(e.Subject, "Caf\xC3\xA9");
}

// Unencoded 8-bit header values that are not UTF-8 are ISO-8859-1: the list and the short
// header block show them as UTF-8, beside decoded words, never as broken bytes.
TEST_F(HeaderReader, UnencodedLatin1ValuesAreShownAsUtf8) {
  MailIndexEntry e;
  // In UTF-8 the byte E9 must open a sequence of three bytes. Here a blank follows it, so it is
  // taken as the Latin-1 letter and becomes C3 A9.
  const std::string content = "From POP3-Server@h" + kDate +
                              "Subject: caf\xE9 au lait\r\nTo: Ren\xE9 <r@x>\r\n"
                              "From: =?ISO-8859-1?Q?Andr=E9?= <a@x>\r\n\r\nbody\r\n";
  auto r = Read("A.ML0", content, e, true);
  EXPECT_EQ(e.Subject, "caf\xC3\xA9 au lait");
  // The list shows the name alone, while the short header block below keeps the address too.
  EXPECT_EQ(e.Sender, "Andr\xC3\xA9");
  EXPECT_EQ(r.shortHeaderText,
            "Subject: caf\xC3\xA9 au lait\r\nTo: Ren\xC3\xA9 <r@x>\r\n"
            "From: Andr\xC3\xA9 <a@x>\r\n");
}

TEST_F(HeaderReader, PseudoSenderTags) {
  // An ordinary tag is the part before the "@". An enumerated sender gives a blank, "#", the name
  // up to its first blank, a dot and the number, so "a b" with 12 becomes " #a.12".
  struct {
    std::string line, tag;
  } cases[] = {
      {"From ABCDEFGHIJ.2&1@ZVL2.Decrypt", "ABCDEFGHIJ.2&1"},
      {"From ABCDEFGHIJ.2&1@ZVL2.Assembled", "ABCDEFGHIJ.2&1"},
      {"From " + std::string(EnumSenderPrefix) + "3.RBE.work.Decrypt.3&1@ZVL2.Decrypt", " #work.3"},
      {"From " + std::string(EnumSenderPrefix) + "12.RBE.a b.Decrypt.12&1@ZVL2.Decrypt", " #a.12"},
      {"From POP3-Server@host", ""},
      {"From " + std::string(ArchiveSenderAddress), ""},
  };
  for (const auto& c : cases) {
    // A fresh entry in each round takes the name T.ML1, which makes the file the entry's own.
    MailIndexEntry e;
    const auto r = Read("T.ML1", c.line + kDate + kHeaders, e, true);
    EXPECT_EQ(r.pseudoSenderTag, c.tag) << c.line;
  }
}

TEST_F(HeaderReader, OtherFileOfThePairLeavesTheEntryAlone) {
  MailIndexEntry e;
  Read("A.ML1", "From T.1&0@ZVL2.Decrypt" + kDate + kHeaders, e);
  const MailIndexEntry before = e;
  // The entry is still named A.ML1, so A.ML0 counts as the other file: its headers fill the
  // display text, but subject and kind stay as they were.
  const auto r =
      Read("A.ML0", "From T.1&0@ZVL2.Decrypt" + kDate + "Subject: other\r\n\r\n", e, true);
  EXPECT_EQ(r.pseudoSenderTag, "");
  EXPECT_EQ(r.shortHeaderText, "Subject: other\r\n");
  EXPECT_EQ(e.Subject, before.Subject);
  EXPECT_EQ(e.Kind, before.Kind);
}

TEST_F(HeaderReader, MissingOwnFileChangesNothing) {
  MailIndexEntry e;
  e.FileName = "GONE.ML0";
  e.Kind = kind::Received;
  // The reader is called directly, because Read would create the file whose absence is being
  // tested.
  const auto r = ReadMessageHeaders({fx.dir.path().string(), nullptr}, "GONE.ML0", e, true);
  EXPECT_TRUE(r.missing);
  EXPECT_EQ(r.file, nullptr);
  EXPECT_EQ(e.Kind, kind::Received);
}

TEST_F(HeaderReader, UnreadablePairFileFailsAndResetsKind) {
  MailIndexEntry e;
  Read("A.ML1", kHeaders, e);
  // Only A.ML1 was written, so opening A.ML0 fails. Since it is not the entry's own file, this is
  // a failure with an error text, unlike the missing own file above.
  const auto r = ReadMessageHeaders({fx.dir.path().string(), nullptr}, "A.ML0", e, true);
  EXPECT_TRUE(r.failed);
  EXPECT_FALSE(r.error.empty());
  EXPECT_EQ(e.Kind, kind::NotRead);  // read again at the next load
}

TEST(SenderDisplayName, NamesAndAliases) {
  const std::vector<std::string> none;
  // A quoted or plain name wins over the address, and a name in brackets after the address is used
  // as well. "Anonymous" gives way to the address if there is one, since the word alone does not
  // tell senders apart.
  struct {
    const char* from;
    const char* name;
  } cases[] = {{"\"Bob Smith\" <bob@x.org>", "Bob Smith"},
               {"Anonymous <anon@remailer.org>", "anon@remailer.org"},
               {"Anonymous", "Anonymous"},
               {"bob@x.org (Bob)", "Bob"},
               {"Bob Smith <bob@x.org>", "Bob Smith"},
               {"<bob@x.org>", "<bob@x.org>"},
               {"bob@x.org", "bob@x.org"}};
  for (const auto& c : cases) EXPECT_EQ(SenderDisplayName(c.from, none), c.name) << c.from;

  // An alias line is a domain, a blank and the name to show. Domains match with case ignored;
  // blanks around the name are dropped, but those inside "Nym  Server" stay.
  const std::vector<std::string> aliases = {"nonsense", "nym.example.net  Nym  Server ",
                                            "example.net Other"};
  EXPECT_EQ(SenderDisplayName("x@NYM.Example.net", aliases), "Nym  Server");
  EXPECT_EQ(SenderDisplayName("y@example.net", aliases), "Other");
  EXPECT_EQ(SenderDisplayName("z@else.org", aliases), "z@else.org");  // blank-less line skipped
}

}  // namespace
}  // namespace zvl
