// Whole queueing runs of a book without a chain: the send profile, the split, the commit of
// the held entries, the archive record, and every way out leaving nothing of the run behind.
#include "book/queue_book.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "book/book_document.h"
#include "book/book_state.h"
#include "book/hop_preview_request.h"
#include "book/queue_stages.h"
#include "core/mail_date.h"
#include "core/markers.h"
#include "core/message_file.h"
#include "core/program_clock.h"
#include "core/util_file.h"
#include "core/window_commands.h"
#include "platform/faulty_files.h"
#include "queue_fixture.h"
#include "remailer_keys.h"
#include "support/fake_hop_preview_window.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

// Runs the queueing as a whole against a temporary queue folder and work folder. Tests set up doc
// and the scripted answers, start the run through Queue() or ChkQueClick, and judge it by the
// status label, the boxes shown and the files left in both folders.
class QueueBookRun : public test::QueueFixture {
 protected:
  QueueBookRun() {
    queue = dir / "queue";
    fs::create_directories(queue);
    fs::create_directories(dir / "work");
    St().Cnf[CnfSec::Global][CnfGlobal::QueueFolder] = queue.string();
    // Profile number n has its settings in UserProf[15 + n]: field 0 enables it and field 1 is its
    // name. This is profile 0.
    St().UserProf[15][0] = "1";
    St().UserProf[15][1] = "Main";
    doc.rtbMessage = "Hello\r\nWorld";
    doc.txtSubject = "s";
    St().book.hopPreview = &preview;
    // The request is recorded first, then onPreview runs as if something happened while the window
    // was open, and then the next scripted answer is taken. With none left the answer is 0, which
    // lets the run go on; 2 cancels it.
    preview.answer = [this](const HopPreviewRequest& r) {
      previews.push_back(r);
      if (onPreview) onPreview(r);
      if (previewAnswers.empty()) return 0;
      const int a = previewAnswers.front();
      previewAnswers.erase(previewAnswers.begin());
      return a;
    };
  }

  // Starts the run directly, without the check box that ChkQueClick handles. Mode 1 is a replay.
  void Queue(int mode = 0) {
    int via = 99;
    QueueBook(holder, mode, via);
  }

  static std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    // A folder that does not exist gives an empty list through ec instead of an exception.
    for (const auto& e : fs::directory_iterator(folder, ec))
      out.push_back(e.path().filename().string());
    // Directory order is unspecified. Sorted, the names follow the entry numbers, and the .Q0 file
    // of an entry comes right before its .Q1 file.
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::string> QueueNames() const { return Names(queue); }
  std::vector<std::string> WorkNames() const { return Names(dir / "work"); }

  // The committed control files' texts, in entry order.
  std::vector<std::string> Controls() const {
    std::vector<std::string> out;
    for (const auto& n : QueueNames())
      if (n.size() > 3 && n.substr(n.size() - 3) == ".Q0") out.push_back(dir.Read("queue/" + n));
    return out;
  }

  // A message text whose message file has exactly `size` bytes (lines of 64 bytes and a
  // shorter last line, to which the message file adds its CR LF).
  static std::string TextOfSize(long long size) {
    // Size must be at least 2, since the last line's length is size - 2. For 2500, 39 lines of 64
    // bytes leave 4, so two letters and the added CR LF complete it.
    std::string text;
    while (size > 66) {
      text += std::string(62, 'a') + "\r\n";
      size -= 64;
    }
    return text + std::string(static_cast<std::size_t>(size - 2), 'b');
  }

  std::string LastAsked() const { return ui.asked.empty() ? "" : ui.asked.back().text; }

  // Holds after success and failure alike: the window is no longer busy, both check boxes are off,
  // and the controls and the mouse pointer are back.
  void ExpectRestored() {
    EXPECT_EQ(St().DocumentBusy[0][0], 0);
    EXPECT_EQ(doc.chkQue[0], 0);
    EXPECT_EQ(doc.chkQue[1], 0);
    EXPECT_TRUE(doc.chkQueEnabled[0] && doc.chkQueEnabled[1] && doc.tabBookEnabled &&
                doc.mnuMessageEnabled);
    EXPECT_TRUE(doc.fraBookEnabled[0] && doc.fraBookEnabled[1]);
    EXPECT_EQ(doc.mousePointer, 0);
  }

