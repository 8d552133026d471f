/*
 * Drives OpenDocument and checks where each kind of path ends up: books in a book window, queue
 * files in a queue window, replay files at the book beside them, and folders, addresses and other
 * files at the desktop's xdg-open. Fakes for the windows and the desktop record the requests, and
 * the fixture's ui records the message boxes. A result of true means the request was dealt with,
 * even if only by a message; false means the path named nothing or a failure came first. The
 * DetachedStart tests launch real processes instead.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/document_opener.h"
#include "core/language.h"
#include "core/state.h"
#include "core/window_commands.h"
#include "core/window_menus.h"
#include "support/fake_desktop.h"
#include "support/fake_document_windows.h"
#include "support/fake_program_windows.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

// A program folder with the shipped language file, and a window side that records what the
// opener asked of the windows and of the desktop.
class OpenerTest : public ::testing::Test {
 protected:
  // The language file has to be in place before it is loaded, because the tests compare boxes with
  // the texts that Lang returns. The fakes are then hooked into the state, where the opener looks
  // for them.
  OpenerTest() {
    fs::copy_file(fs::path(ZVL_SOURCE_DIR) / "data" / "ZVLL-en.DAT", fx.dir / "ZVLL-en.DAT");
    LoadLanguageFile();
    St().Windows = &w;
    St().desktop = &desktop;
    St().documentWindows = &documents;
  }
  std::string File(const std::string& name, const std::string& bytes = "x") {
    return fx.dir.Write(name, bytes).string();
  }
  // A window registered in a book slot, holding a book.
  DocumentInbox& OpenIn(int kind, int slot, const std::string& path) {
    // Kind 0 is a book and anything else a nym book; each kind has its own path and window tables,
    // which share the slot number. The inbox is held by pointer, so the returned reference stays
    // valid when the vector grows.
    inboxes.push_back(std::make_unique<DocumentInbox>(St().timers, kind, slot));
    (kind == 0 ? St().BookPaths : St().NymBookPaths)[slot] = path;
    (kind == 0 ? St().BookWindows : St().NymBookWindows)[slot] = inboxes.back().get();
    return *inboxes.back();
  }
  using Call = std::pair<int, int>;
  test::StateFixture fx;
  test::FakeProgramWindows w;
  test::FakeDesktop desktop;
  // The references here and below bind to members of the fakes, so they have to be declared after
  // them.
  std::vector<std::vector<std::string>>& started = desktop.started;
  test::FakeDocumentWindows documents;
  std::vector<Call>&shown = documents.shown, &created = documents.created;
  std::vector<std::string>& queued = documents.queued;
  // Declared last and so destroyed first, while the state fixture, whose timers the inboxes were
  // built with, still exists.
  std::vector<std::unique_ptr<DocumentInbox>> inboxes;
};

TEST_F(OpenerTest, EachKindGoesWhereItBelongs) {
  const std::string folder = (fx.dir / "Books").string();
  fs::create_directories(folder);
  EXPECT_TRUE(OpenDocument(folder, false));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", folder}));

  const std::string book = File("Books/letter.BK"), nym = File("Books/alias.nbk"),
                    tmpl = File("Books/reply.tbk");
  EXPECT_TRUE(OpenDocument(book, false));
  EXPECT_TRUE(OpenDocument(nym, false));
  EXPECT_TRUE(OpenDocument(tmpl, true));
  // Each entry is kind and slot. The nym book gets slot 0 of its own table, while the template
  // counts as a book and takes slot 1, as slot 0 already holds the letter.
  EXPECT_EQ(created, (std::vector<Call>{{0, 0}, {1, 0}, {0, 1}}));
  EXPECT_EQ(St().BookPaths[0], book);
  EXPECT_EQ(St().BookPaths[1], tmpl);
  EXPECT_EQ(St().NymBookPaths[0], nym);

  const std::string q1 = File("Queue/AB12CD.Q1"), t0 = File("Queue/AB12CD.t0");
  EXPECT_TRUE(OpenDocument(q1, false));
  const std::string base = (fx.dir / "Queue" / "AB12CD").string();
  // The queue window gets the path without its extension, a letter for the kind taken from the
  // extension in either case, and the same path in brackets as a title.
  EXPECT_EQ(queued, (std::vector<std::string>{base, "Q", "[" + base + "]"}));
  EXPECT_TRUE(OpenDocument(t0, false));
  EXPECT_EQ(queued[1], "T");

  const std::string other = File("notes.txt", "plain text");
  EXPECT_TRUE(OpenDocument(other, false));
  EXPECT_EQ(started.back(), (std::vector<std::string>{"xdg-open", other}));
  EXPECT_EQ(fx.ui.asked.size(), 0u);
}

TEST_F(OpenerTest, WebAndMailAddressesGoToTheDesktop) {
  // The scheme is recognised in capitals too, and the address is handed on exactly as given.
  for (const std::string address :
       {"http://example.org/stats.html", "HTTPS://example.org/", "mailto:someone@example.org"}) {
    EXPECT_TRUE(OpenDocument(address, false)) << address;
    EXPECT_EQ(started.back(), (std::vector<std::string>{"xdg-open", address}));
  }
  EXPECT_EQ(fx.ui.asked.size(), 0u);
}

TEST_F(OpenerTest, AQuotedPathOpensTheTextBetweenTheQuotes) {
  const std::string book = File("my books/a.bk");
  // Everything after the closing quote is dropped, so the extra argument never becomes part of the
  // path.
  EXPECT_TRUE(OpenDocument("\"" + book + "\" --extra", false));
  EXPECT_EQ(St().BookPaths[0], book);
}

TEST_F(OpenerTest, APathThatNamesNothingReturnsFalseAndShowsNothing) {
  // No box is shown here, so telling the user is left to the caller, who has only the false result
  // to go by.
  EXPECT_FALSE(OpenDocument((fx.dir / "gone.bk").string(), false));
  EXPECT_FALSE(OpenDocument("", false));
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(created.empty());
  EXPECT_TRUE(fx.ui.asked.empty());
}

TEST_F(OpenerTest, AnOpenBookOnlyComesForwardWhateverTheCaseAndNewWindow) {
  const std::string book = File("Letter.bk");
  // The slot holds the same path in capitals. It still counts as the same book, so slot 3 comes
  // forward even when a new window was asked for, and no reload is requested.
  OpenIn(0, 3, (fx.dir / "LETTER.BK").string());
  EXPECT_TRUE(OpenDocument(book, true));
  EXPECT_TRUE(OpenDocument(book, false));
  EXPECT_EQ(shown, (std::vector<Call>{{0, 3}, {0, 3}}));
  EXPECT_TRUE(created.empty());
  EXPECT_EQ(inboxes[0]->tmrReload.Tag, "");
}

TEST_F(OpenerTest, WithoutNewWindowTheFirstOpenWindowLoadsTheBook) {
  auto& two = OpenIn(1, 2, "/books/one.nbk");
  auto& five = OpenIn(1, 5, "/books/two.nbk");
  // A request is already waiting in the window. The load adds its letter, giving "RL", so the
  // earlier request is not lost.
  two.tmrReload.Tag = "R";
  const std::string nym = File("three.NBK");
  EXPECT_TRUE(OpenDocument(nym, false));
  // The path travels in this field, and the running timer makes the window pick it up later; the
  // opener itself does not load the book.
  EXPECT_EQ(two.cboNymTag, nym);
  EXPECT_EQ(two.tmrReload.Tag, "RL");
  EXPECT_TRUE(two.tmrReload.Enabled());
  EXPECT_EQ(five.tmrReload.Tag, "");
  EXPECT_TRUE(shown.empty());  // the window is not brought forward
  EXPECT_TRUE(created.empty());
  EXPECT_EQ(St().NymBookPaths[2], "/books/one.nbk");  // the window renames its slot itself
}

TEST_F(OpenerTest, NoFreeSlotShowsText71AndChangesNoWindow) {
  // Fills slots 0 to 9, which is all of them, so a new window cannot be given a place.
  for (int slot = 0; slot < 10; ++slot) OpenIn(0, slot, "/b/" + std::to_string(slot) + ".bk");
  const auto before = St().BookPaths;
  // The result is true although nothing was opened, because the user has been told.
  EXPECT_TRUE(OpenDocument(File("new.bk"), true));
  ASSERT_EQ(fx.ui.Count("MsgBox"), 1);
  EXPECT_EQ(fx.ui.asked[0].text, Lang(LangId::AllBookWindowsInUse));
  EXPECT_EQ(fx.ui.asked[0].title, Lang(LangId::Error));
  // The mask picks out the icon part of the style, leaving the buttons unchecked.
  EXPECT_EQ(fx.ui.asked[0].style & 0x70, mb::Critical);
  EXPECT_EQ(St().BookPaths, before);
  EXPECT_TRUE(created.empty());
  for (auto& inbox : inboxes) EXPECT_EQ(inbox->tmrReload.Tag, "");
}

TEST_F(OpenerTest, AReplayFileOpensTheBookBesideIt) {
  const std::string book = File("Books/my.letter.bk");
  // Only the last extension is replaced: "my.letter._3" leads to "my.letter.bk", and the dot
  // inside the name stays.
  const std::string replay = File("Books/my.letter._3");
  // The book is loaded as with newWindow False: into a new window when none is open ...
  EXPECT_TRUE(OpenDocument(replay, true));
  EXPECT_EQ(created, (std::vector<Call>{{0, 0}}));
  EXPECT_EQ(St().BookPaths[0], book);
  // ... else into the first open window.
  St().BookPaths[0].clear();
  // Slot 0 was emptied above so that the book no longer counts as open; otherwise its window would
  // just come forward. Slot 4 is now the first open window and loads it, although a new window was
  // asked for.
  auto& four = OpenIn(0, 4, "/elsewhere/x.bk");
  EXPECT_TRUE(OpenDocument(replay, true));
  EXPECT_EQ(four.cboNymTag, book);
  EXPECT_EQ(four.tmrReload.Tag, "L");
  EXPECT_EQ(fx.ui.asked.size(), 0u);
}

TEST_F(OpenerTest, AReplayFileWithoutItsBookShowsText72) {
  EXPECT_TRUE(OpenDocument(File("orphan._1"), false));
  ASSERT_EQ(fx.ui.asked.size(), 1u);
  EXPECT_EQ(fx.ui.asked[0].text, Lang(LangId::ReplayBookMissing));
  EXPECT_EQ(fx.ui.asked[0].title, Lang(LangId::FileNotFound));
  EXPECT_TRUE(created.empty());
}

TEST_F(OpenerTest, AFailureIsReportedAndTheResultIsWhatItWasWhenItCame) {
  // A book window that cannot be made: the action was not taken, so the result is False.
  documents.onCreate = [](int, int) { throw std::runtime_error("no window can be made"); };
  // The exception is caught inside OpenDocument and shown with its own words below the general
  // text; it must not reach the caller.
  EXPECT_FALSE(OpenDocument(File("a.bk"), false));
  ASSERT_EQ(fx.ui.asked.size(), 1u);
  EXPECT_EQ(fx.ui.asked[0].text, Lang(LangId::UnexpectedError) + "\r" + "no window can be made");
  EXPECT_EQ(fx.ui.asked[0].title, Lang(LangId::OpenDocument));
  EXPECT_EQ(fx.ui.asked[0].style, mb::OKOnly | mb::Critical);
}

TEST_F(OpenerTest, FilesThatMayRunAProgramAreAskedAboutFirst) {
  // The literal is split because a hex escape takes in every hex digit that follows, and the E
  // would become part of the number.
  const std::string program = File("run-me",
                                   "\x7f"
                                   "ELF");
  ::chmod(program.c_str(), 0755);
  // This file has a harmless extension and is not made executable; its "#!" start alone has to
  // trigger the question.
  const std::string script = File("tool.txt", "#!/bin/sh\necho hi\n");
  const std::string desktop = File("launcher.desktop", "[Desktop Entry]\nExec=true\n");
  const std::string unknown = File("parcel.zq9", "no known kind");
  for (const auto& path : {program, script, desktop, unknown}) {
    fx.ui.asked.clear();
    // A fresh No is queued for each path, and declining still returns true. The default button is
    // the second one, so pressing Enter by habit does not run anything.
    fx.ui.msgBoxAnswers = {mb::No};
    EXPECT_TRUE(OpenDocument(path, false));
    ASSERT_EQ(fx.ui.asked.size(), 1u) << path;
    EXPECT_NE(fx.ui.asked[0].text.find(Lang(LangId::OpenMayRun)), std::string::npos);
    EXPECT_NE(fx.ui.asked[0].text.find(path), std::string::npos);
    EXPECT_EQ(fx.ui.asked[0].style, mb::YesNo | mb::Exclamation | mb::DefaultButton2);
    EXPECT_TRUE(started.empty()) << path;
  }
  fx.ui.msgBoxAnswers = {mb::Yes};
  EXPECT_TRUE(OpenDocument(program, false));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", program}));
  EXPECT_FALSE(OpeningMayRunProgram(File("page.htm", "<html></html>")));
}

TEST(DetachedStart, StartsTheProgramWithoutAShellAndDoesNotWait) {
  test::TempDir dir;
  // The name contains blanks and a semicolon. A shell would split it into two commands; passed
  // straight to the program it is one file name.
  const fs::path made = dir / "it ran; rm -rf x";
  ASSERT_TRUE(StartDetachedProgram({"touch", made.string()}));
  // The start does not wait for the program, so the test looks for the file for up to 200 times 10
  // ms, about two seconds.
  for (int i = 0; i < 200 && !fs::exists(made); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(made));
  EXPECT_FALSE(StartDetachedProgram({"no-such-program-anywhere"}));
  EXPECT_FALSE(StartDetachedProgram({}));
}

// An opener that fails at once is a failure with its own words; one still running when the
// watch ends is taken as started.
TEST(DetachedStart, AnOpenerThatFailsAtOnceIsReportedWithWhatItSaid) {
  std::string error;
  EXPECT_FALSE(StartDetachedProgram({"sh", "-c", "echo no method to open it >&2; exit 3"}, &error));
  EXPECT_EQ(error, "no method to open it");
  // With nothing on the error output, the message is made from the program name and its exit
  // status.
  EXPECT_FALSE(StartDetachedProgram({"sh", "-c", "exit 4"}, &error));
  EXPECT_EQ(error, "sh: exit status 4");
  EXPECT_FALSE(StartDetachedProgram({"no-such-program-anywhere"}, &error));
  EXPECT_NE(error.find("no-such-program-anywhere"), std::string::npos);
  error.clear();
  // Text on the error output is no failure as long as the exit status is 0, so the error string
  // stays empty.
  EXPECT_TRUE(StartDetachedProgram({"sh", "-c", "echo fine >&2"}, &error));
  // The last argument shortens the watch, so it ends while sleep is still running and the start
  // counts as a success.
  EXPECT_TRUE(StartDetachedProgram({"sleep", "5"}, &error, 50));
  EXPECT_EQ(error, "");
}

TEST_F(OpenerTest, AFailedHandOverIsShownToTheUser) {
  desktop.answer = false;
  const std::string page = File("page.htm", "<html></html>");
  // The hand-over failed, but the user has seen why, so the result is still true.
  EXPECT_TRUE(OpenDocument(page, false));
  ASSERT_EQ(fx.ui.Count("MsgBox"), 1);
  EXPECT_EQ(fx.ui.asked[0].text, Lang(LangId::DesktopOpenFailed) + "\r\r" + page);
  EXPECT_FALSE(Lang(LangId::DesktopOpenFailed).empty());

  // The real start adds what the opener said.
  St().desktop = &ProgramDesktop();
  // The box names the last word of the command. Here sh takes that word as $0, so the address can
  // stand there without affecting the script.
  EXPECT_FALSE(HandToDesktop({"sh", "-c", "echo no browser found >&2; exit 3", "https://x.test/"}));
  ASSERT_EQ(fx.ui.Count("MsgBox"), 2);
  EXPECT_EQ(fx.ui.asked[1].text,
            Lang(LangId::DesktopOpenFailed) + "\r\rhttps://x.test/\r\rno browser found");
  EXPECT_EQ(fx.ui.asked[1].style, mb::OKOnly | mb::Exclamation);
}

}  // namespace
}  // namespace zvl
