// The POP3 reply parser, the client's conversation over a scripted socket, the header filters
// and the message-file writer.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "core/message_file.h"
#include "core/state.h"
#include "core/user_prof_cells.h"
#include "mail/pop3_client.h"
#include "mail/retrieve_mail.h"
#include "support/state_fixture.h"
#include "support/temp_dir.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

struct StatusRow {
  const char* name;
  std::string line;
  bool parsed, ok;
  std::string text;
};
void PrintTo(const StatusRow& r, std::ostream* os) { *os << r.name; }

class PopStatusTable : public testing::TestWithParam<StatusRow> {};
TEST_P(PopStatusTable, Parses) {
  const auto& r = GetParam();
  auto s = ParsePopStatus(r.line);
  ASSERT_EQ(s.has_value(), r.parsed);
  if (!s) return;
  EXPECT_EQ(s->ok, r.ok);
  EXPECT_EQ(s->text, r.text);
}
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
  void SetEvents(PopSocketEvents* e) override { events_ = e; }
  void Open(const std::string&, int, bool) override {
    events_->OnSocketConnected();
    events_->OnSocketData("+OK ready\r\n");
  }
  void StartTls() override {}
  bool Encrypted() const override { return false; }
  void Write(const std::string& bytes) override {
    written += bytes;
    if (answers.empty()) return;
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
  PopSocketEvents* events_ = nullptr;
};

class PopConversation : public testing::Test {
 protected:
  test::StateFixture fx;
  ScriptSocket socket;
  PopClient client{socket, St().timers};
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
  socket.answers = {"+OK 1100 octets\r\n" + first + "\r\n..\r\n...x\r\n.\r\n"};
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
  LogIn();
  client.timeoutMs = 500;
  socket.answers = {"+OK\r\nhalf"};  // the server stops answering
  client.PopRetrieve(1);
  bool connected = true;
  EXPECT_THROW(client.PopReadLine(1024, connected), PopFailure);
  EXPECT_EQ(errors.seen.back().first, pop3::ErrTimeout);
  EXPECT_FALSE(client.Connected());
}

// TestHeaderFilters over a fetched header and body start.
struct FilterRow {
  const char* name;
  int wanted;         // (p,13)
  int exclusion;      // (p,14)
  std::string lines;  // the wanted lines when wanted == 2, else the exclusion lines
  std::string header, body;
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
  p[r.wanted == 2 ? RetrievalCol::WantedLines : RetrievalCol::ExcludeLines] = r.lines;
  retrieval.RetrievedHeader = r.header;
  retrieval.RetrievedBodyStart = r.body;
  std::string matched = "stale";
  EXPECT_EQ(retrieval.TestHeaderFilters(3, matched), r.result);
  EXPECT_EQ(matched, r.matched);
}
const std::string kHead = "From: a@b.c\r\nSubject: FREE stuff\r\nX-Id: 42x\r\n";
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
      MboxEscaper e;
      std::string out = e.Feed(text.substr(0, cut));
      out += e.Feed(text.substr(cut, cut2 - cut));
      out += e.Feed(text.substr(cut2));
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
    ASSERT_TRUE(w.Commit(error));
  }
  EXPECT_EQ(test::FileText(box), "old\r\n>From the body");

  const auto fresh = fx.dir / "NEW.ML0";
  MessageFileWriter w;
  ASSERT_TRUE(w.Open(fresh.string(), false, error));
  ASSERT_TRUE(w.WriteMessage("From kept as is", error));
  w.Abandon();
  EXPECT_FALSE(fs::exists(fresh));
}

TEST(NewMessageStem, IsFreeForEveryExtensionInAnyCase) {
  test::StateFixture fx;
  // Companions of other extensions, in lower case, take every stem but one of a tiny space:
  // with one-character stems 35 of the 36 are taken.
  const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (std::size_t i = 1; i < chars.size(); ++i)
    std::ofstream(fx.dir / (std::string(1, static_cast<char>(std::tolower(chars[i]))) +
                            (i % 2 ? ".bk" : ".ml1")));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(NewMessageStem(fx.dir.path().string(), "", 1), "A");
}

}  // namespace
}  // namespace zvl
