// Writes into folders the program does not own, killed half-way, and the start that follows:
// decrypt filing into a reply block's folder and into its mailbox, and UNIX delivery into a
// folder. Each write runs in a child process that ends (as a kill would end the program: no
// destructor, no clean-up) right before a chosen file step; the file calls are caught at link
// time (--wrap), so the program's code is the real one. The parent then starts as the program
// does after a crash.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/cnf_cells.h"
#include "core/pdata_cells.h"
#include "core/write_note.h"
#include "incoming/decrypt_pass.h"
#include "incoming/inner_message_decrypter.h"
#include "incoming_fixture.h"
#include "mainwin/send_fixture.h"
#include "pgp/decrypt_queue.h"

namespace {

// Set in the child only. The child ends before fsync of a file under gStopAtFsyncIn; or, once a
// file named gArmAtFsyncOf was flushed, before the removal of a file under gStopAtUnlinkIn.
std::string gStopAtFsyncIn, gArmAtFsyncOf, gStopAtUnlinkIn;
bool gArmed = false;

std::string PathOf(int fd) {
  char link[4096];
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(proc.c_str(), link, sizeof link - 1);
  return n > 0 ? std::string(link, static_cast<std::size_t>(n)) : std::string();
}

bool Under(const std::string& path, const std::string& prefix) {
  return !prefix.empty() && path.rfind(prefix, 0) == 0;
}

}  // namespace

extern "C" {
int __real_fsync(int fd);
int __real_unlink(const char* path);
int __wrap_fsync(int fd) {
  if (!gStopAtFsyncIn.empty() || !gArmAtFsyncOf.empty()) {
    const std::string path = PathOf(fd);
    if (Under(path, gStopAtFsyncIn)) _exit(3);
    if (!gArmAtFsyncOf.empty() && path == gArmAtFsyncOf) gArmed = true;
  }
  return __real_fsync(fd);
}
int __wrap_unlink(const char* path) {
  if (gArmed && Under(path, gStopAtUnlinkIn)) _exit(3);
  return __real_unlink(path);
}
}

namespace zvl {
namespace {

namespace fs = std::filesystem;
using test::CrLf;

// Runs `work` in a child that the rules above end; its exit code (3: ended by a rule).
int InChild(const std::function<void()>& rules, const std::function<void()>& work) {
  const pid_t pid = fork();
  if (pid == 0) {
    rules();
    work();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  if (fs::exists(folder))
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class KilledDecryptFiling : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(work);
    fs::create_directories(mail / "Inbox");
    auto& st = St();
    st.DataDir = fx.dir / "data";
    fs::create_directories(st.DataDir);
    st.PData[PD::WorkFolder] = work.string();
    st.PData[PD::PgpBackEnd] = "0";
    st.Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder] = mail.string();
    st.Nyms[0] = {"nym@example.org",
                  CrLf({"---block", "\tTag:     TAGF  #1", "\tFolder:  " + nymFolder.string(),
                        "pass", "---endblock", "---block", "\tTag:     TAGB  #2",
                        "\tFile:    " + mbox.string(), "pass", "---endblock"}),
                  "", ""};
    decrypter.inner["secret"] = CrLf({"Subject: the decrypted text", "", "only for the nym"});
  }
  std::string Received(const std::string& tag) {
    const std::string path = (mail / "Inbox/A.ML0").string();
    fx.dir.Write("Mail/Inbox/A.ML0",
                 CrLf({"ReplyBlockTag: " + tag, "Subject: s", "", "-----BEGIN PGP MESSAGE-----",
                       "secret", "-----END PGP MESSAGE-----"}));
    return path;
  }
  void Pass() { DecryptPendingMessages(&decrypter); }
  // The next start, as far as the store is concerned.
  void Restart() {
    St().incoming.FileBeingDecrypted.clear();
    EmptyDecryptQueue();
    FinishInterruptedWrites();
  }

