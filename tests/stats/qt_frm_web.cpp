/*
 * Drives the frmWeb browser window through key presses, menu triggers and page loads, and checks
 * the result in its widgets, its engine and the global state St(). init() gives a test a fresh
 * state and a loaded window. Tests of the installed program browser drop that window first, then
 * call InstallStatsBrowser and start refreshes with Ctrl+E or RunWebCommand. Such a refresh runs
 * nested inside the call that starts it, so a test that must act midway sets a timer beforehand.
 */
#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>
#include <filesystem>

#include "core/state.h"
#include "core/window_commands.h"
#include "platform/recording_printer.h"
#include "stats/browser_rules.h"
#include "stats/colour_map.h"
#include "stats/frm_web.h"
#include "stats/qt_colours.h"
#include "stats/qt_stats_browser.h"
#include "stats/refresh_seams.h"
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
    // The timer fires from the event loop that is pumped while LoadDocument waits, so Abort()
    // arrives about 100 ms into the fetch, with LoadDocument still on the stack.
    if (abortMidway) QTimer::singleShot(100, [] { St().statsBrowser->Abort(); });
    std::string a = address;
    file = w->engine->LoadDocument(a, false, true, error);
    w->engine->EnableBrowser(true);
  }
  void UpdateKeys(int) override {}
};

// Counts the statistics refreshes by the pages they begin.
struct CountingPage : StatsPageWriter {
  int heads = 0;
  void WriteHead() override { ++heads; }
  void WriteSourceList(int, const std::vector<std::string>&) override {}
  void MakeRawCopy(int, const std::string&, const std::string&) override {}
  void WriteEnd() override {}
  void Abandon() noexcept override {}
};

}  // namespace

