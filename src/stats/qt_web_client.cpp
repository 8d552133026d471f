/*
 * Fetches one document at a time, from the network or, in local mode, from a file on disk, and
 * shows it in a PageView. WebGet starts a transfer and returns; the signals wired in Arrived
 * gather the body, and Finished checks it, stores it as a file, asks the events object and shows
 * it. reply_ marks the current transfer: the body and end handlers compare their own reply with
 * it, so clearing it detaches a transfer. Network failures pass through Fail, which reports the
 * error and then the end of the transfer.
 */
#include "stats/qt_web_client.h"

#include <QFile>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <filesystem>
#include <fstream>

#include "core/util.h"
#include "stats/fetch_limits.h"
#include "stats/finger_client.h"
#include "stats/qt_colours.h"
#include "stats/temp_names.h"

namespace zvl {

namespace {

// What Qt keeps of a transfer before the client has taken it: the socket is read no faster.
constexpr qint64 kReadBuffer = 64 * 1024;

bool Exists(const std::string& path) { return !path.empty() && !SafeDir(path).empty(); }

// The server's type decides when there is one: "text/html; charset=utf-8" is HTML by its
// beginning, while "text/plain" for page.htm stays plain text. Local files come with an empty
// type, so their extension decides.
bool IsHtml(const QString& contentType, const QString& path) {
  if (contentType.startsWith("text/html", Qt::CaseInsensitive)) return true;
  if (!contentType.isEmpty()) return false;
  return path.endsWith(".htm", Qt::CaseInsensitive) || path.endsWith(".html", Qt::CaseInsensitive);
}

// The extension a fetched document is stored with: the address's own, else by its type.
std::string ExtensionFor(const QUrl& url, const QString& contentType) {
  QString last = url.path().section('/', -1);
  int dot = last.lastIndexOf('.');
  if (dot >= 0 && dot + 1 < last.size()) return "." + last.mid(dot + 1).toStdString();
  return contentType.startsWith("text/plain", Qt::CaseInsensitive) ? ".txt" : ".htm";
}

}  // namespace

QtWebClient::QtWebClient(PageView* view, QObject* parent)
    : QObject(parent), view_(view), images_(manager_, view) {
  manager_.setProxy(QNetworkProxy::NoProxy);
}

// events_ goes first: aborting makes the reply finish at once, which runs Finished, and the owner
// must not be called back while this object is being destroyed.
QtWebClient::~QtWebClient() {
  events_ = nullptr;
  resolver_->Cancel();
  images_.Stop();
  if (reply_) reply_->abort();
}

void QtWebClient::AddTrustedCertificates(const QList<QSslCertificate>& certificates) {
  trusted_ += certificates;
}

QSslConfiguration QtWebClient::Tls() const {
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  if (!trusted_.isEmpty()) tls.addCaCertificates(trusted_);
  return tls;
}

// Gives 1 when the load was refused or could not start, else 0. How a network fetch turns out is
// told later through events_.
int QtWebClient::WebGet(const std::string& address) {
  documentReady_ = false;
  documentFile_.clear();
  if (localMode_) return LoadLocal(address);
  if (reply_) WebStop();
  QUrl url(QString::fromStdString(address));
  if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) return 1;
  if (hostPort_ > 0) url.setPort(hostPort_);
  // The address reported keeps its port, so the history and the final address lead back to
  // the same server.
  std::string shown = url.toString().toStdString();
  int cancel = 0;
  if (events_) events_->OnWebStatus(shown, cancel);
  if (cancel) return 1;
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       autoRedirect_ ? QNetworkRequest::NoLessSafeRedirectPolicy
                                     : QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setSslConfiguration(Tls());
  // WebStop above may have left this set; Finished would then end the new transfer as a stopped
  // one.
  stopping_ = false;
  body_.clear();
  reply_ = manager_.get(request);
  Arrived(reply_);
  if (events_) events_->OnWebTransferStart();
  return 0;
}

