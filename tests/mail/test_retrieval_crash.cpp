// A mail retrieval killed at any moment, in folder and in mailbox mode, with a server that
// answers UIDL and one that does not: after the next start no message is shown half, none is
// lost, and once the server is empty every message it held is in the store exactly once. The
// retrieval runs in a process of its own (retrieval_child) against a POP3 server inside it
// that deletes messages only at QUIT; the child is stopped before each of its file steps in
// turn, and killed at random moments, run after run, until the server is empty.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "core/markers.h"
#include "core/message_file.h"
#include "core/state.h"
#include "incoming/received_move.h"
#include "support/state_fixture.h"
#include "support/temp_dir.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

const std::string kPseudo = "From POP3-Server@pop.test ";

std::string Message(int i, const std::string& subject, const std::string& extra = "") {
  std::string text = "From: sender" + std::to_string(i) + "@zorvel.test\r\nSubject: " + subject +
                     "\r\n" + extra + "\r\n";
  for (int line = 0; line < 60; ++line)
    text += "message " + std::to_string(i) + " line " + std::to_string(line) + " " +
            std::string(20, static_cast<char>('a' + i)) + "\r\n";
  return text;
}

// A spam hit, a part of a split message, and two messages alike to the byte (a server without
// UIDL tells them apart by nothing but their place).
const std::vector<std::string> kMessages{
    Message(1, "first"), Message(2, "a spam offer"),
    Message(3, "part one",
            "Content-Type: message/partial; id=\"split@zorvel.test\"; number=1; total=2\r\n"),
    Message(1, "first")};

struct Mode {
  bool folder;
  bool uidl;
  const char* name;
};

std::vector<std::string> TraceLines(const fs::path& file) {
  std::vector<std::string> trace;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) trace.push_back(line);
  return trace;
}

void PrintTo(const Mode& mode, std::ostream* os) { *os << mode.name; }

class CutRetrieval : public testing::Test {
 protected:
  // In memory where the system has a folder for it: each run flushes dozens of times, and the
  // order of the steps is what is tested here, not the disk.
  CutRetrieval() {
    std::string tmpl = "/dev/shm/zvlcrash.XXXXXX";
    if (fs::is_directory("/dev/shm") && mkdtemp(tmpl.data())) shm_ = tmpl;
  }
  ~CutRetrieval() override {
    std::error_code ec;
    if (!shm_.empty()) fs::remove_all(shm_, ec);
  }
  fs::path Root() const { return (shm_.empty() ? fx.dir.path() : shm_) / "run"; }
  fs::path Client() const { return Root() / "client"; }
  bool Folder() const { return mode.folder; }

  void Fresh() {
    fs::remove_all(Root());
    if (!cross_.empty()) fs::remove_all(cross_);
    fs::create_directories(Root() / "server");
    for (std::size_t i = 0; i < kMessages.size(); ++i)
      std::ofstream(Root() / "server" / std::to_string(i + 1), std::ios::binary) << kMessages[i];
  }

