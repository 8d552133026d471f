/*
 * Turns window requests from the menus into calls on the Qt widgets or on the viewer's and
 * dialogs' own functions. The main window is held by reference, the address window by a QPointer
 * that turns null when the widget is destroyed, so Existing is asked afresh on each call.
 */
#include "app/qt_program_windows.h"

#include <QWidget>

#include "config/qt_config_dialogs.h"
#include "core/frm_adds.h"
#include "mailstore/frm_viewer.h"
#include "mainwin/frm_main.h"
#include "mainwin/scheduler.h"
#include "nym/frm_cf_nym.h"

namespace zvl {

void QtProgramWindows::Show(Window window) {
  QWidget* w = nullptr;
  switch (window) {
    case Window::Main: w = &main_; break;
    case Window::Viewer: return ShowViewerWindow();
    case Window::Addresses: w = frmAdds::BringForward(addresses_, &main_); break;
  }
  if (!w) return;
  w->show();
  w->raise();
  w->activateWindow();
}

// Never creates a window; the viewer and a missing address window both give null, which callers
// must check.
QWidget* QtProgramWindows::Existing(Window window) const {
  if (window == Window::Main) return &main_;
  if (window == Window::Addresses) return addresses_;
  return nullptr;
}

int QtProgramWindows::WindowState(Window window) {
  if (window == Window::Viewer) return ViewerWindowState();
  QWidget* w = Existing(window);
  if (!w) return 0;
  const auto s = w->windowState();
  // Qt can hold both flags at once; minimized is tested first, so a minimized window that was
  // maximized reports 1.
  return (s & Qt::WindowMinimized) ? 1 : (s & Qt::WindowMaximized) ? 2 : 0;
}

void QtProgramWindows::SetWindowState(Window window, int state) {
  if (window == Window::Viewer) return SetViewerWindowState(state);
  if (QWidget* w = Existing(window))
    w->setWindowState(state == 2   ? Qt::WindowMaximized
                      : state == 1 ? Qt::WindowMinimized
                                   : Qt::WindowNoState);
}

void QtProgramWindows::ShowConfig(const std::string& form, int tab, const std::string& tag) {
  // frmCfNym lives with the nym windows; the others with the configuration dialogs.
  if (form == "frmCfNym")
    OpenNymAccountsWindow(tab, tag, &main_);
  else
    OpenConfigDialog(form, tab, tag, &main_);
}

// The zvl:: is needed: the bare name would find this method and call itself without end.
void QtProgramWindows::AbortConnections() { zvl::AbortConnections(); }

bool QtProgramWindows::ConfigOpen(const std::string& form) { return ConfigDialogOpen(form); }

void QtProgramWindows::Unload(Window window) {
  if (window == Window::Viewer) CloseViewerWindow();
}

}  // namespace zvl
