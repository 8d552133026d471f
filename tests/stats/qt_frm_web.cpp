#include <QApplication>
#include <QTimer>
#include <QtTest>
#include <filesystem>

#include "core/state.h"
#include "core/window_commands.h"
#include "stats/browser_rules.h"
#include "stats/colour_map.h"
#include "stats/frm_web.h"
#include "stats/qt_colours.h"
#include "stats/qt_stats_browser.h"
#include "stats_pages.h"
#include "support/fake_stats_browser.h"
#include "support/state_fixture.h"
#include "support/test_servers.h"

namespace zvl {

namespace {

// A refresh job that fetches one address the way the statistics refresh does.
struct FetchJob : StatsJobs {
  std::string address, file, error;
  bool abortMidway = false;
  void RefreshStats() override {
    frmWeb* w = StatsBrowserWindow();
    if (!w) return;
    w->engine->EnableBrowser(false);
    if (abortMidway) QTimer::singleShot(100, [] { St().statsBrowser->Abort(); });
    std::string a = address;
    file = w->engine->LoadDocument(a, false, true, error);
    w->engine->EnableBrowser(true);
  }
  void UpdateKeys(int) override {}
};

}  // namespace

class FrmWebTest : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<test::StateFixture> fx;
  std::unique_ptr<frmWeb> w;
  std::filesystem::path Page(const std::string& name, const std::string& html = "<p>x</p>") {
    return fx->dir.Write(name, html);
  }
  void Key(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(target, static_cast<Qt::Key>(key), mods);
  }

 private slots:
  void init() {
    fx = std::make_unique<test::StateFixture>();
    auto& st = St();
    for (int n : {4, 66, 353, 354, 355, 436, 437, 438}) st.LangText[n] = "L" + std::to_string(n);
    std::filesystem::create_directories(fx->dir / "cache");
    st.Cnf[CnfSec::Stats][CnfStats::CacheFolder] = (fx->dir / "cache").string();
    st.PData[PD::WorkFolder] = fx->dir.path().string();
    w = std::make_unique<frmWeb>();
    w->LoadWindow();
  }
  void cleanup() {
    w.reset();
    fx.reset();
  }

