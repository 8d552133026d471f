/*
 * Runs whole decrypt passes over a temporary mail tree and checks where the received and the
 * decrypted files end up. Settings, reply blocks and message texts go into the global state first,
 * because the pass reads them from there; then files are written and queued, and a pass empties
 * the queue with a scripted decrypter in place of real PGP. Results are read back from disk and
 * from the same global state: index files, error log, status text and flags. One test hands the
 * pass a file system that breaks off at a chosen change, and another lets the decrypt window's
 * timer start the pass.
 */
#include "incoming/decrypt_pass.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>

#include "book/hop_preview_request.h"
#include "core/cnf_cells.h"
#include "core/pdata_cells.h"
#include "incoming/decrypt_window.h"
#include "incoming/inner_message_decrypter.h"
#include "incoming/message_sweeps.h"
#include "incoming/received_move.h"
#include "incoming_fixture.h"
#include "pgp/decrypt_queue.h"
#include "platform/timer.h"
#include "support/fake_hop_preview_window.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using test::CrLf;
using test::InnerMessageDecrypter;

// The name is the whole content between the marker lines. Tests that need a certain plaintext
// store it in decrypter.inner under the same word, as with "one" and "ok".
std::string Block(const std::string& name) {
  return CrLf({"-----BEGIN PGP MESSAGE-----", name, "-----END PGP MESSAGE-----"});
}

// The real file system, stopped (as a kill would stop the program) at its n-th change of a
// file; with `otherDevice` every rename is refused as one across file systems is.
struct Killed {};
// Only calls that change the disk are counted; Stat and the two listings pass straight through, so
// stopAt numbers the changes and not the questions asked in between.
class StoppingFiles : public FileSystem {
 public:
  // A stopAt above the number of changes the pass makes never triggers, and the pass then runs to
  // its end.
  StoppingFiles(int stopAt, bool otherDevice) : stopAt_(stopAt), otherDevice_(otherDevice) {}
  FileInfo Stat(const fs::path& p) override { return real_.Stat(p); }
  bool ListFolders(const fs::path& f, std::vector<std::string>& n, std::string& e) override {
    return real_.ListFolders(f, n, e);
  }
  bool ListFiles(const fs::path& f, std::vector<std::string>& n, std::string& e) override {
    return real_.ListFiles(f, n, e);
  }
  bool MakeFolder(const fs::path& p, std::string& e) override {
    // The comma operator runs Step() first and returns the result of the real call, so a stop at
    // this change leaves the disk as the previous change left it.
    return Step(), real_.MakeFolder(p, e);
  }
  bool RemoveFolder(const fs::path& p, std::string& e) override {
    return Step(), real_.RemoveFolder(p, e);
  }
  bool RemoveFile(const fs::path& p, std::string& e) override {
    return Step(), real_.RemoveFile(p, e);
  }
  bool Rename(const fs::path& a, const fs::path& b, std::string& e) override {
    // Counted before the refusal, so with otherDevice_ a rename that fails still takes up one
    // number and can itself be the stopping point.
    Step();
    if (!otherDevice_) return real_.Rename(a, b, e);
    e = "Invalid cross-device link";
    return false;
  }
  bool CopyFile(const fs::path& a, const fs::path& b, bool replace, std::string& e) override {
    return Step(), real_.CopyFile(a, b, replace, e);
  }

 private:
  void Step() {
    // With stopAt 1 the very first change throws and nothing has been altered; with 3, two changes
    // are on disk. Killed does not derive from std::exception, so a handler for that type cannot
    // take the stop for an ordinary file error.
    if (++changes_ == stopAt_) throw Killed{};
  }
  FileSystem& real_ = RealFileSystem();
  int stopAt_, changes_ = 0;
  bool otherDevice_;
};

