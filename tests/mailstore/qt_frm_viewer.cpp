#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <cstdlib>
#include <filesystem>

#include "core/cnf_cells.h"
#include "core/pdata_cells.h"
#include "core/qt_window_edge.h"
#include "core/state.h"
#include "core/window_menus.h"
#include "mailstore/frm_viewer.h"
#include "mailstore/mailstore_state.h"
#include "platform/qt_printer.h"
#include "platform/timer.h"
#include "support/fake_desktop.h"
#include "support/fake_program_windows.h"
#include "support/fake_stats_browser.h"
#include "support/state_fixture.h"

using zvl::St;
namespace fs = std::filesystem;
namespace PD = zvl::PD;

namespace {

// Builds a message with CRLF line ends. The extra headers go directly before the blank line, so
// each must bring its own line end. The body repeats the subject: Msg("alpha", date) ends in "body
// alpha", which tells messages apart in the text box.
std::string Msg(const std::string& subject, const std::string& date,
                const std::string& extra = "") {
  return "From POP3-Server@host Tue Dec 05 14:07:09 2023\r\nSubject: " + subject +
         "\r\nFrom: a@b.org\r\nDate: " + date + "\r\n" + extra + "\r\nbody " + subject + "\r\n";
}

// The program's windows with the real viewer behind them (F5 shows it).
struct ViewerWindows : zvl::test::FakeProgramWindows {
  // Requests for the viewer reach the real window and the others stay with the fake, so a function
  // key exercises the same ShowViewerWindow that Open calls.
  void Show(zvl::Window w) override {
    w == zvl::Window::Viewer ? zvl::ShowViewerWindow() : FakeProgramWindows::Show(w);
  }
  int WindowState(zvl::Window w) override {
    return w == zvl::Window::Viewer ? zvl::ViewerWindowState() : 0;
  }
  void SetWindowState(zvl::Window w, int state) override {
    if (w == zvl::Window::Viewer) zvl::SetViewerWindowState(state);
  }
};

// A mail root with an Inbox, the settings pointing at it, and the program's windows side.
struct Store {
  // Declared first and so destroyed last: the directory and the state outlive the other members
  // and the window deleted in the destructor.
  zvl::test::StateFixture fx;
  std::string root;
  ViewerWindows windows;
  zvl::test::FakeDesktop desktop;
  // A shorter name for the desktop's list of started programs. It has to follow desktop, since
  // members are initialized in declaration order.
  std::vector<std::vector<std::string>>& started = desktop.started;
  Store() {
    root = (fx.dir / "Mail").string();
    fs::create_directories(root + "/Inbox");
    auto& s = St();
    s.Cnf[zvl::CnfSec::Retrieval][zvl::CnfRetrieval::MailFolder] = root;
    s.Cnf[zvl::CnfSec::Retrieval][zvl::CnfRetrieval::MailDateFormat] = "yyyy-mm-dd hh:nn";
    s.PData[PD::WorkFolder] = fx.dir.path().string();
    // Each text gets a recognizable value made from its number, so a test can tell which one was
    // used: 515 becomes "L515" and 570 becomes "L570".
    for (int n :
         {470, 480, 508, 510, 511, 512, 513, 514, 515, 516, 517, 519, 520, 523, 524, 558, 570})
      s.LangText[n] = "L" + std::to_string(n);
    s.Windows = &windows;
    s.desktop = &desktop;
  }
  ~Store() {
    // The window goes before the Windows pointer is cleared, so code that runs while it is torn
    // down can still reach the program's windows. Deleting null does nothing, which covers a test
    // that has no window left.
    delete zvl::frmViewer::Window();
    St().Windows = nullptr;
  }
  void Put(const std::string& rel, const std::string& bytes) { fx.dir.Write("Mail/" + rel, bytes); }
  zvl::frmViewer* Open() {
    zvl::ShowViewerWindow();
    return zvl::frmViewer::Window();
  }
  // Finds a row by its file name, because the row number depends on the sort order.
  int Row(zvl::frmViewer* w, const std::string& key) { return w->viewer.FindListItem(key); }
};

}  // namespace

class FrmViewerTest : public QObject {
  Q_OBJECT