  fs::path queue;
  // The document is a member of the fixture, so the deleter does nothing; the default one would
  // free memory that was never allocated by itself.
  std::shared_ptr<BookDocument> holder{&doc, [](BookDocument*) {}};
  std::vector<HopPreviewRequest> previews;
  test::FakeHopPreviewWindow preview;
  std::vector<int> previewAnswers;
  std::function<void(const HopPreviewRequest&)> onPreview;
};

// ---- the send profile ----

TEST_F(QueueBookRun, ProfileChoice) {
  // An override wins. Otherwise the UNIX profile, number 15, is chosen if it is enabled, there is
  // a single recipient and no nym, and a whole line of its list equals the address. With a chain
  // the first hop's address is compared instead of the recipient's.
  struct Case {
    const char* name;
    std::string override_, unixEnabled, unixList, to, nym;
    std::vector<std::string> hops;
    int expected;
    std::string expectedName;
  } cases[] = {
      {"UNIX in any case with blanks", " UniX ", "", "", "a@x.org", "", {}, 15, "UniX"},
      {"override naming a profile", "second", "", "", "a@x.org", "", {}, 1, "second"},
      {"override naming nothing", "nosuch", "", "", "a@x.org", "", {}, -1, "nosuch"},
      {"default without nickname is counted from 0", "", "", "", "a@x.org", "", {}, 2, "SMTP 2"},
      {"UNIX routing by the bare address, whole line, any case",
       "",
       "1",
       "c@y.org\r\n  BOB@x.org \r\n",
       "Bob <bob@x.org>",
       "",
       {},
       15,
       ""},
      {"a line that only contains the address", "", "1", "bob@x.org", "ob@x.org", "", {}, 2, ""},
      {"UNIX profile not enabled", "", "0", "bob@x.org", "bob@x.org", "", {}, 2, ""},
      {"two addresses", "", "1", "bob@x.org", "bob@x.org, c@y.org", "", {}, 2, ""},
      {"a nym", "", "1", "bob@x.org", "bob@x.org", "n@nym.example", {}, 2, ""},
      {"first hop's address", "", "1", "alpha@ex.org", "z@z.org", "", {"alpha"}, 15, ""},
      {"AUTO first hop is the word itself", "", "1", "auto", "z@z.org", "", {"auto"}, 15, ""},
  };
  // Makes number 2 the default profile. It has no name, so its label is built from the number
  // itself, "SMTP 2".
  St().UserProf[15][7] = "2";
  St().UserProf[16][1] = "Second";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    doc.BKData[10] = c.override_;
    St().UserProf[30][0] = c.unixEnabled;
    St().UserProf[30][3] = c.unixList;
    doc.cboTo[0] = c.to;
    doc.cboNym = c.nym;
    Chain(0, c.hops);
    std::string name;
    const int resolved = ResolveSendProfile(doc, name);
    EXPECT_EQ(ChooseBookProfile(doc), c.expected);
    if (c.expectedName.empty()) {
      EXPECT_EQ(resolved, 2);  // the default profile, whatever the routing chose
    } else {
      EXPECT_EQ(name, c.expectedName);
    }
  }
}

TEST_F(QueueBookRun, RefusedStartsChangeNothingAndSayNothing) {
  struct Case {
    const char* name;
    std::string override_;
    bool busy;
  } cases[] = {{"override naming no profile", "nosuch", false},
               {"profile not enabled", "Second", false},
               {"window already queueing", "", true}};
  St().UserProf[16][1] = "Second";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    doc.BKData[10] = c.override_;
    // A busy mark stands for another run of this window. The refused start has to leave it set, or
    // that run would lose its protection against a second one.
    St().DocumentBusy[0][0] = c.busy ? 1 : 0;
    doc.chkQue[0] = 1;
    ChkQueClick(holder, 0);
    EXPECT_EQ(doc.chkQue[0], 0);
    EXPECT_TRUE(ui.asked.empty());
    EXPECT_TRUE(QueueNames().empty());
    EXPECT_EQ(St().DocumentBusy[0][0], c.busy ? 1 : 0);
  }
}

