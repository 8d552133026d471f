// One queued message over a scripted SMTP server: what goes on the wire and in which order,
// the envelope, and the faults that keep a message queued.
#include <gtest/gtest.h>

#include <string>

#include "send_fixture.h"

namespace zvl::test {
namespace {

// Base for the plain tests here and, through Envelope and Faults, for the parameterised ones, so
// each row starts from a fresh fixture with its own server and queue.
class Transmit : public SendTest {
 protected:
  // The accepted message's data after its Date line (the date is the clock's).
  static std::string AfterDate(const std::string& data) {
    // The leading line end makes this match a header line of its own, not the word inside another
    // line; it relies on From being written before Date.
    const auto date = data.find("\r\nDate: ");
    if (date == std::string::npos) return "no Date line in: " + data;
    // The search starts at date + 2 to step over the line end in front of Date; from date itself
    // it would find that one again and return the Date line too.
    return data.substr(data.find("\r\n", date + 2) + 2);
  }
};

TEST_F(Transmit, WireOrderHeadersAndPieces) {
  // Profile header text is tidied on the way out: the double space shrinks to one, the blank line
  // and the line without a colon go, and the indented line stays as a continuation of X-Extra.
  St().UserProf[15][6] = "X-Extra:  1\r\n\r\nno colon is dropped\r\n   continued";
  // 3 + 5 + 1014 + 3 bytes, one more than a 1024-byte piece. The lines starting with dots must
  // reach the server's record unchanged, although a lone dot ends the data in SMTP.
  const std::string body = ".\r\n..x\r\n" + std::string(1014, 'b') + "end";  // 1025 bytes
  Pair("WIRE0001", "A", body, "To: bob@b.example, Carol <carol@c.example>",
       "Cc: dan@d.example\r\nBcc: eve@e.example\r\nSubject: s\r\nReply-To: own@x.example\r\n"
       "Date: old\r\nFrom: f@x.example\r\nX-Last: end");  // no line end after the last line

  SendQueue();

  ASSERT_EQ(server.accepted.size(), 1u);
  const auto& m = server.accepted[0];
  EXPECT_EQ(m.sender, "me@a.example");  // no envelope sender, no Reply-To: the From address
  // Bcc adds a recipient like To and Cc do, but its line must not appear in the data compared
  // below. The message's own Date and From are dropped as well.
  EXPECT_EQ(m.recipients, (std::vector<std::string>{"bob@b.example", "carol@c.example",
                                                    "dan@d.example", "eve@e.example"}));
  EXPECT_EQ(m.data.rfind("From: Me <me@a.example>\r\nDate: ", 0), 0u) << m.data;
  EXPECT_EQ(AfterDate(m.data),
            "X-Extra: 1\r\n     continued\r\nTo: bob@b.example, Carol <carol@c.example>\r\n"
            "Cc: dan@d.example\r\nSubject: s\r\nReply-To: own@x.example\r\nX-Last: end\r\n\r\n" +
                body);
  // Header lines one write each, the blank line, the body as 1024 + 1.
  ASSERT_GE(server.pieces.size(), 3u);
  // Counted from the end, so the number of header lines before the blank line does not matter.
  EXPECT_EQ(server.pieces[server.pieces.size() - 3], "\r\n");
  EXPECT_EQ(server.pieces[server.pieces.size() - 2].size(), 1024u);
  EXPECT_EQ(server.pieces.back(), "d");
  // The exact list also fixes that nobody is asked twice and that "data" is logged once, however
  // many pieces follow.
  EXPECT_EQ(server.log, (std::vector<std::string>{"connect a.example:26", "mail me@a.example",
                                                  "rcpt bob@b.example", "rcpt carol@c.example",
                                                  "rcpt dan@d.example", "rcpt eve@e.example",
                                                  "data", "end", "quit"}));
  EXPECT_FALSE(Queued("WIRE0001"));
}

struct EnvelopeRow {
  const char* name;
  const char* envelope;
  const char* replyTo;
  const char* sender;
  const char* replyLine;  // the Reply-To line that goes out
};
// Lets GoogleTest show a failing row by its name instead of a dump of its bytes.
void PrintTo(const EnvelopeRow& row, std::ostream* os) { *os << row.name; }

class Envelope : public Transmit, public ::testing::WithParamInterface<EnvelopeRow> {};

TEST_P(Envelope, SenderAndReplyTo) {
  const auto& row = GetParam();
  St().UserProf[15][SendCol::EnvelopeSender] = row.envelope;
  St().UserProf[15][SendCol::ReplyTo] = row.replyTo;
  // The message always brings its own Reply-To, so each row shows whether the profile's value
  // replaces it or leaves it alone.
  Pair("ENVL0001", "A", "b", "To: bob@b.example", "Reply-To: own@x.example\r\n");
  SendQueue();
  ASSERT_EQ(server.accepted.size(), 1u);
  EXPECT_EQ(server.accepted[0].sender, row.sender);
  const std::string& data = server.accepted[0].data;
  EXPECT_NE(data.find(std::string(row.replyLine) + "\r\n"), std::string::npos) << data;
  // First and last occurrence coincide only when there is a single one; the check above has
  // already ruled out that both are npos.
  EXPECT_EQ(data.find("Reply-To:"), data.rfind("Reply-To:")) << "one Reply-To line only";
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, Envelope,
    ::testing::Values(EnvelopeRow{"EnvelopeSenderFirst", "Env <env@x.example>", "", "env@x.example",
                                  "Reply-To: own@x.example"},
                      EnvelopeRow{"ProfileReplyToReplacesTheMessagesOwn", "", "R <r@x.example>",
                                  "r@x.example", "Reply-To: R <r@x.example>"},
                      EnvelopeRow{"FromAddressWhenBothEmpty", "", "", "me@a.example",
                                  "Reply-To: own@x.example"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FaultRow {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture; they reach the fixture's
  // server through the argument.
  void (*inject)(FakeSmtpServer&);
  const char* logged;    // in the error log
  const char* lastCall;  // the server's last call before the connection was closed
};
void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }

class Faults : public Transmit, public ::testing::WithParamInterface<FaultRow> {};

// Each fault keeps the pair queued and marked failed, logs the server's text and rests the
// profile; nothing is accepted.
TEST_P(Faults, KeepTheMessageQueued) {
  const auto& row = GetParam();
  row.inject(server);
  // 3000 bytes make pieces of 1024, 1024 and 952, so body is still left when the connection breaks
  // after the first. The refused recipient stands in the middle, so going on to dan would show in
  // the log.
  const int slot = Pair("FALT0001", "A", std::string(3000, 'x'),
                        "To: bob@b.example, carol@c.example, dan@d.example");
  SendQueue();
  EXPECT_TRUE(server.accepted.empty());
  EXPECT_TRUE(Queued("FALT0001"));
  EXPECT_EQ(Entry(slot).Status, "L4");
  EXPECT_NE(St().ErrorLog.find(std::string("A: ") + row.logged), std::string::npos)
      << St().ErrorLog;
  // Guards the size() - 2 below, which would wrap round to a huge index on a shorter log.
  ASSERT_GE(server.log.size(), 2u);
  EXPECT_EQ(server.log[server.log.size() - 2], row.lastCall);
  EXPECT_EQ(server.log.back(), "quit");
  // A time other than 0 is what makes the profile rest; index 0 belongs to the profile in row 15,
  // labelled A.
  EXPECT_GT(St().mainwin.LastSendFailure[0], 0);
}

// The three rows fail at successive stages: envelope, body and end of message. Where the server
// gives no text, as in the last one, L291 is logged in its place. The names become part of the
// test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Server, Faults,
    ::testing::Values(FaultRow{"RefusedRecipientStopsTheEnvelope",
                               [](FakeSmtpServer& s) { s.refused = {"carol@c.example"}; },
                               "550 carol@c.example: no such user", "rcpt carol@c.example"},
                      FaultRow{"ConnectionLostInTheBody",
                               [](FakeSmtpServer& s) {
                                 s.during = [&s](const std::string& call, SmtpEvents& events) {
                                   // The count grows with every write, so the exact comparison
                                   // fires once, in mid-message.
                                   if (call == "data" &&
                                       s.pieces.size() == 6)  // after the first body piece
                                     events.OnSmtpError(-1, "The connection was lost.");
                                 };
                               },
                               "The connection was lost.", "data"},
                      FaultRow{"EndRefusedWithoutText", [](FakeSmtpServer& s) { s.endResult = 1; },
                               "L291", "end"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Transmit, NoRecipientLeavesTheQueueUncountedWithAnErrorLine) {
  // Only commas and blanks in To, Cc and Bcc, so no address is left to send to.
  const int slot = Pair("NORC0001", "A", "b", "To: ,", "Cc: \r\nBcc: ,,\r\n");
  Pair("GOOD0001", "A");
  SendQueue();
  EXPECT_FALSE(Queued("NORC0001"));
  EXPECT_FALSE(Listed(slot));
  EXPECT_NE(St().ErrorLog.find("L765 " + (queue / "NORC0001.Q0").string()), std::string::npos);
  ASSERT_EQ(server.accepted.size(), 1u);  // the other entry still goes
  // One message counted, not two: the dropped pair is no delivery.
  EXPECT_NE(Main().txtLog.find("A: 1 l771"), std::string::npos) << Main().txtLog;
  // Unlike a server fault, a message without recipients does not rest the profile, which is why
  // GOOD0001 can go out in the same run.
  EXPECT_EQ(St().mainwin.LastSendFailure[0], 0);
}

}  // namespace
}  // namespace zvl::test
