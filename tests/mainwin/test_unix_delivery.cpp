// The UNIX profile: messages appended to a local mailbox (mboxrd) or written as new message
// files into a folder, Abort in the middle of a body, and a mailbox write that fails.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <regex>
#include <string>

#include "core/markers.h"
#include "send_fixture.h"

namespace zvl::test {
namespace {

namespace fs = std::filesystem;

// Fixture that sets up the UNIX profile to deliver into a mailbox file in the test's temporary
// folder. Tests queue messages with Pair, run SendQueue and then read the mailbox or folder back
// as bytes.
class UnixDelivery : public SendTest {
 protected:
  // The member initialisers below have run before this body, so mailbox already holds its path
  // here. The profile starts in file mode with two routed addresses; tests change single columns
  // afterwards.
  UnixDelivery() {
    auto& row = St().UserProf[UserProfRow::UnixSend];
    row[UnixCol::Enabled] = "1";
    row[UnixCol::FolderMode] = "False";
    row[UnixCol::Output] = mailbox.string();
    row[UnixCol::From] = "Local <me@local.example>";
    row[UnixCol::Addresses] = "first@routed.example\r\nsecond@routed.example";
  }
  // Counts matches at every offset: the search restarts one character after each hit, so
  // overlapping matches would count too.
  static std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // Start of the separator line that opens each message, up to the blank after the address. The
  // rest of that line is left out, so tests look for this prefix alone.
  const std::string pseudo = std::string("From ") + QueueDeliveryAddress + " ";
  fs::path mailbox = fx.dir / "mbox";
};

TEST_F(UnixDelivery, FileModeAppendsEscapedMessagesThreeLineEndsApart) {
  // Both kinds of line that need escaping: a bare "From " line and one already quoted. Each must
  // gain one more ">", so that a reader can undo it by removing one.
  Pair("LOCL0001", "UNIX", "From here\r\n>From there\r\nplain", "To: bob@b.example",
       "Bcc: hidden@b.example\r\n");
  Pair("LOCL0002", "UNIX", "second\r\n");
  SendQueue();

  const std::string box = FileText(mailbox);
  EXPECT_EQ(box.rfind(pseudo, 0), 0u) << box;
  // The first separator stands at offset 0 with no line end before it, so two messages give one
  // match here.
  EXPECT_EQ(Count(box, "\r\n" + pseudo), 1u) << box;
  // Cuts out the first message; the 2 keeps the line end that stands before the second separator.
  const std::string first = box.substr(0, box.find("\r\n" + pseudo) + 2);
  EXPECT_NE(first.find("\r\nFrom: Local <me@local.example>\r\nDate: "), std::string::npos);
  EXPECT_NE(
      first.find("\r\nTo: bob@b.example\r\n\r\n>From here\r\n>>From there\r\nplain\r\n\r\n\r\n"),
      std::string::npos)
      << first;
  EXPECT_EQ(first.find("Bcc"), std::string::npos);
  // 14 bytes are "second" (6) and four line ends of 2: the body's own and the three added. "plain"
  // above has no line end of its own and is followed by just the three.
  EXPECT_EQ(box.substr(box.size() - 14), "second\r\n\r\n\r\n\r\n");
  EXPECT_FALSE(Queued("LOCL0001"));
  EXPECT_FALSE(Queued("LOCL0002"));
  EXPECT_TRUE(server.log.empty());  // no connection for the UNIX profile
  EXPECT_NE(Main().txtLog.find("UNIX: 2 l296"), std::string::npos);

  // Without its own From the profile names its first routed address.
  St().UserProf[UserProfRow::UnixSend][UnixCol::From] = " ";
  Pair("LOCL0003", "UNIX");
  SendQueue();
  EXPECT_NE(FileText(mailbox).find("\r\nFrom: first@routed.example\r\n"), std::string::npos);
}

TEST_F(UnixDelivery, FolderModeNeverTakesANameInUse) {
  const fs::path folder = fx.dir / "Mail";
  fs::create_directories(folder);
  fx.dir.Write("Mail/ZVLAAAA.txt", "mine");
  St().UserProf[UserProfRow::UnixSend][UnixCol::FolderMode] = "True";
  St().UserProf[UserProfRow::UnixSend][UnixCol::Output] = folder.string();
  Pair("FOLD0001", "UNIX", "body\r\n");
  // "AAAA" (in use with another extension) twice, then a free one.
  random.units = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5, 0, 0, 0};
  SendQueue();