TEST_F(QueueBookRun, OverrideMenuKeepsTheTrimmedAnswerAndCancelRemovesIt) {
  for (int n : {83, 98, 99, 813}) St().LangText[n] = "L" + std::to_string(n);
  // Each answer pairs OK or Cancel with the text typed. The text of the cancelled second box must
  // not be stored; cancelling removes the override set by the first.
  ui.inputAnswers = {{true, "  Second "}, {false, "ignored"}};
  MnuOverrideSmtpClick(doc);
  EXPECT_EQ(doc.BKData[10], "Second");
  EXPECT_TRUE(doc.mnuOverrideSMTP && doc.dirty);
  EXPECT_EQ(ui.asked[0].text, "L98\r\rL813");
  EXPECT_EQ(ui.asked[0].title, "L99");
  MnuOverrideSmtpClick(doc);
  EXPECT_EQ(doc.BKData[10], "");
  EXPECT_FALSE(doc.mnuOverrideSMTP);
  EXPECT_EQ(listener.lists.back(), "Profiles");
}

// ---- a whole run without hops ----

TEST_F(QueueBookRun, PlainRunCommitsOneEntryAndReportsItsSize) {
  // Set to a value other than 0 so that the reset by a successful run shows.
  St().KeepDate[16] = 5;
  doc.chkQue[0] = 1;
  ChkQueClick(holder, 0);
  ASSERT_EQ(doc.lblStat, "L216 Main.   (1k)") << (ui.asked.empty() ? "" : ui.asked.back().text);
  const auto names = QueueNames();
  ASSERT_EQ(names.size(), 2u);
  // The first four characters of a name differ from run to run, so the comparison starts at the
  // entry number.
  EXPECT_EQ(names[0].substr(4), "0001.Q0");
  EXPECT_EQ(names[1].substr(4), "0001.Q1");
  // 14 bytes with the added line end, which the status label rounds up to 1k.
  EXPECT_EQ(dir.Read("queue/" + names[1]), "Hello\r\nWorld\r\n");
  EXPECT_NE(Controls()[0].find("To: someone@example.org\r\nSubject: s\r\n"), std::string::npos);
  EXPECT_EQ(St().KeepDate[16], 0);
  EXPECT_TRUE(WorkNames().empty());
  ExpectRestored();
}

TEST_F(QueueBookRun, CloseWindowOnQueueOnlyAfterSuccess) {
  DocumentInbox inbox(&clock, 0, 0);
  St().BookWindows[0] = &inbox;
  doc.BKData[18] = "True";
  doc.dirty = true;
  // Makes the first run fail. Neither the close request nor the cleared dirty flag may come from a
  // failed run, as the user would lose a book that was not queued.
  doc.cboTo[0] = "not an address";
  Queue();
  EXPECT_EQ(inbox.tmrReload.Tag, "");
  EXPECT_TRUE(doc.dirty);
  doc.cboTo[0] = "someone@example.org";
  Queue();
  EXPECT_EQ(inbox.tmrReload.Tag, "C");
  EXPECT_TRUE(inbox.tmrReload.Enabled());
  EXPECT_FALSE(doc.dirty);
  // The inbox is a local object, so the shared state must not keep its address after the test.
  St().BookWindows[0] = nullptr;
}

// Close Window On Queue replaces the whole inbox: a refresh ("X") pending from the run would
// otherwise keep the window open ("XC" refreshes and does not close).
TEST_F(QueueBookRun, CloseWindowOnQueueReplacesAPendingRefresh) {
  DocumentInbox inbox(&clock, 0, 0);
  St().BookWindows[0] = &inbox;
  doc.BKData[18] = "True";
  inbox.tmrReload.Tag = "X";
  Queue();
  EXPECT_EQ(inbox.tmrReload.Tag, "C");
  St().BookWindows[0] = nullptr;
}

// ---- the split ----

