#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

#include "core/main_window.h"
#include "core/state.h"
#include "mainwin/frm_main.h"
#include "support/state_fixture.h"

using namespace zvl;

class FrmMainTest : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    fx = std::make_unique<test::StateFixture>();
    St().LangText[310] = "&Queue";
    LoadMainWindowModel();
  }
  void cleanup() { fx.reset(); }

  void showsTheModelAndForwardsClicks() {
    auto& m = *St().main;
    RestoreMainWindowFirst();
    RefreshMainLists("");
    frmMain w(m);
    w.ShowPlaced();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.lstQ->columnCount(), 11);
    QCOMPARE(w.lstQ->headerItem()->text(0), QString("Profile*"));
    QVERIFY(w.lstQ->isColumnHidden(9));

    LogEvent("first entry", 4, false, true);
    QVERIFY(w.txtLog->toPlainText().contains("first entry"));
    QVERIFY(w.PictureError->isVisible());

    QVERIFY(!w.chkSend->isChecked());
    w.chkSend->click();
    QCOMPARE(m.chkSend, 1);
    QCOMPARE(w.tabMain->tabText(1), QString("Queue*"));
    QCOMPARE(St().JobRequested[1], 1);
  }

  void placementRoundTripsInTwips() {
    auto& P = St().PData;
    StorePlacement();
    {
      frmMain w(*St().main);
      w.ShowPlaced();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      QCOMPARE(w.width(), 9000 * w.logicalDpiX() / 1440);
      SaveMainWindow();
    }
    QCOMPARE(P[3], std::string(" 9000"));
    QCOMPARE(P[4], std::string(" 7200"));
    QCOMPARE(P[5], std::string(" 0"));
  }

  void aPositionOffEveryScreenComesBack() {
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
    QTRY_COMPARE(St().main->WindowState, 2);
    SaveMainWindow();
    QCOMPARE(P[3], std::string(" 9000"));
    QCOMPARE(P[5], std::string(" 2"));
  }

  void theLogShowsItsNewestLine() {
    RestoreMainWindowFirst();
    frmMain w(*St().main);
    w.ShowPlaced();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (int i = 0; i < 300; ++i) LogEvent("entry " + std::to_string(i), 4, false, false);
    w.tabMain->setCurrentIndex(2);
    QTRY_VERIFY(w.txtLog->isVisible());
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
    w.cboPattern[0]->lineEdit()->clear();
    QTest::keyClicks(w.cboPattern[0]->lineEdit(), "Mine (*.zz)");
    QTest::keyClicks(w.cboRecent->lineEdit(), "/typed/folder");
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
    QWidget other;  // a window of its own, as the viewer or the statistics browser
    w.ShowPlaced();
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTimer::singleShot(0, &w, [&w] { w.close(); });
    QTimer::singleShot(3000, qApp, [] { QCoreApplication::exit(7); });  // not ended: fail
    QCOMPARE(QApplication::exec(), 0);
  }

 private:
  // A stored placement of one inch from the top left, 9000 x 7200 twips, restored.
  static void StorePlacement() {
    auto& P = St().PData;
    P[1] = " 1440";
    P[2] = " 1440";
    P[3] = " 9000";
    P[4] = " 7200";
    RestoreMainWindowFirst();
  }
  std::unique_ptr<test::StateFixture> fx;
};

QTEST_MAIN(FrmMainTest)
#include "qt_frm_main.moc"
