// The SMTP reply reader, the data encoding and the client's conversation over a scripted
// socket.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "core/state.h"
#include "mail/smtp_session.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

// Checks the SMTP client from the bottom up: one reply line, lines joined into a reply, the
// encoding of message data, then whole conversations. The conversations need no network: the
// scripted socket answers a completed command from its queue by calling back into the session from
// inside Write, and a recorder collects the errors. A test fills the queue before the calls that
// use it up, so its entries must stand in the order of the commands the client will send. Bytes
// written and errors recorded pile up until a test clears them.
struct ReplyRow {
  const char* name;
  std::string line;
  // When this is false the three fields below are not compared: the test returns once it has seen
  // that the parser gave no value.
  bool parsed;
  int code;
  bool last;
  std::string text;
};
// GoogleTest finds this by argument-dependent lookup, so a failing case shows the row's name and
// not a dump of the struct's bytes.
void PrintTo(const ReplyRow& r, std::ostream* os) { *os << r.name; }

class SmtpReplyLineTable : public testing::TestWithParam<ReplyRow> {};
TEST_P(SmtpReplyLineTable, Parses) {
  const auto& r = GetParam();
  auto p = ParseSmtpReplyLine(r.line);
  // ASSERT leaves the test on a mismatch, so past this point an empty result can only be an
  // expected refusal, and p is not dereferenced while empty.
  ASSERT_EQ(p.has_value(), r.parsed);
  if (!p) return;
  EXPECT_EQ(p->code, r.code);
  EXPECT_EQ(p->last, r.last);
  EXPECT_EQ(p->text, r.text);
}
// The character after the code decides: a space marks the last line, a hyphen says more follow,
// and a bare code is a last line with empty text. "250OK" has none of these and is refused. 199
// and 600 lie just outside the accepted codes.
INSTANTIATE_TEST_SUITE_P(
    Lines, SmtpReplyLineTable,
    testing::Values(ReplyRow{"Last", "250 OK queued", true, 250, true, "OK queued"},
                    ReplyRow{"Continued", "250-SIZE 1000", true, 250, false, "SIZE 1000"},
                    ReplyRow{"CodeOnly", "354", true, 354, true, ""},
                    ReplyRow{"BelowRange", "199 hello", false, 0, false, ""},
                    ReplyRow{"AboveRange", "600 x", false, 0, false, ""},
                    ReplyRow{"LetterInCode", "25a ok", false, 0, false, ""},
                    ReplyRow{"GluedText", "250OK", false, 0, false, ""},
                    ReplyRow{"Empty", "", false, 0, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SmtpReplyReader, JoinsLinesAcrossPiecesAndStopsOnBadInput) {
  SmtpReplyReader r;
  SmtpReply reply;
  r.Feed("250-mail.test gree");
  // False here means only that no whole reply has arrived; the reader keeps the half line for the
  // next Feed.
  EXPECT_FALSE(r.Next(reply));
  // This piece completes the first line, brings a second one ended by a bare LF and a third that
  // ends the reply, then starts another reply that stays in the reader.
  r.Feed("ts you\r\n250-starttls\n250 SIZE 10240000\r\n220 rea");
  ASSERT_TRUE(r.Next(reply));
  EXPECT_EQ(reply.code, 250);
  EXPECT_EQ(reply.lines.size(), 3u);
  // The first line of the reply is the server's greeting and gives no extension. From the others
  // only the keyword is kept, in capitals: "starttls" becomes STARTTLS, and "SIZE 10240000"
  // becomes SIZE.
  EXPECT_EQ(SmtpExtensions(reply), (std::vector<std::string>{"STARTTLS", "SIZE"}));
  EXPECT_FALSE(r.Next(reply)) << "the 220 is not complete";
  const SmtpReply refusal{550, {"5.1.1", "no such user"}};
  EXPECT_EQ(refusal.Text(), "550 5.1.1 no such user");

  SmtpReplyReader mixed;
  mixed.Feed("250-first\r\n550 second\r\n");
  // Next returns false for a broken reply as well as for an incomplete one, so a caller has to
  // look at Error() to know whether waiting for more input makes sense.
  EXPECT_FALSE(mixed.Next(reply));
  EXPECT_NE(mixed.Error().find("different codes"), std::string::npos);

  SmtpReplyReader endless;
  endless.Feed(std::string(SmtpReplyReader::MaxLine + 10, 'x'));
  EXPECT_FALSE(endless.Next(reply));
  EXPECT_FALSE(endless.Error().empty()) << "a line with no end is not buffered for ever";
}

struct DataRow {
  const char* name;
  // Each piece goes to Encode in a call of its own, so where the text is cut is part of the case.
  std::vector<std::string> pieces;
  std::string wire;  // everything written, the final "." included
};
void PrintTo(const DataRow& r, std::ostream* os) { *os << r.name; }

class SmtpDataTable : public testing::TestWithParam<DataRow> {};
TEST_P(SmtpDataTable, Encodes) {
  // One writer must take all the pieces of a message: it remembers between calls whether the next
  // byte opens a line and whether the last piece ended in a CR. Finish closes an open line before
  // it adds the final dot.
  SmtpDataWriter w;
  std::string wire;
  for (const auto& p : GetParam().pieces) wire += w.Encode(p);
  wire += w.Finish();
  EXPECT_EQ(wire, GetParam().wire);
}
// 1022 letters and a CR LF make exactly 1024 bytes, so the line ends with the piece and a dot that
// opens the next piece stands at the start of a line.
const std::string k1024 = std::string(1022, 'a') + "\r\n";
// An LF or a CR on its own becomes CR LF, while a CR LF pair counts once even when cut in two. In
// "a\nb\rc\r\r\n" the CR after c is a break by itself and the CR LF behind it a second one, which
// gives an empty line. A dot is doubled only at the start of a line, so "mid.dle" stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Pieces, SmtpDataTable,
    testing::Values(
        DataRow{"Empty", {}, ".\r\n"},
        DataRow{"DotsOpeningLines", {".\r\n..x\r\nmid.dle\r\n"}, "..\r\n...x\r\nmid.dle\r\n.\r\n"},
        DataRow{"DotOpeningTheSecondPiece", {k1024, ".x\r\n"}, k1024 + "..x\r\n.\r\n"},
        DataRow{"CrLfCutBetweenPieces", {"a\r", "\n.b"}, "a\r\n..b\r\n.\r\n"},
        DataRow{"BareLfAndBareCr", {"a\nb\rc\r\r\n"}, "a\r\nb\r\nc\r\n\r\n.\r\n"},
        DataRow{"CrEndingTheText", {"a\r"}, "a\r\n.\r\n"},
        DataRow{"NoLineBreakAtTheEnd", {"tail"}, "tail\r\n.\r\n"},
        DataRow{"DotAfterCrInNextPiece", {"x\r", ".y"}, "x\r\n..y\r\n.\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The server's side as a script: each command line the client completes gets the next
// answer; after a 354 the answer waits for the final ".". "<close>" closes the connection,
// "<silent>" never answers.
class ScriptTlsSocket : public TlsSocket {
 public:
  void SetEvents(TlsSocketEvents* e) override { events_ = e; }
  // Clears what belongs to one connection, so the same socket can be opened again, but keeps
  // written, writes and closes. The greeting is the first entry of the queue and is delivered
  // before Open returns.
  void Open(const std::string&, int, bool tls) override {
    openedTls = tls;
    startedTls = false;
    pending_.clear();
    inData_ = false;
    events_->OnSocketConnected();
    Answer();
  }
  void StartTls() override {
    // Set before the outcome is known, so it records that a handshake was begun, even one that
    // then fails. No answer is taken from the queue here: after the handshake the client speaks
    // first.
    startedTls = true;
    if (tlsError.empty())
      events_->OnSocketEncrypted();
    else
      events_->OnSocketError(tlsError);
  }
  bool Encrypted() const override { return openedTls || startedTls; }
  void Write(const std::string& bytes) override {
    written += bytes;
    writes.push_back(bytes);
    pending_ += bytes;
    auto endsWith = [&](const std::string& e) {
      return pending_.size() >= e.size() &&
             pending_.compare(pending_.size() - e.size(), e.size(), e) == 0;
    };
    // A command is complete at its CR LF, message data only at a dot alone on a line. The bare
    // ".\r\n" covers an empty message, where the line break before the dot was the one that ended
    // DATA.
    if (inData_ ? !(pending_ == ".\r\n" || endsWith("\r\n.\r\n")) : !endsWith("\r\n")) return;
    // Both are reset before Answer, which sets inData_ again for a 354 and calls into the client;
    // resetting them afterwards would undo that.
    pending_.clear();
    inData_ = false;
    Answer();
  }
  // Only counts. No OnSocketClosed follows, so a test that wants the server to hang up raises that
  // event itself.
  void Close() override { ++closes; }
  void Answer() {
    // An empty queue acts like "<silent>": the client gets nothing and goes on waiting.
    if (answers.empty()) return;
    std::string a = answers.front();
    answers.pop_front();
    if (a == "<silent>") return;
    if (a == "<close>") {
      events_->OnSocketClosed();
      return;
    }
    // Decided before the reply is handed over, so that data the client writes in response is
    // already measured by the rule for data. An entry may hold several lines, or even several
    // replies; it is delivered in one piece.
    inData_ = a.rfind("354", 0) == 0;
    events_->OnSocketData(a);
  }
  std::deque<std::string> answers;
  std::string written;
  std::vector<std::string> writes;  // each Write on its own
  std::string tlsError;
  bool openedTls = false, startedTls = false;
  int closes = 0;
  // Tests also call through this pointer, to deliver a close or a reply that no command asked for.
  TlsSocketEvents* events_ = nullptr;

 private:
  std::string pending_;
  bool inData_ = false;
};

struct Recorder : SmtpEvents {
  std::vector<std::pair<int, std::string>> errors;
  // Runs inside the client's waiting call, which lets a test act in the middle of a command.
  std::function<void()> onProgress;
  void OnSmtpError(int code, const std::string& text) override { errors.emplace_back(code, text); }
  void OnSmtpProgress() override {
    if (onProgress) onProgress();
  }
};

const char* const kGreeting = "220 mx.test ESMTP\r\n";
// Offers no STARTTLS, so with the default mode a connection on port 25 stays plain.
const char* const kEhlo = "250-mx.test\r\n250-PIPELINING\r\n250 8BITMIME\r\n";
const char* const kOk = "250 2.0.0 OK\r\n";

class SmtpConversation : public testing::Test {
 protected:
  SmtpConversation() { client.SetEvents(&events); }
  test::StateFixture fx;
  ScriptTlsSocket socket;
  // Must stay below socket: members are built in the order of their declaration, and the session
  // takes the socket in its constructor.
  SmtpSession client{socket, St().timers};
  Recorder events;
  // Replaces whatever is left in the queue and drops the EHLO from written, so later comparisons
  // start with the first command after it. Recorded errors are kept. A failed ASSERT in here ends
  // only this helper, not the test that called it.
  void Connect() {
    socket.answers = {kGreeting, kEhlo};
    ASSERT_EQ(client.SmtpConnect("mx.test", 25), 0);
    socket.written.clear();
  }
  void Envelope() {
    socket.answers = {kOk, kOk};
    ASSERT_EQ(client.SmtpSetSender("me@a.test"), 0);
    client.SmtpAddRecipient("you@b.test");
  }
};

TEST_F(SmtpConversation, SendsOneMessageWithStuffedDataAndQuits) {
  // In order: greeting, EHLO, MAIL, two RCPTs, DATA, the final dot and QUIT. The 251 for the
  // second recipient counts as acceptance like a 250.
  socket.answers = {kGreeting,          kEhlo, kOk,          kOk, "251 2.1.5 will forward\r\n",
                    "354 go ahead\r\n", kOk,   "221 bye\r\n"};
  ASSERT_EQ(client.SmtpConnect("mx.test", 25), 0);
  ASSERT_EQ(client.SmtpSetSender("me@a.test"), 0);
  client.SmtpAddRecipient("you@b.test");
  client.SmtpAddRecipient("other@c.test");
  client.SmtpWriteData("Subject: hi\r\n");
  client.SmtpWriteData("\r\n");
  client.SmtpWriteData(k1024);
  // The piece before ended with a line break, so this dot opens a line and is doubled. The bare LF
  // goes out as CR LF, and "last" gets the line break it lacks before the final dot.
  client.SmtpWriteData(".hidden\nlast");
  EXPECT_EQ(client.SmtpEndMessage(), 0);
  EXPECT_EQ(client.SmtpDisconnect(), 0);
  EXPECT_TRUE(events.errors.empty());
  EXPECT_EQ(socket.written,
            "EHLO [127.0.0.1]\r\nMAIL FROM:<me@a.test>\r\nRCPT TO:<you@b.test>\r\n"
            "RCPT TO:<other@c.test>\r\nDATA\r\nSubject: hi\r\n\r\n" +
                k1024 + "..hidden\r\nlast\r\n.\r\nQUIT\r\n");
  EXPECT_FALSE(socket.startedTls) << "no STARTTLS offered on port 25: plain";
}

// The end of the data and the final "." leave in one write: a lone "." written after data the
// server has not acknowledged yet waits for the server's delayed ACK (Nagle's algorithm), some
// 40 ms per message. What goes on the wire stays byte for byte the same.
TEST_F(SmtpConversation, TheEndOfTheDataAndTheFinalDotLeaveInOneWrite) {
  struct Row {
    const char* name;
    std::vector<std::string> pieces;  // after the header piece and the blank line
    std::string wire;                 // the body's wire form up to the end, "." included
    std::string lastWrite;
  };
  // The last piece is held back until the end of the message is known, then sent with the dot:
  // "two\r\n" leaves as "two\r\n.\r\n". With "one\r" and "\n" the CR waits too, so "one" goes
  // first and the whole line break leaves with the dot.
  const std::vector<Row> rows = {
      {"LineBreakAtTheEnd", {"one\r\n", "two\r\n"}, "one\r\ntwo\r\n.\r\n", "two\r\n.\r\n"},
      {"NoLineBreakAtTheEnd", {"one\r\n", "tail"}, "one\r\ntail\r\n.\r\n", "tail\r\n.\r\n"},
      {"LastLineASingleDot", {"one\r\n", ".\r\n"}, "one\r\n..\r\n.\r\n", "..\r\n.\r\n"},
      {"SingleDotWithoutLineBreak", {"one\r\n."}, "one\r\n..\r\n.\r\n", "one\r\n..\r\n.\r\n"},
      {"CrLfCutBeforeTheEnd", {"one\r", "\n"}, "one\r\n.\r\n", "\r\n.\r\n"},
      {"BlankLineAtTheEnd", {"one\r\n", "\r\n"}, "one\r\n\r\n.\r\n", "\r\n.\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Connect();
    Envelope();
    socket.answers = {"354 go\r\n", kOk};
    // Cleared after the envelope, so that written starts at DATA, which goes out only once the
    // client has data to send.
    socket.written.clear();
    socket.writes.clear();
    client.SmtpWriteData("Subject: hi\r\n");
    client.SmtpWriteData("\r\n");
    for (const auto& piece : row.pieces) client.SmtpWriteData(piece);
    EXPECT_EQ(client.SmtpEndMessage(), 0);
    EXPECT_EQ(socket.written, "DATA\r\nSubject: hi\r\n\r\n" + row.wire);
    ASSERT_FALSE(socket.writes.empty());
    EXPECT_EQ(socket.writes.back(), row.lastWrite);
    EXPECT_TRUE(events.errors.empty());
  }
}

TEST_F(SmtpConversation, FallsBackToHeloWhenEhloIsUnknown) {
  socket.answers = {kGreeting, "502 5.5.2 command not recognized\r\n", "250 mx.test\r\n"};
  EXPECT_EQ(client.SmtpConnect("mx.test", 25), 0);
  EXPECT_EQ(socket.written, "EHLO [127.0.0.1]\r\nHELO [127.0.0.1]\r\n");
  // HELO brings no list of extensions, and nothing may remain from an earlier EHLO.
  EXPECT_TRUE(client.Extensions().empty());

  // A refused HELO, or a greeting that refuses service, fails the connection.
  for (auto answers : {std::deque<std::string>{kGreeting, "500 no\r\n", "550 go away\r\n"},
                       std::deque<std::string>{"554 no service here\r\n"}}) {
    events.errors.clear();
    socket.answers = answers;
    int r = client.SmtpConnect("mx.test", 25);
    EXPECT_NE(r, 0);
    // In the first round the server refuses twice, but the 500 to EHLO only leads on to HELO and
    // is not reported. Just the 550 that ends the attempt is.
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.errors[0].first, r);
    EXPECT_GE(r, 550) << "the server's own code";
    EXPECT_FALSE(client.Connected());
  }
}

TEST_F(SmtpConversation, RefusalsArriveAsErrorsAndTheConnectionGoesOn) {
  Connect();
  socket.answers = {kOk, "550-5.1.1 no such\r\n550 5.1.1 user here\r\n", "354 go\r\n",
                    "554 5.7.1 spam\r\n"};
  ASSERT_EQ(client.SmtpSetSender("me@a.test"), 0);
  client.SmtpAddRecipient("nobody@b.test");
  ASSERT_EQ(events.errors.size(), 1u);
  // The code stands once in front and the lines follow, joined by spaces; the enhanced code 5.1.1
  // is part of each line's text and therefore appears twice.
  EXPECT_EQ(events.errors[0],
            std::make_pair(550, std::string("550 5.1.1 no such 5.1.1 user here")));
  // A refused recipient does not stop the message: DATA is still sent, and the server's answer to
  // the final dot decides.
  client.SmtpWriteData("x\r\n");
  EXPECT_EQ(client.SmtpEndMessage(), 554) << "only 2xx after the final dot is success";
  EXPECT_EQ(events.errors.back().second, "554 5.7.1 spam");

  // The next message: a refused sender, then one left inside its envelope gets a RSET first.
  socket.written.clear();
  socket.answers = {"553 bad sender\r\n"};
  EXPECT_EQ(client.SmtpSetSender("me@a.test"), 553);
  // Stays unused: the client refuses the recipient itself, and no RCPT shows up in written below.
  socket.answers = {kOk};
  client.SmtpAddRecipient("late@b.test");
  EXPECT_EQ(events.errors.back().first, smtp::ErrSequence) << "no sender was accepted";
  // Answers for MAIL, then for the RSET and MAIL of the second call, then for DATA. The RSET is
  // needed because the first sender has already opened an envelope on the server.
  socket.answers = {kOk, kOk, kOk, "503 5.5.1 no valid recipients\r\n"};
  ASSERT_EQ(client.SmtpSetSender("me@a.test"), 0);
  ASSERT_EQ(client.SmtpSetSender("me@a.test"), 0);
  client.SmtpWriteData("a");
  client.SmtpWriteData("b");
  EXPECT_EQ(client.SmtpEndMessage(), 503);
  EXPECT_EQ(socket.written,
            "MAIL FROM:<me@a.test>\r\nMAIL FROM:<me@a.test>\r\nRSET\r\nMAIL FROM:<me@a.test>\r\n"
            "DATA\r\n")
      << "DATA refused once: the later pieces and the end are refused without asking again";
  EXPECT_TRUE(client.Connected());
}

TEST_F(SmtpConversation, AddressesThatWouldChangeTheCommandAreRefused) {
  Connect();
  // Each of these would break out of the "<...>" around the address: a line break would end the
  // command and make the rest a new one, and a bracket would close the path early.
  for (const std::string bad : {"me@a.test>\r\nRCPT TO:<x@evil.test", "a\nb@c", "<a@b>"}) {
    events.errors.clear();
    EXPECT_EQ(client.SmtpSetSender(bad), smtp::ErrAddress) << bad;
    EXPECT_EQ(events.errors.size(), 1u);
  }
  Envelope();
  socket.written.clear();
  client.SmtpAddRecipient("x@y\r\nDATA");
  client.SmtpAddRecipient("");
  EXPECT_EQ(events.errors.back().first, smtp::ErrAddress);
  // Nothing was written, so both recipients were turned down before reaching the server, and the
  // envelope opened above is still usable.
  EXPECT_EQ(socket.written, "");
  EXPECT_TRUE(client.Connected());
}

TEST_F(SmtpConversation, ConnectionLostInTheDataFailsTheWriteAndTheEnd) {
  Connect();
  Envelope();
  socket.answers = {"354 go\r\n"};
  client.SmtpWriteData("first piece\r\n");
  EXPECT_TRUE(events.errors.empty());
  // The close comes between two calls, when nobody is waiting for a reply. The client has to
  // remember it and report it at the next write.
  socket.events_->OnSocketClosed();
  client.SmtpWriteData("second piece\r\n");
  ASSERT_EQ(events.errors.size(), 1u);
  EXPECT_EQ(events.errors[0].first, smtp::ErrConnect);
  EXPECT_NE(events.errors[0].second.find("lost during the message data"), std::string::npos);
  EXPECT_NE(client.SmtpEndMessage(), 0);
  EXPECT_EQ(socket.written.find("second"), std::string::npos);
  // A final dot here would tell the server that the cut message is complete, and it could be
  // delivered that way.
  EXPECT_EQ(socket.written.find("\r\n.\r\n"), std::string::npos);

  // A server that says why before it closes: its text is the error.
  Connect();
  Envelope();
  socket.answers = {"354 go\r\n"};
  client.SmtpWriteData("x\r\n");
  // A reply that arrives while no command is waiting must be kept: after the close it says why,
  // and its code 421 takes the place of the general ErrConnect.
  socket.events_->OnSocketData("421 4.4.2 timeout\r\n");
  socket.events_->OnSocketClosed();
  client.SmtpWriteData("y\r\n");
  EXPECT_EQ(events.errors.back(), std::make_pair(421, std::string("421 4.4.2 timeout")));
}

TEST_F(SmtpConversation, CancelFromAPumpedEventEndsTheCallAndAnAbortedMessageIsNotEnded) {
  Connect();
  socket.answers = {"<silent>"};
  int progress = 0;
  events.onProgress = [&] {
    // The silent server keeps the call waiting, and progress is reported again and again
    // meanwhile. The third report cancels, so the call is surely inside its wait by then.
    if (++progress < 3) return;
    // What Abort does: cancel, disconnect and close from inside the waiting call.
    client.SmtpCancel();
    EXPECT_NE(client.SmtpDisconnect(), 0);
    client.SmtpClose();
  };
  EXPECT_EQ(client.SmtpSetSender("me@a.test"), smtp::ErrCancelled);
  // Still three: once cancelled, the wait ends without another round.
  EXPECT_EQ(progress, 3);
  EXPECT_FALSE(client.Connected());
  EXPECT_EQ(socket.written, "MAIL FROM:<me@a.test>\r\n");

  // Abort between two pieces of data: no final dot, no QUIT that the server would take for
  // message text; the connection is dropped.
  events.onProgress = nullptr;
  Connect();
  Envelope();
  socket.answers = {"354 go\r\n"};
  client.SmtpWriteData("half a message\r\n");
  // Drops DATA and anything sent with it, so the check below sees only what the abort itself
  // writes.
  socket.written.clear();
  client.SmtpCancel();
  EXPECT_NE(client.SmtpDisconnect(), 0);
  client.SmtpClose();
  EXPECT_EQ(socket.written, "");
  EXPECT_FALSE(client.Connected());

  // Abort clicked in the events pumped while a piece is handed over: cancelled, not "lost".
  Connect();
  Envelope();
  socket.answers = {"354 go\r\n"};
  auto pump = fx.pump.onPump;
  // The old function is captured by value. Calling fx.pump.onPump from in here would call this
  // lambda again without end.
  fx.pump.onPump = [&, pump] {
    pump();
    client.SmtpCancel();
  };
  client.SmtpWriteData("piece\r\n");
  // Put back before the checks, so that later pumping does not cancel the client again.
  fx.pump.onPump = pump;
  EXPECT_EQ(events.errors.back().first, smtp::ErrCancelled);
  EXPECT_FALSE(client.Connected());
}

TEST_F(SmtpConversation, SilentServerTimesOut) {
  client.timeoutMs = 500;
  // The greeting and EHLO are answered, so the time runs out while MAIL waits for its reply.
  socket.answers = {kGreeting, kEhlo, "<silent>"};
  ASSERT_EQ(client.SmtpConnect("mx.test", 25), 0);
  EXPECT_EQ(client.SmtpSetSender("me@a.test"), smtp::ErrTimeout);
  // Unlike a refusal, a timeout drops the connection: a late reply could otherwise be taken as the
  // answer to the next command.
  EXPECT_FALSE(client.Connected());
  EXPECT_EQ(events.errors.back().first, smtp::ErrTimeout);
}

struct TlsRow {
  const char* name;
  smtp::TlsMode mode;
  int port;
  std::deque<std::string> answers;
  std::string tlsError;  // the handshake fails with it
  int result;
  // implicit means TLS from the opening of the socket; startTls means a handshake was begun later,
  // whether or not it succeeded.
  bool implicit, startTls;
  std::string written;
};
void PrintTo(const TlsRow& r, std::ostream* os) { *os << r.name; }

const char* const kEhloTls = "250-mx.test\r\n250 STARTTLS\r\n";
class SmtpTlsTable : public SmtpConversation, public testing::WithParamInterface<TlsRow> {};
TEST_P(SmtpTlsTable, Decides) {
  const auto& r = GetParam();
  client.tlsMode = r.mode;
  socket.answers = r.answers;
  socket.tlsError = r.tlsError;
  EXPECT_EQ(client.SmtpConnect("mx.test", r.port), r.result);
  EXPECT_EQ(socket.openedTls, r.implicit);
  EXPECT_EQ(socket.startedTls, r.startTls);
  // Compares all that was sent, so a command slipped out in plain text after a refused or failed
  // upgrade would show here.
  EXPECT_EQ(socket.written, r.written);
  EXPECT_EQ(client.Connected(), r.result == 0);
}
const std::string kE = "EHLO [127.0.0.1]\r\n";
// By port, 465 is encrypted from the start and ignores an offered STARTTLS, 587 fails without the
// offer, and the other ports here upgrade when it is made. After an upgrade EHLO is sent again,
// because what the server said before it no longer counts. A refused STARTTLS or a failed
// handshake gives ErrTls, with nothing more sent.
INSTANTIATE_TEST_SUITE_P(Ports, SmtpTlsTable,
                         testing::Values(TlsRow{"Port465IsImplicit",
                                                smtp::TlsMode::ByPort,
                                                465,
                                                {kGreeting, kEhloTls},
                                                "",
                                                0,
                                                true,
                                                false,
                                                kE},
                                         TlsRow{"Port587WithoutStartTlsFails",
                                                smtp::TlsMode::ByPort,
                                                587,
                                                {kGreeting, kEhlo},
                                                "",
                                                smtp::ErrTls,
                                                false,
                                                false,
                                                kE},
                                         TlsRow{"Port587UpgradesAndGreetsAgain",
                                                smtp::TlsMode::ByPort,
                                                587,
                                                {kGreeting, kEhloTls, "220 go ahead\r\n", kEhlo},
                                                "",
                                                0,
                                                false,
                                                true,
                                                kE + "STARTTLS\r\n" + kE},
                                         TlsRow{"OtherPortUpgradesWhenOffered",
                                                smtp::TlsMode::ByPort,
                                                2525,
                                                {kGreeting, kEhloTls, "220 go ahead\r\n", kEhlo},
                                                "",
                                                0,
                                                false,
                                                true,
                                                kE + "STARTTLS\r\n" + kE},
                                         TlsRow{"RefusedStartTlsNeverFallsBack",
                                                smtp::TlsMode::ByPort,
                                                25,
                                                {kGreeting, kEhloTls, "454 TLS not available\r\n"},
                                                "",
                                                smtp::ErrTls,
                                                false,
                                                false,
                                                kE + "STARTTLS\r\n"},
                                         TlsRow{"FailedHandshakeNeverFallsBack",
                                                smtp::TlsMode::WhenOffered,
                                                25,
                                                {kGreeting, kEhloTls, "220 go ahead\r\n"},
                                                "TLS: self-signed certificate",
                                                smtp::ErrTls,
                                                false,
                                                true,
                                                kE + "STARTTLS\r\n"},
                                         TlsRow{"RequiredModeOnAnyPort",
                                                smtp::TlsMode::Required,
                                                2525,
                                                {kGreeting, kEhlo},
                                                "",
                                                smtp::ErrTls,
                                                false,
                                                false,
                                                kE}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SmtpConversation, BytesSentBeforeTheHandshakeAreNeverRead) {
  // A man in the middle appends a reply to the 220; after the handshake the client must wait
  // for the real server's answer to its new EHLO, not take the injected one.
  socket.answers = {kGreeting, kEhloTls, "220 go ahead\r\n250 injected\r\n", kEhlo, kOk};
  ASSERT_EQ(client.SmtpConnect("mx.test", 25), 0);
  // These come from the reply to the second EHLO. Had the injected line been taken for that reply,
  // the list would be empty, since the first line of a reply names no extension.
  EXPECT_EQ(client.Extensions(), (std::vector<std::string>{"PIPELINING", "8BITMIME"}));
  EXPECT_EQ(client.SmtpSetSender("me@a.test"), 0);
}

}  // namespace
}  // namespace zvl