TEST_F(QueueBookRun, SplitBoundariesAndEstimates) {
  // A message may exceed the split size by 16 bytes and still go whole, so 1040 passes and 1041
  // does not. The estimate divides by 1024 and rounds up: 10240 gives 10 and 10241 gives 11.
  // 262145 bytes would need 257 parts, which is refused with an error instead of a question.
  struct Case {
    const char* name;
    long long size;
    std::string question;  // empty: not split
    std::string error;
  } cases[] = {
      {"SplitSize + 16 is not split", 1040, "", ""},
      {"one byte more is split", 1041, "L221\r\r 2 X 1024 L222", ""},
      {"an exact multiple has no extra part", 10240, "L221\r\r 10 X 1024 L222", ""},
      {"one byte more", 10241, "L221\r\r 11 X 1024 L222", ""},
      {"257 parts", 1024 * 256 + 1, "", "L159\r"},
  };
  doc.chkSplit = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui.asked.clear();
    doc.txtSplit = "1024";
    doc.rtbMessage = TextOfSize(c.size);
    Queue();  // the split question is answered Cancel
    const auto boxes = Shown();
    if (c.question.empty() && c.error.empty()) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(doc.lblStat, "L216 Main.   (2k)");
      EXPECT_EQ(dir.Read("queue/" + QueueNames().back()).size(), static_cast<std::size_t>(c.size));
      // Clears the queue so that the later cases, which expect it empty, do not see this entry.
      for (const auto& n : QueueNames()) fs::remove(queue / n);
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], c.question.empty() ? c.error : c.question);
    // A cancelled question and a refused part count end alike: same status text, and both folders
    // empty.
    EXPECT_EQ(doc.lblStat, "L207");
    EXPECT_TRUE(QueueNames().empty());
    EXPECT_TRUE(WorkNames().empty());
  }
}

// Just above the split size the last line crosses it: the split makes one part, read from the
// split file (the message file is gone by then).
TEST_F(QueueBookRun, ASplitIntoOnePartIsQueuedWhole) {
  doc.chkSplit = 1;
  // Both texts have sixteen lines of 64 bytes, exactly 1024 together, and one more line of 17 or
  // 66 bytes. The question still comes up, because it rests on the size alone.
  for (long long size : {1041LL, 1090LL}) {
    SCOPED_TRACE(size);
    ui.asked.clear();
    ui.msgBoxAnswers = {mb::OK};
    doc.txtSplit = "1024";
    doc.rtbMessage = TextOfSize(size);
    Queue();
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].rfind("L221", 0), 0u);
    ASSERT_EQ(doc.lblStat, "L216 Main.   (2k)") << LastAsked();
    const auto controls = Controls();
    ASSERT_EQ(controls.size(), 1u);
    // With a single part the subject gets no "(1/1)", and the label above shows the size rather
    // than a number of parts.
    EXPECT_NE(controls[0].find("Subject: s\r\n"), std::string::npos);
    EXPECT_EQ(dir.Read("queue/" + QueueNames().back()), doc.rtbMessage + "\r\n");
    EXPECT_TRUE(WorkNames().empty());
    for (const auto& n : QueueNames()) fs::remove(queue / n);
  }
}

TEST_F(QueueBookRun, ASplitPlainMessageNumbersItsSubjectsAndArchivesTheParts) {
  doc.chkSplit = 1;
  doc.txtSplit = "1024";
  doc.rtbMessage = TextOfSize(2500);
  doc.cboArcType = 5;
  doc.txtArchive = Path("log.txt");
  ui.msgBoxAnswers = {mb::OK};
  Queue();
  ASSERT_EQ(doc.lblStat, "L216 Main.   [3 L224]") << Shown().back();
  const auto controls = Controls();
  ASSERT_EQ(controls.size(), 3u);
  std::string bodies;
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NE(controls[k - 1].find("Subject: s (" + std::to_string(k) + "/3)\r\n"),
              std::string::npos);
    // Parts of a plain message are told apart by the numbered subject alone; message/partial is
    // used for MIME messages.
    EXPECT_EQ(controls[k - 1].find("MIME-Version"), std::string::npos);
  }
  for (const auto& n : QueueNames())
    if (n.substr(n.size() - 3) == ".Q1") bodies += dir.Read("queue/" + n);
  // Joined in entry order, the bodies give back the message without a byte lost or added at the
  // cuts.
  EXPECT_EQ(bodies, doc.rtbMessage + "\r\n");
  const std::string record = dir.Read("log.txt");
  // The archive gets one record for the whole message, with the number of parts added to the
  // subject, not one per part.
  EXPECT_NE(record.find("\r\nSubject: s  [3 L224]\r\n"), std::string::npos);
  EXPECT_NE(record.find("\r\nZVL-Parts: 3   @ 1024 L222\r\n"), std::string::npos);
}