// The reply's events: progress, each redirection (reported as a new request), the body as it
// comes (refused past the limit) and the end.
void QtWebClient::Arrived(QNetworkReply* reply) {
  reply->setReadBufferSize(kReadBuffer);
  connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 done, qint64 total) {
    if (events_) events_->OnWebProgress(static_cast<long>(done), static_cast<long>(total));
  });
  connect(reply, &QNetworkReply::redirected, this, [this](const QUrl& to) {
    body_.clear();  // the document comes from the new address
    std::string next = to.toString().toStdString();
    int stop = 0;
    if (events_) events_->OnWebStatus(next, stop);
    if (stop && reply_) reply_->abort();
  });
  connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
    // An announced size over the limit ends the transfer early. A length that is missing or too
    // low is caught by the count in the readyRead handler.
    if (reply == reply_ &&
        reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > kMaxDocumentBytes)
      TooLarge();
  });
  connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
    if (reply != reply_) return;
    body_ += reply->readAll();
    if (body_.size() > kMaxDocumentBytes) TooLarge();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply] {
    if (reply == reply_) Finished();
    reply->deleteLater();
  });
}

int QtWebClient::LoadLocal(const std::string& address) {
  // A file whose own name holds "#" is found by the whole address; otherwise "Stats.htm#Legend"
  // opens Stats.htm, and the part after "#" serves as the anchor below.
  std::string path = Exists(address) ? address : LeftOf(address, "#");
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return 1;
  QByteArray body = file.readAll();
  std::string shown = "file://" + address;
  int cancel = 0;
  if (events_) events_->OnWebStatus(shown, cancel);
  if (cancel) return 1;
  std::string document = path;
  // A refusal here still gives 0: the file was read, but the view is left as it was and
  // documentReady_ stays false.
  if (events_) events_->OnWebBeforeNavigate(document, 1, cancel);
  if (cancel) return 0;
  Show(body, IsHtml({}, file.fileName()), QUrl::fromLocalFile(file.fileName()));
  if (view_ && address.find('#') != std::string::npos)
    view_->scrollToAnchor(QString::fromStdString(address.substr(address.find('#') + 1)));
  documentFile_ = path;
  documentReady_ = true;
  return 0;
}

void QtWebClient::Finished() {
  QNetworkReply* reply = reply_;
  int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // A stop is no error: the owner hears of the end alone, without OnWebError.
  if (stopping_ || reply->error() == QNetworkReply::OperationCanceledError) {
    reply_.clear();
    EndTransfer();
    return;
  }
  QByteArray body = body_ + reply->readAll();
  body_.clear();
  if (body.size() > kMaxDocumentBytes) return TooLarge();
  // Without the header the length reads as 0 and the size is not compared; with 5000 announced and
  // 4000 received the document is refused below.
  bool announced = reply->hasRawHeader("Content-Length");
  qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
  // Comes before the general error check, because Qt reports such a status as an error too, and
  // here the owner gets the HTTP code itself, such as 404.
  if (status >= 400) {
    Fail(status,
         "HTTP " + std::to_string(status) + " " +
             reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString());
    return;
  }
  if (reply->error() != QNetworkReply::NoError) {
    Fail(static_cast<int>(reply->error()), reply->errorString().toStdString());
    return;
  }
  // A page cut before its announced end is never handed on.
  if (announced && body.size() < length) {
    Fail(1, "The connection closed before the whole document arrived");
    return;
  }
  QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
  QUrl url = reply->url();
  // StoreDocument reads the address from reply_, so reply_ is cleared only after it. From then on
  // WebState gives 1, also while the owner is asked below.
  std::string file = StoreDocument(body, type);
  reply_.clear();
  if (file.empty()) {
    Fail(1, "The document could not be stored in " + CacheFolder());
    return;
  }
  int cancel = 0;
  if (events_) events_->OnWebBeforeNavigate(file, 1, cancel);
  if (!cancel) {
    Show(body, IsHtml(type, url.path()), url);
    documentFile_ = file;
    documentReady_ = true;
  }
  EndTransfer();
}

// More than the limit: the transfer ends at once, and nothing of it is kept.
void QtWebClient::TooLarge() {
  // Kept aside because Fail clears reply_. That order matters: when abort then makes the reply
  // finish, it no longer equals reply_, and Finished does not run for it.
  QNetworkReply* reply = reply_;
  body_.clear();
  body_.squeeze();
  Fail(1, DocumentTooLargeText());
  if (reply) reply->abort();
}