  test::StateFixture fx;
  test::InnerMessageDecrypter decrypter;
  fs::path mail = fx.dir / "Mail";
  fs::path work = fx.dir / "work";
  fs::path nymFolder = fx.dir / "Nym";
  fs::path mbox = fx.dir / "nym.mbox";
};

// Killed while the decrypted copy is written into the reply block's folder: the next start
// leaves no copy of the decrypted text under a name no window shows, and decrypts the received
// file again, which is then filed once.
TEST_F(KilledDecryptFiling, CopyIntoAReplyBlockFolderIsRemovedAndDecryptedAgain) {
  const std::string received = Received("TAGF");
  fs::create_directories(nymFolder);
  fx.dir.Write("Nym/USER01.tmj", "the user's own file");  // a folder the program does not own
  AddToDecryptQueue(received);
  ASSERT_EQ(InChild([&] { gStopAtFsyncIn = nymFolder.string() + "/"; }, [&] { Pass(); }), 3);
  ASSERT_EQ(Names(nymFolder).size(), 2u) << "the kill left the copy under its own name";

  Restart();
  EXPECT_EQ(Names(nymFolder), std::vector<std::string>{"USER01.tmj"});
  ASSERT_EQ(St().DecryptQueueCount, 1);
  EXPECT_EQ(St().DecryptQueue[0], received);
  Pass();
  EXPECT_EQ(Names(nymFolder),
            (std::vector<std::string>{"A.ML0", "A.ML1", "USER01.tmj", "ZVL2NEW.IDX"}));
  EXPECT_NE(test::FileText(nymFolder / "A.ML1").find("only for the nym"), std::string::npos);
  EXPECT_FALSE(fs::exists(received));
}

// Killed after the decrypted text is appended to the reply block's mailbox and flushed, but
// before its note goes: the next start cuts the append off and queues the received file
// again, so the text ends up in the mailbox exactly once.
TEST_F(KilledDecryptFiling, AppendToAReplyBlockMailboxIsCutAndDecryptedAgain) {
  const std::string received = Received("TAGB");
  AddToDecryptQueue(received);
  const fs::path notes = WriteNoteFolder();
  ASSERT_EQ(InChild(
                [&] {
                  gArmAtFsyncOf = mbox.string();
                  gStopAtUnlinkIn = notes.string() + "/";
                },
                [&] { Pass(); }),
            3);
  ASSERT_NE(test::FileText(mbox).find("only for the nym"), std::string::npos);

  Restart();
  EXPECT_EQ(test::FileText(mbox), "");
  ASSERT_EQ(St().DecryptQueueCount, 1);
  EXPECT_EQ(St().DecryptQueue[0], received);
  Pass();
  const std::string box = test::FileText(mbox);
  EXPECT_EQ(box.find("only for the nym"), box.rfind("only for the nym"));
  EXPECT_NE(box.find("only for the nym"), std::string::npos);
  EXPECT_TRUE(fs::exists(received));  // the mailbox route leaves the received file in place
}

class KilledUnixDelivery : public test::SendTest {};

// Killed while a message is written into the UNIX profile's folder: the next start leaves
// nothing of it there (the message is still queued and goes out whole later), and the user's
// own files in that folder stay.
TEST_F(KilledUnixDelivery, FolderModeCopyIsRemovedAtTheNextStart) {
  auto& st = St();
  st.DataDir = fx.dir / "data";
  fs::create_directories(st.DataDir);
  const fs::path folder = fx.dir / "Local";
  fs::create_directories(folder);
  fx.dir.Write("Local/USER01.tmj", "the user's own file");
  auto& row = st.UserProf[UserProfRow::UnixSend];
  row[UnixCol::Enabled] = "1";
  row[UnixCol::FolderMode] = "True";
  row[UnixCol::Output] = folder.string();
  row[UnixCol::From] = "Local <me@local.example>";
  Pair("LOCL0001", "UNIX", "body\r\n");
  ASSERT_EQ(InChild([&] { gStopAtFsyncIn = folder.string() + "/"; }, [&] { SendQueue(); }), 3);
  ASSERT_EQ(Names(folder).size(), 2u) << "the kill left the message under its own name";

  FinishInterruptedWrites();
  EXPECT_EQ(Names(folder), std::vector<std::string>{"USER01.tmj"});
  EXPECT_TRUE(Queued("LOCL0001"));
}

}  // namespace
}  // namespace zvl
