/*
 * Drives the real statistics settings window through its widgets and checks what ends up in the
 * program state. The tests fill cells of the global state, open the window, click or type, press
 * OK or Cancel, wait until the window is gone and read the cells back. The fixture supplies that
 * state together with a recording settings check, which the last test swaps for the real one.
 * Cells must be filled before Open(), because the widgets are expected to show them straight away.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "config/frm_cf_stats.h"
#include "config/qt_config_dialogs.h"
#include "config_fixture.h"
#include "core/language.h"
#include "pgp/settings_check.h"

using zvl::St;

class FrmCfStatsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<zvl::test::ConfigFixture> f;

  // The cast is unchecked, so the form name and the class have to stay in step. Tests hold the
  // result in a QPointer, which turns null once the window has been destroyed.
  zvl::frmCfStats* Open() {
    return static_cast<zvl::frmCfStats*>(zvl::OpenConfigDialog("frmCfStats", 0, "", nullptr));
  }

 private slots:
  // Qt Test runs init and cleanup around each test function, so no cell, bookmark or recorded
  // check carries over into the next one.
  void init() { f = std::make_unique<zvl::test::ConfigFixture>(); }
  void cleanup() { f.reset(); }

  void optionsAndColoursReachTheTablesOnOk() {
    St().Cnf[zvl::CnfSec::Stats][zvl::CnfStats::AutoRefresh] = " 1";
    St().Cnf[zvl::CnfSec::Stats][zvl::CnfStats::CacheSize] = "7";
    St().Cnf[zvl::CnfSec::Stats][zvl::CnfStats::WebTextColour] = "-2147483630";
    QPointer<zvl::frmCfStats> w = Open();
    QCOMPARE(w->windowTitle(), QString("Stats - Configuration"));
    QCOMPARE(w->cboStats[0]->currentText(), QString("1"));
    QVERIFY(w->txtStats[0]->isEnabled());
    // Unticking the box has to disable its text field at once, before anything is stored.
    QTest::mouseClick(w->chkStats[0], Qt::LeftButton);
    QVERIFY(!w->txtStats[0]->isEnabled());
    // The colour dialog answers pure red for the link colour, then is cancelled.
    std::vector<long> offered;
    bool confirm = true;
    w->ColourDialog = [&](long& colour) {
      offered.push_back(colour);
      if (confirm) colour = 255;
      return confirm;
    };
    QTest::mouseClick(w->cmdColor[2], Qt::LeftButton);
    confirm = false;
    QTest::mouseClick(w->cmdColor[0], Qt::LeftButton);
    QCOMPARE(offered.size(), std::size_t{2});
    QCOMPARE(offered[1], -2147483630L);
    w->cboStats[1]->setEditText("http://127.0.0.1:8118/");
    QTest::mouseClick(w->cmd[0], Qt::LeftButton);
    // Destruction may only happen once the event loop runs, so the test polls instead of checking
    // once.
    QTRY_VERIFY(w.isNull());
    // A picked colour is written as a number with a leading blank for the sign, hence " 255".
    QCOMPARE(St().Cnf[zvl::CnfSec::Stats][zvl::CnfStats::WebLinkColour], std::string(" 255"));
    QCOMPARE(St().Cnf[zvl::CnfSec::Stats][zvl::CnfStats::WebTextColour],
             std::string("-2147483630"));
    QCOMPARE(St().Cnf[zvl::CnfSec::Stats][zvl::CnfStats::AutoRefresh], std::string(" 0"));
    // The stored 7 does not survive: the test never touches this setting, yet it comes back as "
    // 0".
    QCOMPARE(St().Cnf[zvl::CnfSec::Stats][zvl::CnfStats::CacheSize], std::string(" 0"));
    QCOMPARE(St().Cnf[zvl::CnfSec::Stats][zvl::CnfStats::ProxyA],
             std::string("http://127.0.0.1:8118/"));
    QCOMPARE(std::get<0>(f->checks.at(0)), std::string("Stats"));
  }

  void restoredDefaultsAreStoredOnlyByOk() {
    St().Cnf[zvl::CnfSec::Stats][zvl::CnfStats::WebBackColour] = " 65280";
    QPointer<zvl::frmCfStats> w = Open();
    QTest::mouseClick(w->cmdColor[3], Qt::LeftButton);
    // The button changes the window's own copy of the colours; the cell still holds " 65280", as
    // the Cancel that follows shows.
    QCOMPARE(w->colourTags[1], std::string("-2147483633"));
    QTest::mouseClick(w->cmd[1], Qt::LeftButton);
    QTRY_VERIFY(w.isNull());
    QCOMPARE(St().Cnf[zvl::CnfSec::Stats][zvl::CnfStats::WebBackColour], std::string(" 65280"));
    w = Open();
    QTest::mouseClick(w->cmdColor[3], Qt::LeftButton);
    w->Ok();
    QTRY_VERIFY(w.isNull());
    // The three cells are joined in the order text, back, link: -2147483630, -2147483633 and
    // 16711680. The last has no leading blank, unlike a colour picked in the dialog.
    QCOMPARE(St().Cnf[zvl::CnfSec::Stats][zvl::CnfStats::WebTextColour] +
                 St().Cnf[zvl::CnfSec::Stats][zvl::CnfStats::WebBackColour] +
                 St().Cnf[zvl::CnfSec::Stats][zvl::CnfStats::WebLinkColour],
             std::string("-2147483630-214748363316711680"));
  }

  void bookmarksAreEditedInTheWindowAndStoredByOk() {
    St().Bookmarks[0] = {"one", "http://one/"};
    St().Bookmarks[1] = {"two", "http://two/"};
    QPointer<zvl::frmCfStats> w = Open();
    QCOMPARE(w->lstBookmarks->count(), 2);
    w->lstBookmarks->setCurrentRow(1);
    QCOMPARE(w->txtURL->text(), QString("http://two/"));
    w->txtTitle->setText("Two ");
    QTest::mouseClick(w->cmdBooksmarks[2], Qt::LeftButton);  // Up commits, then moves
    QCOMPARE(w->lstBookmarks->item(0)->text(), QString("Two"));
    QCOMPARE(w->lstBookmarks->currentRow(), 0);
    w->txtTitle->setText("new");
    w->txtURL->setText("http://new/");
    QTest::mouseClick(w->cmdBooksmarks[0], Qt::LeftButton);
    // The list is now new, Two, one. Adding took the typed fields for a fresh entry and left the
    // selected "Two" as it was, which the stored result confirms.
    QCOMPARE(w->lstBookmarks->item(0)->text(), QString("new"));
    QCOMPARE(w->lstBookmarks->count(), 3);
    w->lstBookmarks->setCurrentRow(2);
    QTest::mouseClick(w->cmdBooksmarks[1], Qt::LeftButton);
    // Removing an entry leaves no row selected and empties the fields, so a row must be selected
    // again before the next edit or removal.
    QCOMPARE(w->lstBookmarks->currentRow(), -1);
    QCOMPARE(w->txtTitle->text(), QString());
    // The edit shown when OK is pressed is kept too.
    w->lstBookmarks->setCurrentRow(1);
    w->txtURL->setText("http://2/");
    w->Ok();
    QTRY_VERIFY(w.isNull());
    QCOMPARE(St().Bookmarks[0][0] + " " + St().Bookmarks[0][1], std::string("new http://new/"));
    QCOMPARE(St().Bookmarks[1][0] + " " + St().Bookmarks[1][1], std::string("Two http://2/"));
    // One entry was removed, so the cell after the last remaining bookmark must be empty.
    QCOMPARE(St().Bookmarks[2][0], std::string());

    w = Open();
    // Row 0 is selected again in each round because a removal drops the selection.
    while (w->lstBookmarks->count() > 0) {
      w->lstBookmarks->setCurrentRow(0);
      QTest::mouseClick(w->cmdBooksmarks[1], Qt::LeftButton);
    }
    w->Ok();
    QTRY_VERIFY(w.isNull());
    QCOMPARE(St().Bookmarks[0][0], std::string());
  }

  void cacheFolderWarningsKeepTheDialogOpen() {
    // The real settings check for this section, without saving.
    f->fx.checker.Install([](const std::string& s, bool, bool keyCheck) {
      return zvl::CheckSettings(s, true, keyCheck);
    });
    const std::string work = (f->fx.dir / "work").string();
    // The work folder is kept in a run-time cell and in the settings; both get the same path so
    // that they agree.
    St().PData[zvl::PD::WorkFolder] = St().Cnf[zvl::CnfSec::Global][zvl::CnfGlobal::WorkFolder] =
        work;
    std::filesystem::create_directories(work);
    QPointer<zvl::frmCfStats> w = Open();
    // An empty cache folder must bring up text 365, and one equal to the work folder text 366.
    for (const auto& [folder, text] : {std::pair<std::string, int>{"", 365}, {work, 366}}) {
      // Messages of the previous round are dropped, or they could satisfy the search below.
      f->fx.ui.asked.clear();
      w->txtStats[1]->setText(QString::fromStdString(folder));
      w->Ok();
      QVERIFY(!w.isNull());
      // Applying disables the controls, so a failed check has to enable them again for the user to
      // correct the folder.
      QVERIFY(w->cmd[0]->isEnabled() && w->frames[0]->isEnabled());
      QVERIFY(!St().SettingsApplying[5]);
      bool warned = false;
      for (const auto& a : f->fx.ui.asked)
        warned = warned || a.text.find(zvl::Lang(text)) != std::string::npos;
      QVERIFY2(warned, std::to_string(text).c_str());
    }
    const std::string cache = (f->fx.dir / "cache").string();
    // The trailing slash is dropped before the path is stored.
    w->txtStats[1]->setText(QString::fromStdString(cache + "/"));
    w->Ok();
    QTRY_VERIFY(w.isNull());
    QCOMPARE(St().Cnf[zvl::CnfSec::Stats][zvl::CnfStats::CacheFolder], cache);
  }
};

QTEST_MAIN(FrmCfStatsTest)
#include "qt_frm_cf_stats.moc"