  // Runs the child; its exit code, or -1 when it was killed. killAfterUs >= 0 kills it then;
  // `slow` makes each file step take a millisecond.
  int Child(long stop, long killAfterUs = -1, bool slow = false) {
    const std::string root = Root().string(), how = Folder() ? "folder" : "mailbox";
    const std::string stopText = std::to_string(stop);
    const pid_t pid = fork();
    if (pid == 0) {
      const std::string cross = "cross=" + cross_.string();
      const char* argv[] = {RETRIEVAL_CHILD,
                            root.c_str(),
                            how.c_str(),
                            stopText.c_str(),
                            "spam",
                            mode.uidl ? "uidl" : "-",
                            cross_.empty() ? "-" : cross.c_str(),
                            slow ? "slow" : nullptr,
                            nullptr};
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

  // The messages in the store, each checked to be whole; a half one fails the test. A mailbox
  // begins with its first message's pseudo-sender line, never with a separator.
  std::vector<std::string> Stored() {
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
    if (!Folder()) {
      const std::string box = test::FileText(Client() / "box.mbx");
      const std::string gap = "\r\n\r\n" + kPseudo;
      for (std::size_t start = 0; start < box.size();) {
        std::size_t next = box.find(gap, start);
        take(box.substr(start, next == std::string::npos ? std::string::npos : next - start),
             "the mailbox at " + std::to_string(start));
        start = next == std::string::npos ? box.size() : next + 4;
      }
      return found;
    }
    for (const fs::path& top : {Client(), cross_}) {
      if (top.empty() || !fs::exists(top)) continue;  // killed before it made its folders
      for (const auto& e : fs::recursive_directory_iterator(top)) {
        const std::string name = e.path().filename().string();
        const bool programData = e.path().string().rfind((Client() / "data").string(), 0) == 0;
        // A copy across file systems that a kill cut is under a temporary name of its own,
        // which the start's clean-up removes.
        const bool cutCopy = top == cross_ && e.path().extension() == ".tmj";
        if (!e.is_regular_file() || programData || cutCopy || name == NewMessageListName ||
            name == kMoveListName)
          continue;
        EXPECT_EQ(e.path().extension(), ".ML0") << e.path();
        take(test::FileText(e.path()), e.path().string());
      }
    }
    return found;
  }

  // Every message of the server is in the store at most (`exactly`: exactly) as often as the
  // server held it, and each one not stored is still on the server.
  void CheckStore(bool exactly) {
    const std::vector<std::string> stored = Stored();
    for (std::size_t i = 0; i < kMessages.size(); ++i) {
      const auto want = std::count(kMessages.begin(), kMessages.end(), kMessages[i]);
      const auto have = std::count(stored.begin(), stored.end(), kMessages[i]);
      if (exactly) {
        EXPECT_EQ(have, want) << "message " << i + 1;
      } else if (cross_.empty()) {  // a move across file systems is finished by the next run
        EXPECT_LE(have, want) << "message " << i + 1 << " filed twice";
      }
      const bool onServer = fs::exists(Root() / "server" / std::to_string(i + 1));
      EXPECT_TRUE(onServer || have > 0) << "message " << i + 1 << " lost";
    }
  }

  // Stops a run before each of the steps from `first` (to `last`: to the end) in turn.
  void StopBeforeEachStep(long first = 1, long last = 0) {
    long stop = first;
    for (;; ++stop) {
      SCOPED_TRACE("stopped before step " + std::to_string(stop));
      Fresh();
      const int code = Child(stop);
      ASSERT_TRUE(code == 3 || code == 0) << code;
      Restart();
      CheckStore(false);
      FinishAndCheck();
      if (HasFailure() || code == 0 || stop == last) break;
    }
    EXPECT_GT(stop, first + 20) << "the file steps were counted";
  }

  // An uncut run after the cut ones: the server ends empty, every message is filed once, and
  // neither a write note nor the record of filed messages is left.
  void FinishAndCheck() {
    ASSERT_EQ(Child(0), 0);
    EXPECT_TRUE(fs::is_empty(Root() / "server"));
    CheckStore(true);
    if (fs::exists(Client() / "data" / "Notes")) {
      EXPECT_TRUE(fs::is_empty(Client() / "data" / "Notes"));
    }
  }

  Mode mode{true, true, "Folder"};
  test::StateFixture fx;
  fs::path shm_;
  fs::path cross_;  // the mail root's file system when it is not the store's
};

class RetrievalCrash : public CutRetrieval, public testing::WithParamInterface<Mode> {
 protected:
  void SetUp() override { mode = GetParam(); }
};

// Each file step of a run with a server that answers UIDL, and of both modes without it (the
// keys then come from the messages' bytes).
class StepCrash : public RetrievalCrash {};

TEST_P(StepCrash, StoppedBeforeEachFileStep) { StopBeforeEachStep(); }

// Runs killed at random moments, one after another with a start between them, until one runs
// to its end; the record of what is filed carries over from each cut run to the next.
TEST_P(RetrievalCrash, KilledAtRandomUntilTheServerIsEmpty) {
  Fresh();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Child(0, -1, true), 0);
  const long runUs = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count());
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<long> when(0, runUs);
  int cut = 0;
  for (int chain = 0; chain < 4 && !HasFailure(); ++chain) {
    Fresh();
    for (int run = 0; run < 30 && !HasFailure(); ++run) {
      const long at = when(random);
      SCOPED_TRACE("chain " + std::to_string(chain) + ", run " + std::to_string(run) +
                   " killed after " + std::to_string(at) + " us");
      const int code = Child(0, at, true);
      Restart();
      CheckStore(false);
      if (code == 0) break;
      ++cut;
    }
    FinishAndCheck();
  }
  // A measure of the test itself: kills that came after the run's end test nothing.
  EXPECT_GE(cut, 2) << "too few runs were killed before their end";
}