class DecryptPassTest : public ::testing::Test {
 protected:
  // Must stay the first member: mail and work below are initialised from fx.dir, and members are
  // built in the order of declaration.
  test::StateFixture fx;
  InnerMessageDecrypter decrypter;
  fs::path mail = fx.dir / "Mail";
  fs::path work = fx.dir / "work";
  void SetUp() override {
    fs::create_directories(work);
    fs::create_directories(mail);
    auto& st = St();
    st.PData[PD::WorkFolder] = work.string();
    st.PData[PD::PgpBackEnd] = "0";
    st.Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder] = mail.string() + "/";
    // Short made-up texts, so that a test can find a particular message in the log or the status
    // line.
    st.LangText[LangId::FilesLeftToDecrypt] = "Left:";
    st.LangText[LangId::MailFoldersUnusable] = "FOLDERS-FAILED";
    st.LangText[LangId::DecryptOrFileFailed] = "FILE-FAILED";
  }
  // Writes the file below the temporary folder and queues its full path. Files are handled in the
  // order of these calls, which the index and progress checks rely on.
  std::string Queue(const std::string& name, const std::string& text) {
    const std::string path = fx.dir.Write(name, text).string();
    AddToDecryptQueue(path);
    return path;
  }
  void Run() { DecryptPendingMessages(&decrypter); }
  bool Exists(const fs::path& p) { return fs::exists(p); }
  // Counts the direct entries of the work folder; 0 after a pass means that no intermediate file
  // was left behind.
  long WorkFiles() { return std::distance(fs::directory_iterator(work), fs::directory_iterator()); }
  // Cuts after the first line end, so the file must hold at least one CRLF.
  std::string Body(const fs::path& p) {  // the file without its pseudo-sender line
    const std::string t = test::FileText(p);
    return t.substr(t.find("\r\n") + 2);
  }
};

// Seven files take seven routes through one pass: a reply block with a folder, one with a mailbox
// file, an unknown tag, the spam filter, a folder that cannot be made, a message part, and a
// viewer's temporary file.
TEST_F(DecryptPassTest, FilesBesideByReplyBlockIntoMailboxAsPartSpamAndTemporary) {
  const fs::path nymFolder = fx.dir / "Nym";
  const fs::path mbox = fx.dir / "nym.mbox";
  fx.dir.Write("blocker", "a file where a folder should be");
  // TAGX points below "blocker", which is a plain file, so its folder cannot be created. It also
  // has no Used line, which leaves the search for "N/A" at the end to speak for TAGF and TAGB
  // alone.
  St().Nyms[0] = {"nym@example.org",
                  CrLf({"---block", "\tTag:     TAGF  #1", "\tUsed:    N/A",
                        "\tFolder:  " + nymFolder.string() + "/", "pass", "---endblock", "---block",
                        "\tTag:     TAGB  #2", "\tUsed:    N/A", "\tFile:    " + mbox.string(),
                        "pass", "---endblock", "---block", "\tTag:     TAGX  #3",
                        "\tFolder:  " + (fx.dir / "blocker/sub").string(), "---endblock"}),
                  "", ""};
  // Written in lower case while the subject of D.ML0 has "NOW", so the match has to ignore case.
  St().Cnf[CnfSec::Retrieval][CnfRetrieval::HeaderFilters] = "buy now";
  const std::string a = Queue("Mail/Inbox/A.ML0", CrLf({"ReplyBlockTag: TAGF", "Subject: a"}));
  const std::string b =
      Queue("Mail/Inbox/B.ML0",
            CrLf({"ReplyBlockTag: TAGB", "Subject: b", "", "From here", ">From there", "From"}));
  Queue("Mail/Inbox/C.ML0", CrLf({"ReplyBlockTag: NOPE", "Subject: c"}));
  Queue("Mail/Inbox/D.ML0", CrLf({"Subject: buy NOW"}));
  Queue("Mail/Inbox/E.ML0", CrLf({"ReplyBlockTag: TAGX", "Subject: e"}));
  Queue("Mail/Inbox/P.ML0", CrLf({"Content-Type: message/partial; number=1", "", "part"}));
  const std::string t = Queue("view/T.tmj", CrLf({"Subject: t"}));
  Run();

  const fs::path inbox = mail / "Inbox";
  EXPECT_EQ(Body(nymFolder / "A.ML1"), CrLf({"Subject: a"}));
  EXPECT_TRUE(Exists(nymFolder / "A.ML0"));  // the received file moved along
  EXPECT_FALSE(Exists(a));
  // A folder named by a reply block gets its own list of new messages, apart from the one in the
  // inbox.
  EXPECT_EQ(test::FileText(nymFolder / "ZVL2NEW.IDX"), (nymFolder / "A.ML1").string() + "\r\n");

  const std::string box = test::FileText(mbox);
  EXPECT_EQ(box.substr(0, 10), "From TAGB.");
  // Lines starting with "From " gain one ">", and so do lines already quoted, so ">From there"
  // becomes ">>From there". A bare "From" without the space stays as it is. Two empty lines close
  // the entry.
  EXPECT_EQ(box.substr(box.find("\r\n") + 2),
            CrLf({"Subject: b", "", ">From here", ">>From there", "From", "", ""}));
  // With a mailbox file the decrypted text is appended there and the received file stays in the
  // inbox, unlike the folder case, where both files end up in the folder.
  EXPECT_TRUE(Exists(b));
  EXPECT_FALSE(Exists(inbox / "B.ML1"));

  EXPECT_EQ(Body(inbox / "C.ML1"), CrLf({"Subject: c"}));  // tag of no reply block
  EXPECT_TRUE(Exists(mail / "Trash/Spam/D.ML1"));          // spam filter
  EXPECT_TRUE(Exists(mail / "Trash/Spam/D.ML0"));
  EXPECT_TRUE(Exists(inbox / "E.ML1"));       // folder cannot be made
  EXPECT_TRUE(Exists(mail / "Multi/P.ML1"));  // part of a split message
  EXPECT_TRUE(Exists(inbox / "T.ML1"));       // a viewer's temporary file
  EXPECT_FALSE(Exists(t));
  // Only what was filed in the inbox is listed, in queue order; A, B, D and P went elsewhere and
  // must not appear.
  EXPECT_EQ(
      test::FileText(inbox / "ZVL2NEW.IDX"),
      CrLf({(inbox / "C.ML1").string(), (inbox / "E.ML1").string(), (inbox / "T.ML1").string()}));
  // Both reply blocks that received mail are stamped; the third is not.
  EXPECT_EQ(St().Nyms[0][1].find("Used:    N/A"), std::string::npos);
  EXPECT_EQ(WorkFiles(), 0);
  EXPECT_EQ(St().incoming.FileBeingDecrypted, "");
}

