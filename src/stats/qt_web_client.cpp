#include "stats/qt_web_client.h"

#include <QFile>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <filesystem>
#include <fstream>

#include "core/util.h"
#include "stats/finger_client.h"
#include "stats/qt_colours.h"
#include "stats/temp_names.h"

namespace zvl {

namespace {

bool Exists(const std::string& path) { return !path.empty() && !SafeDir(path).empty(); }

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

QtWebClient::QtWebClient(QTextBrowser* view, QObject* parent) : QObject(parent), view_(view) {
  manager_.setProxy(QNetworkProxy::NoProxy);
  if (view_) {
    view_->setOpenLinks(false);
    view_->setOpenExternalLinks(false);
  }
}

QtWebClient::~QtWebClient() {
  events_ = nullptr;
  if (reply_) reply_->abort();
}

void QtWebClient::AddTrustedCertificates(const QList<QSslCertificate>& certificates) {
  trusted_ += certificates;
}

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
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  if (!trusted_.isEmpty()) tls.addCaCertificates(trusted_);
  request.setSslConfiguration(tls);
  stopping_ = false;
  reply_ = manager_.get(request);
  QNetworkReply* reply = reply_;
  connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 done, qint64 total) {
    if (events_) events_->OnWebProgress(static_cast<long>(done), static_cast<long>(total));
  });
  connect(reply, &QNetworkReply::redirected, this, [this](const QUrl& to) {
    std::string next = to.toString().toStdString();
    int stop = 0;
    if (events_) events_->OnWebStatus(next, stop);
    if (stop && reply_) reply_->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply] {
    if (reply == reply_) Finished();
    reply->deleteLater();
  });
  if (events_) events_->OnWebTransferStart();
  return 0;
}

int QtWebClient::LoadLocal(const std::string& address) {
  std::string path = Exists(address) ? address : LeftOf(address, "#");
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return 1;
  QByteArray body = file.readAll();
  std::string shown = "file://" + address;
  int cancel = 0;
  if (events_) events_->OnWebStatus(shown, cancel);
  if (cancel) return 1;
  std::string document = path;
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
  if (stopping_ || reply->error() == QNetworkReply::OperationCanceledError) {
    reply_.clear();
    EndTransfer();
    return;
  }
  QByteArray body = reply->readAll();
  bool announced = reply->hasRawHeader("Content-Length");
  qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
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
  if (!out) return {};
  cached_.push_back(path);
  while (static_cast<int>(cached_.size()) > std::max(cacheSize_, 1) + 1) {
    std::error_code ec;
    std::filesystem::remove(cached_.front(), ec);
    cached_.pop_front();
  }
  return path;
}

void QtWebClient::Show(const QByteArray& body, bool html, const QUrl& base) {
  if (!view_) return;
  view_->document()->setMetaInformation(QTextDocument::DocumentUrl, base.toString());
  // Only local pages have their pictures loaded (from the same folder); remote ones stay out.
  view_->document()->setBaseUrl(base.isLocalFile() ? base : QUrl());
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
  QHostInfo info = QHostInfo::fromName(QString::fromStdString(host));
  hostAddress_ = info.error() == QHostInfo::NoError && !info.addresses().isEmpty()
                     ? info.addresses().first().toString().toStdString()
                     : std::string();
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

void QtWebClient::WebStop() {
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
