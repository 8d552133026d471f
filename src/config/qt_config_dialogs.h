#pragma once
// Opening the configuration dialogs: each exists once; a request for one that is open brings
// it to the front (and hands it the request's tab and Tag).
#include <functional>
#include <string>

class QWidget;

namespace zvl {

class ConfigDialog;

// Shows dialog `form` modeless, making it when it is not open: `tab` not 0 selects that tab
// (1-based) first, `tag` not empty is put into its Tag, and the activation's set-up runs.
// nullptr for a form this program has no dialog for. `make` builds a dialog kept outside this
// folder (the nym accounts dialog) when it is not open.
using ConfigDialogMaker = std::function<ConfigDialog*(QWidget* parent)>;
ConfigDialog* OpenConfigDialog(const std::string& form, int tab, const std::string& tag,
                               QWidget* parent, const ConfigDialogMaker& make = {});

// True while dialog `form` is open (not yet closed by OK or Cancel).
bool ConfigDialogOpen(const std::string& form);

}  // namespace zvl
