// The send job on the manual clock over a scripted SMTP server: which profiles are served and
// in which order, the choice of the next entry, rests after failures, Abort, vanished pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "mainwin/sent_pairs.h"
#include "platform/faulty_files.h"
#include "send_fixture.h"

namespace zvl::test {
namespace {

namespace fs = std::filesystem;

class SendLoop : public SendTest {
 protected:
  // The Subject of each accepted message, in order.
  std::vector<std::string> Subjects() {
    std::vector<std::string> out;
    for (const auto& m : server.accepted) {
      const auto at = m.data.find("Subject: ");
      out.push_back(m.data.substr(at + 9, m.data.find("\r\n", at) - at - 9));
    }
    return out;
  }
  int Subject(const std::string& stem, const std::string& label,
              const std::string& origin = "book") {
    return Pair(stem, label, "b", "To: bob@b.example", "Subject: " + stem + "\r\n", origin);
  }
  std::vector<std::string> Connects() {
    std::vector<std::string> out;
    for (const auto& call : server.log)
      if (call.rfind("connect", 0) == 0 || call == "quit") out.push_back(call);
    return out;
  }
};

TEST_F(SendLoop, SendOffChangesNothing) {
  Subject("OFFF0001", "A");
  Main().chkSend = 0;
  Main().cmdAbortTag = "True";
  SendQueue();
  EXPECT_TRUE(server.log.empty());
  EXPECT_EQ(Main().cmdAbortTag, "True");
}

TEST_F(SendLoop, PriorityPassServesItsProfileThenTheSecondPassAll) {
  Profile(16, "B", "b.example");
  Subject("AOLD0001", "A");
  Subject("BDUE0001", "B");
  const int prio = Subject("APRI0001", "a");  // labels match without regard to case
  Entry(prio).Status = "L302";
  Entry(prio).Created += 1;  // the newest: priority wins all the same

  SendQueue();

  EXPECT_EQ(Subjects(), (std::vector<std::string>{"APRI0001", "AOLD0001", "BDUE0001"}));
  EXPECT_EQ(Connects(), (std::vector<std::string>{"connect a.example:26", "quit",
                                                  "connect b.example:25", "quit"}));
  EXPECT_EQ(Main().barStat, "3 l296");
  EXPECT_EQ(Main().SendProfileInUse, -1);
}

// The priority pass for profile "ba" is not one for profile "a": labels match whole.
TEST_F(SendLoop, ThePriorityPassServesWholeLabelsOnly) {
  Profile(15, "a", "a.example");
  Profile(16, "ba", "b.example");
  Subject("ADUE0001", "a");
  Entry(Subject("BPRI0001", "ba")).Status = "L302";
  SendQueue();
  EXPECT_EQ(Subjects(), (std::vector<std::string>{"BPRI0001", "ADUE0001"}));
}

TEST_F(SendLoop, NoSecondPassWhileOffLine) {
  Profile(16, "B", "b.example");
  Entry(Subject("APRI0001", "A")).Status = "L302";
  Subject("BDUE0001", "B");
  server.during = [this](const std::string& call, SmtpEvents&) {
    if (call == "end") connected = false;
  };
  SendQueue();
  EXPECT_EQ(Subjects(), (std::vector<std::string>{"APRI0001"}));
}

TEST_F(SendLoop, BlankNicknameIsMatchedByTheProfileNumber) {
  Profile(16, "   ", "b.example");
  Subject("NUMB0001", "2");
  SendQueue();
  EXPECT_EQ(Subjects(), (std::vector<std::string>{"NUMB0001"}));
  EXPECT_EQ(Connects().front(), "connect b.example:25");
}

TEST_F(SendLoop, PortOfTheServerText) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"host.example", "host.example:25"},
      {"host.example:0", "host.example:25"},
      {"host.example:abc", "host.example:25"},
      {"host.example:587", "host.example:587"},
      {"host.example: 465", "host.example:465"}};
  for (const auto& [text, want] : rows) {
    server.log.clear();
    St().UserProf[15][SendCol::Server] = text;
    Subject("PORT0001", "A");
    SendQueue();
    ASSERT_FALSE(server.log.empty()) << text;
    EXPECT_EQ(server.log.front(), "connect " + want) << text;
  }
}

