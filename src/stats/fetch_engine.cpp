/*
 * Loads a document by sorting its address into HTTP, local file or finger target, and hands back a
 * file name, or an empty string on failure. An HTTP fetch starts the web control and then pumps
 * events until the control's callbacks have filled in the Request on top of the active_ stack.
 * Because events run during these waits, a second fetch or a Stop can arrive inside a first one;
 * the stack keeps their results apart. Cancelling works through St().stats.WebCancel together with
 * a mark in each active request.
 */
#include "stats/fetch_engine.h"

#include <exception>
#include <filesystem>
#include <fstream>

#include "core/address_helpers.h"
#include "core/language.h"
#include "core/main_window_log.h"
#include "core/state.h"
#include "core/util.h"
#include "stats/fetch_address.h"
#include "stats/temp_names.h"

namespace zvl {

namespace {

// Seconds allowed for each single wait, not for a whole fetch: the name lookup, the start of a
// transfer and the transfer itself each get their own 60.
constexpr double kTransferLimit = 60;
constexpr double kSettleLimit = 5;
constexpr std::size_t kFingerShown = 31000;

bool Exists(const std::string& path) { return !path.empty() && !SafeDir(path).empty(); }

// Only `text` is put in lower case, so `prefix` must be given in lower case already.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return Lower(text.substr(0, prefix.size())) == prefix;
}

// SafeNow counts in days, hence the factor of 86400 seconds.
double Seconds(double since) { return (SafeNow() - since) * 86400.0; }

// The first bytes of a finger answer as the text box shows them, every line end CR LF.
std::string FingerText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes(kFingerShown, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A line feed without a carriage return before it gets one. The text can grow by this, so it
    // is cut to kFingerShown once more at the end.
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) text += '\r';
    text += bytes[i];
  }
  return text.substr(0, kFingerShown);
}

