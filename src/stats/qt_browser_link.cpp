/*
 * Ties the link's hooks to a single frmWeb held in one guarded pointer. Show and Load create the
 * window when needed; the other hooks act only on one that exists, so asking for its state never
 * opens it.
 */
#include "stats/qt_browser_link.h"

#include <QPointer>

#include "core/state.h"
#include "stats/frm_web.h"

namespace zvl {

namespace {

QPointer<frmWeb>& Window() {
  // QPointer becomes null however the window is destroyed, so the next Loaded() builds a new one.
  static QPointer<frmWeb> window;
  return window;
}

// The window, loaded (which runs a pending command to its end) when it is not.
frmWeb* Loaded() {
  QPointer<frmWeb>& window = Window();
  if (!window) {
    window = new frmWeb();
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    window->LoadWindow();
  }
  return window;
}

}  // namespace

frmWeb* StatsBrowserWindow() { return Window(); }

void InstallStatsBrowser(WebBrowserLink& link) {
  link.window.Show = [] {
    frmWeb* w = Loaded();
    w->show();
    w->raise();
    w->activateWindow();
  };
  link.window.GetState = [] {
    frmWeb* w = Window();
    if (!w) return 0;
    // Minimized is tested first because a window can be both minimized and maximized.
    return w->isMinimized() ? 1 : w->isMaximized() ? 2 : 0;
  };
  link.window.SetState = [](int state) {
    if (frmWeb* w = Window())
      w->setWindowState(state == 2   ? Qt::WindowMaximized
                        : state == 1 ? Qt::WindowMinimized
                                     : Qt::WindowNoState);
  };
  link.Load = [] { Loaded(); };
  link.Unload = [] {
    frmWeb* w = Window();
    if (!w || w->isVisible()) return;
    w->close();
    delete w;  // at once: a command sent next must find the window unloaded
  };
  link.ShowPage = [](const std::string& request) {
    if (frmWeb* w = Window()) w->NavigateTo(request);
  };
  link.ApplySettings = [] {
    if (frmWeb* w = Window()) w->ApplyBrowserSettings("");
  };
  link.Abort = [] {
    if (frmWeb* w = Window(); w && St().WebWindowLoaded) w->Abort();
  };
  // Only the address is stored, so the link must outlive its use through St().
  St().WebBrowser = &link;
}

}  // namespace zvl
