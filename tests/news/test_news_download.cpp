/*
 * Runs news retrieval from the first command to the filed article against a scripted server and
 * checks what stays behind: message files, mailbox, duplicate index, positions, decrypt queue and
 * log. The fixture scripts a group of three articles, and a test changes answers or profile
 * columns before it starts the run, since the run reads them as it goes. Results are then read
 * back from disk and from the global state behind St(), which the run, the decryption pass and the
 * test share. A second run in the same test therefore goes on from the positions and files of the
 * first.
 */
#include "news/news_download.h"

#include <gtest/gtest.h>

#include <fstream>

#include <filesystem>
#include <memory>

#include "core/cnf_cells.h"
#include "core/message_file.h"
#include "core/pdata_cells.h"
#include "core/program_data.h"
#include "core/util.h"
#include "incoming/decrypt_pass.h"
#include "incoming/inner_message_decrypter.h"
#include "platform/files.h"
#include "scripted_server.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using test::ScriptedServer;

// Headers and body must each end in a line break, or the blank line between them and the closing
// dot would not stand on lines of their own. The body goes in unchanged, so it must hold no line
// that starts with a dot. For n = 1 the status line is "220 1 <1@x>".
std::string ArticleAnswer(int n, const std::string& headers, const std::string& body) {
  return "220 " + std::to_string(n) + " <" + std::to_string(n) + "@x>\r\n" + headers + "\r\n" +
         body + ".\r\n";
}

// The Message-ID has the same form, <n@x>, as the ids in the XHDR Message-ID answers, so both ways
// of learning an article's id agree.
std::string Headers(int n, const std::string& subject) {
  return "From: a@zorvel.test\r\nSubject: " + subject + "\r\nMessage-ID: <" + std::to_string(n) +
         "@x>\r\n";
}

// A profile with group "g" of articles 1..3, all saved, the duplicate index on.
struct DownloadFixture : test::RunFixture {
  NewsRetrievalSeams filing;
  fs::path mail = fx.dir / "mail", news = fx.dir / "news";
  DownloadFixture() {
    auto& st = St();
    // Each text is its own number, so an expectation such as "L461" names the message whatever its
    // wording.
    for (int n : {297, 461, 464, 466, 467}) st.LangText[n] = "L" + std::to_string(n);
    for (const char* f : {"Inbox", "Multi", "Trash/Spam", "Trash/Multi"})
      fs::create_directories(mail / f);
    fs::create_directories(news);
    st.Cnf[CnfSec::Retrieval][CnfRetrieval::NewsDuplicateIndex] = "1";
    Col(NewsCol::Newsgroups) = "g";
    server.groups["g"] = "1 3";
    // One set of header answers for each possible start. From 2 the range is " 2-3" and the
    // subject list "2 s2", "3 s3"; without these a run resumed after article 1 would find no
    // scripted answer to its XHDR requests.
    for (int from = 1; from <= 3; ++from) {  // a run that goes on from a stored position
      std::string subject, id, lines, range = " " + std::to_string(from) + "-3";
      for (int n = from; n <= 3; ++n) {
        const std::string k = std::to_string(n);
        subject += k + " s" + k + "\r\n";
        id += k + " <" + k + "@x>\r\n";
        lines += k + " 1\r\n";
      }
      server.answers["XHDR Subject" + range] = "221 s\r\n" + subject + ".\r\n";
      server.answers["XHDR Message-ID" + range] = "221 m\r\n" + id + ".\r\n";
      server.answers["XHDR Lines" + range] = "221 l\r\n" + lines + ".\r\n";
    }
    for (int n = 1; n <= 3; ++n)
      server.answers["ARTICLE " + std::to_string(n)] = ArticleAnswer(
          n, Headers(n, "s" + std::to_string(n)), "body " + std::to_string(n) + "\r\n");
  }
  // Repeated calls share one seams object, so a second run meets whatever the first left in it.
  // Restart uses a new one instead.
  void RunFiling() { Run(filing); }
  // What a new start of the program finds: the positions as the program data file holds them,
  // and a news run of its own.
  void Restart() {
    GetNewsUnload();
    auto& st = St();
    // Loading replaces the whole of PData, so the test's own settings are set aside and put back,
    // and only the position cell is taken from the file. With no file the cell is empty, as on a
    // first start. Keeping the cell from memory would hide a position that never reached the disk.
    const auto pdata = st.PData;
    std::string cell;
    if (fs::exists(st.DataDir / kProgramDataFileName)) {
      LoadProgramData();
      cell = st.PData[PD::NewsPositionFirst];
    }
    st.PData = pdata;
    st.PData[PD::NewsPositionFirst] = cell;
    // Forced so that the profile is due without its interval having passed. The name of the file
    // in progress lives in memory and would not survive a kill, so it is cleared too.
    st.incoming.ForceNewsRetrieval = true;
    st.FileBeingRetrieved.clear();
    restarted = std::make_unique<NewsRetrievalSeams>();
    Run(*restarted);
  }
  // Owned by the fixture and made anew by each Restart, so nothing the killed run held in its
  // seams reaches the next one.
  std::unique_ptr<NewsRetrievalSeams> restarted;
  std::string Positions() const { return St().PData[PD::NewsPositionFirst]; }
  // Counts the target folder alone; articles set apart as spam or as parts lie under the mail
  // folder and are not included.
  std::size_t Saved() const { return ListMatching(news, "*.ML0").size(); }
  std::string Index() const {
    return fs::exists(mail / "ZVL2NEWS.IDX") ? test::FileText(mail / "ZVL2NEWS.IDX") : "";
  }
};