 private slots:
  void findWrapsPrintGoesToTheDefaultPrinterAndTheTrashButtonMoves() {
    Store st;
    st.Put("Inbox/A.ML0", Msg("alpha", "Tue, 05 Dec 2023 14:07:09 +0000"));
    st.Put("Inbox/B.ML0", Msg("beta", "Tue, 05 Dec 2023 14:07:09 +0000"));
    zvl::frmViewer* w = st.Open();
    w->viewer.ShowListItem(st.Row(w, "A.ML0"));
    // The typed "BODY" has to match "body" in the message, so the search ignores case.
    st.fx.ui.inputAnswers = {{true, "BODY"}};
    w->Find(0);
    QCOMPARE(w->rtbView->textCursor().selectedText(), QString("body"));
    const int found = w->rtbView->textCursor().selectionStart();
    w->Find(2);  // the only occurrence: the search wraps back to it
    QCOMPARE(w->rtbView->textCursor().selectionStart(), found);
    QCOMPARE(w->FindMode, 0);

    const std::string pdf = (st.fx.dir / "out.pdf").string();
    // This printer writes to the given file, so printing can be checked by the file's size.
    w->printer = zvl::MakeQtPrinter(pdf);
    w->Print();
    QVERIFY(fs::exists(pdf) && fs::file_size(pdf) > 0);

    // The viewer's rows count from 1 and the widget's items from 0, so row i is item i - 1. B.ML0
    // alone gets selected while A.ML0 is the message shown: the trash button must follow the
    // selection.
    for (int i = 1; i <= w->viewer.lstMail.Count(); ++i)
      w->lstMail->topLevelItem(i - 1)->setSelected(w->viewer.lstMail.Row(i).key == "B.ML0");
    w->cmdTrash[0]->click();
    QVERIFY(!fs::exists(st.root + "/Inbox/B.ML0"));
    QVERIFY(fs::exists(st.root + "/Inbox/A.ML0"));
    // Entries are counted instead of looked up by name, so the test does not depend on what the
    // message is called in Trash.
    QCOMPARE(static_cast<int>(std::distance(fs::directory_iterator(st.root + "/Trash"),
                                            fs::directory_iterator())),
             1);
    QCOMPARE(w->lstMail->topLevelItemCount(), 1);
  }

