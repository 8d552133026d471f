#pragma once
// RefreshStats: brings the remailer statistics up to date. For each kind
// (Cypherpunk, then Mixmaster) the configured sources are tried in order until
// a page gives a statistics table; its rows replace RemStats of the kind, and
// source 0 of a list also feeds the capability list and the machine
// information. A failed, partial or cancelled fetch changes nothing.
#include <array>
#include <string>
#include <vector>

#include "stats/browser_surface.h"
#include "stats/capability_update.h"
#include "stats/fetch_engine.h"
#include "stats/refresh_seams.h"
#include "stats/stats_table.h"
#include "stats/web_client.h"

namespace zvl {

class StatsRefresh {
 public:
  StatsRefresh(FetchEngine& engine, WebClient& web, BrowserSurface& surface,
               RefreshWindow* window = nullptr);
  void Run();

 private:
  bool Connected();
  void Body();
  // False when WebCancel ends the kind loop.
  bool RefreshKind(int kind);
  // True when the source's page won.
  bool TrySource(int kind, std::size_t index, const std::string& source);
  void ErrorNotice(int kind, const std::string& source, const std::string& error);
  void Winner(int kind, const std::string& source, const PageScan& scan, bool first);
  void Finish();
  void OfferKeys();
  void ErrorExit(const std::string& what);
  void ResetBrowser();

  FetchEngine& engine_;
  WebClient& web_;
  BrowserSurface& surface_;
  RefreshWindow* window_;
  CapabilityRun run_;
  std::string localFile_;  // the page being read, a copy of this run's own
};

// The connection a refresh or key update needs: dials when the settings say so; without one the
// user is asked whether to go on. False when the user cancels.
bool StatsConnection();

// Cuts the first line of a stored source list that is exactly `source` out and appends it at
// the end; a list without such a line comes back unchanged.
std::string MoveSourceToEnd(const std::string& cell, const std::string& source);

}  // namespace zvl