TEST_F(QueueBookRun, SizeNoteRoundsKilobytesUp) {
  struct Case {
    // The size includes the CR LF that the build adds, which TextOfSize allows for. 2048 is
    // exactly 2k, and a single byte more already counts as 3k.
    long long size;
    const char* note;
  } cases[] = {{2048, "(2k)"}, {2049, "(3k)"}, {3, "(1k)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    doc.rtbMessage = TextOfSize(c.size);
    Queue();
    EXPECT_EQ(doc.lblStat, std::string("L216 Main.   ") + c.note);
  }
}

TEST_F(QueueBookRun, SplitSubjectsAndPartialMessages) {
  doc.chkSplit = 1;
  doc.txtSplit = "1024";
  doc.rtbMessage = TextOfSize(2500);
  doc.txtSubject = "caf\xC3\xA9";
  // One OK for the split question of each of the two runs below.
  ui.msgBoxAnswers = {mb::OK, mb::OK};
  Queue();
  auto controls = Controls();
  ASSERT_EQ(controls.size(), 3u) << doc.lblStat;
  // The part number is added before the subject is encoded, so it stands inside the encoded word,
  // where the blank becomes an underscore.
  EXPECT_NE(controls[0].find("\r\nSubject: =?ISO-8859-1?Q?caf=E9_(1/3)?=\r\n"), std::string::npos)
      << controls[0];
  for (const auto& n : QueueNames()) fs::remove(queue / n);

  // With an attachment the message is MIME: one id for all parts, the subject unnumbered.
  const auto file = dir.Write("notes.txt", "plain\r\n");
  doc.lstAttach.insert(doc.lstAttach.end() - 1, file.string() + "      Encode: Text Auto");
  doc.txtSubject = "s";
  Queue();
  controls = Controls();
  ASSERT_EQ(controls.size(), 3u) << doc.lblStat;
  std::string id;
  for (int k = 1; k <= 3; ++k) {
    const std::string& c = controls[k - 1];
    EXPECT_NE(c.find("\r\nSubject: s\r\nMIME-Version: 1.0\r\nContent-Type: message/partial; id=\""),
              std::string::npos);
    // Skips the four characters of id=" and takes the 16 of the id. It must be the same in each
    // part, since a mail reader joins message/partial parts by it.
    const std::size_t at = c.find("id=\"") + 4;
    const std::string thisId = c.substr(at, 16);
    if (k == 1) id = thisId;
    EXPECT_EQ(thisId, id);
    EXPECT_NE(c.find("\"; number=" + std::to_string(k) + "; total=3\r\n"), std::string::npos);
  }
  const auto names = QueueNames();
  // The parts' outer header says message/partial, so the header of the real message travels at the
  // start of the first body.
  EXPECT_EQ(dir.Read("queue/" + names[1]).rfind("Content-Type: multipart/mixed;", 0), 0u);
}

TEST_F(QueueBookRun, FourFailedResolutionsAskRetryOrCancelNamingTheHop) {
  St().RString[0] = R"($remailer{"alpha"} = "<alpha@ex.org> cpunk pgp middle";)";
  St().RString[1].clear();
  // The second hop is the last one and has to be drawn, but a middleman cannot be last, so no
  // candidate is left however often it is tried.
  Chain(0, {"alpha", "auto"});  // the one remailer is a middleman: the last hop finds none
  doc.RemDirect[0] = "Anon-To: $next\r\n";
  doc.RemDirect[1] = "Anon-To: $final\r\n";
  // Retry leads to the same failure and a second question, and Cancel then ends the run. The
  // question names hop 2, counted from 1.
  ui.msgBoxAnswers = {mb::Retry, mb::Cancel};
  Queue();
  std::vector<std::string> asked;
  for (const auto& a : ui.asked)
    if (a.title == "L4") asked.push_back(a.text);
  ASSERT_EQ(asked.size(), 2u) << (ui.asked.empty() ? "" : ui.asked.back().text);
  EXPECT_EQ(asked[0], "L177 2\r\rL411");
  EXPECT_EQ(doc.lblStat, "L207");
  EXPECT_TRUE(QueueNames().empty());
  EXPECT_TRUE(WorkNames().empty());
}

TEST_F(QueueBookRun, ReplayTakesTheKeptPartsInOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> codes;
    std::string to;
    std::vector<std::string> sent;
  } cases[] = {
      {"a gap ends the parts", {"AA", "AB", "AD"}, "someone@example.org", {"AA", "AB"}},
      {"a configuration message is the one part", {"@@", "AA", "AB"}, "config@nym.example", {"@@"}},
  };
  doc.cboNym = "n@nym.example";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Files kept from the previous case would otherwise close the gap or add parts here.
    DeleteFiles(Path("book._*"));
    for (const auto& n : QueueNames()) fs::remove(queue / n);
    for (const auto& code : c.codes) dir.Write("book._" + code, "packet " + code + "\r\n");
    doc.cboTo[0] = c.to;
    Queue(1);
    ASSERT_EQ(doc.lblStat.rfind("L216 Main.", 0), 0u)
        << (ui.asked.empty() ? "" : ui.asked.back().text);
    std::vector<std::string> bodies;
    for (const auto& n : QueueNames())
      if (n.substr(n.size() - 3) == ".Q1") bodies.push_back(dir.Read("queue/" + n));
    ASSERT_EQ(bodies.size(), c.sent.size());
    for (std::size_t k = 0; k < bodies.size(); ++k)
      EXPECT_EQ(bodies[k], "packet " + c.sent[k] + "\r\n");
    for (const auto& code : c.codes)
      EXPECT_TRUE(fs::exists(Path("book._" + code)));  // Replay keeps them
    EXPECT_TRUE(WorkNames().empty());
  }
}

