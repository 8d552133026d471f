/*
 * Drives the real main window with Qt Test and checks both directions: changes to the shared model
 * must show in the widgets, and clicks, keys and menu items must reach the model, the stored cells
 * or the disk. A test usually restores the model from the cells, builds frmMain on it, shows it
 * with ShowPlaced and waits until it is exposed before it looks at geometry or focus.
 * SaveMainWindow then writes the window's state back to the cells. The windows are locals of the
 * test, so they are gone before cleanup drops the fixture they depend on.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>
#include <QtTest>

#include <fstream>

#include "core/main_window.h"
#include "core/program_data.h"
#include "core/state.h"
#include "mainwin/explorer_tree.h"
#include "mainwin/frm_main.h"
#include "mainwin/main_layout.h"
#include "mainwin/main_menus.h"
#include "mainwin/queue_list.h"
#include "platform/ui.h"
#include "support/state_fixture.h"

using namespace zvl;

class FrmMainTest : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls this before each test slot and cleanup after it. The ampersand marks a mnemonic,
  // and the tests expect the tab caption without it.
  void init() {
    fx = std::make_unique<test::StateFixture>();
    St().LangText[LangId::QueueTab] = "&Queue";
    LoadMainWindowModel();
  }
  // Dropping the fixture here ends the old one before init builds the next; assignment in init
  // alone would construct the new fixture while the old one still lived.
  void cleanup() { fx.reset(); }

  void showsTheModelAndForwardsClicks() {
    auto& m = *St().main;
    RestoreMainWindowFirst();
    RefreshMainLists("");
    frmMain w(m);
    w.ShowPlaced();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.lstQ->columnCount(), 11);
    // The asterisk marks the column the list is sorted by; here that is the profile.
    QCOMPARE(w.lstQ->headerItem()->text(0), QString("Profile*"));
    QVERIFY(w.lstQ->isColumnHidden(9));

    LogEvent("first entry", 4, false, true);
    QVERIFY(w.txtLog->toPlainText().contains("first entry"));
    QVERIFY(w.PictureError->isVisible());

    QVERIFY(!w.chkSend->isChecked());
    // One click must set the model's switch, star the tab caption and request job 1.
    w.chkSend->click();
    QCOMPARE(m.chkSend, 1);
    QCOMPARE(w.tabMain->tabText(1), QString("Queue*"));
    QCOMPARE(St().JobRequested[1], 1);
  }

  void queueTabListsTheFolderAndNormalisesTheLatencyBoxes() {
    auto& m = *St().main;
    const auto queue = fx->dir.path() / "Queue";
    std::filesystem::create_directories(queue);
    St().Cnf[0][1] = queue.string();
    // A queue entry is a pair of files with one stem: .Q0 holds the header lines and .Q1 the
    // content. The row takes "Home" and the bare name "x.BK" from the first, the size from the
    // second (3000 bytes read "3k") and the stem in column 7.
    for (const char* name : {"AAAA0001", "BBBB0001"}) {
      std::ofstream(queue / (std::string(name) + ".Q0"))
          << "ZVL2_QMAIL\r\n#2020-01-01 10:00:00#\r\nHome\r\n/b/x.BK\r\n\r\nTo: bob@x.org\r\n";
      std::ofstream(queue / (std::string(name) + ".Q1")) << std::string(3000, 'x');
    }
    St().PData[120] = "";
    St().PData[8] = "";
    RestoreMainWindowFirst();
    m.chkRLatent = 1;
    ClickRLatent();
    frmMain w(m);
    w.ShowPlaced();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The two files are already on the disk, but the caption has no count until RefreshQueue reads
    // the folder.
    QCOMPARE(w.tabMain->tabText(1), QString("Queue"));
    RefreshQueue();
    QCOMPARE(w.lstQ->topLevelItemCount(), 2);
    QCOMPARE(w.tabMain->tabText(1), QString("Queue [2]"));
    QCOMPARE(w.lstQ->topLevelItem(0)->text(0), QString("Home"));
    QCOMPARE(w.lstQ->topLevelItem(0)->text(1), QString("x.BK"));
    QCOMPARE(w.lstQ->topLevelItem(0)->text(5), QString("3k"));
    QCOMPARE(w.lstQ->topLevelItem(1)->text(7), QString("BBBB0001"));

    w.tabMain->setCurrentIndex(1);
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.txtRLatent[1]->setFocus();
    QTRY_VERIFY(w.txtRLatent[1]->hasFocus());
    QTest::keyClicks(w.txtRLatent[1], "2");
    QTest::keyClicks(w.txtRLatent[0], "3:7");
    // The texts are put in order when a box loses the focus, not while typing. "3:7" exceeds the
    // "2" in the other box, so both end as 2:00.
    w.chkROrder->setFocus();  // the upper box loses the focus
    QTRY_COMPARE(w.txtRLatent[0]->text(), QString("2:00"));
    QCOMPARE(w.txtRLatent[1]->text(), QString("2:00"));
  }

  void queueMenuDeletesTheSelectionAndTheSizeHeaderSortsByValue() {
    auto& m = *St().main;
    const auto queue = fx->dir.path() / "Queue";
    std::filesystem::create_directories(queue);
    St().Cnf[0][1] = queue.string();
    // The sizes tell a sort by value from a sort by text: by value they run 5, 9, 10, 1000,
    // whereas as text 10 and 1000 would come before 5 and 9.
    const std::pair<const char*, int> pairs[] = {
        {"AAAA0001", 1000}, {"BBBB0001", 9}, {"CCCC0001", 10}, {"DDDD0001", 5}};
    for (const auto& [name, size] : pairs) {
      std::ofstream(queue / (std::string(name) + ".Q0"))
          << "ZVL2_QMAIL\r\n#2020-01-01 10:00:00#\r\nHome\r\nbook\r\n\r\nTo: bob@x.org\r\n";
      std::ofstream(queue / (std::string(name) + ".Q1")) << std::string(size, 'x');
    }
    RestoreMainWindowFirst();
    frmMain w(m);
    w.ShowPlaced();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.tabMain->setCurrentIndex(1);
    RefreshQueue();
    QCOMPARE(w.lstQ->topLevelItemCount(), 4);

    auto* header = w.lstQ->header();
    // A header receives its mouse events in its viewport, so the click goes there, four pixels
    // inside the left edge of column 5.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(5) + 4, header->height() / 2));
    QTRY_COMPARE(w.lstQ->headerItem()->text(5), QString("Size*"));
    QStringList order;
    for (int i = 0; i < 4; ++i) order << w.lstQ->topLevelItem(i)->text(7);
    QCOMPARE(order, QStringList({"DDDD0001", "BBBB0001", "CCCC0001", "AAAA0001"}));

    // After the sort the first three rows are the entries of 5, 9 and 10 bytes, so AAAA0001 must
    // be the one left.
    for (int i = 0; i < 3; ++i) w.lstQ->topLevelItem(i)->setSelected(true);
    // The answer is queued first because the question comes up while trigger() is still running.
    fx->ui.msgBoxAnswers = {mb::OK};
    w.mnuMultiQue[1]->trigger();
    QCOMPARE(w.lstQ->topLevelItemCount(), 1);
    QCOMPARE(w.lstQ->topLevelItem(0)->text(7), QString("AAAA0001"));
    // The files must be gone as well; a row missing from the list would not prove that.
    for (const char* gone : {"BBBB0001", "CCCC0001", "DDDD0001"})
      QVERIFY(!std::filesystem::exists(queue / (std::string(gone) + ".Q0")));
  }

  void autoFunctionsAndDummyPreviewSurviveARestart() {
    St().PData[170] = "False";
    St().PData[121] = "False";
    {
      // The inner block is the first run of the program: its window is destroyed at the end,
      // before the second run begins.
      RestoreMainWindowFirst();
      frmMain w(*St().main);
      w.ShowPlaced();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      QVERIFY(!w.mnuSuspendAuto->isChecked());
      w.mnuSuspendAuto->trigger();
      w.mnuPrevDumm->trigger();
      QVERIFY(w.mnuSuspendAuto->isChecked());
      // Two items were triggered, yet one box is expected, the one for the dummy preview.
      QCOMPARE(fx->ui.Count("MsgBox"), 1);  // what previewing dummies means
      SaveMainWindow();
      // An empty string is the result expected of a save that worked.
      QCOMPARE(SaveProgramData(), std::string());
    }
    // With the cells emptied, the two check marks can come back only through what SaveProgramData
    // stored.
    St().PData = {};
    LoadProgramData();
    LoadMainWindowModel();
    RestoreMainWindowFirst();
    frmMain w(*St().main);
    w.ShowPlaced();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.mnuSuspendAuto->isChecked());
    QVERIFY(w.mnuPrevDumm->isChecked());
  }

  void placementRoundTripsInTwips() {
    auto& P = St().PData;
    StorePlacement();
    {
      frmMain w(*St().main);
      w.ShowPlaced();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      // There are 1440 twips to the inch, so at 96 dots per inch 9000 twips are 600 pixels.
      QCOMPARE(w.width(), 9000 * w.logicalDpiX() / 1440);
      SaveMainWindow();
    }
    // Numbers are stored with a leading space in the place of the sign, so the comparison includes
    // it.
    QCOMPARE(P[3], std::string(" 9000"));
    QCOMPARE(P[4], std::string(" 7200"));
    QCOMPARE(P[5], std::string(" 0"));
  }

  void aPositionOffEveryScreenComesBack() {
    // At 96 dots per inch this is 600000 pixels, far beyond any screen; the test asks for less
    // than 10000 and leaves the exact place open.
    St().PData[PD::MainLeft] = " 9000000";
    St().PData[PD::MainTop] = " 9000000";
    RestoreMainWindowFirst();
    frmMain w(*St().main);
    w.ShowPlaced();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.x() < 10000 && w.y() < 10000);
  }

  void closingMaximizedKeepsTheNormalPlacement() {
    auto& P = St().PData;
    StorePlacement();
    frmMain w(*St().main);
    w.ShowPlaced();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.showMaximized();
    // The model learns of the new state through the window's events, so the save has to wait until
    // it has arrived.
    QTRY_COMPARE(St().main->WindowState, 2);
    SaveMainWindow();
    // The width stays that of the normal window while cell 5 records 2 for maximized; storing the
    // maximized size would lose the size to return to.
    QCOMPARE(P[3], std::string(" 9000"));
    QCOMPARE(P[5], std::string(" 2"));
  }

  void theLogShowsItsNewestLine() {
    RestoreMainWindowFirst();
    frmMain w(*St().main);
    w.ShowPlaced();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The entries arrive while the Explore tab is on top, so the log must be at its end once it is
    // shown on its own tab. 300 lines are meant to overflow the view.
    for (int i = 0; i < 300; ++i) LogEvent("entry " + std::to_string(i), 4, false, false);
    w.tabMain->setCurrentIndex(2);
    QTRY_VERIFY(w.txtLog->isVisible());
    // Without a range to scroll, value and maximum would both be 0 and the next check would prove
    // nothing.
    QVERIFY(w.txtLog->verticalScrollBar()->maximum() > 0);
    QCOMPARE(w.txtLog->verticalScrollBar()->value(), w.txtLog->verticalScrollBar()->maximum());
    QVERIFY(w.txtLog->textCursor().atEnd());

    // A repaint for anything else leaves the log and the user's selection alone.
    w.txtLog->selectAll();
    SetStatus("busy", "");
    QVERIFY(w.txtLog->textCursor().hasSelection());
  }

  void typedComboTextsSurviveRefreshesAndAreSaved() {
    RestoreMainWindowFirst();
    RefreshMainLists("");
    RestoreMainWindowSecond();
    frmMain w(*St().main);
    w.ShowPlaced();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The pattern box may already hold a text, and typed keys would be added to it.
    w.cboPattern[0]->lineEdit()->clear();
    QTest::keyClicks(w.cboPattern[0]->lineEdit(), "Mine (*.zz)");
    QTest::keyClicks(w.cboRecent->lineEdit(), "/typed/folder");
    // A changed cell gives the refresh a new list to put in the box, which is when a typed text
    // could be overwritten.
    St().PData[PD::RecentFolders] = "/another/recent/folder\r\n";  // the list itself changes
    RefreshMainLists("");
    LogEvent("a log line repaints the window", 4, false, false);
    QCOMPARE(w.cboPattern[0]->currentText(), QString("Mine (*.zz)"));
    QCOMPARE(w.cboRecent->currentText(), QString("/typed/folder"));
    SaveMainWindow();
    QCOMPARE(St().PData[PD::PatternTextFirst], std::string("Mine (*.zz)"));
  }

  void closingEndsTheProgramWhileOtherWindowsAreOpen() {
    St().main->Tag = "Loaded";
    St().DataDir = fx->dir.path();
    RestoreMainWindowFirst();
    frmMain w(*St().main);
    // Qt by default ends the event loop when the last window closes. With this one still open,
    // closing the main window must end the loop itself.
    QWidget other;  // a window of its own, as the viewer or the statistics browser
    w.ShowPlaced();
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The close waits for the event loop, because a request to quit made before exec() starts has
    // no effect.
    QTimer::singleShot(0, &w, [&w] { w.close(); });
    QTimer::singleShot(3000, qApp, [] { QCoreApplication::exit(7); });  // not ended: fail
    QCOMPARE(QApplication::exec(), 0);
  }

  void menusHoldTheirItems() {
    RestoreMainWindowFirst();
    frmMain w(*St().main);
    auto holds = [](QMenu* menu, QAction* action) { return menu->actions().contains(action); };
    QVERIFY(holds(w.mnuFile, w.mnuOpen));
    // A submenu appears among its parent's actions as its menuAction(), so that is what is looked
    // up.
    QVERIFY(holds(w.mnuFile, w.mnuSelected->menuAction()));
    QVERIFY(holds(w.mnuFile, w.mnuSelFolders->menuAction()));
    QVERIFY(holds(w.mnuFile, w.mnuExit));
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12})
      QVERIFY(holds(w.mnuSelected, w.mnuSelect[i]));
    QVERIFY(holds(w.mnuSelected, w.mnuSelectSendTo->menuAction()));
    for (auto* a : w.mnuFolder) QVERIFY(holds(w.mnuSelFolders, a));
    for (auto* a : w.mnuExSHow) QVERIFY(holds(w.mnuView, a));
    for (auto* a : w.mnuEditPatterns) QVERIFY(holds(w.mnuView, a));
    QVERIFY(holds(w.mnuView, w.mnuClearLog));
    QVERIFY(holds(w.mnuQue, w.mnuPrevDumm));
    QVERIFY(holds(w.mnuTools, w.mnuSuspendAuto));
    QVERIFY(holds(w.mnuTools, w.mnuAbortConnection));
    for (auto* a : w.mnuCheckMail) QVERIFY(holds(w.mnuTools, a));
    for (auto* a : w.mnuStats) QVERIFY(holds(w.mnuTools, a));
    QVERIFY(holds(w.mnuTools, w.mnuClipKey));
    for (auto* a : w.mnuViewRing) QVERIFY(holds(w.mnuTools, a));
    // Shortcuts of the key table are the window's: no action carries one, so a key runs once.
    QVERIFY(w.mnuSelect[0]->shortcut().isEmpty());
    // This item does carry its own shortcut, unlike the one above.
    QCOMPARE(w.mnuClearLog->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    QVERIFY(!w.mnuQue->isEnabled());  // the Explore tab is on top
    w.tabMain->setCurrentIndex(1);
    QVERIFY(w.mnuQue->isEnabled());
    St().main->selectedTab = 0;  // a tab chosen by the program (F2, the Window menu)
    // Setting the field alone tells the window nothing; Changed() makes it follow the model.
    St().main->Changed();
    QVERIFY(!w.mnuQue->isEnabled());
    QCOMPARE(w.txtLog->parentWidget(), w.fraMain[0]);
  }

  void listSwitchesLayTheExplorerOut() {
    RestoreMainWindowFirst();
    frmMain w(*St().main);
    w.ShowPlaced();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The starting layout has one list, with the tree to its right.
    QVERIFY(!w.filExplore[1]->isVisible());
    QVERIFY(w.trvFolder->x() > w.filExplore[0]->x());
    const int narrow = w.filExplore[0]->width();
    w.mnuExSHow[0]->trigger();
    w.mnuExSHow[1]->trigger();
    QVERIFY(w.filExplore[1]->isVisible());
    QVERIFY(w.filExplore[0]->width() > narrow);
    // The third switch moves the files to the right: from left to right the order is now tree,
    // second list, first list.
    w.mnuExSHow[2]->trigger();
    QVERIFY(w.trvFolder->x() < w.filExplore[1]->x());
    QVERIFY(w.filExplore[1]->x() < w.filExplore[0]->x());
    SaveMainWindow();
    QCOMPARE(St().PData[PD::ExploreDoubleList], std::string("True"));
    QCOMPARE(St().PData[PD::ExploreFilesRight], std::string("True"));
    // A narrow window: nothing gets a negative size, the height springs back.
    w.resize(120, 50);
    // The size asked for is below the minimum and is corrected through later events, so the check
    // retries.
    QTRY_VERIFY(w.height() >= w.minimumHeight());
    for (QWidget* c : w.findChildren<QWidget*>()) QVERIFY(c->width() >= 0 && c->height() >= 0);
    QVERIFY(w.trvFolder->width() >= 0);
  }

  void logMovesWithTheTabAndDoubleClickToggles() {
    RestoreMainWindowFirst();
    frmMain w(*St().main);
    w.ShowPlaced();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // There is a single log widget, and it is moved into the frame of whichever tab is on top.
    QCOMPARE(w.txtLog->parentWidget(), w.fraMain[0]);
    QVERIFY(w.txtLog->y() > w.cmdOpen->y());  // under the explorer
    w.tabMain->setCurrentIndex(1);
    QCOMPARE(w.txtLog->parentWidget(), w.fraMain[1]);
    QVERIFY(w.txtLog->x() > w.chkSend->x());  // beside the Send button
    // The switches keep their whole labels, and the log covers none of the column's controls.
    for (QCheckBox* c : {w.chkRLatent, w.chkROrder}) QVERIFY(c->width() >= c->sizeHint().width());
    for (QWidget* c : std::initializer_list<QWidget*>{w.chkSend, w.cmdAbort, w.chkRLatent,
                                                      w.txtRLatent[1], w.chkROrder})
      QVERIFY2(c->geometry().right() < w.txtLog->x(), qPrintable(c->objectName()));
    QTest::mouseDClick(w.txtLog->viewport(), Qt::LeftButton);
    QCOMPARE(w.tabMain->currentIndex(), 2);
    QCOMPARE(w.txtLog->parentWidget(), w.fraMain[2]);
    QTest::mouseDClick(w.txtLog->viewport(), Qt::LeftButton);
    // The second double click returns to the tab the first one left, which is the Queue tab and
    // not the first tab.
    QCOMPARE(w.tabMain->currentIndex(), 1);
    // Opening the File menu brings the Explore tab forward.
    emit w.mnuFile->aboutToShow();
    QCOMPARE(w.tabMain->currentIndex(), 0);
  }

  void keysReachTheWindowFirstAndRunOnce() {
    RestoreMainWindowFirst();
    InstallExplorer();
    const auto folder = fx->dir.path() / "files";
    std::filesystem::create_directories(folder);
    fx->dir.Write("files/a.BK", "book");
    // The folder is listed before the window exists, so the window must pick up the file from the
    // model.
    FillFolderTree(folder.string(), 0);
    frmMain w(*St().main);
    w.ShowPlaced();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Key events depend on the focus, and a widget has it only while its window is active.
    w.activateWindow();
    QTRY_VERIFY(w.isActiveWindow());
    QTRY_COMPARE(w.filExplore[0]->count(), 1);
    w.filExplore[0]->setFocus();
    w.filExplore[0]->item(0)->setSelected(true);
    w.filExplore[0]->setCurrentRow(0);
    QCOMPARE(St().main->cboRecentText, (folder / "a.BK").string());
    QTest::keyClick(w.filExplore[0], Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    // The clipboard text is the full path followed by a line end, even for a single file. A key
    // handled by both window and list could add it twice.
    QCOMPARE(St().mainwin.FileClipboard, (folder / "a.BK").string() + "\r\n");
    // Delete on the Log tab does nothing at all.
    w.tabMain->setCurrentIndex(2);
    w.txtLog->setFocus();
    QTest::keyClick(w.txtLog, Qt::Key_Delete);
    QCOMPARE(fx->ui.Count("MsgBox"), 0);
    // On the Explore tab it asks, once, to delete the selection.
    w.tabMain->setCurrentIndex(0);
    w.filExplore[0]->setFocus();
    QTest::keyClick(w.filExplore[0], Qt::Key_Delete);
    // The count runs over the whole test and was 0 after the Log tab, so 1 means that this key
    // press asked exactly once.
    QCOMPARE(fx->ui.Count("MsgBox"), 1);
  }

  // The first activation (the settings check, then the scheduler's start) runs once the
  // window is on the screen, so that a slow check never keeps the window from being drawn.
  void firstActivationRunsOnceTheWindowIsExposed() {
    auto& m = *St().main;
    RestoreMainWindowFirst();
    frmMain w(m);
    int checks = 0;
    bool exposed = false;
    fx->checker.Install([&](const std::string&, bool noSave, bool) {
      ++checks;
      exposed = w.windowHandle() && w.windowHandle()->isExposed();
      return noSave;
    });
    // The flag must be set before the window is shown, since exposure is what starts the
    // activation.
    m.firstActivationDue = true;
    w.ShowPlaced();
    QTRY_COMPARE(m.Tag, std::string("Loaded"));
    QCOMPARE(checks, 1);
    QVERIFY(exposed);
    // Later exposures and activations run nothing more.
    w.hide();
    w.ShowPlaced();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The short wait lets activation work still in the event queue run, so that a second check
    // would be counted.
    QTest::qWait(50);
    QCOMPARE(checks, 1);
  }

  // The tree's nodes carry their pictures: the drive at the top, the open folder on the
  // selected node, closed folders elsewhere.
  void folderTreeNodesCarryTheirPictures() {
    RestoreMainWindowFirst();
    InstallExplorer();
    const auto folder = fx->dir.path() / "books";
    // The subfolder gives the tree a node that is neither the drive nor the selected folder.
    std::filesystem::create_directories(folder / "Nyms");
    FillFolderTree(folder.string(), 0);
    frmMain w(*St().main);
    const auto& nodes = St().mainwin.folderNodes;
    QTreeWidgetItemIterator it(w.trvFolder);
    QSet<qint64> drive, open, closed;
    for (; *it; ++it) {
      // Each item keeps the index of its node in folderNodes under this role, which links the
      // widget back to the model.
      const int node = (*it)->data(0, Qt::UserRole + 1).toInt();
      const std::string& picture = nodes[static_cast<std::size_t>(node)].picture;
      QVERIFY2(!(*it)->icon(0).isNull(), picture.c_str());
      // Copies of one icon share a cache key, so a set of size 1 means that all nodes of a kind
      // show the same icon. Pictures other than the two named count as closed folders.
      QSet<qint64>& kind = picture == "Drive" ? drive : picture == "FoldOpen" ? open : closed;
      kind << (*it)->icon(0).cacheKey();
    }
    QCOMPARE(drive.size(), 1);
    QCOMPARE(open.size(), 1);
    QCOMPARE(closed.size(), 1);
    // The sizes alone would also be right if a single icon served all three kinds, so the sets
    // must not overlap.
    QVERIFY(!drive.intersects(open) && !drive.intersects(closed) && !open.intersects(closed));
  }

 private:
  // A stored placement of one inch from the top left, 9000 x 7200 twips, restored.
  static void StorePlacement() {
    // The cells are filled before the restore reads them. Callers build frmMain afterwards, so
    // that it starts from the restored placement.
    auto& P = St().PData;
    P[1] = " 1440";
    P[2] = " 1440";
    P[3] = " 9000";
    P[4] = " 7200";
    RestoreMainWindowFirst();
  }
  std::unique_ptr<test::StateFixture> fx;
};

// The macro supplies main() with a QApplication and runs the private slots as tests. The include
// after it is needed because a Q_OBJECT class defined in a .cpp file has its generated code
// compiled in here.
QTEST_MAIN(FrmMainTest)
#include "qt_frm_main.moc"