void QtWebClient::Fail(int code, const std::string& text) {
  reply_.clear();
  if (events_) events_->OnWebError(code, text);
  EndTransfer();
}

void QtWebClient::EndTransfer() {
  if (events_) events_->OnWebTransferEnd();
}

std::string QtWebClient::StoreDocument(const QByteArray& body, const QString& contentType) {
  std::string folder = cacheFolder_.empty() ? CacheFolder() : cacheFolder_;
  std::string path = NewTempFileWithExtension(folder, ExtensionFor(reply_->url(), contentType));
  if (path.empty()) return {};
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(body.constData(), body.size());
  out.close();
  // After close the stream state covers opening, writing and the final flush, so a full disk gives
  // an empty path here.
  if (!out) return {};
  cached_.push_back(path);
  // The newest document and at least one before it stay: cacheSize_ 0 or 1 keeps 2 files, 5 keeps
  // 6. A file that cannot be removed is dropped from the list all the same.
  while (static_cast<int>(cached_.size()) > std::max(cacheSize_, 1) + 1) {
    std::error_code ec;
    std::filesystem::remove(cached_.front(), ec);
    cached_.pop_front();
  }
  return path;
}

void QtWebClient::Show(const QByteArray& body, bool html, const QUrl& base) {
  if (!view_) return;
  view_->document()->clear();  // with the pictures of the page before
  view_->document()->setMetaInformation(QTextDocument::DocumentUrl, base.toString());
  view_->document()->setBaseUrl(base);
  // Must come before the text is set: the view asks for pictures as the new text is shown, and
  // PageImages has to know the new page by then.
  images_.NewPage(base, autoImages_, Tls());
  if (html)
    view_->setHtml(QString::fromUtf8(body));
  else
    view_->setPlainText(QString::fromUtf8(body));
}

void QtWebClient::WebSetProxy(const std::string& host, int port, bool on) {
  if (on)
    manager_.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QString::fromStdString(host),
                                    static_cast<quint16>(port > 0 ? port : 80)));
  else
    manager_.setProxy(QNetworkProxy::NoProxy);
}

void QtWebClient::WebHostName(const std::string& host) {
  hostAddress_.clear();
  // Set before the lookup starts, so a resolver that answers at once leaves it false. The caller
  // polls WebHostResolving; an empty hostAddress_ afterwards means no address was found.
  resolving_ = true;
  resolver_->Lookup(host, [this](const std::vector<std::string>& addresses) {
    resolving_ = false;
    if (!addresses.empty()) hostAddress_ = addresses.front();
  });
}

void QtWebClient::WebAutoImages(bool on) {
  autoImages_ = on;
  if (!on) images_.Stop();
}

void QtWebClient::WebCacheSize(int documents) {
  cacheSize_ = documents;
  if (documents != 0) return;
  // The kept documents go; the one shown last stays, as the caller may still read it.
  while (cached_.size() > 1) {
    std::error_code ec;
    std::filesystem::remove(cached_.front(), ec);
    cached_.pop_front();
  }
}

void QtWebClient::SetColours(long fore, long back, long link) {
  if (!view_) return;
  QPalette palette = view_->palette();
  palette.setColor(QPalette::Text, ColourFromNumber(fore, palette));
  palette.setColor(QPalette::Base, ColourFromNumber(back, palette));
  palette.setColor(QPalette::Link, ColourFromNumber(link, palette));
  view_->setPalette(palette);
}

// abort makes the reply finish within the call, so Finished runs with stopping_ set and
// OnWebTransferEnd comes before this returns. A host lookup is given up as well, and resolving_ is
// reset by hand so that a caller waiting on it goes on.
void QtWebClient::WebStop() {
  resolver_->Cancel();
  resolving_ = false;
  images_.Stop();
  if (!reply_) return;
  stopping_ = true;
  QNetworkReply* reply = reply_;
  reply->abort();
  reply_.clear();
}

void QtWebClient::WebReset() {
  WebStop();
  documentReady_ = false;
  documentFile_.clear();
  stopping_ = false;
}

void QtWebClient::Refresh() {
  if (view_) view_->viewport()->update();
}

}  // namespace zvl
