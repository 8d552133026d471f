// A mail retrieval killed at any moment, in folder and in mailbox mode: after the next start
// no message is shown half and none is lost. The retrieval runs in a process of its own
// (retrieval_child) against a POP3 server inside it that deletes messages only at QUIT; the
// child is stopped before each of its file steps in turn, and killed at random moments.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "core/markers.h"
#include "core/message_file.h"
#include "core/state.h"
#include "support/state_fixture.h"
#include "support/temp_dir.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

const std::string kPseudo = "From POP3-Server@pop.test ";

std::string Message(int i, const std::string& subject) {
  std::string text = "From: sender" + std::to_string(i) + "@zorvel.test\r\nSubject: " + subject +
                     "\r\n\r\n";
  for (int line = 0; line < 60; ++line)
    text += "message " + std::to_string(i) + " line " + std::to_string(line) + " " +
            std::string(20, static_cast<char>('a' + i)) + "\r\n";
  return text;
}

const std::vector<std::string> kMessages{Message(1, "first"), Message(2, "a spam offer"),
                                         Message(3, "third")};

class RetrievalCrash : public testing::Test {
 protected:
  // In memory where the system has a folder for it: each run flushes dozens of times, and the
  // order of the steps is what is tested here, not the disk.
  RetrievalCrash() {
    std::string tmpl = "/dev/shm/zvlcrash.XXXXXX";
    if (fs::is_directory("/dev/shm") && mkdtemp(tmpl.data())) shm_ = tmpl;
  }
  ~RetrievalCrash() override {
    std::error_code ec;
    if (!shm_.empty()) fs::remove_all(shm_, ec);
  }
  fs::path Root() const { return (shm_.empty() ? fx.dir.path() : shm_) / "run"; }
  fs::path Client() const { return Root() / "client"; }

  void Fresh() {
    fs::remove_all(Root());
    fs::create_directories(Root() / "server");
    for (std::size_t i = 0; i < kMessages.size(); ++i)
      std::ofstream(Root() / "server" / std::to_string(i + 1), std::ios::binary) << kMessages[i];
  }