// A reply block's folder typed as a plain name ("Decrypt To" Zorro) or a relative path lies in
// the mail folder, wherever the program was started from.
TEST_F(DecryptPassTest, AReplyBlockFolderGivenByNameIsInTheMailFolder) {
  // A folder name resolved against the working folder would put the mail below "started-here"; the
  // last check rules that out.
  const test::InWorkingFolder elsewhere(fx.dir / "started-here");
  St().Nyms[0] = {
      "nym@example.org",
      CrLf({"---block", "\tTag:     TAGZ  #1", "\tFolder:  Zorro", "pass", "---endblock",
            "---block", "\tTag:     TAGS  #2", "\tFolder:  Zorro/Sub/ ", "pass", "---endblock"}),
      "", ""};
  // Zorro exists beforehand while Zorro/Sub does not, so the second message also shows that the
  // pass creates a missing folder. The slash and the space after "Zorro/Sub/ " must not become
  // part of the path.
  fs::create_directories(mail / "Zorro");
  const std::string a = Queue("Mail/Inbox/A.ML0", CrLf({"ReplyBlockTag: TAGZ", "Subject: a"}));
  Queue("Mail/Inbox/B.ML0", CrLf({"ReplyBlockTag: TAGS", "Subject: b"}));
  Run();
  EXPECT_EQ(Body(mail / "Zorro/A.ML1"), CrLf({"Subject: a"}));
  EXPECT_TRUE(Exists(mail / "Zorro/A.ML0"));
  EXPECT_FALSE(Exists(a));
  EXPECT_EQ(test::FileText(mail / "Zorro/ZVL2NEW.IDX"), (mail / "Zorro/A.ML1").string() + "\r\n");
  EXPECT_TRUE(Exists(mail / "Zorro/Sub/B.ML1"));
  EXPECT_FALSE(Exists(fx.dir / "started-here/Zorro"));
}

