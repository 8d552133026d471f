/*
 * Plays scripted server replies to the NNTP client over a fake socket and checks the commands it
 * writes, the events it raises and the connection state it ends in. The first two tests take the
 * status line parser and the line reader alone; the others build a Conversation, feed server bytes
 * with Send and read the client's output with Take. Take empties the pending output, so where a
 * test skips one, the next result holds several commands joined together. Time passes when a test
 * advances the fixture's manual clock, which makes the time-outs exact.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "fake_nntp.h"
#include "news/nntp_reply.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

using test::FakeNntpSocket;
using test::RecordingEvents;

// A row with code 0 is a line the parser must refuse. "205" alone is a full reply with empty text,
// while two digits, a fourth digit, letters and a code of 600 give no reply.
TEST(NntpReply, StatusLines) {
  struct Row {
    const char* line;
    int code;
    const char* text;
  } rows[] = {{"200 ready", 200, "ready"},
              {"211 3 1 3 a.b", 211, "3 1 3 a.b"},
              {"205", 205, ""},
              {"20 x", 0, ""},
              {"2000 x", 0, ""},
              {"abc def", 0, ""},
              {"600 x", 0, ""},
              {"", 0, ""}};
  for (const auto& r : rows) {
    auto reply = ParseNntpReply(r.line);
    // An empty result is folded to 0 here, so accepted and refused lines share one comparison; the
    // text is compared for accepted lines alone.
    EXPECT_EQ(reply ? reply->code : 0, r.code) << r.line;
    if (reply) {
      EXPECT_EQ(reply->text, r.text);
    }
  }
}

TEST(NntpReply, LinesArriveInAnyPieces) {
  BoundedLineReader reader;
  std::vector<std::string> lines;
  std::string line;
  // The first two pieces complete nothing, since "\r" without its "\n" does not end a line. The
  // third completes "200 hello", "..dot" and "plain" and leaves "last" waiting for the fourth. The
  // inner loop is needed because one piece can release several lines.
  for (const char* piece : {"200 he", "llo\r", "\n..dot\r\nplain\nlast", "\r\n"}) {
    reader.Feed(piece);
    while (reader.Next(line)) lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"200 hello", "..dot", "plain", "last"}));
  // The reader leaves dots as they came, so block lines go through this second step. It strips one
  // leading dot in place, and returns true just for the lone dot that ends a block.
  std::string stuffed = "..dot", single = ".x", end = ".";
  EXPECT_FALSE(UnstuffBlockLine(stuffed));
  EXPECT_EQ(stuffed, ".dot");
  EXPECT_FALSE(UnstuffBlockLine(single));
  EXPECT_EQ(single, "x");
  EXPECT_TRUE(UnstuffBlockLine(end));
}

// A control over the fake socket, with the manual clock of the fixture for its time-out.
struct Conversation {
  // Declared first because the client takes its timers from the state this fixture sets up.
  // Members are destroyed in reverse order, so the client goes before the socket, the events and
  // the timers it uses.
  test::StateFixture fx;
  FakeNntpSocket socket;
  RecordingEvents events;
  NntpClient client{socket, St().timers};
  Conversation() { client.SetEvents(&events); }

  // Greeting, MODE READER and CAPABILITIES with the given list.
  void Login(const std::string& caps = "VERSION 2\r\nREADER\r\n") {
    // Port and similar settings must be in place before this call, since the connection opens
    // here.
    client.Connect("news.example");
    socket.Connected();
    socket.Send("200 news.example ready\r\n");
    EXPECT_EQ(socket.Take(), "MODE READER\r\n");
    socket.Send("200 reading allowed\r\n");
    EXPECT_EQ(socket.Take(), "CAPABILITIES\r\n");
    // Entries in caps must bring their own CRLF: the closing dot is appended directly behind them
    // and has to stand alone on its line.
    socket.Send("101 list\r\n" + caps + ".\r\n");
    ASSERT_EQ(client.State(), nntp::prcConnected);
    ASSERT_FALSE(client.Busy());
  }
};

TEST(NntpClient, ConnectsAndSelectsAGroup) {
  Conversation c;
  c.client.RemotePort = 8119;
  c.Login();
  EXPECT_EQ(c.socket.opened, "news.example:8119");
  c.client.SelectGroup("alt.test");
  EXPECT_EQ(c.socket.Take(), "GROUP alt.test\r\n");
  EXPECT_TRUE(c.client.Busy());
  c.socket.Send("211 12 3 14 alt.test\r\n");
  // The reply carries count, first, last (12 3 14), but the event reports first, last, count (3 14
  // 12).
  EXPECT_EQ(c.events.seen, (std::vector<std::string>{"SelectGroup alt.test 3 14 12"}));
  c.client.SelectGroup("no.such");
  c.socket.Send("411 No such group\r\n");
  EXPECT_EQ(c.events.seen.back(), "Error 411 No such group");
  // A refused group fails that command alone; the connection stays usable for the next one.
  EXPECT_EQ(c.client.State(), nntp::prcConnected);
  c.client.Quit();
  // The second GROUP was not taken earlier, so it comes out here in front of QUIT.
  EXPECT_EQ(c.socket.Take(), "GROUP no.such\r\nQUIT\r\n");
  // An idle client that quits waits for the server's 205 before it counts as disconnected.
  c.socket.Send("205 bye\r\n");
  EXPECT_EQ(c.client.State(), nntp::prcDisconnected);
  EXPECT_FALSE(c.socket.open);
}

TEST(NntpClient, LoginWhenTheServerAsks) {
  Conversation c;
  c.Login();
  c.client.SelectGroup("alt.test");
  c.socket.Take();
  // 480 puts the GROUP command aside, and the user name, the password and the repeated GROUP
  // follow one reply at a time. The caller sees a single SelectGroup event at the end and no error
  // for the first refusal.
  c.socket.Send("480 Authentication required\r\n");
  EXPECT_EQ(c.socket.Take(), "AUTHINFO USER alice\r\n");
  c.socket.Send("381 Password required\r\n");
  EXPECT_EQ(c.socket.Take(), "AUTHINFO PASS s3cret\r\n");
  c.socket.Send("281 Ok\r\n");
  EXPECT_EQ(c.socket.Take(), "GROUP alt.test\r\n");  // the refused command once more
  // An empty group comes with first 1 above last 0; the numbers pass through unchanged.
  c.socket.Send("211 0 1 0 alt.test\r\n");
  EXPECT_EQ(c.events.seen,
            (std::vector<std::string>{"AuthenticateRequest", "AuthenticateResponse true",
                                      "SelectGroup alt.test 1 0 0"}));
}

TEST(NntpClient, RefusedLoginWhileConnectingEndsTheConnection) {
  // A server without TLS that wants a login before MODE READER: the capabilities show that
  // no TLS can be had, and only then does the login go out.
  Conversation c;
  c.client.Connect("news.example");
  c.socket.Send("200 ready\r\n");
  EXPECT_EQ(c.socket.Take(), "MODE READER\r\n");
  c.socket.Send("480 Authentication required\r\n");
  EXPECT_EQ(c.socket.Take(), "CAPABILITIES\r\n");
  // STARTTLS is absent from this list, which is what allows the user name to be sent over the
  // plain connection.
  c.socket.Send("101 caps\r\nVERSION 2\r\nAUTHINFO USER\r\n.\r\n");
  EXPECT_EQ(c.socket.Take(), "AUTHINFO USER alice\r\n");
  c.socket.Send("381 more\r\n");
  c.socket.Take();
  c.socket.Send("481 Authentication failed\r\n");
  // A login refused at this stage reports through the authentication event alone, with no extra
  // Error event, and leaves the client disconnected and not busy.
  EXPECT_EQ(c.events.seen,
            (std::vector<std::string>{"AuthenticateRequest", "AuthenticateResponse false"}));
  EXPECT_EQ(c.client.State(), nntp::prcDisconnected);
  EXPECT_FALSE(c.client.Busy());
}

TEST(NntpClient, NoLoginInClearWhileTlsIsOffered) {
  // 480 to MODE READER (a server, or anyone on the path): TLS first, the login after it.
  Conversation c;
  c.client.Connect("news.example");
  c.socket.Send("200 ready\r\n");
  c.socket.Take();
  c.socket.Send("480 Authentication required\r\n");
  EXPECT_EQ(c.socket.Take(), "CAPABILITIES\r\n");
  c.socket.Send("101 caps\r\nVERSION 2\r\nSTARTTLS\r\n.\r\n");
  EXPECT_EQ(c.socket.Take(), "STARTTLS\r\n");
  c.socket.Send("382 go ahead\r\n");
  ASSERT_TRUE(c.socket.startTls);
  // The list received in the clear is not reused: the first command after the handshake asks for
  // the capabilities again.
  c.socket.HandshakeDone();
  EXPECT_EQ(c.socket.Take(), "CAPABILITIES\r\n");
  // MODE-READER in the new list makes the client send MODE READER again. The 480 that follows now
  // leads straight to the login, because TLS is already up.
  c.socket.Send("101 caps\r\nVERSION 2\r\nMODE-READER\r\n.\r\n");
  EXPECT_EQ(c.socket.Take(), "MODE READER\r\n");
  c.socket.Send("480 Authentication required\r\n");
  EXPECT_EQ(c.socket.Take(), "AUTHINFO USER alice\r\n");
  c.socket.Send("381 more\r\n");
  EXPECT_EQ(c.socket.Take(), "AUTHINFO PASS s3cret\r\n");
  c.socket.Send("281 ok\r\n");
  // The refused command is repeated after the login, and the capabilities are then read once more
  // before the client counts as connected.
  EXPECT_EQ(c.socket.Take(), "MODE READER\r\n");
  c.socket.Send("200 reading allowed\r\n");
  EXPECT_EQ(c.socket.Take(), "CAPABILITIES\r\n");
  c.socket.Send("101 caps\r\nREADER\r\n.\r\n");
  EXPECT_EQ(c.client.State(), nntp::prcConnected);

  // Even CAPABILITIES refused in the clear: STARTTLS is tried; only its refusal lets the
  // login go out without TLS.
  Conversation probe;
  probe.client.Connect("news.example");
  // One Send answers both the greeting and MODE READER, so the pending output holds MODE READER
  // and CAPABILITIES; the Take below drops both. The 480 therefore refuses CAPABILITIES, and the
  // client does not know whether TLS is offered.
  probe.socket.Send("200 ready\r\n200 ok\r\n");
  probe.socket.Take();
  probe.socket.Send("480 login first\r\n");
  EXPECT_EQ(probe.socket.Take(), "STARTTLS\r\n");
  probe.socket.Send("502 no TLS here\r\n");
  EXPECT_EQ(probe.socket.Take(), "AUTHINFO USER alice\r\n");
  probe.socket.Send("381 more\r\n");
  probe.socket.Send("281 ok\r\n");
  // After the login it is CAPABILITIES that gets repeated, being the command that was refused.
  EXPECT_EQ(probe.socket.Take(), "AUTHINFO PASS s3cret\r\nCAPABILITIES\r\n");
  probe.socket.Send("101 caps\r\nREADER\r\n.\r\n");
  EXPECT_EQ(probe.client.State(), nntp::prcConnected);
}

TEST(NntpClient, BytesBeforeTheHandshakeAreDropped) {
  // Whatever came in the clear after "382" (a whole line, and the start of one) never reaches
  // the protected session.
  Conversation c;
  c.client.Connect("news.example");
  c.socket.Send("200 ready\r\n200 ok\r\n101 caps\r\nSTARTTLS\r\n.\r\n");
  c.socket.Take();
  // If these lines survived, "101 fake" would be read as the answer to the CAPABILITIES sent after
  // the handshake.
  c.socket.Send("382 go ahead\r\n101 fake\r\nSTARTTLS\r\n");
  // An unfinished line is the harder case: left in the line buffer, it would be glued to the front
  // of the first protected line.
  c.socket.Send("480 prefix");
  c.socket.HandshakeDone();
  EXPECT_EQ(c.socket.Take(), "CAPABILITIES\r\n");
  c.socket.Send("101 caps\r\nREADER\r\nHDR\r\n.\r\n");
  EXPECT_EQ(c.client.State(), nntp::prcConnected);
  // Exact equality shows that the list holds just the entries received after the handshake,
  // without STARTTLS from the earlier one.
  EXPECT_EQ(c.client.Capabilities(), (std::vector<std::string>{"READER", "HDR"}));
  EXPECT_TRUE(c.events.seen.empty());
}

TEST(NntpClient, HeaderScanUsesHdrOnlyWhereAdvertised) {
  for (bool hdr : {false, true}) {
    Conversation c;
    c.Login(hdr ? "VERSION 2\r\nREADER\r\nHDR\r\n" : "VERSION 2\r\nREADER\r\n");
    std::string file = (c.fx.dir / "scan.tmj").string();
    c.client.DocOutput().FileName = file;
    c.client.GetArticleHeaders("Subject", "3", "14");
    EXPECT_EQ(c.socket.Take(), hdr ? "HDR Subject 3-14\r\n" : "XHDR Subject 3-14\r\n");
    // The success code differs with the command: 225 answers HDR and 221 answers XHDR.
    c.socket.Send(std::string(hdr ? "225" : "221") + " Headers follow\r\n3 one\r\n");
    c.socket.Send("5 ..dotted\r\n.\r\n");
    EXPECT_EQ(c.events.seen.back(), "DocOutput 5");
    // The status line and the closing dot stay out of the file. The dots in "5 ..dotted" are kept
    // because unstuffing applies to the start of a line only.
    EXPECT_EQ(c.fx.dir.Read("scan.tmj"), "3 one\r\n5 ..dotted\r\n");
  }
}

TEST(NntpClient, RangeWithoutArticlesIsAnEmptyScan) {
  Conversation c;
  c.Login();
  c.client.DocOutput().FileName = (c.fx.dir / "scan.tmj").string();
  c.client.GetArticleHeaders("Lines", "3", "14");
  // For a header scan 420 counts as success with no lines: the usual DocOutput event comes, and
  // the file is created although nothing is written to it.
  c.socket.Send("420 No article(s) selected\r\n");
  EXPECT_EQ(c.events.seen, (std::vector<std::string>{"DocOutput 5"}));
  EXPECT_TRUE(std::filesystem::exists(c.fx.dir / "scan.tmj"));
  EXPECT_FALSE(c.client.Busy());
}

TEST(NntpClient, ArticleHeadersAndDotStuffedBody) {
  Conversation c;
  c.Login();
  std::string file = (c.fx.dir / "art.tmj").string();
  c.client.DocOutput().FileName = file;
  c.client.GetArticleByArticleNumber("7");
  EXPECT_EQ(c.socket.Take(), "ARTICLE 7\r\n");
  // The first blank line ends the header. "Subject" continues on a line starting with a tab, so
  // three header lines make two entries. The blank line before the closing dot belongs to the
  // body.
  c.socket.Send(
      "220 7 <a@b> article\r\nSubject: a long\r\n\tsubject\r\nFrom: x@y\r\n\r\n"
      "..leading dot\r\nbody\r\n\r\n.\r\n");
  EXPECT_EQ(c.events.seen.back(), "DocOutput 5");
  const auto& h = c.events.lastDoc.Headers;
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0].name, "Subject");
  // A folded value keeps its inner CRLF and tab; it is not joined into one line.
  EXPECT_EQ(h[0].value, "a long\r\n\tsubject");
  EXPECT_EQ(c.fx.dir.Read("art.tmj"), ".leading dot\r\nbody\r\n\r\n");
  c.client.GetArticleByArticleNumber("8");
  c.socket.Send("423 No such article\r\n");
  EXPECT_EQ(c.events.seen.back(), "Error 423 No such article");
}

TEST(NntpClient, StalledServerTimesOutByTheClock) {
  Conversation c;
  c.Login();
  c.client.GetArticleHeaders("Subject", "1", "9");
  c.socket.Send("221 follows\r\n1 a\r\n");
  // The idle limit is 60 seconds: 59 pass, a line arrives, 59 more pass without an event, and one
  // further second completes 60 since the last bytes. Without the restart the time-out would have
  // come early in the second wait.
  c.fx.clock.AdvanceMs(59000);
  c.socket.Send("2 b\r\n");  // a byte restarts the count
  c.fx.clock.AdvanceMs(59000);
  EXPECT_TRUE(c.events.seen.empty());
  c.fx.clock.AdvanceMs(1000);
  EXPECT_EQ(c.events.seen, (std::vector<std::string>{"Timeout"}));
  EXPECT_EQ(c.client.State(), nntp::prcDisconnected);
  EXPECT_FALSE(c.socket.open);
}

TEST(NntpClient, CancelAndQuitDuringAWait) {
  Conversation c;
  c.Login();
  c.client.GetArticleByArticleNumber("1");
  c.socket.Send("220 1 <a@b>\r\nSubject: x\r\n");
  c.client.Cancel();
  // With an article half received, Quit closes at once instead of waiting for a 205.
  c.client.Quit();
  EXPECT_EQ(c.client.State(), nntp::prcDisconnected);
  EXPECT_FALSE(c.client.Busy());
  c.socket.Send("\r\nlate body\r\n.\r\n");  // whatever still arrives is dropped
  // Two minutes is twice the idle limit, so a timer left running would show up as an event.
  c.fx.clock.AdvanceMs(120000);
  EXPECT_TRUE(c.events.seen.empty());
  // A command on a closed connection is a caller's error and throws instead of raising an event.
  EXPECT_THROW(c.client.SelectGroup("a"), NntpCallError);
}

TEST(NntpClient, StartTlsWhenOfferedAndNeverBackToPlain) {
  Conversation c;
  c.client.Connect("news.example");
  c.socket.Send("200 ready\r\n");
  c.socket.Take();
  c.socket.Send("200 ok\r\n");
  c.socket.Take();
  c.socket.Send("101 caps\r\nREADER\r\nSTARTTLS\r\n.\r\n");
  EXPECT_EQ(c.socket.Take(), "STARTTLS\r\n");
  c.socket.Send("382 go ahead\r\n");
  EXPECT_TRUE(c.socket.startTls);
  c.socket.HandshakeDone();
  EXPECT_EQ(c.socket.Take(), "CAPABILITIES\r\n");
  // This list has READER and no MODE-READER, so the client is connected without sending MODE
  // READER a second time.
  c.socket.Send("101 caps\r\nREADER\r\n.\r\n");
  EXPECT_EQ(c.client.State(), nntp::prcConnected);

  Conversation refused;
  refused.client.Connect("news.example");
  refused.socket.Send("200 ready\r\n200 ok\r\n101 caps\r\nSTARTTLS\r\n.\r\n");
  // The server advertised STARTTLS and then refused it, which ends the connection. This differs
  // from the trial STARTTLS above, where TLS was never advertised and a refusal lets the login go
  // on.
  refused.socket.Send("580 Error initializing TLS\r\n");
  EXPECT_EQ(refused.events.seen,
            (std::vector<std::string>{"Error 580 STARTTLS refused: Error initializing TLS"}));
  EXPECT_EQ(refused.client.State(), nntp::prcDisconnected);

  Conversation implicit;
  // Port 563 starts TLS on opening, so STARTTLS plays no part; the fake socket marks this with "
  // tls".
  implicit.client.RemotePort = 563;
  implicit.client.Connect("news.example");
  EXPECT_EQ(implicit.socket.opened, "news.example:563 tls");
}

TEST(NntpClient, PasswordNeverInAnErrorText) {
  Conversation c;
  c.Login();
  c.client.SelectGroup("a");
  c.socket.Send("480 login\r\n381 pass\r\n");
  c.socket.Take();
  // This refusal comes while the password command is the last one sent, the moment when an error
  // text quoting the command would reveal it.
  c.socket.Send("480 login again\r\n");
  for (const auto& e : c.events.seen) EXPECT_EQ(e.find("s3cret"), std::string::npos) << e;
}

// Servers that flood: a greeting line without end, a capability list without end, an article
// header without end, an article body past the ceiling. Each fails once past its limit with a
// clear error and the connection closed, and takes in nothing more.
TEST(NntpClient, FloodedRepliesFailPastTheirLimits) {
  const std::string line(1000, 'x');
  struct Row {
    const char* name;
    std::function<void(Conversation&)> start;
    std::string repeat;
    std::string error;
    // The limit plus one repeated piece, since the piece that crosses the limit is sent whole. For
    // the body, 100 lines of 1002 bytes make 100200, past 100000; a 101st would make 101202, above
    // the 101002 allowed.
    std::size_t most;  // bytes sent at most before the failure
  } rows[] = {
      {"greeting", [](Conversation& c) { c.client.Connect("news.example"); }, line,
       "Error 0 reply line too long", reply_limit::Line + line.size()},
      {"capabilities",
       [](Conversation& c) {
         c.client.Connect("news.example");
         c.socket.Send("200 ready\r\n200 ok\r\n101 caps\r\n");
       },
       line + "\r\n", "Error 0 The news server's answer is longer than 1048576 bytes",
       reply_limit::Reply + line.size() + 2},
      {"article header",
       [](Conversation& c) {
         c.Login();
         c.client.GetArticleByArticleNumber("1");
         // The repeated lines start with a tab, so they all extend this one header value and the
         // header never ends.
         c.socket.Send("220 1 <a@b>\r\nX-Long: a\r\n");
       },
       "\t" + line + "\r\n", "Error 0 The news server's answer is longer than 1048576 bytes",
       reply_limit::Reply + line.size() + 3},
      {"article body",
       [](Conversation& c) {
         c.Login();
         c.client.maxDocumentBytes = 100000;
         c.client.DocOutput().FileName = (c.fx.dir / "art.tmj").string();
         c.client.GetArticleByArticleNumber("1");
         c.socket.Send("220 1 <a@b>\r\nSubject: x\r\n\r\n");
       },
       line + "\r\n", "Error 0 The news server's answer is longer than 100000 bytes",
       100000 + line.size() + 2},
  };
  for (const auto& r : rows) {
    Conversation c;
    r.start(c);
    // Events from the set-up are dropped, so the comparison below demands exactly one event, the
    // failure.
    c.events.seen.clear();
    std::size_t sent = 0;
    // The count keeps the test finite if the client should never disconnect.
    for (int i = 0; i < 200000 && c.client.State() != nntp::prcDisconnected; ++i) {
      c.socket.Send(r.repeat);
      sent += r.repeat.size();
    }
    EXPECT_EQ(c.events.seen, std::vector<std::string>{r.error}) << r.name;
    EXPECT_LE(sent, r.most) << r.name;
    EXPECT_FALSE(c.socket.open) << r.name;
  }
}

// A server that drips a byte a second keeps re-arming the idle time-out; the command's own
// limit ends it all the same, while connecting and during an article.
TEST(NntpClient, ADrippingServerEndsWithinTheCommandLimit) {
  for (bool connecting : {true, false}) {
    Conversation c;
    if (connecting) {
      c.client.Connect("news.example");
    } else {
      c.Login();
      c.client.GetArticleByArticleNumber("1");
      c.socket.Send("220 1 <a@b>\r\nSubject: x\r\n\r\n");
    }
    int seconds = 0;
    while (c.events.seen.empty() && seconds < 1000) {
      c.fx.clock.AdvanceMs(1000);
      ++seconds;
      // The byte has no line end, so no reply or body line is ever completed, yet it restarts the
      // 60 second idle limit each time. Sending stops once the client has closed.
      if (c.client.State() != nntp::prcDisconnected) c.socket.Send("y");
    }
    EXPECT_EQ(c.events.seen, std::vector<std::string>{"Error 0 the server took too long to answer"})
        << connecting;
    // The command limit is 300 seconds; the one second of slack covers where the clock steps fall.
    EXPECT_LE(seconds, 300) << connecting;
    EXPECT_GE(seconds, 299) << connecting;
    EXPECT_EQ(c.client.State(), nntp::prcDisconnected);
  }
}

}  // namespace
}  // namespace zvl
