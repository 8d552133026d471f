/*
 * Drives the book settings dialog through its widgets: a test puts values into the state's cells,
 * opens the dialog, clicks or types, calls Ok and compares what was written back. Cells have to be
 * filled before Open, because the widgets take their contents from them at that point. The state
 * is shared by the whole program, so a new fixture is built before each test and torn down after
 * it.
 */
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

  // The tab argument counts from 1 while TabOnTop and SelectTab count from 0, so Open(2) gives
  // TabOnTop() 1. The cast is unchecked and relies on the dialog name passed beside it.
  zvl::frmCfBook* Open(int tab = 0) {
    return static_cast<zvl::frmCfBook*>(zvl::OpenConfigDialog("frmCfBook", tab, "", nullptr));
  }
  std::string Cnf(zvl::CnfBooks::Item i) const { return St().Cnf[zvl::CnfSec::Books][i]; }

 private slots:
  void init() { f = std::make_unique<zvl::test::ConfigFixture>(); }
  // Destroying the fixture deletes the parentless windows still open, so a dialog left behind by a
  // failed compare can't reach the next test.
  void cleanup() { f.reset(); }

  void storedZeroWarningsOffStaysOff() {
    St().Cnf[zvl::CnfSec::Books][zvl::CnfBooks::ZeroWarnings] = " 0";
    St().Cnf[zvl::CnfSec::Books][zvl::CnfBooks::PromptToSave] = " 1";
    QPointer<zvl::frmCfBook> w = Open();
    QVERIFY(!w->chkOpt[4]->isChecked());
    QVERIFY(w->chkOpt[2]->isChecked());
    w->Ok();
    QCOMPARE(Cnf(zvl::CnfBooks::ZeroWarnings), std::string(" 0"));
    QCOMPARE(Cnf(zvl::CnfBooks::PromptToSave), std::string(" 1"));
    // Filling a box from its cell must not raise the question that a user's click raises.
    QVERIFY(f->fx.ui.asked.empty());
    QCOMPARE(f->checks.size(), std::size_t{1});
    QCOMPARE(std::get<0>(f->checks[0]), std::string("Books"));
    // The dialog is deleted through the event loop after Ok has returned, so the test holds a
    // QPointer and polls it.
    QTRY_VERIFY(w.isNull());
  }

  void clearingZeroWarningsAsksFirst() {
    QPointer<zvl::frmCfBook> w = Open();
    QVERIFY(w->chkOpt[4]->isChecked());  // an empty cell opens checked
    // Answers are taken in order. No puts the tick back, which is why the second click clears the
    // box once more, and Yes lets it stay clear.
    f->fx.ui.msgBoxAnswers = {zvl::mb::No, zvl::mb::Yes};
    w->chkOpt[4]->click();
    QVERIFY(w->chkOpt[4]->isChecked());
    w->chkOpt[4]->click();
    QVERIFY(!w->chkOpt[4]->isChecked());
    QCOMPARE(f->fx.ui.Count("MsgBox"), 2);
    QCOMPARE(f->fx.ui.asked[0].text, zvl::Lang(zvl::LangId::AskZeroRemailerWarningsOff));
    w->Ok();
    QCOMPARE(Cnf(zvl::CnfBooks::ZeroWarnings), std::string(" 0"));
  }

  void defaultFontAndAWholeNumberOfPoints() {
    St().Cnf[zvl::CnfSec::Books][zvl::CnfBooks::TextFontName] = "Terminus";
    St().Cnf[zvl::CnfSec::Books][zvl::CnfBooks::TextFontSize] = " 14";
    St().Cnf[zvl::CnfSec::Books][zvl::CnfBooks::TextFontBold] = "True";
    QPointer<zvl::frmCfBook> w = Open();
    QCOMPARE(w->lblFont->text(), QString("Terminus / 14 Bold"));
    QFont offered;
    // Replaces the font window: the font passed in is what the user would be offered, and the
    // return value tells whether a choice was made.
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
      // Half points are cut off when stored: 10.5 becomes " 10", with the leading blank that the
      // number cells carry.
      font.setPointSizeF(10.5);
      font.setBold(false);
      return true;
    };
    QTest::mouseClick(w->cmdFont[0], Qt::LeftButton);
    w->Ok();
    QCOMPARE(Cnf(zvl::CnfBooks::TextFontName), std::string("DejaVu Sans Mono"));
    QCOMPARE(Cnf(zvl::CnfBooks::TextFontSize), std::string(" 10"));
    QCOMPARE(Cnf(zvl::CnfBooks::TextFontBold), std::string("False"));
  }

  void defaultFontStored() {
    QPointer<zvl::frmCfBook> w = Open();
    QTest::mouseClick(w->cmdFont[1], Qt::LeftButton);
    w->Ok();
    QCOMPARE(Cnf(zvl::CnfBooks::TextFontName), std::string("Courier New"));
    QCOMPARE(Cnf(zvl::CnfBooks::TextFontSize), std::string(" 9"));
    QCOMPARE(Cnf(zvl::CnfBooks::TextFontBold), std::string("False"));
  }

  void headingsAndTextsAsTyped() {
    St().Cnf[zvl::CnfSec::Books][zvl::CnfBooks::QuotePrompt] = "True";
    // Cells hold CR LF line ends and the text boxes plain LF, so the text is converted on opening
    // and converted back by Ok. A line end after the last line survives the round trip.
    St().Cnf[zvl::CnfSec::Books][zvl::CnfBooks::HeaderChoices] = "X-A: 1\r\nX-B: 2";
    St().Cnf[zvl::CnfSec::Global][zvl::CnfGlobal::FontStep] = "4";
    QPointer<zvl::frmCfBook> w = Open(2);
    QCOMPARE(w->TabOnTop(), 1);
    QVERIFY(w->optQuote[2]->isChecked());
    QCOMPARE(w->txtLong[1]->toPlainText(), QString("X-A: 1\nX-B: 2"));
    QCOMPARE(w->txtLong[1]->font().pointSize(), 12);
    w->SelectTab(0);
    w->cboOpt[0]->setEditText("Hi $name, you wrote:");
    // The reply buttons choose which heading box is shown. Going to news and back must leave the
    // typed mail heading as it was.
    w->optReply[1]->click();
    QVERIFY(w->cboOpt[1]->isVisibleTo(w));
    w->cboOpt[1]->setCurrentIndex(w->cboOpt[1]->count() - 1);
    w->optReply[0]->click();
    QCOMPARE(w->cboOpt[0]->currentText(), QString("Hi $name, you wrote:"));
    w->txtLong[1]->setPlainText("X-A: 1\nX-C: 3\n");
    // Ok writes the cells of the whole group, so the earlier choice has to go back to "False" when
    // another button is taken.
    w->optQuote[0]->click();
    w->Ok();
    QCOMPARE(Cnf(zvl::CnfBooks::MailReplyHeading), std::string("Hi $name, you wrote:"));
    QCOMPARE(Cnf(zvl::CnfBooks::NewsReplyHeading), std::string("<< NONE >>"));
    QCOMPARE(Cnf(zvl::CnfBooks::HeaderChoices), std::string("X-A: 1\r\nX-C: 3\r\n"));
    QCOMPARE(Cnf(zvl::CnfBooks::QuoteAlways), std::string("True"));
    QCOMPARE(Cnf(zvl::CnfBooks::QuotePrompt), std::string("False"));
  }

  // An answer of false from the settings check doesn't hold this dialog open, and the applying
  // mark is cleared all the same.
  void failedCheckStillCloses() {
    f->checkAnswer = false;
    QPointer<zvl::frmCfBook> w = Open();
    w->Ok();
    QTRY_VERIFY(w.isNull());
    QVERIFY(!St().SettingsApplying[0]);
  }
};

// The Q_OBJECT class is defined in a source file, so its moc output has to be included below it.
QTEST_MAIN(FrmCfBookTest)
#include "qt_frm_cf_book.moc"
