// A received message reaches the store whole or not at all: a new message file has its name
// only once whole, and a crash in the middle of a write is undone at the next start.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/message_file.h"
#include "core/state.h"
#include "support/state_fixture.h"
#include "support/temp_dir.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs `write` in a child that ends at once after it, as a kill would end the program: no
// destructor, no clean-up.
void CrashAfter(const std::function<void()>& write) {
  const pid_t pid = fork();
  if (pid == 0) {
    write();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
}

TEST(MessageFileWriter, NewFileHasItsNameOnlyWhenWholeAndNeverReplacesOne) {
  test::StateFixture fx;
  const fs::path in = fx.dir / "in";
  fs::create_directories(in);
  const std::string path = (in / "ABCD1234.ML0").string();
  std::string error;
  {
    MessageFileWriter w;
    ASSERT_TRUE(w.OpenNew(path, error)) << error;
    ASSERT_TRUE(w.WriteOwn("From x@y Tue Mar 02 09:05:07 2004\r\n", error));
    ASSERT_TRUE(w.WriteMessage("From: a\r\n\r\nbody", error));
    EXPECT_EQ(Names(in), std::vector<std::string>{"ABCD1234.tmj"}) << "nothing under the name";
    ASSERT_TRUE(w.Commit(error)) << error;
  }
  EXPECT_EQ(Names(in), std::vector<std::string>{"ABCD1234.ML0"});
  EXPECT_EQ(test::FileText(path), "From x@y Tue Mar 02 09:05:07 2004\r\nFrom: a\r\n\r\nbody");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(Names(WriteNoteFolder()).empty()) << "the note went with the commit";

  {
    MessageFileWriter w;
    ASSERT_TRUE(w.OpenNew(path, error));
    ASSERT_TRUE(w.WriteMessage("other", error));
    EXPECT_FALSE(w.Commit(error)) << "a file of that name is never replaced";
  }
  EXPECT_EQ(Names(in), std::vector<std::string>{"ABCD1234.ML0"});
  EXPECT_EQ(test::FileText(path).substr(0, 4), "From");

  {
    MessageFileWriter w;
    ASSERT_TRUE(w.OpenNew((in / "NEW.ML0").string(), error));
    ASSERT_TRUE(w.WriteMessage("half", error));
  }  // abandoned
  EXPECT_EQ(Names(in), std::vector<std::string>{"ABCD1234.ML0"});
}

TEST(MessageFileWriter, CrashInsideAWriteIsUndoneAtTheNextStart) {
  test::StateFixture fx;
  const fs::path in = fx.dir / "in";
  fs::create_directories(in);
  const fs::path box = fx.dir / "box";
  const std::string old = "From a@b Tue Mar 02 09:05:07 2004\r\nold\r\n";
  std::ofstream(box, std::ios::binary) << old;
  const fs::path other = fx.dir / "other";
  std::ofstream(other, std::ios::binary) << old;

  CrashAfter([&] {
    std::string error;
    auto* w = new MessageFileWriter;  // never destroyed: the crash leaves it as it is
    if (!w->OpenNew((in / "HALF0001.ML0").string(), error)) _exit(1);
    w->WriteMessage("half a message", error);
    auto* m = new MessageFileWriter;
    if (!m->Open(box.string(), true, error)) _exit(1);
    m->WriteOwn("\r\n\r\nFrom POP3-Server@x Tue Mar 02 09:05:07 2004\r\n", error);
    m->WriteMessage("From: half\r\n", error);
    // The same cut of a file that was replaced since: its note must not touch the new one.
    auto* r = new MessageFileWriter;
    if (!r->Open(other.string(), true, error)) _exit(1);
    r->WriteMessage("cut", error);
    // A mailbox the append made.
    auto* n = new MessageFileWriter;
    if (!n->Open((fx.dir / "newbox").string(), true, error)) _exit(1);
    n->WriteMessage("From: half\r\n", error);
  });
  // Replaced by a new file (another inode) in the usual way: written beside, renamed over.
  std::ofstream(fx.dir / "other.new", std::ios::binary) << old << "a longer file made since\r\n";
  fs::rename(fx.dir / "other.new", other);
  EXPECT_EQ(Names(in), std::vector<std::string>{"HALF0001.tmj"});
  EXPECT_EQ(Names(WriteNoteFolder()).size(), 4u);

  FinishInterruptedWrites();
  EXPECT_TRUE(Names(in).empty());
  EXPECT_EQ(test::FileText(box), old);
  EXPECT_EQ(test::FileText(other), old + "a longer file made since\r\n");
  EXPECT_FALSE(fs::exists(fx.dir / "newbox"));
  EXPECT_TRUE(Names(WriteNoteFolder()).empty());

  // A crash after the commit leaves the message whole and nothing to undo.
  CrashAfter([&] {
    std::string error;
    auto* m = new MessageFileWriter;
    if (!m->Open(box.string(), true, error) || !m->WriteMessage("From: whole\r\n", error) ||
        !m->Commit(error))
      _exit(1);
  });
  FinishInterruptedWrites();
  EXPECT_EQ(test::FileText(box), old + "From: whole\r\n");
}

}  // namespace
}  // namespace zvl