// Article 2 is refused once and the message box is answered in three ways. Abort leaves the
// position at 1, so a later run would ask for article 2 again. Retry files all three. Ignore moves
// the position to 3 although <2@x> is in neither the folder nor the index.
TEST(NewsDownload, FailedArticleAbortRetryIgnore) {
  struct Row {
    const char* name;
    // The answer given to the box: 1 aborts, 2 retries, 3 ignores.
    int button;
    std::size_t saved;
    const char* position;
    const char* ids;
    const char* summary;
  } rows[] = {
      {"AbortEndsTheProfileKeepingTheIdsFiled", 1, 1, ":news.x,g,1", "<1@x>\r\n",
       "news1:1 L957 1 L956"},
      {"RetryAsksAgain", 2, 3, ":news.x,g,3", "<1@x>\r\n<2@x>\r\n<3@x>\r\n", "news1:3 L465 3 L452"},
      {"IgnoreRecordsThePositionPastIt", 3, 2, ":news.x,g,3", "<1@x>\r\n<3@x>\r\n",
       "news1:2 L465 2 L452"},
  };
  for (const auto& r : rows) {
    DownloadFixture f;
    int asked = 0;
    // The callback sets the answer as the command arrives, before the reply is looked up. The
    // counter goes up only for "ARTICLE 2": the first request gets the 430, and a repeated one
    // finds asked at 1 and gets the article.
    f.server.onCommand = [&](const std::string& cmd) {
      if (cmd == "ARTICLE 2" && asked++ == 0)
        f.server.answers[cmd] = "430 No such article\r\n";
      else if (cmd == "ARTICLE 2")
        f.server.answers[cmd] = ArticleAnswer(2, Headers(2, "s2"), "b\r\n");
    };
    // Queued before the run, because the box is asked in the middle of it.
    f.fx.ui.timedAnswers.push_back({r.button, true});
    f.RunFiling();
    EXPECT_EQ(f.Saved(), r.saved) << r.name;
    EXPECT_EQ(f.Positions(), r.position) << r.name;
    // One block, written id by id as the articles were filed.
    EXPECT_EQ(f.Index().substr(f.Index().find("#\r\n") + 3), r.ids) << r.name << f.Index();
    EXPECT_TRUE(f.Logged(r.summary)) << r.name << f.Log();
    ASSERT_EQ(f.fx.ui.Count("TimedMsgBox"), 1) << r.name;
    const auto& box = f.fx.ui.asked.back().timed;
    EXPECT_EQ(box.message, "L459 news1 [L467 #2]\r\n      No such article\r\nL466") << r.name;
    EXPECT_EQ(box.title, "L461");
    EXPECT_EQ(box.buttons, mb::AbortRetryIgnore);
    EXPECT_EQ(box.seconds, 45);
    EXPECT_EQ(f.server.Count("ARTICLE 3"), r.button == 1 ? 0 : 1) << r.name;
    EXPECT_EQ(St().FileBeingRetrieved, "");
    if (r.button != 3) continue;
    // The next run starts after the ignored article: nothing new.
    f.server.commands.clear();
    // The force flag is set again for the extra run. The stored position 3 equals the group's last
    // article, so the first new number would be 4 and no header request goes out.
    St().incoming.ForceNewsRetrieval = true;
    f.RunFiling();
    EXPECT_EQ(f.server.Count("XHDR"), 0) << r.name;
  }
}