TEST_F(SendLoop, PickNextQueuedChoice) {
  auto& m = Main();
  const int a = Subject("PICK0001", "A");
  const int b = Subject("PICK0002", "A");
  const int dummy = Subject("PICK0003", "A", kDummyOrigin);
  const int c = Subject("PICK0004", "A");
  const double now = SafeNow();
  Entry(a).Created = now - 0.5;
  Entry(b).Created = now - 0.7;
  Entry(c).Created = now - 0.7;  // tie with b: the earlier row wins
  for (int s : {a, b, c}) Entry(s).Schedule = now + 1;
  Entry(dummy).Schedule = now + 1;
  Entry(dummy).Created = now - 2;

  // Latency off: the dummy still waits for its schedule; the others go by creation.
  EXPECT_EQ(PickNextQueued(15), b);
  // Latency on: only what is due.
  m.chkRLatent = 1;
  EXPECT_EQ(PickNextQueued(15), -1);
  Entry(dummy).Schedule = now - 0.1;
  Entry(a).Schedule = now;
  EXPECT_EQ(PickNextQueued(15), dummy);  // due earlier than a
  // Random order: the draw picks among the due ones in list order.
  m.chkROrder = 1;
  random.units = {0.99};  // of a and the dummy, in list order
  EXPECT_EQ(PickNextQueued(15), dummy);
  m.chkRLatent = 0;
  random.units = {0.75};  // four candidates: the fourth row
  EXPECT_EQ(PickNextQueued(15), c);
  // Another profile's entries never belong.
  EXPECT_EQ(PickNextQueued(16), -1);
}

TEST_F(SendLoop, UnixAndPriorityEntriesIgnoreTheLatency) {
  Main().chkRLatent = 1;
  const int local = Subject("UNIX0001", "UNIX");
  const int prio = Subject("PRIO0001", "A");
  Entry(local).Schedule = Entry(prio).Schedule = SafeNow() + 1;
  EXPECT_EQ(PickNextQueued(30), local);
  EXPECT_EQ(PickNextQueued(15), -1);
  Entry(prio).Status = "L302";
  EXPECT_EQ(PickNextQueued(15), prio);
}

TEST_F(SendLoop, FailedConnectionRestsTheProfileUntilSendIsSwitchedAgain) {
  server.connectResult = 1;
  server.connectError = "421 busy";
  const int slot = Subject("REST0001", "A");
  SendQueue();
  EXPECT_NE(St().ErrorLog.find("A: L290 A [a.example:26]\r\n      421 busy"), std::string::npos)
      << St().ErrorLog;
  EXPECT_EQ(Main().barStat, "A: L290 A [a.example:26]  421 busy");  // not "Connecting to ..."
  EXPECT_EQ(Entry(slot).Status, "L286");                            // the entry keeps its status
  server.connectResult = 0;
  server.connectError.clear();
  Advance(9 * 60 * 1000);
  SendQueue();
  EXPECT_EQ(server.connects, 1);
  Main().chkSend = 0;
  ClickSend();
  Main().chkSend = 1;
  ClickSend();
  SendQueue();
  EXPECT_EQ(server.connects, 2);
  EXPECT_EQ(Subjects(), (std::vector<std::string>{"REST0001"}));
}

TEST_F(SendLoop, ConnectionLostMidMessageIsDeliveredOnceAfterTheRest) {
  const int slot = Pair("DROP0001", "A", std::string(2000, 'x'));
  server.during = [this](const std::string& call, SmtpEvents& events) {
    if (call == "data" && server.pieces.size() == 6 && server.connects == 1)
      events.OnSmtpError(-1, "The connection was lost.");
  };
  SendQueue();
  EXPECT_EQ(Entry(slot).Status, "L4");
  EXPECT_TRUE(Queued("DROP0001"));
  EXPECT_NE(St().ErrorLog.find("A: The connection was lost."), std::string::npos);

  Advance(10 * 60 * 1000 - 1000);
  SendQueue();
  EXPECT_EQ(server.connects, 1);  // still resting
  Advance(2000);
  SendQueue();
  EXPECT_EQ(server.connects, 2);
  ASSERT_EQ(server.accepted.size(), 1u);
  EXPECT_FALSE(Queued("DROP0001"));
  EXPECT_FALSE(Listed(slot));
  EXPECT_NE(Main().txtLog.find("A: 1 l771"), std::string::npos);
}