TEST_F(DecryptPassTest, RepeatedNymMessagesGoToDuplicates) {
  St().Cnf[CnfSec::Retrieval][CnfRetrieval::TrashNymDuplicates] = " 1";
  // Both messages decrypt to this text, and its Message-ID is what marks the second one as a
  // repeat.
  decrypter.inner["one"] = CrLf({"From: a@example.org", "Message-ID: <m1@x>", "", "hi"});
  const std::string msg = CrLf({"Subject: s", ""}) + Block("one");
  Queue("Mail/Inbox/X1.ML0", msg);
  Queue("Mail/Inbox/X2.ML0", msg);  // caught within the call, before the index is written
  Run();
  EXPECT_EQ(Body(mail / "Inbox/X1.ML1"),
            CrLf({"From: a@example.org", "Message-ID: <m1@x>", "", "hi"}));
  EXPECT_TRUE(Exists(mail / "Trash/Duplicates/X2.ML1"));
  EXPECT_TRUE(Exists(mail / "Trash/Duplicates/X2.ML0"));
  // The line ends on both sides make this a match of a whole index line, not of a part of one.
  EXPECT_NE(test::FileText(mail / "ZVL2NYM.IDX").find("\r\n<m1@x>\r\n"), std::string::npos);

  Queue("Mail/Inbox/X3.ML0", msg);  // a later call finds it in the index
  Run();
  EXPECT_TRUE(Exists(mail / "Trash/Duplicates/X3.ML1"));
}

// The answers drive the pass: 0 goes on to the next sweep, 1 finishes without further previews and
// still files the result, 2 gives up and files nothing. In each case the received file stays and
// the work folder ends up empty.
TEST_F(DecryptPassTest, DiagnosticModePreviewsEverySweep) {
  struct Case {
    const char* name;
    std::vector<int> answers;
    int previews;
    bool filed;
  };
  for (const Case& c : {Case{"next", {0, 0}, 2, true}, Case{"finish", {1}, 1, true},
                        Case{"cancel", {2}, 1, false}}) {
    St().PData[PD::DecryptDiagnosticMode] = "True";
    // Starts again for each case. The answers are taken in order without a bounds check, so each
    // list needs one entry for every preview that is expected.
    std::size_t i = 0;
    test::FakeHopPreviewWindow window([&](const HopPreviewRequest&) { return c.answers[i++]; });
    St().book.hopPreview = &window;
    const std::vector<HopPreviewRequest>& shown = window.shown;
    Queue("Mail/Inbox/Q.ML0",
          CrLf({"Subject: s", "-----BEGIN GARBAGE-----", "-----END GARBAGE-----"}) + Block("x"));
    Run();
    // Must be an ASSERT: the lines below read shown[0], which does not exist if no preview came
    // up.
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(c.previews)) << c.name;
    EXPECT_EQ(shown[0].stageTitle, "Decryption") << c.name;
    EXPECT_EQ(shown[0].statusText, "1") << c.name;
    EXPECT_EQ(shown[0].displayMode, 2) << c.name;
    EXPECT_EQ(shown[0].kind, -1) << c.name;
    EXPECT_FALSE(shown[0].lastStage) << c.name;  // another sweep follows
    EXPECT_EQ(shown[0].headerText, "Action Taken: Garbage section removed") << c.name;
    if (shown.size() > 1) {
      EXPECT_TRUE(shown[1].lastStage) << c.name;
    }
    EXPECT_EQ(Exists(mail / "Inbox/Q.ML1"), c.filed) << c.name;
    EXPECT_TRUE(Exists(mail / "Inbox/Q.ML0")) << c.name;
    EXPECT_EQ(WorkFiles(), 0) << c.name;
    // All cases use the name Q.ML0, so a result left here would make the "cancel" case look as if
    // it had been filed.
    fs::remove(mail / "Inbox/Q.ML1");
  }
}

