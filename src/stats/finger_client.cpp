/*
 * Sends one finger request and collects the answer in memory, then writes it to a temporary file
 * whose name the caller gets. Query opens the connection and pumps events, while the socket's
 * callbacks send the request, append what arrives and clear FingerBusy at the end. Both sides meet
 * in the Finger fields of St().stats, which hold a single query at a time.
 */
#include "stats/finger_client.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "core/language.h"
#include "core/state.h"
#include "core/util.h"
#include "stats/fetch_limits.h"
#include "stats/temp_names.h"

namespace zvl {

namespace {

constexpr double kLimitSeconds = 90;
constexpr int kConnectTimeout = 20000;
constexpr int kAnswerTimeout = 60000;
// Bytes taken from the socket at one time.
constexpr int kReadChunk = 64 * 1024;

bool IsConnected() { return St().pgp.connection->IsConnected(); }

}  // namespace

std::string CacheFolder() {
  // Without a configured cache folder the work folder is used.
  std::string folder = StripTrailingBackslash(St().Cnf[CnfSec::Stats][CnfStats::CacheFolder]);
  return folder.empty() ? St().PData[PD::WorkFolder] : folder;
}

FingerClient::FingerClient(FingerSocket& socket, BrowserSurface& surface)
    : socket_(socket), surface_(surface) {
  socket_.SetEvents(this);
}

FingerClient::~FingerClient() { socket_.SetEvents(nullptr); }

std::string FingerClient::Query(const std::string& target, std::string& errorText) {
  auto& stats = St().stats;
  errorText.clear();
  if (!IsConnected()) {
    errorText = Lang(LangId::NotConnectedInternet);
    return {};
  }
  surface_.SetBusyPointer(true);
  // The last "@" separates the host: "user@a@b" sends "user@a" to host b.
  std::size_t at = target.rfind('@');
  // Without "@" the whole target is the host, and the empty query (CR LF alone) is sent:
  // the list of users that RFC 1288 servers give for it.
  stats.FingerRequest = (at == std::string::npos ? std::string() : target.substr(0, at)) + "\r\n";
  std::string host = at == std::string::npos ? target : target.substr(at + 1);
  stats.FingerReply.clear();
  stats.FingerFailed = false;
  tooLarge_ = false;
  std::string status = Lang(LangId::Contacting) + " " + target + "...";
  surface_.SetStatusText(status);
  surface_.SetSavedStatus(status);

  std::string result;
  if (socket_.SocketConnect(host, port) == 0) {
    socket_.SocketTimeout(kConnectTimeout);
    stats.FingerBusy = true;
    double start = SafeNow();
    // FingerBusy is cleared by the close, error and failed read callbacks; a cancel or the 90
    // second limit ends the wait without them.
    while (stats.FingerBusy && !stats.WebCancel) {
      WaitForEvents();
      if ((SafeNow() - start) * 86400.0 > kLimitSeconds) break;
    }
    // Has to be worked out before FingerBusy is cleared below, as a flag still set is the only
    // sign of a timeout.
    bool timedOut = stats.FingerBusy && !stats.WebCancel;
    socket_.SocketDisconnect();
    stats.FingerBusy = false;
    // A cut answer is never handed on: it counts only when the server ended it in order.
    if (!timedOut && !stats.FingerReply.empty() && !stats.WebCancel && !stats.FingerFailed)
      result = WriteAnswer(errorText);
  }
  if (result.empty() && errorText.empty())
    errorText = tooLarge_ ? Lang(LangId::FingerQueryFailed) + " (" + DocumentTooLargeText() + ")"
                          : Lang(LangId::FingerQueryFailed);
  // Swapping with an empty string gives the memory back, which clear() need not do.
  std::string().swap(stats.FingerReply);  // the answer is in its file now, or refused
  surface_.SetStatusText("");
  surface_.SetSavedStatus("");
  surface_.SetBusyPointer(false);
  return result;
}

std::string FingerClient::WriteAnswer(std::string& errorText) {
  std::string path = NewTempFileWithExtension(CacheFolder(), ".txt");
  if (path.empty()) {
    errorText = "Cannot make a file in " + CacheFolder();
    return {};
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << St().stats.FingerReply << "\r\n";
  // Closed before the test, so that a failure to write the last buffered bytes is noticed too.
  out.close();
  if (!out) {
    errorText = "Cannot write " + path;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return {};
  }
  return path;
}

void FingerClient::OnSocketConnect() {
  // The 20 second limit for connecting gives way to 60 seconds for the answer.
  socket_.SocketTimeout(kAnswerTimeout);
  surface_.SetStatusText(surface_.StatusText() + "   (Connected)");
  socket_.SocketWrite(St().stats.FingerRequest);
}

void FingerClient::OnSocketRead(int count) {
  auto& stats = St().stats;
  std::string text;
  if (socket_.SocketRead(std::min(count, kReadChunk), text)) {
    // The sum is tested before anything is appended, so the reply never grows past the limit.
    if (static_cast<std::int64_t>(stats.FingerReply.size() + text.size()) <= kMaxDocumentBytes) {
      stats.FingerReply += text;
      return;
    }
    tooLarge_ = true;  // a flood: the answer is refused, and the server left talking to itself
  }
  // Reached by a failed read as well as by an answer that is too large.
  socket_.SocketDisconnect();
  stats.FingerFailed = true;
  stats.FingerBusy = false;
}

void FingerClient::OnSocketClose() {
  socket_.SocketTimeout(0);
  // FingerFailed is left alone here: an orderly close is what makes the collected answer count.
  St().stats.FingerBusy = false;
  socket_.SocketDisconnect();
}

void FingerClient::OnSocketError() {
  socket_.SocketDisconnect();
  St().stats.FingerFailed = true;
  St().stats.FingerBusy = false;
}

}  // namespace zvl