// Unlike a refused article, a dropped connection asks the user nothing. It ends the profile with
// the same summary as Abort and logs the article it failed on, and the position stays at 1, so
// article 2 is not passed over.
TEST(NewsDownload, LostConnectionEndsTheProfileKeepingWhatWasFiled) {
  DownloadFixture f;
  f.server.answers["ARTICLE 2"] = ScriptedServer::kCloseConnection;
  f.RunFiling();
  EXPECT_EQ(f.fx.ui.Count("TimedMsgBox"), 0);
  EXPECT_EQ(f.Saved(), 1u);
  EXPECT_EQ(f.Index().substr(f.Index().find("#\r\n") + 3), "<1@x>\r\n");
  EXPECT_EQ(f.Positions(), ":news.x,g,1");
  EXPECT_NE(St().ErrorLog.find("L459 news1 [L467 #2]"), std::string::npos) << St().ErrorLog;
  EXPECT_TRUE(f.Logged("news1:1 L957 1 L956"));
}

// Three articles take three ways: 1 goes to the target folder, 2 matches the header filter and
// goes to the spam folder, 3 is part 1 of 2 and goes to the folder for parts.
TEST(NewsDownload, FolderModeFilesListsAndSetsApart) {
  DownloadFixture f;
  auto& st = St();
  st.Cnf[CnfSec::Retrieval][CnfRetrieval::HeaderFilters] = "buy now";
  st.Cnf[CnfSec::Retrieval][CnfRetrieval::DecryptNew] = "1";
  st.Cnf[CnfSec::Retrieval][CnfRetrieval::PgpMessagesOnly] = "0";
  f.server.answers["ARTICLE 2"] = ArticleAnswer(2, Headers(2, "buy now"), "x\r\n");
  f.server.answers["ARTICLE 3"] = ArticleAnswer(
      3, Headers(3, "s3") + "Content-Type: message/partial; id=\"p1\"; number=1; total=2\r\n",
      "part\r\n");
  const double before = SafeNow();
  f.RunFiling();

  const auto inbox = ListMatching(f.news, "*.ML0");
  ASSERT_EQ(inbox.size(), 1u) << f.Log() << St().ErrorLog;
  const std::string text = test::FileText(inbox[0]);
  // The status line and the closing dot of the reply are gone. A pseudo-sender line stands in
  // front, and one empty line follows the body.
  EXPECT_EQ(text, PseudoSenderLine("NNTP-Server@news.x", before) + "\r\n" + Headers(1, "s1") +
                      "\r\nbody 1\r\n\r\n");
  EXPECT_EQ(test::FileText(f.news / "ZVL2NEW.IDX"), inbox[0].string() + "\r\n");
  ASSERT_EQ(st.DecryptQueueCount, 1);  // every message, "PGP messages only" being off
  EXPECT_EQ(st.DecryptQueue[0], inbox[0].string());

  // Spam is listed in an index of its own folder and stays out of the decrypt queue, which held
  // only article 1 above.
  const auto spam = ListMatching(f.mail / "Trash/Spam", "*.ML0");
  ASSERT_EQ(spam.size(), 1u);
  EXPECT_EQ(test::FileText(f.mail / "Trash/Spam/ZVL2NEW.IDX"), spam[0].string() + "\r\n");
  // One part is enough to set the flag and request the job, even though the second of the two has
  // not come.
  const auto parts = ListMatching(f.mail / "Multi", "*.ML0");
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_TRUE(f.filing.PartFiled());
  EXPECT_EQ(st.JobRequested[6], 1);
  // The index begins with a block header, and its ids include the spam article and the part, so
  // wherever an article was filed it counts as seen.
  EXPECT_EQ(f.Index().rfind("---\r\n#", 0), 0u);
  EXPECT_NE(f.Index().find("<1@x>\r\n<2@x>\r\n<3@x>\r\n"), std::string::npos);
  EXPECT_FALSE(st.main->barProgress.Visible);
  EXPECT_EQ(st.main->barProgress.Max, 3);
}