  // Runs the child; its exit code, or -1 when it was killed. killAfterUs >= 0 kills it then;
  // `slow` makes each file step take a millisecond.
  int Child(bool folder, long stop, long killAfterUs = -1, bool slow = false) {
    const std::string root = Root().string(), mode = folder ? "folder" : "mailbox";
    const std::string stopText = std::to_string(stop);
    const pid_t pid = fork();
    if (pid == 0) {
      const char* argv[] = {RETRIEVAL_CHILD, root.c_str(), mode.c_str(), stopText.c_str(),
                            "spam",          slow ? "slow" : nullptr, nullptr};
      execv(RETRIEVAL_CHILD, const_cast<char**>(argv));
      _exit(127);
    }
    if (killAfterUs >= 0) {
      usleep(static_cast<useconds_t>(killAfterUs));
      kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The next start of the program.
  void Restart() {
    St().DataDir = Client() / "data";
    FinishInterruptedWrites();
  }

  // The messages in the store, each checked to be whole; a half one fails the test.
  std::vector<std::string> Stored(bool folder) {
    std::vector<std::string> found;
    auto take = [&](const std::string& text, const std::string& where) {
      const bool pseudo = text.rfind(kPseudo, 0) == 0;
      const std::size_t nl = text.find("\r\n");
      const std::string message = nl == std::string::npos ? "" : text.substr(nl + 2);
      const bool known = std::find(kMessages.begin(), kMessages.end(), message) != kMessages.end();
      EXPECT_TRUE(pseudo && known) << "not a whole message: " << where << "\n"
                                   << text.substr(0, 120) << "..." << text.size();
      if (pseudo && known) found.push_back(message);
    };
    if (!folder) {
      const std::string box = test::FileText(Client() / "box.mbx");
      const std::string gap = "\r\n\r\n" + kPseudo;
      // A run killed right after it made the (empty) mailbox leaves it: the next run's first
      // message then follows the two line breaks written into an existing mailbox.
      for (std::size_t start = box.rfind("\r\n\r\n", 0) == 0 ? 4 : 0; start < box.size();) {
        std::size_t next = box.find(gap, start);
        take(box.substr(start, next == std::string::npos ? std::string::npos : next - start),
             "the mailbox at " + std::to_string(start));
        start = next == std::string::npos ? box.size() : next + 4;
      }
      return found;
    }
    if (!fs::exists(Client())) return found;  // killed before it made its folders
    for (const auto& e : fs::recursive_directory_iterator(Client())) {
      const std::string name = e.path().filename().string();
      const bool programData = e.path().string().rfind((Client() / "data").string(), 0) == 0;
      if (!e.is_regular_file() || programData || name == NewMessageListName) continue;
      EXPECT_EQ(e.path().extension(), ".ML0") << e.path();
      take(test::FileText(e.path()), e.path().string());
    }
    return found;
  }

  // After a cut run and the start that follows: whole messages only, each message on the
  // server or in the store; then an uncut run brings every message in.
  void CheckAfterCut(bool folder, const std::string& what) {
    SCOPED_TRACE(what);
    Restart();
    std::vector<std::string> stored = Stored(folder);
    for (std::size_t i = 0; i < kMessages.size(); ++i) {
      const bool onServer = fs::exists(Root() / "server" / std::to_string(i + 1));
      const bool inStore = std::find(stored.begin(), stored.end(), kMessages[i]) != stored.end();
      EXPECT_TRUE(onServer || inStore) << "message " << i + 1 << " lost";
    }
    if (fs::exists(Client() / "data" / "Notes")) {
      EXPECT_TRUE(fs::is_empty(Client() / "data" / "Notes"));
    }
    ASSERT_EQ(Child(folder, 0), 0);
    stored = Stored(folder);
    for (const auto& m : kMessages)
      EXPECT_NE(std::find(stored.begin(), stored.end(), m), stored.end()) << "after the rerun";
    EXPECT_TRUE(fs::is_empty(Root() / "server"));
  }

  void StopBeforeEachStep(bool folder) {
    long stop = 1;
    for (;; ++stop) {
      Fresh();
      const int code = Child(folder, stop);
      ASSERT_TRUE(code == 3 || code == 0) << code;
      CheckAfterCut(folder, "stopped before step " + std::to_string(stop));
      if (HasFailure() || code == 0) break;
    }
    EXPECT_GT(stop, 30) << "the file steps were counted";
  }

  void KillAtRandom(bool folder) {
    Fresh();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Child(folder, 0, -1, true), 0);
    const long runUs = static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
            .count());
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<long> when(0, runUs);
    int cut = 0;
    for (int run = 0; run < 20 && !HasFailure(); ++run) {
      Fresh();
      const long at = when(random);
      Child(folder, 0, at, true);
      cut += test::FileText(Root() / "trace").find("done") == std::string::npos;
      CheckAfterCut(folder, "killed after " + std::to_string(at) + " us");
    }
    // A measure of the test itself: kills that came after the run's end test nothing.
    EXPECT_GE(cut, 1) << "no run was killed before its end";
  }

  test::StateFixture fx;
  fs::path shm_;
};

TEST_F(RetrievalCrash, FolderModeStoppedBeforeEachFileStep) { StopBeforeEachStep(true); }
TEST_F(RetrievalCrash, MailboxModeStoppedBeforeEachFileStep) { StopBeforeEachStep(false); }
TEST_F(RetrievalCrash, FolderModeKilledAtRandom) { KillAtRandom(true); }
TEST_F(RetrievalCrash, MailboxModeKilledAtRandom) { KillAtRandom(false); }

// A message the spam rule moves is copied whole to the disk, under a name of its own, before
// its first file goes and before QUIT lets the server delete it.
TEST_F(RetrievalCrash, SpamCopyIsOnTheDiskBeforeTheOriginalGoesAndBeforeQuit) {
  Fresh();
  ASSERT_EQ(Child(true, 0), 0);
  std::vector<std::string> trace;
  std::ifstream in(Root() / "trace");
  for (std::string line; std::getline(in, line);) trace.push_back(line);
  auto at = [&](const std::string& prefix, const std::string& part) {
    for (std::size_t i = 0; i < trace.size(); ++i)
      if (trace[i].rfind(prefix, 0) == 0 && trace[i].find(part) != std::string::npos) return i;
    return trace.size();
  };
  const std::size_t flushed = at("fsync mail/Trash/Spam/", ".tmj");
  const std::size_t named = at("rename mail/Trash/Spam/", ".ML0");
  const std::size_t removed = at("unlink in/", ".ML0");
  const std::size_t quit = at("server QUIT", "");
  ASSERT_LT(flushed, trace.size()) << "the copy is flushed";
  EXPECT_LT(flushed, named);
  EXPECT_LT(named, removed);
  EXPECT_LT(removed, quit);
  EXPECT_EQ(Stored(true).size(), 3u);
}

}  // namespace
}  // namespace zvl
