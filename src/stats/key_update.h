#pragma once
// The remailer key update (the browser's "Get CPunk Keys" and "Get Mix Keys"): fetches the key
// files of the sources the user ticks and hands them to the key import. Cypherpunk key files
// go to the PGP key ring; Mixmaster list and key-ring pairs to the Mixmaster list and key ring,
// after which remailers no fetched list names any more are offered for removal.
//
// Cypherpunk keys that did not come over HTTPS at every step (a plain HTTP source that
// redirects to HTTPS included) could have been changed on the way: the keys such a file would
// add or change are shown with their fingerprints first, and imported only when the user says
// Yes.
#include <string>

#include "stats/browser_surface.h"
#include "stats/fetch_engine.h"
#include "stats/web_client.h"

namespace zvl {

class KeyUpdate {
 public:
  KeyUpdate(FetchEngine& engine, WebClient& web, BrowserSurface& surface);
  // kind 0 Cypherpunk keys, 1 Mixmaster keys.
  void Run(int kind);

 private:
  void Body(std::string answer);
  void Source(const std::string& line);
  // `protectedSource`: the file came over HTTPS at every step, or from this machine.
  void ImportCpunk(const std::string& file, const std::string& address, bool protectedSource);
  void ImportMix(const std::string& list, const std::string& keys, std::string title);
  void Failed(const std::string& line, const std::string& address, const std::string& error);
  void RemovalCheck();
  void Report();
  void Finish();
  void ErrorExit(const std::string& what);
  void Cleanup();
  std::string& SourceCell();

  FetchEngine& engine_;
  WebClient& web_;
  BrowserSurface& surface_;
  int kind_ = 0;
  int count_ = 0;
  std::string fetchedLists_;
  std::string first_, second_;  // the fetched files of the source in hand
};

}  // namespace zvl