// With full retrieval the save list does not spare any download: all three articles are fetched
// and only the one with subject "s2" is kept. The summary gives both numbers, 3 and 1, and the
// position passes the unsaved articles as well.
TEST(NewsDownload, FullRetrievalReadsEveryCandidateAndSavesTheMarkedOnes) {
  DownloadFixture f;
  f.Col(NewsCol::FullRetrieval) = "1";
  f.Col(NewsCol::SaveList) = "s2";
  f.RunFiling();
  EXPECT_EQ(f.server.Count("ARTICLE "), 3);
  EXPECT_EQ(f.Saved(), 1u);
  EXPECT_TRUE(f.Logged("news1:3 L465 1 L956")) << f.Log();
  EXPECT_EQ(f.Positions(), ":news.x,g,3");
  EXPECT_EQ(ListMatching(f.fx.dir / "work", "*").size(), 0u);  // no temporary file left
}

// A kill right after a new mailbox was made leaves it empty: the first article then begins
// it with its pseudo-sender line, and the next follows two line breaks.
TEST(NewsDownload, EmptyMailboxGetsNoSeparator) {
  DownloadFixture f;
  const fs::path mbox = f.news / "news.mbox";
  // With folder mode off, the target column names the mailbox file itself and not a folder.
  f.Col(NewsCol::FolderMode) = "False";
  f.Col(NewsCol::Target) = mbox.string();
  // Leaves a file of zero bytes, so the run finds a mailbox that exists but holds nothing.
  std::ofstream(mbox).flush();
  f.RunFiling();
  const std::string text = test::FileText(mbox);
  EXPECT_EQ(text.rfind("From NNTP-Server@news.x ", 0), 0u) << text;
  EXPECT_NE(text.find("\r\n\r\nFrom NNTP-Server@news.x "), std::string::npos) << text;
}

TEST(NewsDownload, MailboxModeAppendsAndSetsApartArticleByArticle) {
  DownloadFixture f;
  auto& st = St();
  const fs::path mbox = f.news / "news.mbox";
  f.Col(NewsCol::FolderMode) = "False";
  f.Col(NewsCol::Target) = mbox.string();
  st.Cnf[CnfSec::Retrieval][CnfRetrieval::HeaderFilters] = "buy now";
  st.Cnf[CnfSec::Retrieval][CnfRetrieval::DecryptNew] = "1";
  st.Cnf[CnfSec::Retrieval][CnfRetrieval::PgpMessagesOnly] = "1";
  // In a mailbox a body line that starts with "From " would look like the start of a new message.
  // Lines already quoted get one more mark too, so "From me" becomes ">From me" and ">From you"
  // becomes ">>From you", and the quoting can be undone.
  f.server.answers["ARTICLE 1"] = ArticleAnswer(1, Headers(1, "s1"), "From me\r\n>From you\r\n");
  f.server.answers["ARTICLE 2"] = ArticleAnswer(2, Headers(2, "buy now"), "x\r\n");
  f.RunFiling();
  const std::string text = test::FileText(mbox);
  const std::string first = "\r\n" + Headers(1, "s1") + "\r\n>From me\r\n>>From you\r\n\r\n";
  const std::string third = "\r\n" + Headers(3, "s3") + "\r\nbody 3\r\n\r\n";
  EXPECT_EQ(text.rfind("From NNTP-Server@news.x ", 0), 0u) << text;
  const std::size_t sep = text.find(first);
  ASSERT_NE(sep, std::string::npos) << text;
  // Article 2 went to the spam folder, so the text right after article 1 must be the separator
  // that opens article 3.
  const std::string next = "\r\n\r\nFrom NNTP-Server@news.x ";
  EXPECT_EQ(text.substr(sep + first.size(), next.size()), next) << text;
  EXPECT_NE(text.find(third), std::string::npos);
  EXPECT_EQ(text.find("buy now"), std::string::npos);
  EXPECT_EQ(ListMatching(f.mail / "Trash/Spam", "*.ML0").size(), 1u);
  EXPECT_FALSE(fs::exists(f.news / "ZVL2NEW.IDX"));
  EXPECT_EQ(st.DecryptQueueCount, 0);  // no article held armour

  // A later article with armour queues a copy of just that article, never the mailbox.
  st.incoming.ForceNewsRetrieval = true;
  // The stored position is 3, so raising the group's last number to 4 makes the run ask for the
  // range 4-4 alone.
  f.server.groups["g"] = "1 4";
  f.server.answers["XHDR Subject 4-4"] = "221 s\r\n4 s4\r\n.\r\n";
  f.server.answers["XHDR Message-ID 4-4"] = "221 m\r\n4 <4@x>\r\n.\r\n";
  f.server.answers["XHDR Lines 4-4"] = "221 l\r\n4 3\r\n.\r\n";
  const std::string armour = "-----BEGIN PGP MESSAGE-----\r\nabc\r\n-----END PGP MESSAGE-----\r\n";
  f.server.answers["ARTICLE 4"] = ArticleAnswer(4, Headers(4, "s4"), armour);
  f.RunFiling();
  ASSERT_EQ(st.DecryptQueueCount, 1) << f.Log() << st.ErrorLog;
  const std::string copy = test::FileText(st.DecryptQueue[0]);
  EXPECT_EQ(copy.rfind("From NNTP-Server@news.x ", 0), 0u) << copy;
  // Past its first line the copy holds article 4 and nothing of the articles before it in the
  // mailbox.
  EXPECT_EQ(copy.substr(copy.find("\r\n") + 2), Headers(4, "s4") + "\r\n" + armour + "\r\n");
  EXPECT_NE(test::FileText(mbox).find(armour), std::string::npos);
}