// Two unrelated failures in one pass: the decrypter throws for Bad.ML0, and the duplicate index
// cannot be rewritten after Good.ML0. Both are logged, and neither keeps Good.ML1 from being
// filed.
TEST_F(DecryptPassTest, AFailedFileIsLoggedCleanedUpAndThePassGoesOn) {
  St().LangText[LangId::NymIndexAppendFailed] = "INDEX-FAILED";
  St().Cnf[CnfSec::Retrieval][CnfRetrieval::TrashNymDuplicates] = " 1";
  decrypter.inner["ok"] = CrLf({"From: a@example.org", "Message-ID: <m1@x>", "", "hi"});
  decrypter.onCall = [&] {
    if (SplitPath(St().incoming.FileBeingDecrypted, 1) == "Bad.ML0")
      throw std::runtime_error("disk on fire");
  };
  // A folder occupies the name of the temporary file, so opening that file for writing fails.
  fs::create_directories(mail / "ZVL2NYM.TMP");  // the index's new copy cannot be made
  const std::string bad = Queue("Mail/Inbox/Bad.ML0", CrLf({"Subject: s"}) + Block("x"));
  Queue("Mail/Inbox/Good.ML0", CrLf({"Subject: s", ""}) + Block("ok"));
  Run();
  const std::string& log = St().ErrorLog;
  EXPECT_NE(log.find("FILE-FAILED\r\n      disk on fire"), std::string::npos);
  EXPECT_NE(log.find("INDEX-FAILED"), std::string::npos);
  EXPECT_EQ(test::FileText(bad), CrLf({"Subject: s"}) + Block("x"));  // left as it was
  EXPECT_FALSE(Exists(mail / "Inbox/Bad.ML1"));
  EXPECT_TRUE(Exists(mail / "Inbox/Good.ML1"));
  EXPECT_EQ(WorkFiles(), 0);
}

TEST_F(DecryptPassTest, UnusableMailFolderLogsOnceAndDropsTheQueue) {
  fx.dir.Write("blocker", "x");
  St().Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder] = (fx.dir / "blocker/Mail").string();
  Queue("in/A.ML0", "text\r\n");
  Queue("in/B.ML0", "text\r\n");
  Run();
  EXPECT_EQ(St().DecryptQueueCount, 0);
  const std::string& log = St().ErrorLog;
  EXPECT_NE(log.find("FOLDERS-FAILED"), std::string::npos);
  // The first and the last occurrence coincide, so the message was logged once although two files
  // were queued.
  EXPECT_EQ(log.find("FOLDERS-FAILED"), log.rfind("FOLDERS-FAILED"));
  EXPECT_EQ(decrypter.calls, 0);
}

TEST_F(DecryptPassTest, ProgressCountsDownAndFilesQueuedMeanwhileAreDoneInTheSameCall) {
  std::vector<std::string> seen;
  std::string late;
  decrypter.onCall = [&] {
    seen.push_back(St().StatusText2 + " | " + SplitPath(St().incoming.FileBeingDecrypted, 1));
    // Queue returns a path that is never empty, so the extra file is added during the first call
    // only.
    if (late.empty()) late = Queue("Mail/Inbox/Late.ML0", Block("late"));
  };
  for (const char* n : {"A", "B", "C"}) Queue(std::string("Mail/Inbox/") + n + ".ML0", Block(n));
  Run();
  // Three files are waiting at A. While A is decrypted Late joins, so B, C and Late still make 3
  // at the next step, then 2, then 1. The efficiency is missing at first because no block has been
  // decrypted yet.
  EXPECT_EQ(seen, (std::vector<std::string>{"Left: 3 | A.ML0", "Left: 3   Efficiency: 100% | B.ML0",
                                            "Left: 2   Efficiency: 100% | C.ML0",
                                            "Left: 1   Efficiency: 100% | Late.ML0"}));
  EXPECT_TRUE(Exists(mail / "Inbox/Late.ML1"));
  EXPECT_EQ(St().StatusText2, "");
  DecryptPass pass;
  pass.BlocksDecrypted = 1;
  pass.AttemptScore = 0.5;  // one block, decrypted at the second attempt
  EXPECT_EQ(EfficiencyText(pass), "   Efficiency: 50%");
}