// A book's name is taken literally when its old replay files go: "*" and "?" in it match no
// other book's files.
TEST_F(QueueBookRun, ReplayFilesOfABookNamedWithWildcardsAreItsOwnOnly) {
  // Read as patterns, both names would match bx as well, so that file serves as the neighbour that
  // must survive.
  for (const std::string name : {"b*", "b?"}) {
    SCOPED_TRACE(name);
    SetPath(Path(name + ".BK"));
    doc.BKData[12] = "True";  // Save Replay
    dir.Write(name + "._AA", "own\r\n");
    dir.Write("bx._AA", "another book's\r\n");
    Queue();
    ASSERT_EQ(doc.lblStat.rfind("L216 Main.", 0), 0u) << LastAsked();
    EXPECT_FALSE(fs::exists(Path(name + "._AA")));
    EXPECT_EQ(dir.Read("bx._AA"), "another book's\r\n");
    for (const auto& n : QueueNames()) fs::remove(queue / n);
  }
}

TEST_F(QueueBookRun, ARunTakesAt1024EntriesAndRefusesTheNext) {
  QueueRun run;
  run.WorkFolder = Path("work");
  run.Destination = "someone@example.org";
  run.QueueBase = "ABCD";
  // Starts one short of the limit, so the test reaches it with a single entry.
  run.EntryCount = 1023;
  run.SplitBase = kNoSplitBase;
  run.PartFile = dir.Write("work/part1", "one\r\n").string();
  run.PartRecipient = run.Destination;
  ASSERT_EQ(ChainStage(run, doc), StageOutcome::Go);
  EXPECT_EQ(run.EntryCount, 1024);
  // ChainStage only holds an entry, under .T names; the .Q names appear with the commit at the end
  // of a whole run.
  EXPECT_EQ(QueueNames(), (std::vector<std::string>{"ABCD1024.T0", "ABCD1024.T1"}));
  run.PartFile = dir.Write("work/part2", "two\r\n").string();
  // The refusal leaves the count as it was, and the part file is gone from the work folder all the
  // same.
  EXPECT_EQ(ChainStage(run, doc), StageOutcome::Error);
  EXPECT_EQ(run.ErrorText, "L228");
  EXPECT_EQ(run.EntryCount, 1024);
  EXPECT_TRUE(WorkNames().empty());
}

TEST(NymSize, LimitFromKlenAndItsBoundary) {
  // The number after klen counts units of 1024 bytes, so klen64 is 65536. The comparison keeps
  // 1024 of these back: 64512 bytes still fit and 64513 do not.
  struct Case {
    const char* caps;
    long long size;
    bool tooLarge;
  } cases[] = {
      {" cpunk klen64 newnym ", 64512, false},
      {" cpunk klen64 newnym ", 64513, true},
      {" cpunk klen newnym ", 10000000, false},  // no number: no limit
      {" cpunk newnym ", 10000000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.caps) + std::to_string(c.size));
    EXPECT_EQ(NymTooLarge(NymSizeLimit(c.caps), c.size), c.tooLarge);
  }
  EXPECT_EQ(NymSizeLimit(" klen64 "), 65536);
}

