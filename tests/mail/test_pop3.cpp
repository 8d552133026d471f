// The POP3 reply parser, the client's conversation over a scripted socket, the header filters
// and the message-file writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "core/message_file.h"
#include "core/pdata_cells.h"
#include "core/state.h"
#include "core/user_prof_cells.h"
#include "mail/pop3_client.h"
#include "mail/retrieve_mail.h"
#include "support/fake_main_window_log.h"
#include "support/fake_main_window_view.h"
#include "support/state_fixture.h"
#include "support/temp_dir.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

// One line given to ParsePopStatus and what must come back. Where `parsed` is false, `ok` and
// `text` are fillers that the test never compares.
struct StatusRow {
  const char* name;
  std::string line;
  bool parsed, ok;
  std::string text;
};
// GoogleTest finds this by argument lookup and prints a row as its name instead of dumping the
// bytes of the struct.
void PrintTo(const StatusRow& r, std::ostream* os) { *os << r.name; }

class PopStatusTable : public testing::TestWithParam<StatusRow> {};
TEST_P(PopStatusTable, Parses) {
  const auto& r = GetParam();
  auto s = ParsePopStatus(r.line);
  ASSERT_EQ(s.has_value(), r.parsed);
  // Both sides agree at this point, so an empty result here is the expected refusal, and there is
  // nothing to dereference.
  if (!s) return;
  EXPECT_EQ(s->ok, r.ok);
  EXPECT_EQ(s->text, r.text);
}
// The indicator is matched in any case, but must stand alone: "+OKAY" is refused as a whole, not
// read as a positive answer with the text "AY".
INSTANTIATE_TEST_SUITE_P(Lines, PopStatusTable,
                         testing::Values(StatusRow{"OkWithText", "+OK 2 320", true, true, "2 320"},
                                         StatusRow{"BareOk", "+OK", true, true, ""},
                                         StatusRow{"ErrInLowerCase", "-err no such message", true,
                                                   false, "no such message"},
                                         StatusRow{"OkGluedToText", "+OKAY", false, false, ""},
                                         StatusRow{"NoIndicator", "hello", false, false, ""},
                                         StatusRow{"Empty", "", false, false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The server's side as a script: each line the client writes gets the next answer.
class ScriptSocket : public PopSocket {
 public:
  // The pointer is not owned. It must be set before Open or Write, which call through it without a
  // null check.
  void SetEvents(PopSocketEvents* e) override { events_ = e; }
  // The greeting arrives inside this call and takes nothing from `answers`, so the first entry
  // there replies to the first command written, CAPA in these tests.
  void Open(const std::string&, int, bool) override {
    events_->OnSocketConnected();
    events_->OnSocketData("+OK ready\r\n");
  }
  void StartTls() override {}
  bool Encrypted() const override { return false; }
  // One call takes one answer, however many lines that answer holds. With the script used up the
  // client hears nothing more, as from a server that has gone silent.
  void Write(const std::string& bytes) override {
    written += bytes;
    if (answers.empty()) return;
    // The answer is copied and removed before it is delivered: a handler that writes the next
    // command from inside the callback then gets the following answer, not this one again.
    std::string a = answers.front();
    answers.pop_front();
    if (a == "<close>") {
      events_->OnSocketClosed();
      return;
    }
    events_->OnSocketData(a);
  }
  void Close() override {}
  std::deque<std::string> answers;
  std::string written;
  // Public so that a test can drop the connection between two calls of the client, not just in
  // reply to a write.
  PopSocketEvents* events_ = nullptr;
};

class PopConversation : public testing::Test {
 protected:
  test::StateFixture fx;
  ScriptSocket socket;
  // Declared last: the fixture and the socket exist before the client is built on them, and
  // outlive it on destruction.
  PopClient client{socket, St().timers};
  // A refused CAPA doesn't end the session; USER and PASS follow. `written` is emptied at the end
  // so that a test compares its own commands only. A failed ASSERT leaves this helper, not the
  // test that called it.
  void LogIn() {
    socket.answers = {"-ERR no CAPA\r\n", "+OK\r\n", "+OK logged in\r\n"};
    ASSERT_EQ(client.PopConnect("h", 0, "alice", "pw"), 0);
    EXPECT_EQ(socket.written, "CAPA\r\nUSER alice\r\nPASS pw\r\n");
    socket.written.clear();
  }
};

TEST_F(PopConversation, BlocksAreWholeUnstuffedAndEndWithoutTheDot) {
  LogIn();
  // ".." at the end of the first 1024 characters and a stuffed line right after the border.
  std::string first(1020, 'a');
  // Unstuffing comes before the cut into blocks: 1020 letters, CR LF, one dot left of "..", and
  // its CR make exactly 1024. The second block starts with the LF and turns "...x" into "..x".
  socket.answers = {"+OK 1100 octets\r\n" + first + "\r\n..\r\n...x\r\n.\r\n"};
  // The result is the number in the server's reply, not a count: the unstuffed text has just 1030
  // characters.
  EXPECT_EQ(client.PopRetrieve(1), 1100);
  bool connected = false;
  std::string b1 = client.PopReadLine(1024, connected);
  std::string b2 = client.PopReadLine(1024, connected);
  EXPECT_EQ(socket.written, "RETR 1\r\n");
  EXPECT_EQ(b1, first + "\r\n.\r");
  EXPECT_EQ(b2, "\n..x\r\n");
  EXPECT_TRUE(connected);
}

TEST_F(PopConversation, ConnectionLostInsideAMessageClearsTheFlag) {
  LogIn();
  socket.answers = {"+OK\r\nonly part"};
  client.PopRetrieve(1);
  // The status line has been accepted by now, so the loss shows in the read: the nine characters
  // that came are not handed out, and the flag tells this empty result from a message's end.
  socket.events_->OnSocketClosed();
  bool connected = true;
  EXPECT_EQ(client.PopReadLine(1024, connected), "");
  EXPECT_FALSE(connected);
}

TEST_F(PopConversation, RefusedLogInReportsTheServersTextAndTimeoutEndsAWait) {
  struct Errors : PopEvents {
    std::vector<std::pair<int, std::string>> seen;
    void OnPopError(int c, const std::string& t) override { seen.emplace_back(c, t); }
  } errors;
  client.SetEvents(&errors);
  socket.answers = {"-ERR\r\n", "+OK\r\n", "-ERR [AUTH] Authentication failed.\r\n"};
  EXPECT_EQ(client.PopConnect("h", 0, "alice", "pw"), pop3::ErrServer);
  ASSERT_EQ(errors.seen.size(), 1u);
  EXPECT_EQ(errors.seen[0].second, "[AUTH] Authentication failed.");

  socket.written.clear();
  // The same client logs in again, so a refused log-in must leave it fit for a new connection.
  LogIn();
  client.timeoutMs = 500;
  // "half" has no line end and no final dot follows, so the read has to wait. Unlike a lost
  // connection, which only clears the flag, the time limit throws and ends the session.
  socket.answers = {"+OK\r\nhalf"};  // the server stops answering
  client.PopRetrieve(1);
  bool connected = true;
  EXPECT_THROW(client.PopReadLine(1024, connected), PopFailure);
  EXPECT_EQ(errors.seen.back().first, pop3::ErrTimeout);
  EXPECT_FALSE(client.Connected());
}

// A whole retrieval over the scripted socket: one profile, folder mode.
class RetrievalRun : public testing::Test {
 protected:
  RetrievalRun() {
    auto& st = St();
    st.mainView = &view;
    for (int c = 0; c < 6; ++c) st.PData[PD::PopUpFirst + c] = "False";
    st.LangText[451] = "L451";
    auto& p = st.UserProf[0];
    p[RetrievalCol::Enabled] = "1";
    p[RetrievalCol::Name] = "mail1";
    p[RetrievalCol::Server] = "pop.test";
    p[RetrievalCol::FolderMode] = "True";
    p[RetrievalCol::Target] = (fx.dir / "in").string();
    st.mainwin.MailForced = true;
  }
  // The server's answers from the log-in to the one message's RETR (its answers follow).
  void Answers(const std::vector<std::string>& retr) {
    // One answer each for CAPA, USER, PASS, STAT and LIST. The script goes by position, so a
    // command more or less in the client shifts every later answer.
    socket.answers = {"-ERR\r\n", "+OK\r\n", "+OK\r\n", "+OK 1 2500\r\n", "+OK 1 2500\r\n"};
    for (const auto& a : retr) socket.answers.push_back(a);
    socket.answers.push_back("+OK bye\r\n");
  }
  // Set again for each run, since a test may call this several times. The retrieval object is new
  // each time, the client is not.
  void Run() {
    St().mainwin.MailForced = true;
    MailRetrieval retrieval(client);
    retrieval.RetrieveMail();
  }
  // The search resumes one character after each hit's start. "RETR 10" would count too, but the
  // mailbox has one message.
  int Retrs() const {
    int n = 0;
    for (std::size_t at = 0; (at = socket.written.find("RETR 1", at)) != std::string::npos; ++at)
      ++n;
    return n;
  }
  // A folder that was never made counts as zero, where iterating it would throw. Files with other
  // extensions are left out.
  std::size_t Filed() const {
    return fs::exists(fx.dir / "in")
               ? static_cast<std::size_t>(
                     std::count_if(fs::directory_iterator(fx.dir / "in"), {},
                                   [](const auto& e) { return e.path().extension() == ".ML0"; }))
               : 0u;
  }
  test::StateFixture fx;
  test::FakeMainWindowLog log;
  test::FakeMainWindowView view;
  ScriptSocket socket;
  PopClient client{socket, St().timers};
  // The 16 are the other characters: 10 of the subject, 4 of the two line breaks, 2 of the last
  // one. The total matches the size in Answers.
  const std::string message = "Subject: x\r\n\r\n" + std::string(2500 - 16, 'b') + "\r\n";
};

TEST_F(RetrievalRun, ProgressBarFollowsTheBytesAndTheBusyPointerSpansTheJob) {
  ASSERT_EQ(message.size(), 2500u);
  Answers({"+OK 2500 octets\r\n" + message + ".\r\n"});
  Run();
  ASSERT_EQ(Filed(), 1u);
  std::vector<std::tuple<long, long, bool>> seen;
  for (const auto& p : log.progress) seen.emplace_back(p.max, p.value, p.visible);
  // The maximum is set once, then the value moves after each block of 1024: 1024, 2048, and 2500
  // after the last 452.
  const std::vector<std::tuple<long, long, bool>> want{
      {2500, 0, true}, {-1, 1024, true}, {-1, 2048, true}, {-1, 2500, true},
      {-1, -1, false}, {-1, -1, false}};  // hidden after the messages and at the job's end
  EXPECT_EQ(seen, want);
  EXPECT_EQ(view.busy, (std::vector<bool>{true, false}));
}

TEST_F(RetrievalRun, BareRefusalIsTriedTwiceMoreAndARefusalWithATextIsNot) {
  Answers({"-ERR\r\n", "-ERR\r\n", "+OK 2500 octets\r\n" + message + ".\r\n"});
  Run();
  EXPECT_EQ(Retrs(), 3);
  EXPECT_EQ(Filed(), 1u) << log.log;

  socket.written.clear();
  // Otherwise the message filed by the first run would be counted in this one.
  fs::remove_all(fx.dir / "in");
  Answers({"-ERR\r\n", "-ERR\r\n", "-ERR\r\n"});
  Run();
  EXPECT_EQ(Retrs(), 3) << "two retries, no more";
  EXPECT_EQ(Filed(), 0u);
  EXPECT_NE(log.log.find("L451 mail1"), std::string::npos);

  socket.written.clear();
  // The next answer is the one for QUIT, so a wrong retry would also take that as its reply.
  Answers({"-ERR [IN-USE] mailbox locked\r\n"});
  Run();
  EXPECT_EQ(Retrs(), 1);
  EXPECT_NE(log.log.find("mailbox locked"), std::string::npos);
}

// TestHeaderFilters over a fetched header and body start.
struct FilterRow {
  const char* name;
  int wanted;         // (p,13)
  int exclusion;      // (p,14)
  std::string lines;  // the wanted lines when wanted == 2, else the exclusion lines
  std::string header, body;
  // 0 retrieves the message, 1 leaves it on the server, 2 deletes it.
  int result;
  std::string matched;
};
void PrintTo(const FilterRow& r, std::ostream* os) { *os << r.name; }

class HeaderFilterTable : public testing::TestWithParam<FilterRow> {};
TEST_P(HeaderFilterTable, Decides) {
  const auto& r = GetParam();
  test::StateFixture fx;
  ScriptSocket socket;
  PopClient client(socket, St().timers);
  MailRetrieval retrieval(client);
  auto& p = St().UserProf[3];
  p[RetrievalCol::WantedFilter] = std::to_string(r.wanted);
  p[RetrievalCol::ExcludeAction] = std::to_string(r.exclusion);
  // `lines` fills one cell only, so a row can't give wanted and exclusion lines together;
  // ExclusionBeforeWanted pairs its exclusion line with the PGP filter, which needs no lines.
  p[r.wanted == 2 ? RetrievalCol::WantedLines : RetrievalCol::ExcludeLines] = r.lines;
  retrieval.RetrievedHeader = r.header;
  retrieval.RetrievedBodyStart = r.body;
  // A miss has to clear the text, not leave the caller's old value.
  std::string matched = "stale";
  EXPECT_EQ(retrieval.TestHeaderFilters(3, matched), r.result);
  EXPECT_EQ(matched, r.matched);
}
const std::string kHead = "From: a@b.c\r\nSubject: FREE stuff\r\nX-Id: 42x\r\n";
// The match is returned as the filter line is written, not as the header has it, and empty filter
// lines are skipped. "^" stands for a line break: in "x^subject: y" the x is the end of "To: max".
// "##x" fits "42x", while "42#" doesn't, as x is no digit. In the last row the body would satisfy
// the wanted filter, but the exclusion decides first.
INSTANTIATE_TEST_SUITE_P(
    Rows, HeaderFilterTable,
    testing::Values(
        FilterRow{"ExclusionLeaves", 0, 1, "subject: *free*", kHead, "", 1, "subject: *free*"},
        FilterRow{"ExclusionDeletes", 0, 2, "\r\nnothing\r\nSUBJECT: *free*", kHead, "", 2,
                  "SUBJECT: *free*"},
        FilterRow{"ExclusionMissRetrieves", 0, 2, "subject: cheap", kHead, "", 0, ""},
        FilterRow{"WantedPgpInAnyCase", 1, 0, "", kHead, "-----begin pgp message-----\r\n", 0,
                  "-----BEGIN PGP MESSAGE"},
        FilterRow{"WantedPgpMissing", 1, 0, "", kHead, "hello\r\n", 1, ""},
        FilterRow{"CaretSpansTheLineBreak", 2, 0, "x^subject: y", "To: max\r\nSubject: Y\r\n", "",
                  0, "x^subject: y"},
        FilterRow{"HashIsADigit", 2, 0, "x-id: ##x", kHead, "", 0, "x-id: ##x"},
        FilterRow{"HashIsNoLetter", 2, 0, "x-id: 42#", kHead, "", 1, ""},
        FilterRow{"BracketIsLiteral", 2, 0, "[tag]", "Subject: [tag] hi\r\n", "", 0, "[tag]"},
        FilterRow{"BracketOpensNoList", 2, 0, "[ab]", "Subject: a\r\n", "", 1, ""},
        FilterRow{"ExclusionBeforeWanted", 1, 1, "from: *", kHead, "-----BEGIN PGP MESSAGE", 1,
                  "from: *"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MboxEscaper, CutAnywhereEscapesAsWholeLines) {
  const std::string text =
      "From a\r\n>From b\r\nFrom\r\nFro\r\n>>>From c\r\n>Fromage\r\nx From d\r\nFrom ";
  std::string whole;
  for (const auto& line : FileLines(text)) whole += MboxEscapeLine(line) + "\r\n";
  whole.resize(whole.size() - 2);  // the last line had no line break
  for (std::size_t cut = 0; cut <= text.size(); ++cut)
    for (std::size_t cut2 = cut; cut2 <= text.size(); cut2 += 3) {
      // A new escaper for each pair of cuts, as it carries state from piece to piece. Pieces may
      // be empty, for example when both cuts fall on the same place.
      MboxEscaper e;
      std::string out = e.Feed(text.substr(0, cut));
      out += e.Feed(text.substr(cut, cut2 - cut));
      out += e.Feed(text.substr(cut2));
      // After a piece that ends in "Fro" it is still open whether the line needs escaping, so the
      // output is complete, and comparable, only after this call.
      out += e.Finish();
      ASSERT_EQ(out, whole) << cut << " " << cut2;
    }
}

TEST(MessageFileWriter, AbandonCutsAMailboxBackAndDeletesANewFile) {
  test::StateFixture fx;
  const auto box = fx.dir / "box";
  std::ofstream(box, std::ios::binary) << "old\r\n";
  std::string error;
  {
    // The inner scope matters: leaving it without Commit runs the destructor, which must cut the
    // box back to its old five bytes.
    MessageFileWriter w;
    ASSERT_TRUE(w.Open(box.string(), true, error));
    EXPECT_TRUE(w.Existed());
    ASSERT_TRUE(w.WriteOwn("\r\n\r\nFrom x@y z:1\r\n", error));
    ASSERT_TRUE(w.WriteMessage("From the body", error));
  }  // never committed
  EXPECT_EQ(test::FileText(box), "old\r\n");
  {
    MessageFileWriter w;
    ASSERT_TRUE(w.Open(box.string(), true, error));
    ASSERT_TRUE(w.WriteMessage("From the body", error));
    // After this the destructor leaves the file alone. The added line then shows the ">" that a
    // mailbox needs before "From ".
    ASSERT_TRUE(w.Commit(error));
  }
  EXPECT_EQ(test::FileText(box), "old\r\n>From the body");

  const auto fresh = fx.dir / "NEW.ML0";
  MessageFileWriter w;
  ASSERT_TRUE(w.Open(fresh.string(), false, error));
  ASSERT_TRUE(w.WriteMessage("From kept as is", error));
  // Called outright here, so the file must be gone while the writer still exists.
  w.Abandon();
  EXPECT_FALSE(fs::exists(fresh));
}

TEST(NewMessageStem, IsFreeForEveryExtensionInAnyCase) {
  test::StateFixture fx;
  // Companions of other extensions, in lower case, take every stem but one of a tiny space:
  // with one-character stems 35 of the 36 are taken.
  const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Starts at 1 to leave "A" free. The extensions alternate: "b.bk", "c.ml1", "d.bk" and so on.
  for (std::size_t i = 1; i < chars.size(); ++i)
    std::ofstream(fx.dir / (std::string(1, static_cast<char>(std::tolower(chars[i]))) +
                            (i % 2 ? ".bk" : ".ml1")));
  // A stem chosen without regard to these files could be "A" once by luck, but hardly twenty times
  // in a row.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(NewMessageStem(fx.dir.path().string(), "", 1), "A");
}

}  // namespace
}  // namespace zvl