// Loading the window does not run the pass; the tick at 200 ms does. After it the window is gone,
// both flags are cleared and the viewer's timer carries the tag "D". The mail folders are made
// even though nothing was queued.
TEST_F(DecryptPassTest, WindowRunsThePassOnItsTickEvenWithAnEmptyQueue) {
  Timer viewerInbox(&fx.clock);
  St().ViewerLoaded = true;
  St().mailstore.tmrUpdate = &viewerInbox;
  St().DecryptRunning = true;
  St().DecryptCancel = true;
  LoadDecryptWindow(&decrypter);
  EXPECT_TRUE(DecryptWindowLoaded());
  fx.clock.AdvanceMs(199);
  EXPECT_TRUE(St().DecryptRunning);
  fx.clock.AdvanceMs(1);
  EXPECT_FALSE(DecryptWindowLoaded());
  EXPECT_FALSE(St().DecryptRunning);
  EXPECT_FALSE(St().DecryptCancel);
  EXPECT_EQ(viewerInbox.Tag, "D");
  EXPECT_TRUE(fs::is_directory(mail / "Trash/Duplicates"));
  // The global state points to a timer local to this test, so the pointer is cleared before the
  // timer goes away.
  St().mailstore.tmrUpdate = nullptr;
}

// A pass stopped before each step of filing into a reply block's folder, then run again: the
// received file is in one folder only, never in both.
TEST_F(DecryptPassTest, AMoveStoppedPartWayLeavesOneCopyAfterARestart) {
  for (bool otherDevice : {false, true}) {
    bool finished = false;
    // Moves the stop one change further each time until a pass gets through. The limit of 10 keeps
    // the loop finite, and the check after it fails if no pass completed.
    for (int stopAt = 1; !finished && stopAt < 10; ++stopAt) {
      const std::string name =
          std::string(otherDevice ? "copy " : "rename ") + std::to_string(stopAt);
      // Each case has a mail tree of its own, for example "case13" for a refused rename stopped at
      // change 3, so leftovers of one stop cannot affect the next.
      const fs::path root =
          fx.dir / ("case" + std::to_string(otherDevice) + std::to_string(stopAt));
      St().Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder] = (root / "Mail").string();
      St().Nyms[0] = {"nym@example.org",
                      CrLf({"---block", "\tTag:     TAGF  #1",
                            "\tFolder:  " + (root / "Nym").string(), "pass", "---endblock"}),
                      "", ""};
      const std::string a = fx.dir
                                .Write(root.filename().string() + "/Mail/Inbox/A.ML0",
                                       CrLf({"ReplyBlockTag: TAGF", "Subject: a"}))
                                .string();
      AddToDecryptQueue(a);
      StoppingFiles files(stopAt, otherDevice);
      try {
        DecryptPendingMessages(&decrypter, &files);
        finished = true;
      } catch (const Killed&) {
        // A newly started program would hold no file in progress, so the value left by the
        // broken-off pass is cleared before the second one, which uses the real file system.
        St().incoming.FileBeingDecrypted.clear();
        DecryptPendingMessages(&decrypter);  // the restart
      }
      const bool inInbox = Exists(a), inNym = Exists(root / "Nym/A.ML0");
      // Exactly one of the two must hold: equal values would mean that the received file was lost
      // or exists twice.
      EXPECT_NE(inInbox, inNym) << name;
      // The list of moves must be gone as well once the restart has dealt with an unfinished move.
      EXPECT_FALSE(Exists(root / "Mail" / kMoveListName)) << name;
      if (finished) {
        EXPECT_TRUE(inNym) << name;
        EXPECT_TRUE(Exists(root / "Nym/A.ML1")) << name;
      }
    }
    EXPECT_TRUE(finished);
  }
}

}  // namespace
}  // namespace zvl
