#include <QtTest>

#include "mainwin/frm_main.h"

class FrmMainTest : public QObject {
  Q_OBJECT
 private slots:
  void showsAndCloses() {
    zvl::frmMain w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.objectName(), QString("frmMain"));
    QVERIFY(w.close());
  }
};

QTEST_MAIN(FrmMainTest)
#include "qt_frm_main.moc"
