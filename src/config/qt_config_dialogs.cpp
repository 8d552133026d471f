#include "config/qt_config_dialogs.h"

#include "config/frm_cf_book.h"
#include "config/frm_cf_global.h"
#include "config/frm_cf_prof.h"
#include "config/frm_cf_ret.h"
#include "config/frm_cf_rmlr.h"
#include "config/frm_cf_stats.h"
#include "core/state.h"
#include "core/window_menus.h"

namespace zvl {

namespace {

ConfigDialog* Make(const std::string& form, QWidget* parent) {
  if (form == "frmCfRet") return new frmCfRet(parent);
  if (form == "frmCfBook") return new frmCfBook(parent);
  if (form == "frmCfProf") return new frmCfProf(parent);
  if (form == "frmCfRmlr") return new frmCfRmlr(parent);
  if (form == "frmCfStats") return new frmCfStats(parent);
  if (form == "frmCfGlobal") return new frmCfGlobal(parent);
  return nullptr;
}

// The open dialog of a form; one that has closed and waits to be deleted does not count.
ConfigDialog* Open(const std::string& form) {
  auto& open = St().config.OpenDialogs;
  auto it = open.find(form);
  if (it == open.end() || it->second->State() == ConfigFrame::Phase::Closed) return nullptr;
  return dynamic_cast<ConfigDialog*>(&it->second->Side());
}

}  // namespace

bool ConfigDialogOpen(const std::string& form) { return Open(form) != nullptr; }

ConfigDialog* OpenConfigDialog(const std::string& form, int tab, const std::string& tag,
                               QWidget* parent, const ConfigDialogMaker& make) {
  ConfigDialog* dialog = Open(form);
  if (!dialog) dialog = make ? make(parent) : Make(form, parent);
  if (!dialog) return nullptr;
  if (tab != 0) dialog->SelectTab(tab - 1);
  if (!tag.empty()) dialog->SetTag(tag);
  // The set-up of the activation runs before the window shows, so it shows at its final size.
  dialog->Activate();
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  return dialog;
}

}  // namespace zvl
