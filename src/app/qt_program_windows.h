#pragma once
// The program's windows as the menus and function keys move them: the main window, the viewer,
// the address book editor, the configuration dialogs and the main window's AbortConnections.
#include <QPointer>
#include <string>

#include "core/window_menus.h"

class QWidget;

namespace zvl {

class frmAdds;
class frmMain;

class QtProgramWindows final : public ProgramWindows {
 public:
  explicit QtProgramWindows(frmMain& main) : main_(main) {}

  void Show(Window window) override;
  int WindowState(Window window) override;
  void SetWindowState(Window window, int state) override;
  void ShowConfig(const std::string& form, int tab, const std::string& tag) override;
  void AbortConnections() override;
  void Unload(Window window) override;
  bool ConfigOpen(const std::string& form) override;

 private:
  // The window when it exists (the viewer is reached through its own functions).
  QWidget* Existing(Window window) const;

  frmMain& main_;
  QPointer<frmAdds> addresses_;
};

}  // namespace zvl