  void firstRunPlacesTheWindowAndF5ShowsIt() {
    Store st;
    int key = 116, shift = 0;  // F5 in any window
    zvl::HandleFunctionKey(key, shift);
    zvl::frmViewer* w = zvl::frmViewer::Window();
    QVERIFY(w && w->isVisible());
    QVERIFY(St().ViewerLoaded);
    // Code outside the window reaches its timer through this pointer.
    QCOMPARE(St().mailstore.tmrUpdate, &w->tmrUpdate);
    // The design sizes are in twips, so the expected pixels are computed for this window and hold
    // at other screen resolutions.
    QCOMPARE(w->width(), zvl::TwipsToPx(w, zvl::kViewerDesignWidth));
    // The "+" marks the column sorted in ascending order; without saved settings that is Subject.
    QCOMPARE(w->lstMail->headerItem()->text(0), QString("      Subject+"));
    QVERIFY(w->mnuViewChoice[0]->isChecked());
    // The minimum size.
    w->resize(50, 50);
    // The window may be enlarged again only after resize has returned, so the width is polled. The
    // height is set in the same step and can then be checked directly.
    QTRY_VERIFY(w->width() >= zvl::TwipsToPx(w, zvl::kViewerMinWidth));
    QVERIFY(w->height() >= zvl::TwipsToPx(w, zvl::kViewerMinHeight));
    // Ctrl+L twice: long list, then the short list again.
    QTest::keyClick(w->lstMail, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(w->mnuViewChoice[1]->isChecked());
    QCOMPARE(St().PData[PD::ViewerShortList], std::string("False"));
    QTest::keyClick(w->lstMail, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(w->mnuViewChoice[0]->isChecked());
    w->close();
    QVERIFY(!St().ViewerLoaded);
    QCOMPARE(St().PData[PD::ViewerWindowState], std::string("0"));
    QVERIFY(!St().PData[PD::ViewerWidth].empty());
  }

  // "&Save Message" with "Raw" on, through the text box, which gives its text back with LF.
  void rawSaveKeepsTheFileAndWritesAnEditInItsOwnCharacterSet() {
    Store st;
    const std::string latin1 =
        "From POP3-Server@host Tue Dec 05 14:07:09 2023\r\nSubject: caf\xE9\r\n"
        "Content-Type: text/plain; charset=ISO-8859-1\r\n\r\nna\xEFve\r\n";
    st.Put("Inbox/A.ML0", latin1);
    // Set before Open, so the first message is already shown raw with its headers. The text box
    // must be editable in this state.
    St().PData[PD::ViewerOriginalHeaders] = St().PData[PD::ViewerOriginalRaw] = "1";
    zvl::frmViewer* w = st.Open();
    w->viewer.ShowListItem(st.Row(w, "A.ML0"));
    QVERIFY(!w->rtbView->isReadOnly());
    const std::string file = st.root + "/Inbox/A.ML0";
    QTest::keyClick(w->lstMail, Qt::Key_S, Qt::ControlModifier);
    // Nothing was edited, so the file must stay the same byte for byte, including its CRLF line
    // ends and the single bytes E9 and EF.
    QCOMPARE(st.fx.dir.Read("Mail/Inbox/A.ML0"), latin1);
    w->rtbView->moveCursor(QTextCursor::End);
    w->rtbView->insertPlainText(QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
    w->mnuSave[0]->trigger();
    // The typed text is five bytes in UTF-8 but must reach the file as three, E9 74 E9, because
    // the message declares ISO-8859-1. The untouched part keeps its bytes.
    QCOMPARE(st.fx.dir.Read("Mail/Inbox/A.ML0"), latin1 + "\xE9t\xE9");
    QVERIFY(fs::exists(file));
  }

  void f1OpensTheManualAtTheViewersPage() {
    Store st;
    zvl::test::FakeStatsBrowser web(&st.fx.clock);
    St().statsBrowser = &web;
    st.fx.dir.Write("ZVLH2-en.htm", "<html></html>");
    St().PData[PD::LanguageCode] = "en";
    zvl::frmViewer* w = st.Open();
    QTest::keyClick(w->lstMail, Qt::Key_F1);
    // The page name carries the language code set above, and the part after "#" is the place
    // within the page. The fake keeps the requested address in its timer's Tag, so no page has to
    // load.
    QCOMPARE(web.tmrLoad.Tag, (st.fx.dir / "ZVLH2-en.htm").string() + "#ViewMail");
  }

  // The list's columns keep their shares of the list as the window grows and shrinks; a column
  // the user resizes keeps its new share.
  void listColumnsWidenWithTheWindow() {
    Store st;
    zvl::frmViewer* w = st.Open();
    auto total = [w] {
      int sum = 0;
      for (int i = 0; i < 5; ++i) sum += w->lstMail->columnWidth(i);
      return sum;
    };
    // The width left for columns: the list without its frame on both sides and without the space
    // of a vertical scroll bar, taken off whether or not one is visible.
    auto room = [w] {
      return w->lstMail->width() - 2 * w->lstMail->frameWidth() -
             w->lstMail->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w->lstMail);
    };
    // Shares are rounded to whole pixels, so the five columns together may miss the available
    // width by a few pixels.
    QTRY_VERIFY(std::abs(total() - room()) <= 5);  // a new user's narrow columns fill the list
    const int subject = w->lstMail->columnWidth(0);
    w->resize(w->width() + 400, w->height());
    QTRY_VERIFY(w->lstMail->columnWidth(0) > subject);
    QVERIFY(std::abs(total() - room()) <= 5);
    w->lstMail->setColumnWidth(1, w->lstMail->columnWidth(1) / 2);
    // The share is measured from the width the column really got, not from the half that was asked
    // for, so rounding does not enter the comparison.
    const double senderShare = double(w->lstMail->columnWidth(1)) / room();
    w->resize(w->width() - 300, w->height());
    // Compared as a share, not in pixels: 0.02 of a list with 600 pixels of room allows 12 pixels
    // of drift.
    QTRY_VERIFY(std::abs(double(w->lstMail->columnWidth(1)) / room() - senderShare) < 0.02);
  }

  // The program's unload closes the viewer: its unload saves the shown folder's index with the
  // marks taken from the new-message list, and its placement.
  void closingThroughTheProgramRunsTheViewersUnload() {
    Store st;
    st.Put("Inbox/A.ML0", Msg("alpha", "Tue, 05 Dec 2023 14:07:09 +0000"));
    st.Put("Inbox/ZVL2NEW.IDX", st.root + "/Inbox/A.ML0\r\n");
    st.Open();
    // Opening the folder reads the new-message list and removes it. From here until the index is
    // saved, the mark exists only in the viewer.
    QVERIFY(!fs::exists(st.root + "/Inbox/ZVL2NEW.IDX"));
    zvl::CloseViewerWindow();
    QVERIFY(!St().ViewerLoaded);
    const std::string index = st.fx.dir.Read("Mail/Inbox/ZVL2Mail.IDX");
    QVERIFY(index.find("\r\n 1 \r\n") != std::string::npos);  // one new entry kept
    QCOMPARE(St().PData[PD::ViewerWindowState], std::string("0"));
    QVERIFY(!St().PData[PD::ViewerColumnWidthFirst].empty());
    zvl::CloseViewerWindow();  // not loaded: nothing
  }

  void inboxRunsTheFirstLetterOnly() {
    Store st;
    zvl::frmViewer* w = st.Open();
    // Made after the window has built its tree, so the folder can be listed only if the tree is
    // built again.
    fs::create_directories(st.root + "/Later");
    // The Tag holds one letter for each piece of work. Both Tags in this test have two letters,
    // and the checks look for the effect of the second one.
    w->tmrUpdate.Tag = "FD";
    w->tmrUpdate.SetEnabled(true);
    // The clock moves by hand, so the timer fires within this call and the test does not really
    // wait.
    st.fx.clock.AdvanceMs(300);
    QVERIFY(w->tmrUpdate.Tag.empty());
    QVERIFY(!w->tmrUpdate.Enabled());
    bool listed = false;
    for (const auto& node : w->viewer.trvFolder.nodes) listed = listed || node.text == "Later";
    QVERIFY(listed);  // "D" rebuilt the tree
    const std::string other = (st.fx.dir / "Other").string();
    fs::create_directories(other + "/Inbox");
    // Changing the setting alone does not move the viewer: it keeps its old root until the work
    // below runs.
    St().Cnf[zvl::CnfSec::Retrieval][zvl::CnfRetrieval::MailFolder] = other;
    w->tmrUpdate.Tag = "DR";
    w->tmrUpdate.SetEnabled(true);
    st.fx.clock.AdvanceMs(300);
    QCOMPARE(w->viewer.MailRoot, other);  // "R": the default inbox of the new root
  }

  void sortsBySentKeepingTheShownRow() {
    Store st;
    st.Put("Inbox/A.ML0", Msg("late", "Tue, 05 Dec 2023 14:07:09 +0000"));
    st.Put("Inbox/B.ML0", Msg("early", "Mon, 04 Dec 2023 10:00:00 +0000"));
    st.Put("Inbox/C.ML0", Msg("middle", "Mon, 04 Dec 2023 12:00:00 +0000"));
    zvl::frmViewer* w = st.Open();
    // The list starts sorted by subject as early, late, middle, so this message is in row 3.
    // Sorted by date it is in row 2 in either direction, and ShownItemIndex must follow it there.
    w->viewer.ShowListItem(st.Row(w, "C.ML0"));
    // ColumnClick counts columns from 1 and the header from 0, so 3 here is header text 2.
    w->ColumnClick(3);
    QCOMPARE(w->lstMail->headerItem()->text(2), QString("Sent+"));
    QCOMPARE(w->lstMail->headerItem()->text(0), QString("      Subject"));
    QCOMPARE(w->lstMail->topLevelItem(0)->text(0), QString("early"));
    QCOMPARE(w->viewer.ShownItemIndex, 2);
    w->ColumnClick(3);
    QCOMPARE(w->lstMail->headerItem()->text(2), QString("Sent-"));
    QCOMPARE(w->lstMail->topLevelItem(0)->text(0), QString("late"));
    QCOMPARE(w->viewer.ShownItemIndex, 2);
    QCOMPARE(w->lstMail->currentItem()->text(0), QString("middle"));
    w->close();
    // The saved column number differs from both numberings used above: the column clicked as 3 is
    // stored as "5". The order is "1" after the second click, which made it descending.
    QCOMPARE(St().PData[PD::ViewerSortColumn], std::string("5"));
    QCOMPARE(St().PData[PD::ViewerSortOrder], std::string("1"));
  }

  void tabsDecryptNowSwitchesAndReplyMode() {
    Store st;
    st.Put("Inbox/A.ML0", Msg("orig", "Tue, 05 Dec 2023 14:07:09 +0000", "X-Extra: 1\r\n"));
    // The shared name A ties this decrypted file to the original A.ML0, and the tabs switch
    // between the two.
    st.Put("Inbox/A.ML1",
           "From TAGTAGTAG1.1&1@ZVL2.Decrypt Tue Dec 05 14:07:09 2023\r\nSubject: "
           "dec\r\n\r\nplain\r\n");
    st.Put("Inbox/B.ML0", Msg("undecrypted", "Tue, 05 Dec 2023 14:07:09 +0000"));
    zvl::frmViewer* w = st.Open();
    auto& d = w->display;
    // An ".ML1" row opens on the Decrypted tab.
    w->viewer.ShowListItem(st.Row(w, "A.ML1"));
    QCOMPARE(w->tabView->currentIndex(), 1);
    QVERIFY(w->rtbView->toPlainText().contains("plain"));
    // "L515" is the text set by Store, and TAGTAGTAG1 comes from the message's first line, where
    // it stands before the dot.
    QCOMPARE(w->lblView->text(), QString("L515: TAGTAGTAG1  [1 Conv]  [PK]"));
    // Tab 1 shows the ".ML0"; Raw ticks and locks Headers; off again, Headers comes back off.
    w->tabView->setCurrentIndex(0);
    QVERIFY(w->rtbView->toPlainText().contains("body orig"));
    QVERIFY(!w->rtbView->toPlainText().contains("X-Extra"));
    // Box 1 is Raw and box 0 is Headers. Raw shows the file as it is, headers included, so Headers
    // cannot be turned off while Raw is on.
    w->chkView[1]->click();
    QVERIFY(w->chkView[0]->isChecked());
    QVERIFY(!w->chkView[0]->isEnabled());
    QVERIFY(w->rtbView->toPlainText().contains("X-Extra: 1"));
    QCOMPARE(St().PData[PD::ViewerOriginalRaw], std::string("1"));
    w->chkView[1]->click();
    QVERIFY(!w->chkView[0]->isChecked());
    QVERIFY(w->chkView[0]->isEnabled());
    // The reply mode: first use counts as reply; a click flips it.
    QCOMPARE(w->lblReply->text(), QString("Reply via:"));
    QCOMPARE(St().PData[PD::ViewerOriginalReplyMode], std::string("True"));
    QTest::mouseClick(w->lblReply, Qt::LeftButton);
    QCOMPARE(w->lblReply->text(), QString("Followup via:"));
    QCOMPARE(St().PData[PD::ViewerOriginalReplyMode], std::string("False"));
    // "Decrypt &Now" on tab 2 of a message without its decrypted file, not while it waits.
    w->viewer.ShowListItem(st.Row(w, "B.ML0"));
    w->tabView->setCurrentIndex(1);
    QVERIFY(d.decryptNowVisible);
    QVERIFY(!w->cmdDecrypt->isHidden());
    // The queued path is written in lower case while the file is B.ML0, so the check for a waiting
    // message has to ignore case. The queue and its count are separate values and must be set
    // together.
    St().DecryptQueue = {st.root + "/Inbox/b.ml0"};
    St().DecryptQueueCount = 1;
    // Selecting the tab that is already current changes nothing, so the test leaves it and comes
    // back to have the button decided again.
    w->tabView->setCurrentIndex(0);
    w->tabView->setCurrentIndex(1);
    QVERIFY(!d.decryptNowVisible);
  }

  void infoTabWaitsForTheRegistryAndTheInboxWaitsForIt() {
    Store st;
    St().Nyms[0][0] = "me@nym.example.net";
    // The Info page finds this block by the tag in the message's first line. It may show the tag
    // and chain lines, but not the passphrase line that follows them.
    St().Nyms[0][1] =
        "---block  me@nym.example.net\r\n\tTag:     TAGTAGTAG1  #3\r\n\tCreated: 1 Jan 2024\r\n"
        "\tChain:   alpha|beta\r\nsecretpass\r\n---endblock\r\n";
    st.Put("Inbox/A.ML1",
           "From TAGTAGTAG1.1&2@ZVL2.Decrypt Tue Dec 05 14:07:09 2023\r\nSubject: "
           "dec\r\n\r\nplain\r\n");
    zvl::frmViewer* w = st.Open();
    w->viewer.ShowListItem(st.Row(w, "A.ML1"));
    // The registry is held by someone else; a list refresh arrives meanwhile.
    St().nym.NymRegistryLock = true;
    w->tmrUpdate.Tag = "F";
    w->tmrUpdate.SetEnabled(true);
    std::string tagWhenReleased;
    // Plays the other holder of the lock. It notes the Tag at the moment of release, turns itself
    // off so that it fires once, and ends the wait that the Info page is in.
    zvl::Timer release(&st.fx.clock, [&] {
      tagWhenReleased = w->tmrUpdate.Tag;
      St().nym.NymRegistryLock = false;
      release.SetEnabled(false);
    });
    release.SetInterval(1000);
    release.SetEnabled(true);
    // This call returns only after the lock is free: the page waits while the clock runs on to the
    // release at 1000 ms. The list refresh falls due well before that, so a Tag still reading "F"
    // shows that it was held back.
    w->tabView->setCurrentIndex(2);
    QCOMPARE(tagWhenReleased, std::string("F"));  // held while the Info page waited
    const QString info = w->rtbView->toPlainText();
    QVERIFY(info.contains("\tTag:     TAGTAGTAG1  #3"));
    QVERIFY(info.contains("\tChain:   alpha|beta"));
    QVERIFY(!info.contains("secretpass"));
    QVERIFY(info.contains("2  [L570]"));
    QCOMPARE(w->rtbView->textCursor().selectedText(),
             QString::fromStdString(st.root + "/Inbox/A.ML1"));
    // The page must leave the lock free after reading, or later users of the registry would wait
    // in turn.
    QVERIFY(!St().nym.NymRegistryLock);
    st.fx.clock.AdvanceMs(300);
    QVERIFY(w->tmrUpdate.Tag.empty());  // and ran after it
  }

  void attachmentNamedOutsideTheFolderIsSavedInsideAndAskedBeforeOpening() {
    Store st;
    st.Put(
        "Inbox/A.ML0",
        "From POP3-Server@host Tue Dec 05 14:07:09 2023\r\nSubject: att\r\nFrom: a@b.org\r\n"
        "Content-Type: multipart/mixed; boundary=b1\r\n\r\n--b1\r\nContent-Type: text/plain\r\n\r\n"
        "see attached\r\n--b1\r\nContent-Type: application/x-sh; name=\"../../x.sh\"\r\n"
        "Content-Transfer-Encoding: 7bit\r\n\r\n"
        "#!/bin/sh\r\necho hi\r\n--b1--\r\n");
    zvl::frmViewer* w = st.Open();
    w->viewer.ShowListItem(st.Row(w, "A.ML0"));
    // The attachment adds a fourth tab to the three a plain message has.
    QCOMPARE(w->tabView->count(), 4);
    w->tabView->setCurrentIndex(3);
    QVERIFY(!w->fraView[1]->isHidden());
    QCOMPARE(w->lstAttach->topLevelItem(0)->text(0), QString("../../x.sh"));
    // Both answers are queued first, because the file prompt and the question about opening come
    // up inside the click.
    st.fx.ui.fileAnswers.push_back((st.fx.dir / "x.sh").string());
    st.fx.ui.msgBoxAnswers.push_back(7);  // No: do not open it
    w->cmdAttach[1]->click();
    // The list shows the name as it was sent, but the save prompt offers only its last part:
    // "../../x.sh" becomes "x.sh", so the suggestion cannot lead out of the chosen folder.
    QCOMPARE(st.fx.ui.asked.at(0).text, std::string("x.sh"));
    QVERIFY(fs::exists(st.fx.dir / "x.sh"));
    QCOMPARE(st.fx.ui.Count("MsgBox"), 1);
    // After "No" the file stays saved but no program is started for it.
    QVERIFY(st.started.empty());
    // Runs only when the variable is set, and saves a picture of the window under the path it
    // holds.
    if (qEnvironmentVariableIsSet("ZVL_VIEWER_SHOT")) {
      w->tabView->setCurrentIndex(0);
      w->grab().save(qEnvironmentVariable("ZVL_VIEWER_SHOT"));
    }
  }
};

QTEST_MAIN(FrmViewerTest)
#include "qt_frm_viewer.moc"