// Qt Test runs the private slots on one object, with init() before and cleanup() after a test, so
// `system` and `page` live on from test to test while `fx` and `w` are made anew.
class FrmWebTest : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<test::StateFixture> fx;
  std::unique_ptr<frmWeb> w;
  std::filesystem::path Page(const std::string& name, const std::string& html = "<p>x</p>") {
    return fx->dir.Write(name, html);
  }
  // keyClick delivers the key before it returns, so a refresh started by the key has ended when
  // Key() returns.
  void Key(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(target, static_cast<Qt::Key>(key), mods);
  }
  // Waits run on the real clock and Qt's event loop.
  void RealTime() {
    St().clock = &system;
    fx->pump.onPump = [] { QCoreApplication::processEvents(); };
    fx->pump.onWait = [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20); };
  }
  // The program's browser with its own jobs, shown, on the real clock, its refresh reading
  // from the server `stall`, which never answers. The window of the fixture goes: the
  // program's is the one that counts.
  frmWeb* ProgramBrowser(QtStatsBrowser& link, const test::TestServer& stall) {
    // The window of init() must be gone and WebWindowLoaded cleared before the install, so that
    // the window Show() brings up is the program's own.
    w.reset();
    RealTime();
    const std::string source = "http://127.0.0.1:" + std::to_string(stall.port()) + "/c.txt";
    auto& st = St();
    st.WebWindowLoaded = false;
    st.Cnf[CnfSec::Global][CnfGlobal::WorkFolder] = st.PData[PD::WorkFolder];
    st.Cnf[CnfSec::Stats][CnfStats::CpunkStatsPages] = source;
    st.PData[PD::PopUpStatsRefresh] = "False";
    st.stats.jobs = nullptr;
    st.stats.pageWriter = &page;
    InstallStatsBrowser(link);
    link.Show();
    return StatsBrowserWindow();
  }
  // Call this while the link is still alive: it turns the global pointers away from the caller's
  // local link and from `page`. Deleting null does nothing, which covers a window that has already
  // gone.
  void ForgetProgramBrowser() {
    delete StatsBrowserWindow();
    St().stats.jobs = nullptr;
    St().stats.pageWriter = nullptr;
    St().statsBrowser = &NullStatsBrowser();
  }
  SystemClock system;
  CountingPage page;

 private slots:
  void init() {
    fx = std::make_unique<test::StateFixture>();
    auto& st = St();
    // Texts become "L" and their number, so a test can tell which message was shown ("L437:" is
    // text 437) without depending on its wording.
    for (int n : {4, 66, 353, 354, 355, 436, 437, 438}) st.LangText[n] = "L" + std::to_string(n);
    std::filesystem::create_directories(fx->dir / "cache");
    st.Cnf[CnfSec::Stats][CnfStats::CacheFolder] = (fx->dir / "cache").string();
    st.PData[PD::WorkFolder] = fx->dir.path().string();
    w = std::make_unique<frmWeb>();
    w->LoadWindow();
    page.heads = 0;
  }
  void cleanup() {
    // The window goes first, while the state it works on is still there.
    w.reset();
    fx.reset();
  }

  // p0 to p41 are 42 pages for 41 places, so p0 falls off and the list runs from p41 at 0 to p1 at
  // 40. One step forward lands on p2 at 39. Navigating from there drops p3 to p41, which leaves
  // the new page, p2 and p1 at 0, 1 and 2.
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

  // A position of -1 stands for an empty history, unlike 0, which is the newest entry.
  void emptyHistoryIgnoresTheButtons() {
    Page("Stats/Stats.htm");
    w->NextClicked(2);
    Key(w->cboURL, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(w->engine->history.HistoryPos, -1);
    QCOMPARE(w->cboURL->currentText(), QString());
  }

  // Prepared answers are used up in order: with the URL box empty, AddBookmark asks for the
  // address and then the title, and trims both. With text in the box it asks for the title alone,
  // so the second call is given one answer.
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

    // The manual clock drives the link's load timer: tagged kReloadRequest and moved 60 ms on, it
    // leads to onApplySettings, which refills the bookmark list. The refill must not wipe what the
    // user is typing.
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

  // The label is red while proxy A or B is on. The two exclude each other, so checking B also
  // writes "False" to WebProxyViaA.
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

  // A round of Left, Right and Left ends one step further back, so the three parts start at
  // positions 0, 1 and 2. With five entries the oldest is at 4, which leaves Left room in each
  // round.
  void windowKeysWorkWhereverTheFocusIs() {
    for (int i = 0; i < 5; ++i)
      w->engine->AddToHistory(Page("k" + std::to_string(i) + ".htm").string());
    for (QWidget* part :
         std::initializer_list<QWidget*>{w->WebClient1, w->txtFinger, w->cmdNext[0]}) {
      const int before = w->engine->history.HistoryPos;
      Key(part, Qt::Key_Left, Qt::AltModifier);
      QCOMPARE(w->engine->history.HistoryPos, before + 1);
      Key(part, Qt::Key_Right, Qt::AltModifier);
      QCOMPARE(w->engine->history.HistoryPos, before);
      Key(part, Qt::Key_Left, Qt::AltModifier);
    }
  }

  // Print (Ctrl+P) goes to the printer layer the program registers: the page as shown, or the
  // finger answer as plain text after an empty line.
  void printGoesToTheProgramsPrinter() {
    St().stats.printer = nullptr;
    {
      // The link gets a block of its own to show that the install registers a printer where none
      // was set. ForgetProgramBrowser() must run before the link ends with the block.
      QtStatsBrowser link(&fx->clock);
      InstallStatsBrowser(link);
      QVERIFY(St().stats.printer != nullptr);
      ForgetProgramBrowser();
    }
    RecordingPrinter printer;
    St().stats.printer = &printer;
    w->NavigateTo(Page("p.htm", "<p>remailer statistics</p>").string());
    Key(w->WebClient1, Qt::Key_P, Qt::ControlModifier);
    w->ShowFingerText("rlist\r\nline");
    Key(w->txtFinger, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(printer.printed.size(), std::size_t{2});
    QVERIFY(printer.printed[0].html);
    QVERIFY(printer.printed[0].text.find("remailer statistics") != std::string::npos);
    QCOMPARE(printer.printed[1].text, std::string("\r\nrlist\nline"));
    QVERIFY(!printer.printed[1].html);
    St().stats.printer = nullptr;
  }

  // "&Auto-Load Images" checked: a web page's pictures are fetched (never a file of this
  // machine); unchecked: none is asked for.
  void autoLoadImagesFollowsItsCheckMark() {
    RealTime();
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::red);
    std::filesystem::create_directories(fx->dir / "www");
    QVERIFY(picture.save(QString::fromStdString((fx->dir / "www/pic.png").string())));
    QVERIFY(picture.save(QString::fromStdString((fx->dir / "local.png").string())));
    const std::string local = "file://" + (fx->dir / "local.png").string();
    fx->dir.Write("www/page.htm", "<p>stats</p><img src=\"pic.png\"><img src=\"" + local + "\">");
    test::TestServer server;
    QVERIFY2(server.StartNginx(fx->dir / "www"), server.Log().c_str());
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    auto shown = [this](const std::string& name) {
      return w->WebClient1->document()
          ->resource(QTextDocument::ImageResource, QUrl(QString::fromStdString(name)))
          .value<QImage>();
    };
    auto asked = [&server] {
      std::string log = server.work().Read("access.log");
      int n = 0;
      for (auto at = log.find("/pic.png"); at != std::string::npos;
           at = log.find("/pic.png", at + 1))
        ++n;
      return n;
    };

    w->mnuAuto[0]->setChecked(true);
    w->NavigateTo(base + "/page.htm");
    w->WebClient1->document()->size();  // the layout asks for the pictures
    QTRY_COMPARE(shown(base + "/pic.png").size(), QSize(7, 5));
    QVERIFY(shown(local).isNull());
    // nginx logs a request after it has answered it: wait for the line.
    QTRY_COMPARE(asked(), 1);

    w->mnuAuto[0]->setChecked(false);
    // The query gives the page a new address, for which nginx still serves the same file. The
    // count of 1 checked below is the first load's request.
    w->NavigateTo(base + "/page.htm?again");
    w->WebClient1->document()->size();
    QVERIFY(shown(base + "/pic.png").isNull());
    QCOMPARE(asked(), 1);
  }

  // Closing the browser while a refresh works in it hides it; it goes when the refresh has
  // returned, never under the refresh's feet.
  void closingDuringARefreshWaitsForItsEnd() {
    test::TestServer stall;
    QVERIFY2(stall.StartRaw("stall"), stall.Log().c_str());
    QtStatsBrowser link(&fx->clock);
    QPointer<frmWeb> browser = ProgramBrowser(link, stall);
    bool keptWhileRunning = false;
    // The timer is set before the key press because Key() returns when the refresh has ended.
    // After 200 ms the window is closed; 200 ms later it must be hidden but alive and still
    // fetching. Abort() then ends the fetch, which the server would not.
    QTimer::singleShot(200, [&] {
      browser->close();
      QTimer::singleShot(200, [&] {
        keptWhileRunning = browser && !browser->isVisible() && browser->engine->FetchBusy();
        link.Abort();
      });
    });
    Key(browser->cboURL, Qt::Key_E, Qt::ControlModifier);  // the refresh, to its end
    QVERIFY(keptWhileRunning);
    QCOMPARE(page.heads, 1);
    QTRY_VERIFY(browser.isNull());
    QVERIFY(!St().StatsBusy);
    QVERIFY(!St().WebWindowLoaded);
    ForgetProgramBrowser();
  }

  // While a refresh runs, Ctrl+E does nothing and a command sent to the browser waits; it runs
  // once the refresh has ended.
  void aSecondRefreshNeverStartsInsideTheFirst() {
    test::TestServer stall;
    QVERIFY2(stall.StartRaw("stall"), stall.Log().c_str());
    QtStatsBrowser link(&fx->clock);
    QPointer<frmWeb> browser = ProgramBrowser(link, stall);
    int headsMeanwhile = -1;
    bool firstUndisturbed = false;
    // Four attempts arrive while the first refresh waits for the server: Ctrl+E at the window and
    // at the page, a command from the main window and an activation event. None may begin a new
    // page, end the first fetch or cancel it.
    QTimer::singleShot(200, [&] {
      QTimer::singleShot(300, [&] { link.Abort(); });  // ends whatever still waits
      Key(browser, Qt::Key_E, Qt::ControlModifier);
      Key(browser->WebClient1, Qt::Key_E, Qt::ControlModifier);
      RunWebCommand(1, "", "");  // the main window's Tools menu
      QEvent activation(QEvent::ActivationChange);
      QApplication::sendEvent(browser, &activation);
      headsMeanwhile = page.heads;
      firstUndisturbed = browser->engine->FetchBusy() && !St().stats.WebCancel;
      // The source now names a local file, so the waiting command's refresh can finish without the
      // stalled server.
      St().Cnf[CnfSec::Stats][CnfStats::CpunkStatsPages] =
          fx->dir.Write("c.txt", test::OldCpunkPage()).string();
    });
    Key(browser->cboURL, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(headsMeanwhile, 1);
    QVERIFY(firstUndisturbed);
    QTRY_COMPARE(page.heads, 2);  // the command's own refresh, after the first
    QTRY_VERIFY(St().PendingWebCommand.empty() && !St().StatsBusy);
    QCOMPARE(St().RemStats[0][1].substr(0, 5), std::string("alpha"));
    ForgetProgramBrowser();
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

  // The script would leave a trace in two ways, by replacing the paragraph and by writing a new
  // word. The page's own text must also be there, so that an empty view does not pass.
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

  // RunWebCommand loads the window hidden, runs the job inside the call and lets the window go, so
  // the results can be checked right after it without waiting. The second run reads from a server
  // that does not answer, so its return shows that Abort() ended the fetch.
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
    // The source is a file, so no server is needed. The page's first table row and its first
    // $remailer line both belong to alpha, which is why the checks look at index 0 of RemStats and
    // RString.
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

// QTEST_MAIN supplies main() with the application object that widgets need. The .moc include
// follows because a Q_OBJECT class declared in a .cpp file gets its meta-object code from there.
QTEST_MAIN(zvl::FrmWebTest)
#include "qt_frm_web.moc"
