#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "config/frm_cf_book.h"
#include "config/qt_config_dialogs.h"
#include "config_fixture.h"

using zvl::St;

class FrmCfBookTest : public QObject {
  Q_OBJECT
  std::unique_ptr<zvl::test::ConfigFixture> f;

  zvl::frmCfBook* Open(int tab = 0) {
    return static_cast<zvl::frmCfBook*>(zvl::OpenConfigDialog("frmCfBook", tab, "", nullptr));
  }
  std::string Cnf(int i) const { return St().Cnf[2][i]; }

 private slots:
  void init() { f = std::make_unique<zvl::test::ConfigFixture>(); }
  void cleanup() { f.reset(); }

  void storedZeroWarningsOffStaysOff() {
    St().Cnf[2][4] = " 0";
    St().Cnf[2][2] = " 1";
    QPointer<zvl::frmCfBook> w = Open();
    QVERIFY(!w->chkOpt[4]->isChecked());
    QVERIFY(w->chkOpt[2]->isChecked());
    w->Ok();
    QCOMPARE(Cnf(4), std::string(" 0"));
    QCOMPARE(Cnf(2), std::string(" 1"));
    QVERIFY(f->fx.ui.asked.empty());
    QCOMPARE(f->checks.size(), std::size_t{1});
    QCOMPARE(std::get<0>(f->checks[0]), std::string("Books"));
    QTRY_VERIFY(w.isNull());
  }

  void clearingZeroWarningsAsksFirst() {
    QPointer<zvl::frmCfBook> w = Open();
    QVERIFY(w->chkOpt[4]->isChecked());  // an empty cell opens checked
    f->fx.ui.msgBoxAnswers = {zvl::mb::No, zvl::mb::Yes};
    w->chkOpt[4]->click();
    QVERIFY(w->chkOpt[4]->isChecked());
    w->chkOpt[4]->click();
    QVERIFY(!w->chkOpt[4]->isChecked());
    QCOMPARE(f->fx.ui.Count("MsgBox"), 2);
    QCOMPARE(f->fx.ui.asked[0].text, zvl::Lang(61));
    w->Ok();
    QCOMPARE(Cnf(4), std::string(" 0"));
  }

  void defaultFontAndAWholeNumberOfPoints() {
    St().Cnf[2][25] = "Terminus";
    St().Cnf[2][26] = " 14";
    St().Cnf[2][27] = "True";
    QPointer<zvl::frmCfBook> w = Open();
    QCOMPARE(w->lblFont->text(), QString("Terminus / 14 Bold"));
    QFont offered;
    w->FontDialog = [&](QFont& font) {
      offered = font;
      return false;  // cancelled: nothing changes
    };
    QTest::mouseClick(w->cmdFont[0], Qt::LeftButton);
    QCOMPARE(offered.pointSize(), 14);
    QVERIFY(offered.bold());
    QCOMPARE(w->lblFont->text(), QString("Terminus / 14 Bold"));
    QTest::mouseClick(w->cmdFont[1], Qt::LeftButton);
    QCOMPARE(w->lblFont->text(), QString("Courier New / 9"));
    w->FontDialog = [](QFont& font) {
      font.setFamily("DejaVu Sans Mono");
      font.setPointSizeF(10.5);
      font.setBold(false);
      return true;
    };
    QTest::mouseClick(w->cmdFont[0], Qt::LeftButton);
    w->Ok();
    QCOMPARE(Cnf(25), std::string("DejaVu Sans Mono"));
    QCOMPARE(Cnf(26), std::string(" 10"));
    QCOMPARE(Cnf(27), std::string("False"));
  }

  void defaultFontStored() {
    QPointer<zvl::frmCfBook> w = Open();
    QTest::mouseClick(w->cmdFont[1], Qt::LeftButton);
    w->Ok();
    QCOMPARE(Cnf(25), std::string("Courier New"));
    QCOMPARE(Cnf(26), std::string(" 9"));
    QCOMPARE(Cnf(27), std::string("False"));
  }

  void headingsAndTextsAsTyped() {
    St().Cnf[2][17] = "True";
    St().Cnf[2][20] = "X-A: 1\r\nX-B: 2";
    St().Cnf[0][5] = "4";
    QPointer<zvl::frmCfBook> w = Open(2);
    QCOMPARE(w->TabOnTop(), 1);
    QVERIFY(w->optQuote[2]->isChecked());
    QCOMPARE(w->txtLong[1]->toPlainText(), QString("X-A: 1\nX-B: 2"));
    QCOMPARE(w->txtLong[1]->font().pointSize(), 12);
    w->SelectTab(0);
    w->cboOpt[0]->setEditText("Hi $name, you wrote:");
    w->optReply[1]->click();
    QVERIFY(w->cboOpt[1]->isVisibleTo(w));
    w->cboOpt[1]->setCurrentIndex(w->cboOpt[1]->count() - 1);
    w->optReply[0]->click();
    QCOMPARE(w->cboOpt[0]->currentText(), QString("Hi $name, you wrote:"));
    w->txtLong[1]->setPlainText("X-A: 1\nX-C: 3\n");
    w->optQuote[0]->click();
    w->Ok();
    QCOMPARE(Cnf(28), std::string("Hi $name, you wrote:"));
    QCOMPARE(Cnf(29), std::string("<< NONE >>"));
    QCOMPARE(Cnf(20), std::string("X-A: 1\r\nX-C: 3\r\n"));
    QCOMPARE(Cnf(15), std::string("True"));
    QCOMPARE(Cnf(17), std::string("False"));
  }

  void failedCheckStillCloses() {
    f->checkAnswer = false;
    QPointer<zvl::frmCfBook> w = Open();
    w->Ok();
    QTRY_VERIFY(w.isNull());
    QVERIFY(!St().SettingsApplying[0]);
  }
};

QTEST_MAIN(FrmCfBookTest)
#include "qt_frm_cf_book.moc"
