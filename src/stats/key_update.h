#pragma once
// The remailer key update (the browser's "Get CPunk Keys" and "Get Mix Keys"): fetches the key
// files of the sources the user ticks and hands them to the key import. Cypherpunk key files
// go to the PGP key ring; Mixmaster list and key-ring pairs to the Mixmaster list and key ring,
// after which remailers no fetched list names any more are offered for removal.
//
// Cypherpunk keys that did not come over HTTPS at every step (a plain HTTP source that
// redirects to HTTPS included) could have been changed on the way: the keys such a file would
// add or change are shown with their fingerprints first, and imported only when the user says
// Yes. The same goes for Mixmaster lists and key rings: when either file did not come over
// HTTPS at every step, every question about one of their keys says so.
//
// A fetched key file that yields no key is reported, not counted; a fetched Mixmaster key that
// the Mixmaster program could not use is refused (the remailer keeps what it has), and the
// report and the log name it with the reason.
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
  // `a` and `b` are the addresses of the list and the key ring, as finally loaded.
  void ImportMix(const std::string& list, const std::string& keys, const std::string& a,
                 const std::string& b, bool protectedSource);
  void KeyFileDamaged(const std::string& address, const std::string& reason);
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
  std::string refused_;         // the report's lines on refused Mixmaster keys
  std::string first_, second_;  // the fetched files of the source in hand
};

}  // namespace zvl