  std::vector<std::string> names;
  for (const auto& f : fs::directory_iterator(folder)) names.push_back(f.path().filename());
  // Directory order is not specified, so the file that was there before is moved behind the new
  // one. names[0] is then the delivered message.
  std::partition(names.begin(), names.end(), [](const auto& n) { return n != "ZVLAAAA.txt"; });
  ASSERT_EQ(names.size(), 2u);  // no copy left under its own name
  EXPECT_TRUE(std::regex_match(names[0], std::regex("ZVL[A-Z0-9]{4}\\.ML0"))) << names[0];
  EXPECT_NE(names[0], "ZVLAAAA.ML0");
  EXPECT_EQ(names[1], "ZVLAAAA.txt");
  EXPECT_EQ(FileText(fx.dir / "Mail/ZVLAAAA.txt"), "mine");
  const std::string message = FileText(folder / names[0]);
  EXPECT_EQ(message.rfind(pseudo, 0), 0u);
  // 8 bytes: a line end (2), "body" (4) and the body's own line end (2).
  EXPECT_EQ(message.substr(message.size() - 8), "\r\nbody\r\n");  // no line ends added
  EXPECT_FALSE(Queued("FOLD0001"));
}

TEST_F(UnixDelivery, AbortMidBodyWritesTheMessageOnceAndEndsTheJob) {
  // Long enough for the progress value to reach 1024 while part of the body is still to come.
  Pair("ABRT0001", "UNIX", std::string(3000, 'x'));
  Pair("ABRT0002", "UNIX", "later");
  bool pressed = false;
  auto pump = fx.pump.onPump;
  // The fixture's own hook still runs first. The pump is called many times, so the flag keeps the
  // click to a single one.
  fx.pump.onPump = [&pressed, pump] {
    if (pump) pump();
    if (!pressed && St().main->barProgress.Value >= 1024) {
      pressed = true;
      ClickAbort();
    }
  };
  SendQueue();

  // Without this the test could go on although Abort had not been clicked during the body.
  ASSERT_TRUE(pressed);
  const std::string box = FileText(mailbox);
  EXPECT_EQ(Count(box, pseudo), 1u);
  // The whole body and its closing line ends are there, so the abort takes effect after the
  // current message: the first leaves the queue and the second stays in it.
  EXPECT_NE(box.find(std::string(3000, 'x') + "\r\n\r\n\r\n"), std::string::npos);
  EXPECT_FALSE(Queued("ABRT0001"));
  EXPECT_TRUE(Queued("ABRT0002"));
  EXPECT_EQ(Main().barStat.substr(Main().barStat.size() - 7), "   L300");
}

TEST_F(UnixDelivery, FailedWriteLeavesTheMailboxByteForByte) {
  const std::string before = "From old@x Thu Dec 17 10:00:00 2026\r\n\r\nold\r\n\r\n\r\n";
  fx.dir.Write("mbox", before);
  const int slot = Pair("FULL0001", "UNIX", std::string(5000, 'x'));
  // The file size limit stops the append half-way, as a full disk would.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  // Leaves room for 2000 bytes after the old text, fewer than the 5000 of the body, so the append
  // has to fail part of the way. The soft limit alone is lowered, which lets it be raised again
  // afterwards.
  small.rlim_cur = before.size() + 2000;
  // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write fail with an error that the delivery can handle.
  auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  SendQueue();
  // The limit holds for the whole process, so it is lifted before anything else is checked or
  // written.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldSignal);

  // The part that did fit has been taken off again; a leftover would run into the next message
  // appended.
  EXPECT_EQ(FileText(mailbox), before);
  EXPECT_EQ(Entry(slot).Status, "L4");
  EXPECT_TRUE(Queued("FULL0001"));
  EXPECT_NE(St().ErrorLog.find("UNIX: " + mailbox.string() + ": "), std::string::npos)
      << St().ErrorLog;
}

}  // namespace
}  // namespace zvl::test