void Remove(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace

bool BrowserConnected() { return St().pgp.connection->IsConnected(); }

void FetchEngine::Request::Clear() { *this = Request{}; }

// Makes a request the one the control's events go to while it lives.
class FetchEngine::Scope {
 public:
  Scope(FetchEngine& engine, Request& r) : engine_(engine) { engine_.active_.push_back(&r); }
  // Requests leave in the reverse order of their arrival, since each Scope is a local of the fetch
  // that made it; this destructor relies on that nesting.
  ~Scope() { engine_.active_.pop_back(); }

 private:
  FetchEngine& engine_;
};

FetchEngine::FetchEngine(WebClient& web, BrowserSurface& surface, FingerClient& finger)
    : web_(web), surface_(surface), finger_(finger) {
  web_.SetEvents(this);
}

// Detaches the engine, so that the control holds no pointer to it afterwards.
FetchEngine::~FetchEngine() { web_.SetEvents(nullptr); }

// Both marks are needed: a new fetch sets WebCancel back to false, and a fetch that was stopped
// further down the call chain then still knows it from its own flag.
bool FetchEngine::Cancelled(const Request& r) const { return St().stats.WebCancel || r.cancelled; }

std::string FetchEngine::LoadDocument(std::string& address, bool show, bool normalize,
                                      std::string& errorText) {
  errorText.clear();
  lastProtected_ = false;
  address = Trim(address);
  if (address.empty()) {
    errorText = Lang(LangId::NotAddressBrowserCanLoad);
    return {};
  }
  std::string file;
  bool deleteFile = false;
  try {
    std::string result = LoadClassified(address, show, normalize, errorText, file, deleteFile);
    if (result.empty() || !normalize) return result;
    std::string copy = NormalizeToTempFile(file, errorText, 0);
    // Applies to finger answers and the working copies of local files. For an HTTP document
    // deleteFile stays false, and the control's file is left in place.
    if (deleteFile) Remove(file);
    if (copy.empty()) return {};
    std::filesystem::path c(copy);
    // The copy gets the extension of its source under a fresh name in the same folder, so the
    // rename below never crosses file systems.
    std::string target =
        NewTempFileWithExtension(c.parent_path().string(), "." + SplitPath(file, 3));
    if (target.empty()) {
      Remove(copy);
      errorText = Lang(LangId::DocumentNotLoaded);
      return {};
    }
    std::filesystem::rename(copy, target);
    return target;
  } catch (const std::exception& e) {
    LogEvent(Lang(LangId::ErrorWhileLoadingDocument) + "\r\n" + e.what(), 1, true, true);
    if (deleteFile) Remove(file);
    return {};
  }
}

std::string FetchEngine::LoadClassified(std::string& address, bool show, bool normalize,
                                        std::string& errorText, std::string& file,
                                        bool& deleteFile) {
  for (int pass = 0; pass < 2; ++pass) {
    std::string scheme;
    bool hasScheme = HasUrlScheme(address, &scheme);
    if (IsHttpAddress(address)) {
      surface_.HideFingerText();
      address = NormalizeHttpAddress(address);
      file = HttpGetToFile(address, false, show, errorText);
      return file;
    }
    // Local paths are tested before finger targets, so an existing file with "@" in its name is
    // opened as a file. Reading address[0] relies on LoadDocument having turned away an empty
    // address.
    if (Exists(address) || Exists(LeftOf(address, "#")) || address[0] == '/' ||
        (address.size() > 1 && address[1] == ':')) {
      file = LoadLocal(address, show, normalize, errorText, deleteFile);
      lastProtected_ = !file.empty();
      return file;
    }
    if (hasScheme && scheme != "finger") break;  // mailto:, ftp:, ... are never fetched
    if (StartsWithNoCase(address, "finger:") ||
        (address.find('@') != std::string::npos && address.find(' ') == std::string::npos)) {
      file = LoadFinger(address, show, errorText);
      deleteFile = !file.empty();
      return file;
    }
    if (address.find('.') == std::string::npos) break;
    address = "http://" + address;
  }
  errorText = Lang(LangId::NotAddressBrowserCanLoad);
  return {};
}

std::string FetchEngine::LoadLocal(std::string& address, bool show, bool normalize,
                                   std::string& errorText, bool& deleteFile) {
  surface_.HideFingerText();
  // A "#" part is dropped only when no file has the full name, so a file whose own name contains
  // "#" can still be opened.
  std::string path = Exists(address) ? address : LeftOf(address, "#");
  if (!Exists(path)) {
    errorText = Lang(LangId::FileNotFound);
    return {};
  }
  if (show && HttpGetToFile(address, true, true, errorText).empty()) return {};
  if (!normalize) return show ? address : address;
  // A local file is never handed out itself: the caller gets a copy it owns.
  std::string copy = NewTempFileWithExtension(St().PData[PD::WorkFolder], "." + SplitPath(path, 3));
  if (copy.empty()) {
    errorText = Lang(LangId::DocumentNotLoaded);
    return {};
  }
  std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
  // Marks the copy as ours to remove: LoadDocument deletes it once the normalised version has been
  // made from it.
  deleteFile = true;
  return copy;
}

std::string FetchEngine::LoadFinger(std::string& address, bool show, std::string& errorText) {
  std::string target = address;
  if (StartsWithNoCase(target, "finger:")) target = target.substr(7);
  std::size_t lead = 0;
  while (lead < target.size() && (target[lead] == '/' || target[lead] == '\\')) ++lead;
  target = Trim(target.substr(lead));
  address = target;
  std::string file = finger_.Query(target, errorText);
  if (file.empty()) return {};
  if (show) surface_.ShowFingerText(FingerText(file));
  AddToHistory(target);
  return file;
}

std::string FetchEngine::HttpGetToFile(std::string& address, bool isLocal, bool show,
                                       std::string& errorText) {
  Request r;
  // Declared after r, so the pointer leaves active_ before r is destroyed.
  Scope scope(*this, r);
  errorText.clear();
  St().stats.WebCancel = false;
  if (isLocal) {
    if (show) {
      web_.WebLocalMode(true);
      web_.WebNetworkMode(false);
      // Must be set before WebGet, because OnWebStatus swaps it in for the address the control
      // reports, once.
      localRequest_ = address;
      if (web_.WebGet(address) != 0) return ErrorExit(r, errorText);
    }
    surface_.SetStatusText("");
    surface_.SetSavedStatus("");
    return address;
  }
  if (!BrowserConnected()) {
    errorText = Lang(LangId::NotConnectedInternet);
    return {};
  }
  if (!ChooseProxy(errorText)) return {};
  // ChooseProxy succeeds with the word "proxy" in errorText to say that a proxy is in use. It is a
  // signal, not a message, and is cleared at once.
  bool viaProxy = errorText == "proxy";
  errorText.clear();
  localRequest_.clear();
  web_.WebLocalMode(false);
  web_.WebNetworkMode(true);
  std::string host;
  int port = 0;
  std::string base = ParseHostPort(address, host, port);
  if (base.empty()) {
    errorText = Lang(LangId::NotAddressBrowserCanLoad);
    return {};
  }
  web_.WebHostPort(port);
  // The host name is looked up only for a direct connection.
  if (!viaProxy && !Resolve(r, host, errorText)) return {};
  fetchBusy_ = true;
  std::size_t hostEnd = base.find('/', base.find("//") + 2);
  std::string tried = hostEnd == std::string::npos ? base + "/" : base;
  bool failed = false;
  if (!Attempt(r, tried, failed) && !failed) {
    // Built from base, not from tried: a bare host has no path in base and so gets no second,
    // identical attempt.
    std::string retry = FolderRetryAddress(base);
    if (!retry.empty()) {
      tried = retry;
      Attempt(r, tried, failed);
    }
  }
  if (failed) return ErrorExit(r, errorText);
  // A document that arrived before the stop is dropped as well, so a cancelled fetch reports
  // failure.
  if (Cancelled(r)) r.FetchedFile.clear();
  std::string result;
  if (!r.FetchedFile.empty() && Exists(r.FetchedFile)) {
    result = r.FetchedFile;
    address = r.FinalAddress.empty() ? tried : r.FinalAddress;
    lastProtected_ = !r.unprotected;
  } else {
    errorText = Lang(LangId::DocumentNotLoaded);
    if (!r.FetchErrorText.empty() && !Cancelled(r)) errorText += " (" + r.FetchErrorText + ")";
  }
  fetchBusy_ = false;
  return result;
}

// Looks the host up while events run, so a slow name server holds up no window.
bool FetchEngine::Resolve(Request& r, const std::string& host, std::string& errorText) {
  web_.WebHostName(host);
  bool inTime = WaitWhile(r, kTransferLimit,
                          [](FetchEngine& e, Request&) { return e.web_.WebHostResolving(); });
  // WaitWhile also returns true after a cancel, so the cancel and an empty lookup result have to
  // be tested separately.
  if (inTime && !Cancelled(r) && !web_.WebHostAddress().empty()) return true;
  web_.WebStop();
  errorText = Lang(Cancelled(r) ? LangId::DocumentNotLoaded : LangId::HostNameNotResolved);
  return false;
}

bool FetchEngine::ChooseProxy(std::string& errorText) {
  ProxyMarks marks = surface_.Proxies();
  // In interactive use either proxy mark counts; during a retrieval only the stats mark does. Mark
  // B wins over A when the setting is picked below, and A serves when B is not marked.
  bool use = surface_.Interactive() ? (marks.viaA || marks.viaB) : marks.stats;
  if (!use) {
    web_.WebSetProxy("", 0, false);
    return true;
  }
  const std::string& setting = marks.viaB ? St().Cnf[CnfSec::Stats][CnfStats::ProxyB]
                                          : St().Cnf[CnfSec::Stats][CnfStats::ProxyA];
  std::string host;
  int port = 0;
  // A proxy is spoken to in plain HTTP: only an "http://" setting names one.
  if (!StartsWithNoCase(Trim(setting), "http://") || ParseHostPort(setting, host, port).empty()) {
    errorText = Lang(LangId::ProxySettingMustBeginHttp);
    return false;
  }
  web_.WebSetProxy(host, port, true);
  errorText = "proxy";
  return true;
}

bool FetchEngine::WaitWhile(Request& r, double seconds, bool (*more)(FetchEngine&, Request&)) {
  double start = SafeNow();
  // The condition is tested before events are pumped, so a wait that is already over costs
  // nothing. Only running out of time gives false; the condition ending and a cancel both give
  // true.
  while (more(*this, r) && !Cancelled(r)) {
    WaitForEvents();
    if (Seconds(start) > seconds) return false;
  }
  return true;
}

bool FetchEngine::Attempt(Request& r, const std::string& tried, bool& failed) {
  bool cancelled = r.cancelled;
  r.Clear();  // each attempt is judged by its own steps
  // Clear would wipe a cancel that came during the first attempt, and the second would then run
  // although the user had stopped it.
  r.cancelled = cancelled;
  // An error reported through OnWebError while WebGet runs counts as much as its return code.
  if (web_.WebGet(tried) != 0 || r.FetchErrorCode != 0) {
    failed = true;
    return true;
  }
  PumpEvents();
  // A transfer may already be over: a refused connection, an error page or a cut answer can
  // come and go within that pump, and must not then be waited for until the time limit.
  auto waiting = [](FetchEngine& e, Request& q) {
    return !e.web_.WebDocumentReady() && !q.TransferRunning && !q.TransferEnded;
  };
  if (!WaitWhile(r, kTransferLimit, waiting)) {
    failed = true;
    return true;
  }
  // The control became ready, or the user cancelled, without any transfer being seen. The
  // control's own document file stands in if no navigation named one, and true prevents a second
  // attempt.
  if (!r.TransferRunning && !r.TransferEnded) {
    if (r.FetchedFile.empty() && !Cancelled(r)) r.FetchedFile = web_.WebDocumentFile();
    fetchBusy_ = false;
    surface_.SetStatusText("");
    return true;
  }
  if (!WaitWhile(r, kTransferLimit, [](FetchEngine&, Request& q) { return q.TransferRunning; })) {
    failed = true;
    return true;
  }
  // The result is ignored on purpose: a control that has not settled after 5 seconds does not
  // spoil a document already received.
  WaitWhile(r, kSettleLimit,
            [](FetchEngine& e, Request&) { return e.web_.WebState() != 1 || e.web_.WebBusy(); });
  // A transfer that ended without naming a file gives false, which lets HttpGetToFile try the
  // folder form.
  return !r.FetchedFile.empty();
}

// Ends a failed fetch and resets the control. It returns an empty string, so callers can pass the
// result straight on as their own.
std::string FetchEngine::ErrorExit(Request& r, std::string& errorText) {
  fetchBusy_ = false;
  surface_.ShowProgress(false);
  errorText = r.FetchErrorText.empty()
                  ? Lang(LangId::DocumentNotLoaded)
                  : Lang(LangId::DocumentNotLoaded) + " (" + r.FetchErrorText + ")";
  web_.WebStop();
  web_.WebReset();
  return {};
}

void FetchEngine::EnableBrowser(bool enabled) {
  surface_.EnableControls(enabled);
  if (enabled) {
    surface_.SetBusyPointer(false);
    return;
  }
  surface_.ClearUrlText();
  surface_.SetBusyPointer(true);
  if (web_.WebState() != 1 || fetchBusy_) Stop();
  // The fetch that was stopped may lie beneath this call in the chain of pumped events and
  // cannot end before it returns: the wait is bounded.
  double start = SafeNow();
  while ((web_.WebState() != 1 || fetchBusy_) && Seconds(start) <= kSettleLimit) WaitForEvents();
}

void FetchEngine::Stop() {
  surface_.FocusStop();
  web_.WebStop();
  St().stats.WebCancel = true;
  // Every nested fetch is marked, not just the newest, so the outer ones also end when control
  // gets back to them.
  for (Request* r : active_) r->cancelled = true;
  web_.WebAutoImages(false);
  surface_.SetStatusText("");
  surface_.SetSavedStatus("");
  surface_.SetBusyPointer(false);
}

void FetchEngine::OnWebStatus(std::string& address, int& cancel) {
  if (St().stats.WebCancel) {
    cancel = 1;
  } else if (!web_.WebLocalMode()) {
    std::string status = Lang(LangId::Contacting) + " " + address + "...";
    surface_.SetStatusText(status);
    surface_.SetSavedStatus(status);
  }
  if (!localRequest_.empty()) {
    address = localRequest_;
    localRequest_.clear();
  }
  std::string request = address;
  if (request.rfind("file:///", 0) == 0) request = "/" + request.substr(8);
  Current().RequestAddress = request;
  // The mark is never taken back within an attempt, so one step outside HTTPS is enough to leave
  // the whole load unprotected.
  if (!StartsWithNoCase(address, "https:")) Current().unprotected = true;
}

void FetchEngine::OnWebTransferStart() {
  Current().TransferRunning = true;
  surface_.SetProgressValue(0);
  surface_.ShowProgress(true);
}

void FetchEngine::OnWebProgress(long done, long total) {
  // Without a known total the bar stays as it is.
  if (total <= 0) return;
  if (surface_.ProgressMax() != total) surface_.SetProgressMax(total);
  if (done <= surface_.ProgressMax()) surface_.SetProgressValue(done);
}

void FetchEngine::OnWebTransferEnd() {
  Current().TransferRunning = false;
  Current().TransferEnded = true;
  surface_.SetStatusText("");
  surface_.SetSavedStatus("");
  surface_.MouseOverView();
  surface_.ShowProgress(false);
}

void FetchEngine::OnWebBeforeNavigate(std::string& file, int kind, int& cancel) {
  Request& r = Current();
  if (!r.RequestAddress.empty() && (kind == 1 || kind == 2)) AddToHistory(r.RequestAddress);
  // The first navigation of an attempt names the document; later ones do not replace it.
  // FinalAddress comes from the last OnWebStatus, so a redirection shows up there.
  if (r.FetchedFile.empty()) {
    r.FetchedFile = file;
    r.FinalAddress = r.RequestAddress;
  }
  cancel = Cancelled(r) ? 1 : 0;
}

void FetchEngine::OnWebError(int code, const std::string& text) {
  // Read by Attempt right after WebGet; the text ends up in brackets behind the general failure
  // message.
  Current().FetchErrorCode = code;
  Current().FetchErrorText = text;
}

}  // namespace zvl