// ---- the archive record ----

class ArchiveRecord : public QueueBookRun {
 protected:
  // The record expected of the plain run, with `text` as its message text.
  std::string Expected(const std::string& text) const {
    // The time is taken when the expectation is built, after the run, so the match needs a program
    // clock that still gives the time of the run.
    return PseudoSenderLine(ArchiveSenderAddress, SafeNow()) + "\r\nZVL-Book: " + Path("book.BK") +
           "\r\nZVL-Queued-Via: Main\r\nDate: " + FormatMailDate(0, SafeNow()) +
           "\r\nTo: someone@example.org\r\nSubject: s\r\nZVL-Attachments: \r\n     Message Body\r\n"
           "          Encode- None\r\n\r\n" +
           text;
  }
  static mode_t Mode(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    // Drops the file type bits and keeps the permissions. For a missing file the zeroed structure
    // gives 0, which does not match 0600.
    return st.st_mode & 0777;
  }
};

TEST_F(ArchiveRecord, TextFileNewThenAppendedAndLogOnly) {
  doc.cboArcType = 5;
  doc.txtArchive = Path("arch.txt");
  Queue();
  const std::string first = Expected("Hello\r\nWorld\r\n");
  EXPECT_EQ(dir.Read("arch.txt"), first);
  EXPECT_EQ(Mode(Path("arch.txt")), 0600u);
  // Type 6 writes the same record without the message text. It is appended to the file of the
  // first run, after four line ends.
  doc.cboArcType = 6;
  Queue();
  EXPECT_EQ(dir.Read("arch.txt"), first + "\r\n\r\n\r\n\r\n" + Expected(""));
  EXPECT_EQ(QueueNames().size(), 4u);
  EXPECT_TRUE(WorkNames().empty());
}

TEST_F(ArchiveRecord, SentFolderGetsAPrivateMessageFileAndABookCopy) {
  doc.cboArcType = 1;
  fs::create_directories(dir / "mail");
  Queue();
  const auto sent = Names(dir / "mail" / "Sent");
  // The folder Sent is made by the run itself. The record and the copy of the book share a name of
  // eight characters and differ in the extension.
  ASSERT_EQ(sent.size(), 2u) << doc.lblStat;
  EXPECT_EQ(sent[0].size(), 11u);
  EXPECT_EQ(sent[0].substr(8), ".BK");
  EXPECT_EQ(sent[1], sent[0].substr(0, 8) + ".ML0");
  const std::string record = (dir / "mail" / "Sent" / sent[1]).string();
  EXPECT_EQ(test::FileText(record), Expected("Hello\r\nWorld\r\n"));
  EXPECT_EQ(Mode(record), 0600u);
  EXPECT_EQ(Mode((dir / "mail" / "Sent" / sent[0]).string()), 0600u);
  EXPECT_EQ(St().BookPaths[0], Path("book.BK"));  // no nym: the window keeps its book
}

// ---- the ways out ----

