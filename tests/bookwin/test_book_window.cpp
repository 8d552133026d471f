/*
 * Covers the command inbox of a book window and the window's life from loading to closing. A
 * command is a string of letters, with its data left in tag fields beforehand; a timer delivers
 * it, and it waits while the book is being queued or has not yet been read. Load builds the
 * window, FirstActivate reads the book named in the slot's path, and CloseWindow asks, saves and
 * frees the slot. Slot paths, busy flags and the cancel mark live in the shared program state, so
 * most checks read both that and the window.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "book/book_commands.h"
#include "bookwin/bookwin_fixture.h"
#include "core/main_window.h"
#include "core/pdata_cells.h"
#include "core/util_file.h"
#include "support/fake_book_text_commands.h"

namespace zvl {
namespace {

using test::RecordingBookWindow;

class BookWindowTest : public ::testing::Test, public test::BookWinFixture {
 public:
  // Members are initialised before the constructor body runs, so the address stored here belongs
  // to a finished fake. It must be in place before a test opens a window.
  BookWindowTest() { St().bookwin.textCommands = &text; }
  test::FakeBookTextCommands text;
  std::vector<std::string>& quoted = text.quoted;
};

// ---- the inbox ----

struct InboxCase {
  const char* name;
  const char* letters;
  // May be null, since some commands need no data; check has to be given.
  std::function<void(BookWindowTest&, RecordingBookWindow&)> setup;
  std::function<void(BookWindowTest&, RecordingBookWindow&)> check;
};
void PrintTo(const InboxCase& c, std::ostream* os) { *os << c.name; }

// BookWindowTest already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class InboxTest : public BookWindowTest, public ::testing::WithParamInterface<InboxCase> {};

TEST_P(InboxTest, Letters) {
  const auto& c = GetParam();
  auto w = Open(0, SaveBookFile("a.BK"));
  if (c.setup) c.setup(*this, *w);
  Send(*w, c.letters);
  c.check(*this, *w);
}

// The data tags of an "N" command: text file, sign key, recipient, start book, nym book.
void FillNewMessage(BookWindowTest& t, RecordingBookWindow& w) {
  t.dir.Write("config.tmj", "nym config text\r\n");
  w.inbox.txtSubjectTag = t.Path("config.tmj");
  w.inbox.cboNCTag = "0xKEY";
  w.inbox.cboToTag[1] = "config@nym.example";
  w.inbox.cboNymTag = t.SaveBookFile("start.BK", "start text");
  // Only a name, as no such file is written. The new book takes its path from it with the
  // extension changed, giving alice.BK.
  w.inbox.cboToTag[2] = t.Path("alice.NBK");
}

const InboxCase kInboxCases[] = {
    {"XC_RefreshesEverythingAndDoesNotClose", "XC", nullptr,
     [](BookWindowTest&, RecordingBookWindow& w) {
       // A single refresh with an empty section name stands for all sections.
       EXPECT_EQ(w.sections, std::vector<std::string>{""});
       EXPECT_EQ(w.closes, 0);
     }},
    {"CR_ClosesAndDropsR", "CR", nullptr,
     [](BookWindowTest&, RecordingBookWindow& w) {
       EXPECT_TRUE(w.unloaded);
       // R must not run on a window that has just closed; the emptied path shows that the slot is
       // free.
       EXPECT_TRUE(w.sections.empty());
       EXPECT_EQ(St().BookPaths[0], "");
     }},
    {"SectionsInTheirOrder", "FMPKRAH", nullptr,
     [](BookWindowTest&, RecordingBookWindow& w) {
       // The order is fixed by the window and not by the letters: R comes fifth in the command,
       // yet Remailers is refreshed third.
       EXPECT_EQ(w.sections, (std::vector<std::string>{"HeaderChoice", "Addresses", "Remailers",
                                                       "Keys", "Profiles", "Nyms", "Fonts"}));
     }},
    {"TheWordRemailersActsAsR", "Remailers", nullptr,
     [](BookWindowTest&, RecordingBookWindow& w) {
       // The word also holds a lower-case m, a and l, and these must trigger nothing.
       EXPECT_EQ(w.sections, std::vector<std::string>{"Remailers"});
       EXPECT_EQ(w.doc->lblStat, "L393");
     }},
    {"NL_HandlesOnlyN", "NL", FillNewMessage,
     [](BookWindowTest& t, RecordingBookWindow& w) {
       // N uses the book in cboNymTag as its start and empties the tag. Had L run as well, the
       // slot would not be left at alice.BK with the config text in the message.
       EXPECT_EQ(St().BookPaths[0], t.Path("alice.BK"));
       EXPECT_EQ(w.doc->lblStat, t.Path("start.BK") + " L125 alice.BK");
       EXPECT_EQ(w.doc->rtbMessage, "nym config text\r\n");
       EXPECT_EQ(w.doc->cboTo[0], "config@nym.example");
       EXPECT_EQ(w.doc->cboEncrypt[0], "config@nym.example");
       EXPECT_EQ(w.doc->cboEncrypt[1], "0xKEY");
       EXPECT_TRUE(w.doc->nymConfigMark);
       EXPECT_FALSE(std::filesystem::exists(t.Path("config.tmj")));
       EXPECT_TRUE(w.inbox.cboNymTag.empty());
     }},
    {"N_WithoutRecipientDeletesTheTextFileOnly", "N",
     [](BookWindowTest& t, RecordingBookWindow& w) {
       FillNewMessage(t, w);
       w.inbox.cboToTag[1].clear();
     },
     [](BookWindowTest& t, RecordingBookWindow& w) {
       // The text file is removed even though no message is started, while the open book stays as
       // it was.
       EXPECT_FALSE(std::filesystem::exists(t.Path("config.tmj")));
       EXPECT_EQ(St().BookPaths[0], t.Path("a.BK"));
       EXPECT_EQ(w.doc->rtbMessage, "saved text");
       EXPECT_FALSE(w.doc->nymConfigMark);
     }},
    {"LY_WithAMissingBookNeitherLoadsNorQuotes", "LY",
     [](BookWindowTest& t, RecordingBookWindow& w) {
       w.inbox.cboNymTag = t.Path("missing.BK");
       w.inbox.txtSubjectTag = t.dir.Write("msg.tmj", "x").string();
       w.inbox.cboNCTag = "0";
     },
     [](BookWindowTest& t, RecordingBookWindow& w) {
       // A failed load stops the quote that depends on it, so the message file stays on disk. The
       // book tag is emptied all the same.
       EXPECT_TRUE(t.quoted.empty());
       EXPECT_EQ(St().BookPaths[0], t.Path("a.BK"));
       EXPECT_TRUE(std::filesystem::exists(t.Path("msg.tmj")));
       EXPECT_TRUE(w.inbox.cboNymTag.empty());
     }},
    {"LY_LoadsThenQuotes", "LY",
     [](BookWindowTest& t, RecordingBookWindow& w) {
       w.inbox.cboNymTag = t.SaveBookFile("reply.TBK", "template");
       w.inbox.txtSubjectTag = t.dir.Write("msg.txt", "x").string();
       w.inbox.cboNCTag = "1";
     },
     [](BookWindowTest& t, RecordingBookWindow& w) {
       EXPECT_EQ(St().BookPaths[0], t.Path("reply.BK"));
       // The fake records path and number. Tag value 1 arrives as 3, and the reply value 0 arrives
       // as 2.
       EXPECT_EQ(t.quoted, std::vector<std::string>{t.Path("msg.txt") + "|3"});
       EXPECT_TRUE(std::filesystem::exists(t.Path("msg.txt")));  // not a temporary file
       EXPECT_FALSE(w.doc->dirty);
     }},
    {"Y_Mode2OnlyEmptiesTheTags", "Y",
     [](BookWindowTest& t, RecordingBookWindow& w) {
       w.inbox.txtSubjectTag = t.dir.Write("msg.tmj", "x").string();
       w.inbox.cboNCTag = "2";
       // Set beforehand to show that mode 2 leaves the flag alone, whereas a real quote resets it.
       w.doc->dirty = true;
     },
     [](BookWindowTest& t, RecordingBookWindow& w) {
       EXPECT_TRUE(t.quoted.empty());
       EXPECT_TRUE(w.inbox.txtSubjectTag.empty());
       EXPECT_TRUE(w.inbox.cboNCTag.empty());
       EXPECT_TRUE(std::filesystem::exists(t.Path("msg.tmj")));
       EXPECT_TRUE(w.doc->dirty);
     }},
    {"Y_OfACapitalTmjFileQuotesThenDeletesIt", "Y",
     [](BookWindowTest& t, RecordingBookWindow& w) {
       w.inbox.txtSubjectTag = t.dir.Write("X.TMJ", "x").string();
       // The absolute value is 0.7 and its integer part 0, so this is quoted as a reply, number 2.
       // Rounding would give 1 and a different number.
       w.inbox.cboNCTag = "-0.7";  // the integer part of the absolute value: a reply
       w.doc->dirty = true;
     },
     [](BookWindowTest& t, RecordingBookWindow& w) {
       EXPECT_EQ(t.quoted, std::vector<std::string>{t.Path("X.TMJ") + "|2"});
       // The temporary extension is recognised in capitals too.
       EXPECT_FALSE(std::filesystem::exists(t.Path("X.TMJ")));
       EXPECT_FALSE(w.doc->dirty);
     }},
};

INSTANTIATE_TEST_SUITE_P(BookCommand, InboxTest, ::testing::ValuesIn(kInboxCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BookWindowTest, ACommandWhileQueueingIsHandledAfterIt) {
  auto w = Open(2, SaveBookFile("a.BK"));
  St().DocumentBusy[0][2] = 1;
  Send(*w, "R");
  // The timer has fired, but the busy slot makes the window keep the letter in the tag instead of
  // handling it.
  EXPECT_TRUE(w->sections.empty());
  EXPECT_EQ(w->inbox.tmrReload.Tag, "R");
  St().DocumentBusy[0][2] = 0;  // the run's end arms the timer again
  w->inbox.tmrReload.SetEnabled(true);
  clock.AdvanceMs(250);
  EXPECT_EQ(w->sections, std::vector<std::string>{"Remailers"});
}

TEST_F(BookWindowTest, ACommandBeforeTheFirstActivationWaitsForTheRead) {
  St().BookPaths[0] = SaveBookFile("a.BK", "first");
  RecordingBookWindow w(&clock, 0);
  w.Load();
  w.sections.clear();
  w.inbox.cboNymTag = SaveBookFile("b.BK", "second");
  Send(w, "L");
  // The timer stays armed because the book has not been read. Loading b.BK now would let the first
  // activation read over it; waiting gives first, then second.
  EXPECT_TRUE(w.inbox.tmrReload.Enabled());
  EXPECT_EQ(w.doc->rtbMessage, "");
  ASSERT_TRUE(w.FirstActivate());
  EXPECT_EQ(w.doc->rtbMessage, "first");
  clock.AdvanceMs(250);
  EXPECT_EQ(w.doc->rtbMessage, "second");
  EXPECT_EQ(St().BookPaths[0], Path("b.BK"));
}

// ---- life cycle ----

struct TemplateCase {
  const char* name;
  // Goes into cell 13 of the template's data.
  const char* autoName;
  const char* expectedBook;
};
void PrintTo(const TemplateCase& c, std::ostream* os) { *os << c.name; }

class TemplateTest : public BookWindowTest, public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(TemplateTest, ATemplateGetsItsBookPath) {
  const auto& c = GetParam();
  // With automatic naming on, the existing t.BK forces the next name, t_01.BK. With it off, the
  // template's own base name is used although that file exists.
  dir.Write("t.BK", "taken");
  auto w = Open(0, SaveBookFile("t.TBK", "from template", {{13, c.autoName}}));
  EXPECT_EQ(St().BookPaths[0], Path(c.expectedBook));
  EXPECT_EQ(w->doc->lblStat, Path("t.TBK") + " L125 " + c.expectedBook);
  EXPECT_EQ(w->doc->caption, SplitPath(c.expectedBook, 2) + " - L121");
  EXPECT_EQ(w->doc->rtbMessage, "from template");
}

INSTANTIATE_TEST_SUITE_P(BookWindow, TemplateTest,
                         ::testing::Values(TemplateCase{"BesideTheTemplate", "False", "t.BK"},
                                           TemplateCase{"AutoNameOnLoad", "True", "t_01.BK"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BookWindowTest, ABookThatCannotBeReadFreesItsSlot) {
  dir.Write("bad.BK", "not a book");
  St().BookPaths[3] = Path("bad.BK");
  RecordingBookWindow w(&clock, 3);
  // Load does not read the book, so the failure only shows at the first activation, which must
  // empty the path again.
  w.Load();
  EXPECT_FALSE(w.FirstActivate());
  EXPECT_EQ(St().BookPaths[3], "");
}

TEST_F(BookWindowTest, TheSaveQuestionRepeatsAfterAFailedSaveAndCancelStopsTheClose) {
  St().Cnf[CnfSec::Books][CnfBooks::PromptToSave] = "1";
  auto w = Open(0, SaveBookFile("a.BK"));
  St().BookPaths[0] = Path("no-folder/a.BK");  // every save fails
  w->doc->dirty = true;
  // Yes and OK answer a question and its failure message, twice over; Cancel then answers the
  // third question and ends the loop.
  ui.msgBoxAnswers = {mb::Yes, mb::OK, mb::Yes, mb::OK, mb::Cancel};
  w->CloseWindow();
  EXPECT_EQ(ui.Count("MsgBox"), 5);  // three questions, two failure messages
  EXPECT_EQ(w->refused, 1);
  EXPECT_EQ(St().UnloadCancelled, 1);
  EXPECT_EQ(St().BookPaths[0], Path("no-folder/a.BK"));

  ui.asked.clear();
  St().Cnf[CnfSec::Books][CnfBooks::PromptToSave] = "0";  // no question at all
  w->CloseWindow();
  EXPECT_TRUE(w->unloaded);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(BookWindowTest, PlacementKeepsTheNormalGeometryOfAMaximisedWindow) {
  auto w = Open(0, SaveBookFile("a.BK"));
  St().PData[PD::BookLeft] = " 5";
  // State 2 is maximised. Only the state is stored then, so the old left position survives for the
  // next normal opening.
  w->stateAtClose = 2;
  w->CloseWindow();
  EXPECT_EQ(St().PData[PD::BookLeft], " 5");
  EXPECT_EQ(St().PData[PD::BookWindowState], " 2");

  St().PData[PD::BookWindowState] = " 1";  // minimised last time: opens normal
  St().PData[PD::BookWidth] = " 9000";
  // One measure of zero is enough to reject the stored size, even beside a width of 9000.
  St().PData[PD::BookHeight] = "0";
  BookPlacement p = ReadBookPlacement();
  EXPECT_EQ(p.state, 0);
  EXPECT_FALSE(p.sized);
}

TEST_F(BookWindowTest, ClosingWhileQueueingAsksAndLetsTheRunKeepTheBook) {
  auto& main = LoadMainWindowModel();
  auto w = Open(1, SaveBookFile("a.BK"));
  // This second owner keeps the document alive after the window lets go of its own pointer.
  std::shared_ptr<BookDocument> run = w->doc;  // what QueueBook holds
  St().DocumentBusy[0][1] = 1;
  main.tmrDOS.SetEnabled(true);
  St().DosJobTag = "JOB1";

  ui.msgBoxAnswers = {mb::No};
  w->CloseWindow();
  EXPECT_EQ(Shown(), std::vector<std::string>{"L440"});
  EXPECT_EQ(St().UnloadCancelled, 1);
  EXPECT_EQ(St().DocumentBusy[0][1], 1);

  // Yes ends the job: the busy flag, timer and job tag are cleared and the slot is freed. The
  // document is marked closed and loses its listener, so a run that still holds it cannot call
  // into the window.
  ui.msgBoxAnswers = {mb::Yes};
  w->CloseWindow();
  EXPECT_TRUE(w->unloaded);
  EXPECT_EQ(St().DocumentBusy[0][1], 0);
  EXPECT_FALSE(main.tmrDOS.Enabled());
  EXPECT_EQ(St().DosJobTag, "");
  EXPECT_EQ(St().BookPaths[1], "");
  EXPECT_EQ(St().BookWindows[1], nullptr);
  EXPECT_TRUE(run->closed);
  EXPECT_EQ(run->listener, nullptr);
  EXPECT_EQ(w->doc, nullptr);
}

TEST_F(BookWindowTest, NoSendProfileEnabledShowsTheNoticeAtLoad) {
  St().UserProf[UserProfRow::SendFirst][SendCol::Enabled] = "0";
  RecordingBookWindow off(&clock, 0);
  off.Load();
  EXPECT_FALSE(off.QueueViaAvailable);
  auto notices = [this] {
    const auto shown = Shown();
    return std::count(shown.begin(), shown.end(), "L545");
  };
  EXPECT_EQ(notices(), 1);
  St().UserProf[UserProfRow::SendFirst][SendCol::Enabled] = "1";
  RecordingBookWindow on(&clock, 4);
  on.Load();
  EXPECT_TRUE(on.QueueViaAvailable);
  // The count covers all boxes so far, so staying at 1 means the second window added no notice.
  EXPECT_EQ(notices(), 1);
}

TEST_F(BookWindowTest, StatusClickShowsTextSizeAndStatisticsDate) {
  // The accented letter takes two bytes but counts once, giving size 5 and not 6. The date is the
  // statistics line without its leading label.
  auto w = Open(0, SaveBookFile("a.BK", "h\xC3\xA9llo"));
  St().RemStats[0][0] = "Last update: Mon 1 Dec";
  w->LblStatClick();
  EXPECT_EQ(w->doc->lblStat, "L408: 5   L409: Mon 1 Dec");
}

}  // namespace
}  // namespace zvl
