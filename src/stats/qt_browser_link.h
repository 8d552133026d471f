#pragma once
// Connects the statistics browser window to its link (St().WebBrowser): loading it, hidden or
// shown, its load inbox, its settings reload and its part of AbortConnections.
#include "core/window_commands.h"

namespace zvl {

class frmWeb;

// Fills `link`'s hooks with the window's side and registers the link in St().WebBrowser.
void InstallStatsBrowser(WebBrowserLink& link);
// The browser window while it is loaded, else null.
frmWeb* StatsBrowserWindow();

}  // namespace zvl