  void historyBackAndForwardAtBothEnds() {
    std::vector<std::string> pages;
    for (int i = 0; i < 42; ++i) pages.push_back(Page("p" + std::to_string(i) + ".htm").string());
    for (const auto& p : pages) w->engine->AddToHistory(p);
    w->NextClicked(1);  // Forward at the newest: nothing
    QCOMPARE(w->engine->history.HistoryPos, 0);
    for (int i = 0; i < 45; ++i) Key(w->cboURL, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(w->engine->history.HistoryPos, 40);  // stops at the oldest of 41
    QCOMPARE(w->cboURL->currentText().toStdString(), pages[1]);
    Key(w->cboURL, Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(w->engine->history.HistoryPos, 39);
    w->NavigateTo(Page("new.htm").string());  // newer entries than the current one go
    QCOMPARE(w->engine->history.HistoryPos, 0);
    QCOMPARE(w->engine->history.History[1], pages[2]);
    QCOMPARE(w->engine->history.History[2], pages[1]);
    QCOMPARE(w->engine->history.History[3], std::string());
  }

  void emptyHistoryIgnoresTheButtons() {
    Page("Stats/Stats.htm");
    w->NextClicked(2);
    Key(w->cboURL, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(w->engine->history.HistoryPos, -1);
    QCOMPARE(w->cboURL->currentText(), QString());
  }

  void bookmarksAndReloadKeepTheTypedText() {
    auto& ui = fx->ui;
    ui.inputAnswers = {{true, " http://h.org/a.htm "}, {true, " Stats A "}};
    w->AddBookmark();  // an empty URL box asks for the address first
    QCOMPARE(St().Bookmarks[0][0], std::string("Stats A"));
    QCOMPARE(St().Bookmarks[0][1], std::string("http://h.org/a.htm"));
    QCOMPARE(ui.asked[0].text, std::string("L437:"));
    ui.inputAnswers = {{true, ""}};
    w->cboURL->setEditText("finger:x@h.org");
    w->AddBookmark();  // an empty title stores nothing
    QCOMPARE(St().Bookmarks[1][0], std::string());

    test::FakeStatsBrowser link(&fx->clock);
    link.onApplySettings = [this] { w->ApplyBrowserSettings(""); };
    St().statsBrowser = &link;
    w->cboURL->setEditText("typed text");
    link.tmrLoad.Tag = kReloadRequest;
    link.tmrLoad.SetEnabled(true);
    fx->clock.AdvanceMs(60);
    QCOMPARE(w->cboURL->count(), 1);
    QCOMPARE(w->cboURL->itemText(0), QString("Stats A"));
    QCOMPARE(w->cboURL->currentText(), QString("typed text"));

    w->cboURL->setEditText("other");
    Key(w->cboURL, Qt::Key_Down);  // the list is not stepped through by keys
    QCOMPARE(w->cboURL->currentText(), QString("other"));
    emit w->cboURL->activated(0);  // choosing a bookmark loads its address
    QCOMPARE(link.tmrLoad.Tag, std::string("http://h.org/a.htm"));
    QCOMPARE(w->cboURL->currentIndex(), -1);
  }

  void proxyTogglesAndLabelColour() {
    QColor buttonText = ColourFromNumber(kButtonTextColour, QApplication::palette());
    QCOMPARE(w->lblURL->palette().color(QPalette::WindowText), buttonText);
    w->mnuProxy[0]->trigger();
    QCOMPARE(w->lblURL->palette().color(QPalette::WindowText), QColor(Qt::red));
    w->mnuProxy[1]->trigger();  // B unchecks A
    QVERIFY(!w->mnuProxy[0]->isChecked());
    QVERIFY(w->mnuProxy[1]->isChecked());
    QCOMPARE(St().PData[PD::WebProxyViaA], std::string("False"));
    QCOMPARE(St().PData[PD::WebProxyViaB], std::string("True"));
    QCOMPARE(w->lblURL->palette().color(QPalette::WindowText), QColor(Qt::red));
    w->mnuProxy[1]->trigger();
    w->mnuProxy[2]->trigger();  // stats retrieval alone leaves the label plain
    QCOMPARE(w->lblURL->palette().color(QPalette::WindowText), buttonText);
    QCOMPARE(St().PData[PD::WebProxyStats], std::string("True"));
  }

  void keysOfTheWindow() {
    Key(w->cboURL, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(w->cboURL->currentText(), QString("finger: "));
    bool images = w->mnuAuto[0]->isChecked();
    Key(w->cboURL, Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(w->mnuAuto[0]->isChecked(), !images);
    QCOMPARE(St().PData[PD::WebAutoLoadImages], std::string(images ? "False" : "True"));
    St().stats.WebCancel = false;
    Key(w->cboURL, Qt::Key_Escape);  // the stop action
    QVERIFY(St().stats.WebCancel);
  }

  void absoluteLinkAddresses() {
    struct Row {
      const char* link;
      std::string base, expected;
    } rows[] = {
        {"../c.htm", "http://h/a/b.htm", "http://h/a/c.htm"},
        {"#x", "http://h/a/b.htm", "http://h/a/b.htm#x"},
        {"k.htm", (fx->dir / "Stats/Stats.htm").string(), (fx->dir / "Stats/k.htm").string()},
        {"https://h/k.txt", "http://h/", "https://h/k.txt"},
        {"mailto:a@b.org", "http://h/", "mailto:a@b.org"},
        {"", "http://h/", ""},  // no link under the mouse
    };
    for (const auto& r : rows) {
      w->engine->history.Clear();
      w->engine->AddToHistory(r.base);
      w->linkUnderMouse = r.link;
      QCOMPARE(w->AbsoluteLinkAddress(), r.expected);
    }
    // A link of another scheme is not fetched: the message names the address.
    w->linkUnderMouse = "mailto:a@b.org";
    w->LinkActivated();
    QCOMPARE(fx->ui.Count("MsgBox"), 1);
    QVERIFY(fx->ui.asked.back().text.find("L353") != std::string::npos);
  }

  void scriptsInAPageNeverRun() {
    auto page = Page("script.htm",
                     "<html><body><p id=t>original text</p><script>"
                     "document.getElementById('t').innerHTML='CHANGED';"
                     "document.write('WRITTEN');</script></body></html>");
    w->NavigateTo(page.string());
    QString shown = w->WebClient1->toPlainText();
    QVERIFY(shown.contains("original text"));
    QVERIFY(!shown.contains("CHANGED"));
    QVERIFY(!shown.contains("WRITTEN"));
    QCOMPARE(w->engine->history.Current(), page.string());
  }

  void hiddenLoadRunsTheCommandToItsEndAndAbortStopsIt() {
    w.reset();
    St().WebWindowLoaded = false;
    SystemClock system;
    St().clock = &system;
    fx->pump.onPump = [] { QCoreApplication::processEvents(); };
    fx->pump.onWait = [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20); };
    fx->dir.Write("www/stats.txt", "one\ntwo\n");
    test::TestServer site, stall;
    QVERIFY2(site.StartHttp(fx->dir / "www"), site.Log().c_str());
    QVERIFY2(stall.StartRaw("stall"), stall.Log().c_str());
    QtStatsBrowser link(&fx->clock);
    InstallStatsBrowser(link);
    FetchJob job;
    St().stats.jobs = &job;

    job.address = "http://127.0.0.1:" + std::to_string(site.port()) + "/stats.txt";
    RunWebCommand(1, "", "");
    QVERIFY2(!job.file.empty(), job.error.c_str());  // the fetch ended inside Load
    QVERIFY(!St().WebWindowLoaded);                  // and the hidden window went again
    QVERIFY(St().PendingWebCommand.empty());
    QVERIFY(std::filesystem::is_empty(fx->dir / "cache"));

    job.address = "http://127.0.0.1:" + std::to_string(stall.port()) + "/stats.txt";
    job.abortMidway = true;
    RunWebCommand(1, "", "");
    QCOMPARE(job.file, std::string());
    QVERIFY(St().stats.WebCancel);
    St().stats.jobs = nullptr;
    St().statsBrowser = &NullStatsBrowser();
  }

  // The program's refresh command runs RefreshStats in the hidden window, to its end.
  void refreshCommandRunsTheStatisticsRefresh() {
    w.reset();
    auto& st = St();
    st.WebWindowLoaded = false;
    st.Cnf[CnfSec::Global][CnfGlobal::WorkFolder] = st.PData[PD::WorkFolder];
    st.Cnf[CnfSec::Stats][CnfStats::RefreshCapabilities] = "1";
    st.PData[PD::PopUpCapabilityUpdate] = "False";
    st.Cnf[CnfSec::Stats][CnfStats::CpunkStatsPages] =
        fx->dir.Write("cpunk.txt", test::OldCpunkPage()).string();
    QtStatsBrowser link(&fx->clock);
    st.stats.jobs = nullptr;
    InstallStatsBrowser(link);
    RunWebCommand(1, "", "");
    QCOMPARE(st.RemStats[0][1].substr(0, 6), std::string("alpha "));
    QCOMPARE(st.RString[0].substr(0, 18), std::string("$remailer{\"alpha\"}"));
    QVERIFY(st.KeepDate[3] > 0);
    QVERIFY(!st.StatsBusy);
    QVERIFY(!st.WebWindowLoaded);
    st.stats.jobs = nullptr;
    st.statsBrowser = &NullStatsBrowser();
  }
};

}  // namespace zvl

QTEST_MAIN(zvl::FrmWebTest)
#include "qt_frm_web.moc"
