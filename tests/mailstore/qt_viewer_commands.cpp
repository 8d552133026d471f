// The viewer's Tools menu and the controls that hand the shown message on, through the window.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>

#include "core/cnf_cells.h"
#include "core/pdata_cells.h"
#include "core/state.h"
#include "core/window_commands.h"
#include "core/window_menus.h"
#include "mailstore/frm_viewer.h"
#include "mailstore/qt_folder_tree.h"
#include "support/fake_program_windows.h"
#include "support/state_fixture.h"

using zvl::St;
namespace fs = std::filesystem;
namespace PD = zvl::PD;

namespace {

const char kMessage[] =
    "From POP3-Server@host Tue Dec 05 14:07:09 2023\r\nSubject: hello\r\nFrom: a@b.org\r\n"
    "Date: Tue, 05 Dec 2023 14:07:09 +0000\r\n\r\nbody\r\n";

// Holds one message and one reply template, with fake program windows. The viewer is the real one,
// as Open calls it directly and not through the Windows pointer.
struct Store {
  zvl::test::StateFixture fx;
  std::string root;
  zvl::test::FakeProgramWindows windows;
  Store() {
    root = (fx.dir / "Mail").string();
    fs::create_directories(root + "/Inbox");
    auto& s = St();
    s.Cnf[zvl::CnfSec::Retrieval][zvl::CnfRetrieval::MailFolder] = root;
    s.Cnf[zvl::CnfSec::Retrieval][zvl::CnfRetrieval::BooksFolder] = (fx.dir / "Books").string();
    s.PData[PD::WorkFolder] = fx.dir.path().string();
    fx.dir.Write("Mail/Inbox/A.ML0", kMessage);
    fx.dir.Write("Books/Answer.TBK", "template");
    s.Windows = &windows;
  }
  ~Store() {
    // The window is deleted while Windows still points at the fake, so its teardown can use it.
    delete zvl::frmViewer::Window();
    St().Windows = nullptr;
  }
  // Also shows A.ML0, because the commands tested here act on the message shown.
  zvl::frmViewer* Open() {
    zvl::ShowViewerWindow();
    auto* w = zvl::frmViewer::Window();
    w->viewer.ShowListItem(w->viewer.FindListItem("A.ML0"));
    return w;
  }
};

// The menu bar's action with that text, in any submenu.
QAction* Action(QWidget* menuOwner, const QString& text) {
  // Compares the full text including each "&", so a moved mnemonic counts as not found. The first
  // match wins, and null means no match, so callers check before they use the result.
  for (QMenu* m : menuOwner->findChildren<QMenu*>())
    for (QAction* a : m->actions())
      if (a->text() == text) return a;
  return nullptr;
}

}  // namespace

class ViewerCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void toolsMenuAsksTheSchedulerAndTogglesDiagnosticMode() {
    Store st;
    zvl::frmViewer* w = st.Open();
    QAction* check = Action(w, "Check Email And Ne&ws");
    QVERIFY(check);
    QCOMPARE(check->shortcut(), QKeySequence("Ctrl+W"));
    check->trigger();
    // The command only leaves a request for the scheduler. Nothing is fetched here, so the count
    // itself is the result.
    QCOMPARE(St().JobRequested[4], 1);
    QVERIFY(St().incoming.ForceNewsRetrieval);
    QAction* diagnostic = Action(w, "&Diagnostic Mode");
    QVERIFY(diagnostic && !diagnostic->isChecked());
    diagnostic->trigger();
    QVERIFY(diagnostic->isChecked());
    QCOMPARE(St().PData[PD::DecryptDiagnosticMode], std::string("True"));
    QTest::mouseClick(w->lblStat[1], Qt::LeftButton);
    QCOMPARE(St().JobRequested[5], 1);
  }

  void decryptNowQueuesTheShownMessage() {
    Store st;
    zvl::frmViewer* w = st.Open();
    // A.ML0 has no decrypted file next to it, which is why this tab offers the button.
    w->tabView->setCurrentIndex(1);
    QVERIFY(!w->cmdDecrypt->isHidden());
    w->cmdDecrypt->click();
    QCOMPARE(St().DecryptQueueCount, 1);
    QCOMPARE(St().DecryptQueue[0], st.root + "/Inbox/A.ML0");
    QCOMPARE(St().JobRequested[6], 1);
    // A message that is already waiting is not offered again, so a second click cannot queue it
    // twice.
    QVERIFY(w->cmdDecrypt->isHidden());
  }

  // A folder name with "&" or of more than 30 characters: the item moves into that folder, not
  // into one rebuilt from the caption.
  void moveToTakesEachFoldersOwnPath() {
    Store st;
    // Each round of the loop moves one message, so two folders need two messages, and the list
    // ends up empty.
    st.fx.dir.Write("Mail/Inbox/B.ML0", kMessage);
    const std::string longName = "A folder name that is longer than thirty characters";
    for (const std::string& f : {std::string("R&D"), longName})
      fs::create_directories(st.root + "/" + f);
    zvl::frmViewer* w = st.Open();
    QMenu* moveTo = nullptr;
    for (QMenu* m : w->findChildren<QMenu*>())
      if (m->title() == "&Move To") moveTo = m;
    QVERIFY(moveTo);
    // The leading "&" marks the shortcut letter and an "&" of the name is doubled, so "R&D"
    // becomes "&R&&D". The long name is cut to its first 30 characters, which end at the "t" of
    // "than".
    const std::pair<QString, std::string> items[] = {{"&R&&D", "R&D"},
                                                     {"&A folder name that is longer t", longName}};
    for (const auto& [caption, folder] : items) {
      // The menu is never opened on screen, so the signal is sent by hand to have its folder items
      // brought up to date.
      emit moveTo->aboutToShow();
      QAction* item = nullptr;
      // Compared without any "&", so an item with wrong escaping is still found and then fails the
      // exact caption check below.
      for (QAction* a : moveTo->actions())
        if (QString(a->text()).remove('&') == QString(caption).remove('&')) item = a;
      QVERIFY2(item, qPrintable(caption));
      // Row 0 is right in both rounds, because the message moved before has left the list.
      w->lstMail->topLevelItem(0)->setSelected(true);
      item->trigger();
      const int moved = static_cast<int>(
          std::distance(fs::directory_iterator(st.root + "/" + folder), fs::directory_iterator()));
      QCOMPARE(moved, 1);
      QCOMPARE(item->text(), caption);  // an "&" of the name shows as itself
    }
    QVERIFY(!fs::exists(st.root + "/RD"));
    QVERIFY(!fs::exists(st.root + "/A folder name that is longer t"));
    QCOMPARE(w->lstMail->topLevelItemCount(), 0);
  }

  // The Folder menu of the menu bar is the tree's right-click menu; it holds each folder
  // command once, and each of them works.
  void folderMenuHoldsEachFolderCommandOnceAndRunsIt() {
    Store st;
    zvl::frmViewer* w = st.Open();
    QMenu* folder = nullptr;
    for (QAction* top : w->menuBar()->actions())
      if (top->text() == "F&older") folder = top->menu();
    // The same menu object is expected, not a copy, so its items and their state cannot differ
    // between the two places.
    QCOMPARE(folder, w->trvFolder->mnuFolder);
    QStringList captions;
    for (QAction* a : folder->actions())
      if (!a->isSeparator()) captions << a->text();
    QCOMPARE(captions, QStringList({"Re&fresh", "&Rebuild Index", "&New Folder", "&Rename Folder",
                                    "&Delete Folder"}));
    auto shown = [w](const QString& name) {
      return !w->trvFolder->findItems(name, Qt::MatchExactly | Qt::MatchRecursive).isEmpty();
    };
    // The answers are used in order: New Folder takes "Made" and Rename Folder takes "Renamed".
    st.fx.ui.inputAnswers = {{true, "Made"}, {true, "Renamed"}};
    w->trvFolder->mnuNewFolder->trigger();
    QVERIFY(fs::is_directory(st.root + "/Made"));
    QVERIFY(shown("Made"));
    // Sends the tree's signal directly, so the folder need not be visible or scrolled into view as
    // for a real mouse click.
    auto clickFolder = [w](const QString& name) {
      auto found = w->trvFolder->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
      QVERIFY(!found.isEmpty());
      emit w->trvFolder->itemClicked(found.first(), 0);
    };
    // Rename and delete act on the current folder, and the new folder is clicked first to make it
    // that.
    clickFolder("Made");
    QCOMPARE(St().mailstore.CurrentMailFolder, st.root + "/Made");
    w->trvFolder->mnuRenameFolder->trigger();
    QVERIFY(fs::is_directory(st.root + "/Renamed"));
    QVERIFY(!fs::exists(st.root + "/Made"));
    QVERIFY(shown("Renamed") && !shown("Made"));
    clickFolder("Renamed");
    w->trvFolder->mnuDeleteFolder->trigger();
    QVERIFY(!fs::exists(st.root + "/Renamed"));
    QVERIFY(!shown("Renamed"));
    // Deleting the current folder must not leave the viewer pointing at a missing path; it goes
    // back to the Inbox.
    QCOMPARE(St().mailstore.CurrentMailFolder, st.root + "/Inbox");
  }

  void replyViaTypedNameAndEnterSendsTheReplyCommand() {
    Store st;
    // Stands for an open book in slot 1, which is where the reply command is delivered. The path
    // and the window of a slot belong together, so both are set.
    zvl::DocumentInbox inbox(St().timers, 0, 1);
    St().BookWindows[1] = &inbox;
    St().BookPaths[1] = "/books/open.BK";
    zvl::frmViewer* w = st.Open();
    // The rebuild changes the viewer's own data; Sync then brings the widgets, the reply box among
    // them, in line with it.
    w->viewer.BuildFolderTree(w->viewer.MailRoot, false);
    w->Sync();
    QCOMPARE(w->cboReply->count(), 2);  // the template and "-- Cancel --"
    // Typed in lower case and without the extension, yet it must find Answer.TBK.
    w->cboReply->setEditText("answer");
    QTest::keyClick(w->cboReply->lineEdit(), Qt::Key_Return);
    // The command travels as letters in the Tag of the book's timer, with the template's full path
    // next to it.
    QCOMPARE(inbox.tmrReload.Tag, std::string("LY"));
    QCOMPARE(inbox.cboNymTag, (st.fx.dir / "Books/Answer.TBK").string());
    QVERIFY(w->cboReply->currentText().isEmpty());
    // The inbox is a local object and is gone before Store deletes the window, so the shared
    // pointer has to be cleared here.
    St().BookWindows[1] = nullptr;
  }
};

QTEST_MAIN(ViewerCommandsTest)
#include "qt_viewer_commands.moc"
