/*
 * Tests the retrieval settings dialog, above all the wait between OK and storing while another
 * settings check is running. Time is the fixture's manual clock, so a wait passes only when a test
 * advances it, whereas the deletion of a closed dialog needs the real event loop and is polled
 * for. The other tests cover dependent check boxes, the date preview, the help keys and the
 * window's place on the screen.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

#include "config/frm_cf_ret.h"
#include "config/qt_config_dialogs.h"
#include "config_fixture.h"
#include "core/qt_window_place.h"

using zvl::St;

class FrmCfRetTest : public QObject {
  Q_OBJECT
  std::unique_ptr<zvl::test::ConfigFixture> f;

  // Returns the dialog already open if there is one, which the placement test relies on.
  zvl::frmCfRet* Open() {
    return static_cast<zvl::frmCfRet*>(zvl::OpenConfigDialog("frmCfRet", 0, "", nullptr));
  }

 private slots:
  void init() { f = std::make_unique<zvl::test::ConfigFixture>(); }
  void cleanup() { f.reset(); }

  void okWaitsForAnotherCheckAndAppliesWithinATick() {
    St().Cnf[zvl::CnfSec::Retrieval][zvl::CnfRetrieval::MailFolder] = "/old";
    QPointer<zvl::frmCfRet> w = Open();
    QCOMPARE(w->windowTitle(), QString("Retrieval - Configuration"));
    w->txtFolder[0]->setText("  /new/Mail  ");
    // This mark stands for a check started elsewhere. OK must not store anything until it is
    // cleared.
    St().SettingsCheckRunning = true;
    QTest::mouseClick(w->cmd[0], Qt::LeftButton);
    QCOMPARE(St().Cnf[zvl::CnfSec::Retrieval][zvl::CnfRetrieval::MailFolder], std::string("/old"));
    QVERIFY(St().SettingsApplying[6]);
    QVERIFY(!w->cmd[0]->isEnabled());
    QVERIFY(!w->frames[0]->isEnabled() && !w->frames[1]->isEnabled());
    // Cancel and Help stay usable, as a wait has no fixed end.
    QVERIFY(w->cmd[1]->isEnabled() && w->cmdHelp->isEnabled());
    // Tabs still switch while the values wait.
    QTest::mouseClick(w->tabStrip, Qt::LeftButton, {}, w->tabStrip->tabRect(1).center());
    QCOMPARE(w->TabOnTop(), 1);
    QVERIFY(w->frames[1]->isVisibleTo(w));
    f->fx.clock.AdvanceMs(3000);
    // Three seconds pass without effect because the mark is still set. Once it is cleared, one
    // more second is enough.
    QVERIFY(f->checks.empty());
    St().SettingsCheckRunning = false;
    f->fx.clock.AdvanceMs(1000);
    // The value typed before OK is the one stored, with the blanks around it removed.
    QCOMPARE(St().Cnf[zvl::CnfSec::Retrieval][zvl::CnfRetrieval::MailFolder],
             std::string("/new/Mail"));
    QCOMPARE(f->checks.size(), std::size_t{1});
    QCOMPARE(std::get<0>(f->checks[0]), std::string("Ret"));
    QTRY_VERIFY(w.isNull());
    QVERIFY(!St().SettingsApplying[6]);
  }

  void cancelWhileWaitingStoresNothing() {
    QPointer<zvl::frmCfRet> w = Open();
    w->txtList[0]->setPlainText("spam");
    St().SettingsCheckRunning = true;
    w->Ok();
    QTest::mouseClick(w->cmd[1], Qt::LeftButton);
    QTRY_VERIFY(w.isNull());
    QVERIFY(!St().SettingsApplying[6]);
    // Ending the other check after Cancel shows that the wait went away with the dialog: advancing
    // the clock brings no late store.
    St().SettingsCheckRunning = false;
    f->fx.clock.AdvanceMs(2000);
    QCOMPARE(St().Cnf[zvl::CnfSec::Retrieval][zvl::CnfRetrieval::HeaderFilters], std::string(""));
    QVERIFY(f->checks.empty());
  }

  void failedCheckStillCloses() {
    f->checkAnswer = false;
    QPointer<zvl::frmCfRet> w = Open();
    w->Ok();
    QTRY_VERIFY(w.isNull());
  }

  void pgpOnlyFollowsDecryptAndIsStoredEitherWay() {
    // The second box depends on the first, so it opens disabled but keeps its tick.
    St().Cnf[zvl::CnfSec::Retrieval][zvl::CnfRetrieval::DecryptNew] = " 0";
    St().Cnf[zvl::CnfSec::Retrieval][zvl::CnfRetrieval::PgpMessagesOnly] = " 1";
    St().Cnf[zvl::CnfSec::Retrieval][zvl::CnfRetrieval::NewsDuplicateIndex] = "1";
    QPointer<zvl::frmCfRet> w = Open();
    QVERIFY(!w->chkOpt[1]->isEnabled());
    QVERIFY(w->chkOpt[1]->isChecked());
    w->chkOpt[0]->click();
    QVERIFY(w->chkOpt[1]->isEnabled());
    w->chkOpt[0]->click();
    QVERIFY(!w->chkOpt[1]->isEnabled());
    // A disabled box is stored by its tick, not as off; otherwise opening the dialog and pressing
    // OK would lose the choice.
    w->Ok();
    // Each cell is written as a blank and a digit: the "1" stored above without a blank comes back
    // as " 1", and empty cells become " 0".
    const char* expected[] = {" 0", " 1", " 0", " 0", " 0", " 0", " 1"};
    for (int i = 0; i < 7; ++i) QCOMPARE(St().Cnf[4][12 + i], std::string(expected[i]));
  }

  void previewFollowsThePattern() {
    St().Cnf[zvl::CnfSec::Retrieval][zvl::CnfRetrieval::MailDateFormat] = "<< Trace! >>";
    QPointer<zvl::frmCfRet> w = Open();
    // This entry isn't a pattern, so the preview shows it unchanged instead of formatting a date
    // with it.
    QCOMPARE(w->lblDate->text(), QString("<< Trace! >>"));
    w->cboOpt->setEditText("dddddd");
    QCOMPARE(w->lblDate->text(), QString("[ Invalid Format ]"));
    QCOMPARE(w->cboOpt->count(), 15);
    // The blanks around a typed pattern are dropped when it is stored.
    w->cboOpt->setEditText(" hh:nn ");
    w->Ok();
    QCOMPARE(St().Cnf[zvl::CnfSec::Retrieval][zvl::CnfRetrieval::MailDateFormat],
             std::string("hh:nn"));
  }

  void f1OpensHelpOfTheTabOnTopUnlessModified() {
    QPointer<zvl::frmCfRet> w = Open();
    w->SelectTab(1);
    // The key goes to a text box inside the dialog, so it has to be caught there too. The two
    // modified presses come first, while an empty Tag still proves that no help was asked for.
    QTest::keyClick(w->txtList[0], Qt::Key_F1, Qt::ShiftModifier);
    QTest::keyClick(w->txtList[0], Qt::Key_F1, Qt::ControlModifier);
    QCOMPARE(f->web.tmrLoad.Tag, std::string());
    QTest::keyClick(w->txtList[0], Qt::Key_F1);
    QCOMPARE(f->HelpAnchorShown(), std::string("#CfgRetFilters"));
    w->SelectTab(0);
    QTest::mouseClick(w->cmdHelp, Qt::LeftButton);
    QCOMPARE(f->HelpAnchorShown(), std::string("#CfgRetOptions"));
  }

  void placedFromItsCellsAndStoredBackOnClose() {
    // Places are stored in twips, 1440 to the inch: at 96 pixels to the inch 1200 twips are 80
    // pixels. Converting back must give the same number, or the window would creep with each
    // opening.
    St().PData[zvl::PD::ConfigRetrievalLeft] = " 1200";
    St().PData[zvl::PD::ConfigRetrievalTop] = " 600";
    QPointer<zvl::frmCfRet> w = Open();
    QCOMPARE(w->pos(), QPoint(zvl::TwipsToPx(w, 1200), zvl::TwipsToPx(w, 600)));
    // Opening again brings the same window forward.
    QCOMPARE(Open(), w.data());
    w->close();
    QCOMPARE(St().PData[zvl::PD::ConfigRetrievalLeft], std::string(" 1200"));
    QCOMPARE(St().PData[zvl::PD::ConfigRetrievalTop], std::string(" 600"));
    St().PData[zvl::PD::ConfigRetrievalLeft].clear();
    St().PData[zvl::PD::ConfigRetrievalTop].clear();
    w = Open();
    // Empty cells count as 0, and closing then writes that out as " 0".
    QCOMPARE(w->pos(), QPoint(0, 0));
    w->close();
    QCOMPARE(St().PData[zvl::PD::ConfigRetrievalLeft], std::string(" 0"));
  }
};

QTEST_MAIN(FrmCfRetTest)
#include "qt_frm_cf_ret.moc"