// Armoured articles appended to a mailbox, each decrypted by the pass into where its
// decrypted text belongs: the spam folder, the Inbox, the duplicates folder, a reply block's
// folder. The mailbox stays as the run left it.
TEST(NewsDownload, MailboxArticlesAreDecryptedFromCopiesOfTheirOwn) {
  DownloadFixture f;
  auto& st = St();
  const fs::path mbox = f.news / "news.mbox", nym = f.fx.dir / "nym";
  f.Col(NewsCol::FolderMode) = "False";
  f.Col(NewsCol::Target) = mbox.string();
  auto& cnf = st.Cnf[CnfSec::Retrieval];
  cnf[CnfRetrieval::HeaderFilters] = "buy now";
  cnf[CnfRetrieval::DecryptNew] = "1";
  cnf[CnfRetrieval::PgpMessagesOnly] = "1";
  cnf[CnfRetrieval::TrashNymDuplicates] = " 1";
  st.PData[PD::PgpBackEnd] = "0";
  // Article 4 names the tag TAGF, which this block's Tag line carries, so its decrypted text
  // belongs in the block's Folder.
  st.Nyms[0] = {"nym@example.org",
                "---block\r\n\tTag:     TAGF  #1\r\n\tFolder:  " + nym.string() +
                    "\r\npass\r\n---endblock\r\n",
                "", ""};
  test::InnerMessageDecrypter decrypter;
  decrypter.inner["spam"] = "From: a@x\r\nSubject: buy now\r\n\r\nspam\r\n";
  // Articles 2 and 3 have different outer ids but decrypt to this same text with the same inner
  // Message-ID. The first goes to the Inbox and the second to the duplicates folder.
  decrypter.inner["twice"] = "From: b@x\r\nMessage-ID: <d@x>\r\n\r\ntwice\r\n";
  decrypter.inner["nym"] = "From: c@x\r\n\r\nnym\r\n";
  auto armoured = [](const std::string& name) {
    return "-----BEGIN PGP MESSAGE-----\r\n" + name + "\r\n-----END PGP MESSAGE-----\r\n";
  };
  f.server.groups["g"] = "1 4";
  f.server.answers["XHDR Subject 1-4"] = "221 s\r\n1 s\r\n2 s\r\n3 s\r\n4 s\r\n.\r\n";
  f.server.answers["XHDR Message-ID 1-4"] = "221 m\r\n.\r\n";
  f.server.answers["XHDR Lines 1-4"] = "221 l\r\n1 3\r\n2 3\r\n3 3\r\n4 4\r\n.\r\n";
  f.server.answers["ARTICLE 1"] = ArticleAnswer(1, Headers(1, "s"), armoured("spam"));
  f.server.answers["ARTICLE 2"] = ArticleAnswer(2, Headers(2, "s"), armoured("twice"));
  f.server.answers["ARTICLE 3"] = ArticleAnswer(3, Headers(3, "s"), armoured("twice"));
  f.server.answers["ARTICLE 4"] =
      ArticleAnswer(4, Headers(4, "s"), "ReplyBlockTag: TAGF\r\n" + armoured("nym"));
  f.RunFiling();
  ASSERT_EQ(st.DecryptQueueCount, 4) << f.Log() << st.ErrorLog;
  // Taken after the run and before the pass, so the later comparison shows that decrypting did not
  // touch the mailbox.
  const std::string box = test::FileText(mbox);

  DecryptPendingMessages(&decrypter);
  EXPECT_EQ(decrypter.calls, 4);
  EXPECT_EQ(test::FileText(mbox), box);
  EXPECT_EQ(ListMatching(f.news, "*").size(), 1u);  // the mailbox alone
  // Expects exactly one decrypted file and no undecrypted one. A failed ASSERT returns from this
  // lambda only, so the other folders are still checked; that is also why it must return void.
  auto only = [](const fs::path& folder, const std::string& text) {
    const auto files = ListMatching(folder, "*.ML1");
    ASSERT_EQ(files.size(), 1u) << folder;
    EXPECT_NE(test::FileText(files[0]).find(text), std::string::npos) << folder;
    EXPECT_TRUE(ListMatching(folder, "*.ML0").empty()) << folder;
  };
  only(f.mail / "Trash/Spam", "\r\nspam\r\n");
  only(f.mail / "Inbox", "\r\ntwice\r\n");
  only(f.mail / "Trash/Duplicates", "\r\ntwice\r\n");
  only(nym, "\r\nnym\r\n");
  EXPECT_TRUE(ListMatching(f.fx.dir / "work", "*").empty());
}