INSTANTIATE_TEST_SUITE_P(Modes, StepCrash,
                         testing::Values(Mode{true, true, "FolderWithUidl"},
                                         Mode{true, false, "FolderWithoutUidl"},
                                         Mode{false, false, "MailboxWithoutUidl"}),
                         [](const testing::TestParamInfo<Mode>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Modes, RetrievalCrash,
                         testing::Values(Mode{true, true, "FolderWithUidl"},
                                         Mode{true, false, "FolderWithoutUidl"},
                                         Mode{false, true, "MailboxWithUidl"},
                                         Mode{false, false, "MailboxWithoutUidl"}),
                         [](const testing::TestParamInfo<Mode>& info) { return info.param.name; });

using RetrievalFiling = CutRetrieval;

// A spam hit and a part of a split message change folders by one rename: no copy is made in
// the new folder and no file is removed from the old one, so no moment holds them twice.
TEST_F(RetrievalFiling, SpamAndPartsMoveByOneRename) {
  Fresh();
  ASSERT_EQ(Child(0), 0);
  const std::vector<std::string> trace = TraceLines(Root() / "trace");
  auto at = [&](const std::string& prefix, const std::string& part) {
    for (std::size_t i = 0; i < trace.size(); ++i)
      if (trace[i].rfind(prefix, 0) == 0 && trace[i].find(part) != std::string::npos) return i;
    return trace.size();
  };
  const std::size_t quit = at("server QUIT", "");
  for (const std::string folder : {"mail/Trash/Spam/", "mail/Multi/"}) {
    SCOPED_TRACE(folder);
    EXPECT_LT(at("rename " + folder, ".ML0"), quit);
    EXPECT_EQ(at("open " + folder, ".tmj"), trace.size()) << "a copy was written";
  }
  EXPECT_EQ(at("unlink in/", ""), trace.size()) << "a filed message was removed";
  CheckStore(true);
}

// With the mail root on another file system than the profile's folder, a spam hit and a part
// change folders by the noted copy and removal: a kill between the two is finished by the next
// run, so the message ends in one folder.
TEST_F(RetrievalFiling, MovesAcrossFileSystemsStoppedBeforeEachStep) {
  cross_ = fx.dir.path() / "other";
  fs::create_directories(cross_);
  if (shm_.empty() || fs::status(shm_).type() != fs::file_type::directory)
    GTEST_SKIP() << "no second file system";
  struct stat a {
  }, b{};
  if (::stat(shm_.c_str(), &a) != 0 || ::stat(cross_.c_str(), &b) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "the temporary folders share a file system";
  // The steps from the first on the other file system to the removal after the last copy
  // there (each step on a disk is slow).
  Fresh();
  ASSERT_EQ(Child(0), 0);
  long step = 0, first = 0, last = 0;
  bool noted = false;
  for (const std::string& line : TraceLines(Root() / "trace")) {
    if (line.rfind("server ", 0) == 0 || line == "done") continue;
    ++step;
    if (line.find(" x/") == std::string::npos) continue;
    first = first == 0 ? step : first;
    last = step + 2;
    noted = noted || line.find(kMoveListName) != std::string::npos;
  }
  ASSERT_TRUE(noted) << "the moves were noted";
  StopBeforeEachStep(first, last);
  EXPECT_FALSE(fs::exists(cross_ / "mail" / kMoveListName));
}

// A kill right after a new mailbox was made leaves it empty; the next message begins it with
// its pseudo-sender line, with no separator before it.
TEST_F(RetrievalFiling, EmptyMailboxGetsNoSeparator) {
  mode = {false, true, "Mailbox"};
  Fresh();
  fs::create_directories(Client());
  std::ofstream(Client() / "box.mbx").flush();
  ASSERT_EQ(Child(0), 0);
  EXPECT_EQ(test::FileText(Client() / "box.mbx").rfind(kPseudo, 0), 0u);
}

}  // namespace
}  // namespace zvl
