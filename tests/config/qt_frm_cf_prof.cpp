/*
 * Exercises the one dialog that edits three kinds of profiles, chosen by the text given to Open.
 * The tabs stand for rows of the UserProf table: retrieval starts at row 0, send at 15 and news at
 * 31, so tab 3 of send is row 18. Tabs share a page of widgets, whose contents go to a work copy
 * on each switch and reach the table only through Ok. For send profiles Ok also makes the tab on
 * top the default.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

#include "config/frm_cf_prof.h"
#include "config/qt_config_dialogs.h"
#include "config_fixture.h"

using zvl::St;

class FrmCfProfTest : public QObject {
  Q_OBJECT
  std::unique_ptr<zvl::test::ConfigFixture> f;

  // Opens the dialog as the Configuration menu does: " 0" retrieval, " 1" send, " 2" news.
  zvl::frmCfProf* Open(const char* kind) {
    return static_cast<zvl::frmCfProf*>(zvl::OpenConfigDialog("frmCfProf", 0, kind, nullptr));
  }
  // The page keeps its boxes under a more general type. The cast is unchecked, so this may be used
  // only for boxes that are line edits.
  static QLineEdit* Line(zvl::frmCfProf* w, int page, int i) {
    return static_cast<QLineEdit*>(w->pages[page].txt[i]);
  }
  static QString Tab(zvl::frmCfProf* w, int i) { return w->tabStrip->tabText(i); }

 private slots:
  void init() { f = std::make_unique<zvl::test::ConfigFixture>(); }
  void cleanup() { f.reset(); }

  void sendSetUpPutsTheDefaultProfileOnTop() {
    // Cell 7 of the first send row holds the default profile, counted from 0. " 3" therefore puts
    // row 15 + 3 = 18 on top.
    St().UserProf[15][7] = " 3";
    St().UserProf[18][1] = "Work";
    St().UserProf[18][0] = " 1";
    QPointer<zvl::frmCfProf> w = Open(" 1");
    QCOMPARE(w->windowTitle(), QString("Configuration - [Send Profiles]"));
    QCOMPARE(w->tabStrip->count(), 16);
    QCOMPARE(w->TabOnTop(), 3);
    // A star marks an enabled profile, and blanks take its place on a disabled one.
    QCOMPARE(Tab(w, 15), QString("UNI&X   "));
    QCOMPARE(w->cmd[0]->text(), QString("&OK  [Work *]"));
    QCOMPARE(Line(w, zvl::kPageSmtp, 0)->text(), QString("Work"));
    QVERIFY(w->frames[zvl::kPageSmtp]->isVisibleTo(w));
    // Typing a nickname renames the tab and the OK button at once.
    Line(w, zvl::kPageSmtp, 0)->setText("Office");
    QCOMPARE(Tab(w, 3), QString("Office *"));
    QCOMPARE(w->cmd[0]->text(), QString("&OK  [Office *]"));
    w->SelectTab(6);
    // A profile without a nickname goes by its tab number counted from 1, so index 6 shows as 7.
    QCOMPARE(w->cmd[0]->text(), QString("&OK  [7   ]"));
    w->Ok();
    QCOMPARE(St().UserProf[15][7], std::string(" 6"));
    QCOMPARE(St().UserProf[18][1], std::string("Office"));
    QCOMPARE(std::get<0>(f->checks.at(0)), std::string("Send"));
    QTRY_VERIFY(w.isNull());
  }

  void unixTabIsRefusedAsDefaultAndSetUpAgainDropsIt() {
    QPointer<zvl::frmCfProf> w = Open(" 1");
    w->SelectTab(15);
    QVERIFY(w->frames[zvl::kPageUnix]->isVisibleTo(w));
    QCOMPARE(w->HelpAnchor(15), std::string("#CfgUNIXProf"));
    w->pages[zvl::kPageUnix].chk[0]->click();
    QCOMPARE(Tab(w, 15), QString("UNI&X *"));
    QVERIFY(w->pages[zvl::kPageUnix].txt[1]->isEnabled());
    // The refusal comes before anything is stored or checked, and the dialog must be usable again
    // afterwards.
    w->Ok();
    QCOMPARE(f->fx.ui.asked.at(0).text, zvl::Lang(zvl::LangId::UnixProfileNotDefault));
    QVERIFY(f->checks.empty());
    QVERIFY(!St().SettingsApplying[3]);
    QVERIFY(w->cmd[0]->isEnabled());
    // Opening the retrieval profiles while the dialog is open sets it up anew.
    QCOMPARE(zvl::OpenConfigDialog("frmCfProf", 0, " 0", nullptr), w.data());
    // Retrieval has 15 tabs, send one more for UNIX. The same window has to lose that tab, its
    // page and the profile name on the OK button.
    QCOMPARE(w->tabStrip->count(), 15);
    QCOMPARE(w->windowTitle(), QString("Configuration - [Retrieval Profiles]"));
    QCOMPARE(w->cmd[0]->text(), QString("&OK"));
    QVERIFY(w->frames[zvl::kPagePop]->isVisibleTo(w));
    QCOMPARE(w->HelpAnchor(0), std::string("#CfgRetProf"));
    QCOMPARE(w->Frame().Section(), std::string("Retrieval"));
    // The UNIX edit was never applied.
    QCOMPARE(St().UserProf[30][0], std::string(""));
  }

  void retrievalPageEnableRulesAndCaption() {
    // Cell 0 enables the profile, cell 5 is the nickname and cell 6 the server. Cells 1 and 13
    // take the check box and the list changed below.
    St().UserProf[0] = {" 1", " 0", " 0", "True", "False", "Home", "pop.example", "me", "pw",
                        "10", "",   "",   "",     " 0",    " 0",   " 0",          ""};
    QPointer<zvl::frmCfProf> w = Open(" 0");
    auto& p = w->pages[zvl::kPagePop];
    QCOMPARE(Tab(w, 0), QString("Home *"));
    QCOMPARE(Line(w, zvl::kPagePop, 3)->echoMode(), QLineEdit::Password);
    QVERIFY(p.txt[1]->isEnabled());
    QVERIFY(!p.txt[4]->isEnabled());
    QVERIFY(!p.txt[6]->isEnabled());
    p.chk[1]->click();
    QVERIFY(p.txt[4]->isEnabled());
    p.cbo[0]->setCurrentIndex(2);
    // The enable rules run on activated, which setCurrentIndex doesn't emit.
    emit p.cbo[0]->activated(2);
    QVERIFY(p.txt[6]->isEnabled());
    p.chk[0]->click();
    QCOMPARE(Tab(w, 0), QString("Home   "));
    // Switching the profile off greys the other fields but must leave its own check box usable, or
    // it could never be switched on again.
    for (int i : {1, 4, 5, 6, 8}) QVERIFY(!p.txt[i]->isEnabled());
    QVERIFY(!p.chk[1]->isEnabled() && p.chk[0]->isEnabled());
    p.chk[0]->click();
    // Switching it on again works the rules out anew instead of enabling everything: box 4 follows
    // its ticked check box, box 8 stays off.
    QVERIFY(p.txt[4]->isEnabled() && !p.txt[8]->isEnabled());
    // Tab switches keep the edits of each tab in the work copy.
    Line(w, zvl::kPagePop, 1)->setText("  other.example ");
    w->SelectTab(1);
    QCOMPARE(Line(w, zvl::kPagePop, 1)->text(), QString(""));
    w->SelectTab(0);
    QCOMPARE(Line(w, zvl::kPagePop, 1)->text(), QString("other.example"));
    // Until Ok the table keeps the old server; the blanks around the new one were already trimmed
    // by the tab switch.
    QCOMPARE(St().UserProf[0][6], std::string("pop.example"));
    w->Ok();
    QCOMPARE(St().UserProf[0][6], std::string("other.example"));
    QCOMPARE(St().UserProf[0][1], std::string(" 1"));
    QCOMPARE(St().UserProf[0][13], std::string(" 2"));
  }

  void busyWaitKeepsTabsWorkingAndAppliesTheTabThenOnTop() {
    QPointer<zvl::frmCfProf> w = Open(" 1");
    Line(w, zvl::kPageSmtp, 0)->setText("First");
    St().DocumentBusy[0][4] = 1;  // a book window is queueing: "Send" is busy
    w->Ok();
    QVERIFY(St().SettingsApplying[3]);
    QVERIFY(!w->frames[zvl::kPageSmtp]->isEnabled());
    // Values can't be edited during the wait but tabs can be looked at. The switch must not put
    // the focus into a box of the disabled page.
    w->SelectTab(2);
    QCOMPARE(Line(w, zvl::kPageSmtp, 0)->text(), QString(""));
    QVERIFY(!w->pages[zvl::kPageSmtp].txt[0]->hasFocus());
    f->fx.clock.AdvanceMs(2000);
    QCOMPARE(St().UserProf[15][1], std::string(""));
    St().DocumentBusy[0][4] = 0;
    // The wait looks again at intervals of the manual clock, so within a second of the busy mark
    // going the values are applied.
    f->fx.clock.AdvanceMs(1000);
    QCOMPARE(St().UserProf[15][1], std::string("First"));
    // The default is read when the values are applied, not when OK was pressed: tab 0 was on top
    // then, tab 2 is now.
    QCOMPARE(St().UserProf[15][7], std::string(" 2"));
    QTRY_VERIFY(w.isNull());
    QVERIFY(!St().SettingsApplying[3]);
  }

  void failedCheckLeavesTheDialogEditable() {
    f->checkAnswer = false;
    QPointer<zvl::frmCfProf> w = Open(" 2");
    QCOMPARE(w->windowTitle(), QString("Configuration - [News Profiles]"));
    QVERIFY(w->frames[zvl::kPageNntp]->isVisibleTo(w));
    Line(w, zvl::kPageNntp, 0)->setText("news");
    w->Ok();
    // The values are stored before the check runs, so its false answer keeps the dialog open but
    // doesn't take them back.
    QCOMPARE(St().UserProf[31][5], std::string("news"));
    QVERIFY(!w.isNull());
    QVERIFY(w->isVisible());
    QVERIFY(w->cmd[0]->isEnabled() && w->frames[zvl::kPageNntp]->isEnabled());
    QVERIFY(!St().SettingsApplying[3]);
  }

  void resetIndexStaysDoneAfterCancel() {
    St().UserProf[33][0] = " 1";
    // The reading positions run parallel to the news tabs: + 2 belongs to tab 2, whose profile is
    // row 31 + 2 = 33.
    St().PData[zvl::PD::NewsPositionFirst + 2] = "alt.test 77";
    QPointer<zvl::frmCfProf> w = Open(" 2");
    QVERIFY(!w->cmdResetNews->isEnabled());  // tab 1's profile is disabled
    w->SelectTab(2);
    QVERIFY(w->cmdResetNews->isEnabled());
    f->fx.ui.msgBoxAnswers = {zvl::mb::OK};
    QTest::mouseClick(w->cmdResetNews, Qt::LeftButton);
    // The reset acts on the state at once and not on the work copy, so Cancel has nothing to undo.
    QCOMPARE(St().PData[zvl::PD::NewsPositionFirst + 2], std::string(""));
    QTest::mouseClick(w->cmd[1], Qt::LeftButton);
    QTRY_VERIFY(w.isNull());
    QCOMPARE(St().PData[zvl::PD::NewsPositionFirst + 2], std::string(""));
    QVERIFY(f->checks.empty());
  }

  void rowsOfOtherKindsChangedMeanwhileSurviveOk() {
    QPointer<zvl::frmCfProf> w = Open(" 2");
    // Rows 0 and 20 belong to retrieval and send. Writing back the whole work copy would overwrite
    // these newer values with those read on opening.
    St().UserProf[0][6] = "pop.changed.example";
    St().UserProf[20][2] = "smtp.changed.example";
    w->Ok();
    QCOMPARE(St().UserProf[0][6], std::string("pop.changed.example"));
    QCOMPARE(St().UserProf[20][2], std::string("smtp.changed.example"));
    // An empty nickname is stored as the tab number, here "1" for the first news tab.
    QCOMPARE(St().UserProf[31][5], std::string("1"));
  }
};

QTEST_MAIN(FrmCfProfTest)
#include "qt_frm_cf_prof.moc"