TEST_F(SendLoop, AbortMidTransmissionRestoresTheStatusAndServesNoMoreProfiles) {
  Profile(16, "B", "b.example");
  const int slot = Pair("ABRT0001", "A", std::string(3000, 'x'));
  Entry(slot).Status = "L302";
  Subject("ABRT0002", "B");
  server.during = [this](const std::string& call, SmtpEvents&) {
    if (call == "data" && server.pieces.size() == 6) ClickAbort();
  };
  SendQueue();
  EXPECT_EQ(Entry(slot).Status, "L302");
  EXPECT_TRUE(Queued("ABRT0001"));
  EXPECT_TRUE(server.accepted.empty());
  EXPECT_EQ(server.connects, 1);  // B not served
  EXPECT_EQ(St().ErrorLog.find("A:"), std::string::npos);
  EXPECT_EQ(St().mainwin.LastSendFailure[0], 0);
  EXPECT_EQ(Main().chkSend, 0);
  EXPECT_EQ(Main().barStat.substr(Main().barStat.size() - 7), "   L300");
  // Cancel came from inside the write; no end of message was sent.
  EXPECT_EQ(std::count(server.log.begin(), server.log.end(), "end"), 0);
  EXPECT_EQ(std::count(server.log.begin(), server.log.end(), "cancel"), 1);
}

TEST_F(SendLoop, AcceptedMessageCountsAsSentWhenAbortCameDuringItsEnd) {
  Subject("LATE0001", "A");
  server.during = [](const std::string& call, SmtpEvents&) {
    if (call == "end") AbortConnections();
  };
  SendQueue();
  EXPECT_EQ(server.accepted.size(), 1u);
  EXPECT_FALSE(Queued("LATE0001"));
}

// Abort pressed after one message went out and before the next began: the job ends there;
// neither the profile's next message nor a later profile is served.
TEST_F(SendLoop, AnAbortBetweenTwoMessagesEndsTheJob) {
  Profile(16, "B", "b.example");
  const int first = Subject("ONE00001", "A");
  Entry(Subject("TWO00001", "A")).Created += 1;
  Subject("OTHR0001", "B");
  server.during = [this](const std::string& call, SmtpEvents&) {
    if (call == "mail" && server.accepted.size() == 1) AbortConnections();
  };
  SendQueue();
  EXPECT_EQ(Subjects(), std::vector<std::string>{"ONE00001"});
  EXPECT_EQ(server.connects, 1);  // B is never connected
  EXPECT_FALSE(Listed(first));
}

TEST_F(SendLoop, VanishedPairIsDroppedAndNeverPickedAgain) {
  const int gone = Subject("GONE0001", "A");
  Subject("KEEP0001", "A");
  Entry(gone).Created -= 1;  // picked first
  fs::remove(queue / "GONE0001.Q1");
  SendQueue();
  EXPECT_FALSE(Queued("GONE0001"));
  EXPECT_FALSE(Listed(gone));
  EXPECT_TRUE(Entry(gone).FileName.empty());
  EXPECT_EQ(Subjects(), (std::vector<std::string>{"KEEP0001"}));
  EXPECT_NE(Main().txtLog.find("A: 1 l771"), std::string::npos);  // uncounted
}