TEST_F(QueueBookRun, EveryExitLeavesNothingOfTheRun) {
  // Our Mixmaster client's stand-in: writes `packet` as its one output.
  auto mixmaster = [&](const std::string& command) {
    Chain(1, {"random"});
    St().PData[PD::DosWindowMode] = "0";
    fs::copy_file(fs::path(ZVL_BIN_DIR) / "zvl2dos", dir / "zvl2dos",
                  fs::copy_options::overwrite_existing);
    // The script walks through its arguments until they run out, remembers the one after -O as the
    // output file, and sends the command's output there.
    const auto script =
        dir.Write("mixmaste",
                  "#!/bin/sh\n"
                  "while [ $# -gt 0 ]; do [ \"$1\" = -O ] && out=$2; shift; done\n" +
                      command + " > \"$out\"\n");
    fs::permissions(script, fs::perms::owner_all);
  };
  FaultyFileSystem files;
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::string box;         // the error box, or "" for a silent exit
    std::string asked = {};  // the question of a silent exit
  } cases[] = {
      {"split question cancelled",
       [&] {
         doc.chkSplit = 1;
         doc.rtbMessage = TextOfSize(3000);
       },
       ""},
      {"final preview cancelled",
       [&] {
         doc.chkQue[2] = 1;
         previewAnswers = {2};
       },
       ""},
      {"second part's preview cancelled after the first was held",
       [&] {
         // The first part is accepted and already held in the queue folder when the second is
         // cancelled, so the way out has to remove the held files too.
         doc.chkSplit = 1;
         doc.rtbMessage = TextOfSize(3000);
         doc.chkQue[2] = 1;
         ui.msgBoxAnswers = {mb::OK};
         previewAnswers = {0, 2};
       },
       ""},
      {"window closed during a preview",
       [&] {
         // The preview itself is answered with 0, so the closed document is the sole reason for
         // the run to stop.
         doc.chkQue[2] = 1;
         onPreview = [&](const HopPreviewRequest&) { doc.closed = true; };
       },
       ""},
      {"archive file that cannot be opened",
       [&] {
         doc.cboArcType = 5;
         doc.txtArchive = Path("no/such/folder/arch.txt");
       },
       "L282\r"},
      {"expiration that no hop takes, Cancel",
       [&] {
         test::RemailerKeyHome();
         Chain(0, {"alpha"});
         doc.RemDirect[0] = "Anon-To: $final\r\n";
         doc.BKData[9] = "3";
       },
       "", "L268"},
      {"a chain build that fails with a text",
       [&] {
         test::RemailerKeyHome();
         St().RString[2] = R"($remailer{"delta"} = "<delta@ex.org> cpunk pgp";)";
         St().LangText[24] = "L24";
         Chain(0, {"delta"});
         doc.RemDirect[0] = "Anon-To: $final\r\n";
       },
       "L24: delta@ex.org\r\n"},
      {"a Mixmaster packet under 28800 bytes",
       [&] { mixmaster("printf 'To: alpha@ex.org\\r\\n\\r\\n::\\r\\nsmall\\r\\n'"); },
       "L166\rL217"},
      {"a queue entry that cannot be made of the packet",
       [&] { mixmaster("head -c 30000 /dev/zero | tr '\\0' x"); }, "L285\rL284"},
      {"a rename of the commit that fails",
       [&] {
         // Held entries become queued ones by renaming, so a failure here comes at the very last
         // step, when the files of the entry are complete.
         files.Fail("Rename", ".T0");
         St().book.queueFiles = &files;
       },
       "L0\r"},
      {"drawn remailers question, Cancel",
       [&] {
         Chain(0, {"auto"});
         doc.RemDirect[0] = "Anon-To: $final\r\n";
         doc.chkQue[2] = 1;
       },
       "", "L238"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    St().book.queueFiles = nullptr;
    // Assigning in place keeps holder pointing at the right document, but the slot and the
    // listener go with the old contents and are set again.
    doc = BookDocument();
    doc.slot = 0;
    doc.listener = &listener;
    doc.cboTo[0] = "someone@example.org";
    doc.BKData[0] = "1";
    doc.rtbMessage = "Hello";
    doc.txtSplit = "1024";
    ui.asked.clear();
    previews.clear();
    onPreview = nullptr;
    // Runs after the reset, since it changes the fresh document and the scripted answers.
    c.setUp();
    Queue();
    const auto boxes = Shown();
    if (c.box.empty()) {
      EXPECT_TRUE(std::none_of(boxes.begin(), boxes.end(),
                               [](const std::string& b) { return b.rfind("L0", 0) == 0; }));
      // Stops the test before back() is called on an empty list when an expected question did not
      // come.
      ASSERT_FALSE(boxes.empty() && !c.asked.empty());
      if (!c.asked.empty()) {
        EXPECT_EQ(boxes.back().rfind(c.asked, 0), 0u) << boxes.back();
      }
    } else {
      ASSERT_FALSE(boxes.empty());
      EXPECT_EQ(boxes.back().rfind(c.box, 0), 0u) << boxes.back();
      EXPECT_EQ(ui.asked.back().title, "L241");
    }
    EXPECT_EQ(doc.lblStat, "L207");
    EXPECT_TRUE(QueueNames().empty());
    EXPECT_TRUE(WorkNames().empty());
    // The name base reserved for window 0 has to be released on failure as well.
    EXPECT_EQ(St().book.QueueBaseInProgress[0], "");
    ExpectRestored();
  }
  // The shared state must not keep a pointer to the local file system object.
  St().book.queueFiles = nullptr;
}

}  // namespace
}  // namespace zvl
