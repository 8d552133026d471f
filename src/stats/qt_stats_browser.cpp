#include "stats/qt_stats_browser.h"

#include <QPointer>

#include "core/state.h"
#include "platform/qt_printer.h"
#include "stats/browser_rules.h"
#include "stats/frm_web.h"
#include "stats/key_update.h"
#include "stats/mix_stats_list.h"
#include "stats/stats_page.h"
#include "stats/stats_refresh.h"

namespace zvl {

namespace {

QPointer<frmWeb>& BrowserWindow() {
  static QPointer<frmWeb> window;
  return window;
}

// The window, loaded (which runs a pending command to its end) when it is not.
frmWeb* Loaded() {
  QPointer<frmWeb>& window = BrowserWindow();
  if (!window) {
    window = new frmWeb();
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    window->LoadWindow();
  }
  return window;
}

// The window as the refresh sees it once a run is over.
class WindowAfterRefresh : public RefreshWindow {
 public:
  explicit WindowAfterRefresh(frmWeb* w) : w_(w) {}
  bool Visible() const override { return w_ && w_->isVisible(); }
  void LoadPage(const std::string& address) override {
    if (w_) w_->QueueLoad(address);
  }

 private:
  QPointer<frmWeb> w_;
};

// The jobs that run inside the loaded browser window.
class BrowserJobs : public StatsJobs {
 public:
  void RefreshStats() override {
    frmWeb* w = Loaded();
    frmWeb::JobScope job(*w);
    WindowAfterRefresh after(w);
    StatsRefresh(*w->engine, *w->web, *w, &after).Run();
  }
  void UpdateKeys(int index) override {
    frmWeb* w = Loaded();
    frmWeb::JobScope job(*w);
    KeyUpdate(*w->engine, *w->web, *w).Run(index);
  }
};

}  // namespace

frmWeb* StatsBrowserWindow() { return BrowserWindow(); }

void QtStatsBrowser::Show() {
  frmWeb* w = Loaded();
  w->show();
  w->raise();
  w->activateWindow();
}

int QtStatsBrowser::WindowState() {
  frmWeb* w = BrowserWindow();
  if (!w) return 0;
  return w->isMinimized() ? 1 : w->isMaximized() ? 2 : 0;
}

void QtStatsBrowser::SetWindowState(int state) {
  if (frmWeb* w = BrowserWindow())
    w->setWindowState(state == 2   ? Qt::WindowMaximized
                      : state == 1 ? Qt::WindowMinimized
                                   : Qt::WindowNoState);
}

void QtStatsBrowser::Load() { Loaded(); }

void QtStatsBrowser::Unload() {
  frmWeb* w = BrowserWindow();
  if (!w || w->isVisible()) return;
  w->close();
  // At once, so that a command sent next finds the window unloaded; a job still running in
  // it keeps it (closing marked it to go when the job has returned).
  if (!w->JobRunning()) delete w;
}

void QtStatsBrowser::ShowPage(const std::string& request) {
  if (frmWeb* w = BrowserWindow()) w->NavigateTo(request);
}

void QtStatsBrowser::ApplySettings() {
  if (frmWeb* w = BrowserWindow()) w->ApplyBrowserSettings("");
}

void QtStatsBrowser::Abort() {
  if (frmWeb* w = BrowserWindow(); w && St().WebWindowLoaded) w->Abort();
}

bool QtStatsBrowser::PostRequest(const std::string& request) {
  inbox_.Post(request);
  return true;
}

void InstallStatsBrowser(QtStatsBrowser& browser) {
  St().statsBrowser = &browser;
  static BrowserJobs jobs;
  static StatsPage page;
  static MixStatsList mixList;
  static std::unique_ptr<Printer> printer = MakeQtPrinter();  // the system's default printer
  auto& stats = St().stats;
  if (!stats.jobs) stats.jobs = &jobs;
  if (!stats.printer) stats.printer = printer.get();
  if (!stats.pageWriter) stats.pageWriter = &page;
  if (!stats.mixListWriter) stats.mixListWriter = &mixList;
}

}  // namespace zvl
