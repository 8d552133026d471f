#pragma once
// The document fetch engine: turns an HTTP address, a finger target or a local path into a
// local file, through the web client control and the finger client, and keeps the browser's
// history. It lives in the statistics browser window and answers the control's events.
#include <string>
#include <vector>

#include "stats/browse_history.h"
#include "stats/browser_surface.h"
#include "stats/finger_client.h"
#include "stats/web_client.h"

namespace zvl {

class FetchEngine : public WebClientEvents {
 public:
  FetchEngine(WebClient& web, BrowserSurface& surface, FingerClient& finger);
  ~FetchEngine() override;
  FetchEngine(const FetchEngine&) = delete;
  FetchEngine& operator=(const FetchEngine&) = delete;

  // LoadDocument: the local file of the document, or empty with the reason in errorText.
  // `address` comes back trimmed, normalised, and after an HTTP load as its final form; a
  // finger address as its target. With normalize, the file is a new temporary CR LF copy that
  // belongs to the caller.
  std::string LoadDocument(std::string& address, bool show, bool normalize, std::string& errorText);
  // HttpGetToFile: one HTTP fetch (or, isLocal, the start of showing a local page).
  std::string HttpGetToFile(std::string& address, bool isLocal, bool show, std::string& errorText);
  // Switches between interactive use and a running retrieval; disabling stops a running
  // fetch and waits for it at most 5 seconds.
  void EnableBrowser(bool enabled);
  // The stop action (Stop button, menu, Esc).
  void Stop();
  void AddToHistory(const std::string& address) { history.Add(address); }

  // Whether the document of the last LoadDocument came from a file of this machine, or over
  // HTTPS at every step: the address asked and each redirection.
  bool LastLoadProtected() const { return lastProtected_; }

  bool FetchBusy() const { return fetchBusy_; }
  void ClearFetchBusy() { fetchBusy_ = false; }

  BrowseHistory history;

  void OnWebStatus(std::string& address, int& cancel) override;
  void OnWebTransferStart() override;
  void OnWebProgress(long done, long total) override;
  void OnWebTransferEnd() override;
  void OnWebBeforeNavigate(std::string& file, int kind, int& cancel) override;
  void OnWebError(int code, const std::string& text) override;

 private:
  // The state of one request. Each fetch has its own, so a fetch started inside another's
  // wait never takes that one's document; the control's events go to the newest.
  struct Request {
    std::string FetchedFile, FetchErrorText, RequestAddress, FinalAddress;
    int FetchErrorCode = 0;
    bool TransferRunning = false;
    bool TransferEnded = false;  // a transfer of this attempt has come to its end
    bool cancelled = false;
    bool unprotected = false;  // a step of this attempt was not HTTPS
    void Clear();
  };
  class Scope;

  Request& Current() { return active_.empty() ? idle_ : *active_.back(); }
  bool Cancelled(const Request& r) const;
  std::string LoadClassified(std::string& address, bool show, bool normalize,
                             std::string& errorText, std::string& file, bool& deleteFile);
  std::string LoadLocal(std::string& address, bool show, bool normalize, std::string& errorText,
                        bool& deleteFile);
  std::string LoadFinger(std::string& address, bool show, std::string& errorText);
  bool ChooseProxy(std::string& errorText);
  bool Resolve(Request& r, const std::string& host, std::string& errorText);
  // One attempt at `tried`: true when the attempts are over (a document, or no transfer);
  // false when a second attempt may follow. Throws nothing; `failed` is set on an error exit.
  bool Attempt(Request& r, const std::string& tried, bool& failed);
  bool WaitWhile(Request& r, double seconds, bool (*more)(FetchEngine&, Request&));
  std::string ErrorExit(Request& r, std::string& errorText);

  WebClient& web_;
  BrowserSurface& surface_;
  FingerClient& finger_;
  bool fetchBusy_ = false;
  bool lastProtected_ = false;
  std::string localRequest_;
  Request idle_;
  std::vector<Request*> active_;
};

// Whether the program is on-line (the main window's connection test, St().pgp.connection).
bool BrowserConnected();

}  // namespace zvl