// A run killed when it asks for an article (all it did for the one before is on disk) and
// started again files every article once, in folder and mailbox mode, with and without the
// duplicate index.
TEST(NewsDownload, ARunKilledPartWayGoesOnWhereItStopped) {
  // Thrown from the server's callback to stand for the kill. It does not derive from
  // std::exception, so a handler for that type cannot catch it and carry on with the run.
  struct Killed {};
  for (bool folder : {true, false})
    for (bool dedup : {true, false})
      for (const char* killAt : {"ARTICLE 2", "ARTICLE 3"}) {
        DownloadFixture f;
        const std::string name =
            std::string(folder ? "folder " : "mailbox ") + (dedup ? "index " : "") + killAt;
        const fs::path mbox = f.news / "news.mbox";
        if (!folder) {
          f.Col(NewsCol::FolderMode) = "False";
          f.Col(NewsCol::Target) = mbox.string();
        }
        // With the index off, only the stored position can keep an article from being filed twice.
        St().Cnf[CnfSec::Retrieval][CnfRetrieval::NewsDuplicateIndex] = dedup ? "1" : "0";
        bool armed = true;
        f.server.onCommand = [&](const std::string& cmd) {
          if (armed && cmd == killAt) {
            // Disarmed before the throw, because the callback stays in place for the restarted
            // run, which asks for the same article again.
            armed = false;
            throw Killed{};
          }
        };
        EXPECT_THROW(f.RunFiling(), Killed) << name;
        f.Restart();
        std::string all;
        // Message files and mailbox are joined into one text, so the same count serves both modes:
        // 0 would mean a lost article, 2 one filed twice.
        for (const auto& file : ListMatching(f.news, "*.ML0;*.mbox")) all += test::FileText(file);
        for (const char* body : {"body 1", "body 2", "body 3"}) {
          std::size_t count = 0;
          for (std::size_t at = all.find(body); at != std::string::npos;
               at = all.find(body, at + 1))
            ++count;
          EXPECT_EQ(count, 1u) << name << " " << body;
        }
        EXPECT_EQ(f.Positions(), ":news.x,g,3") << name;
      }
}

}  // namespace
}  // namespace zvl
