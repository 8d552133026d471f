#include <QCheckBox>
#include <QLabel>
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
    P[1] = " 1440";
    P[2] = " 1440";
    P[3] = " 9000";
    P[4] = " 7200";
    RestoreMainWindowFirst();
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
    St().PData[1] = " 9000000";
    St().PData[2] = " 9000000";
    RestoreMainWindowFirst();
    frmMain w(*St().main);
    w.ShowPlaced();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.x() < 10000 && w.y() < 10000);
  }

 private:
  std::unique_ptr<test::StateFixture> fx;
};

QTEST_MAIN(FrmMainTest)
#include "qt_frm_main.moc"