// A message that went out but whose pair cannot be deleted is never sent again: the queue
// scan leaves the pair out, the log says what to do, and the deletion is tried again.
TEST_F(SendLoop, ASentPairThatCannotBeDeletedIsNeverSentAgain) {
  St().LangText[LangId::SentPairNotDeleted] = "L770";
  FaultyFileSystem files;
  files.Fail("RemoveFile", "STAY0001");
  St().mainwin.files = &files;
  const int slot = Subject("STAY0001", "A");
  const std::string pair = Entry(slot).FileName;
  SendQueue();
  EXPECT_EQ(server.accepted.size(), 1u);
  EXPECT_TRUE(Queued("STAY0001"));
  EXPECT_FALSE(Listed(slot));
  EXPECT_NE(St().ErrorLog.find("A: L770 " + pair + ".Q0"), std::string::npos);
  RefreshQueue();
  SendQueue();
  EXPECT_EQ(server.accepted.size(), 1u);
  EXPECT_TRUE(Main().lstQItems.empty());
  files.Heal();
  RefreshQueue();
  EXPECT_FALSE(Queued("STAY0001"));
  EXPECT_TRUE(St().mainwin.SentPairsLeft.empty());
  St().mainwin.files = nullptr;
}

// The mark of a sent pair that stays outlives the run: over three starts the message goes out
// once, each start says again in the log that the pair is still there, and once the user has
// deleted the pair its mark goes, so a new pair of the same name is sent.
TEST_F(SendLoop, ASentPairThatCannotBeDeletedIsNotSentAgainAfterRestarts) {
  St().LangText[LangId::SentPairNotDeleted] = "L770";
  St().DataDir = fx.dir.path() / "data";
  fs::create_directories(St().DataDir);
  FaultyFileSystem files;
  files.Fail("RemoveFile", "STAY0001");
  St().mainwin.files = &files;
  const std::string pair = Entry(Subject("STAY0001", "A")).FileName;
  auto restart = [&] {  // what a new run starts with: no memory of the last one
    St().mainwin.SentPairsLeft.clear();
    St().mainwin.SentPairsLoaded = false;
    for (auto& e : St().mainwin.QueueList) e = QueueEntry{};
    St().ErrorLog.clear();
    RefreshQueue();
  };
  SendQueue();
  for (int start = 2; start <= 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    restart();
    EXPECT_EQ(Slot("STAY0001"), -1);
    EXPECT_NE(St().ErrorLog.find("A: L770 " + pair + ".Q0"), std::string::npos);
    SendQueue();
    EXPECT_EQ(server.accepted.size(), 1u);
    EXPECT_TRUE(Queued("STAY0001"));
  }
  files.Heal();
  fs::remove(queue / "STAY0001.Q0");
  fs::remove(queue / "STAY0001.Q1");
  restart();
  EXPECT_FALSE(fs::exists(St().DataDir / kSentPairListName));
  Subject("STAY0001", "A");
  SendQueue();
  EXPECT_EQ(server.accepted.size(), 2u);
  St().mainwin.files = nullptr;
}

TEST_F(SendLoop, OffLineWithoutDialLeavesEverything) {
  connected = false;
  const int slot = Subject("OFFL0001", "A");
  SendQueue();
  EXPECT_TRUE(server.log.empty());
  EXPECT_TRUE(dialer.calls.empty());
  EXPECT_EQ(Entry(slot).Status, "L286");
  EXPECT_EQ(St().mainwin.LastSendFailure[0], 0);
  St().PData[PD::DialWhenNeeded] = "True";
  SendQueue();
  EXPECT_EQ(dialer.calls, (std::vector<std::string>{"dial"}));
}

TEST_F(SendLoop, StatusLineShowsKilobytes) {
  const std::vector<std::pair<std::size_t, std::string>> rows = {
      {0, "0k"}, {1, "0k"}, {2, "1k"}, {1025, "1k"}, {1026, "2k"}};
  for (const auto& [size, want] : rows) {
    std::string shown;
    server.during = [&shown](const std::string& call, SmtpEvents&) {
      if (call == "mail") shown = St().main->barStat;
    };
    Pair("SIZE0001", "A", std::string(size, 'x'));
    SendQueue();
    EXPECT_EQ(shown, "A:L288 1 [1]  (" + want + ")") << size;
  }
}

}  // namespace
}  // namespace zvl::test
