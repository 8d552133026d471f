#pragma once
// The web client control on Qt Network: QNetworkAccessManager fetches, a PageView shows.
// The view runs no script and loads no plug-in; links are handed to the window, never
// followed by the view itself. TLS uses the system's certificates plus those the caller adds;
// a certificate error fails the fetch with its text and is never ignored. A document is taken
// up to kMaxDocumentBytes; a larger one fails the fetch. Host names are looked up beside the
// event loop.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <deque>
#include <string>

#include "stats/qt_host_resolver.h"
#include "stats/qt_page_images.h"
#include "stats/qt_page_view.h"
#include "stats/web_client.h"

namespace zvl {

class QtWebClient : public QObject, public WebClient {
  Q_OBJECT
 public:
  // `view` may be null (nothing is shown).
  explicit QtWebClient(PageView* view, QObject* parent = nullptr);
  ~QtWebClient() override;

  // Certificates trusted besides the system's (a test's own CA, for instance).
  void AddTrustedCertificates(const QList<QSslCertificate>& certificates);
  // Looks hosts up through `resolver` from now on (tests); it must outlive this client.
  void UseResolver(HostResolver& resolver) { resolver_ = &resolver; }

  void SetEvents(WebClientEvents* events) override { events_ = events; }
  int WebGet(const std::string& address) override;
  int WebState() const override { return reply_ ? 2 : 1; }
  bool WebDocumentReady() const override { return documentReady_; }
  bool WebBusy() const override { return false; }
  std::string WebDocumentFile() const override { return documentFile_; }
  void WebSetProxy(const std::string& host, int port, bool on) override;
  void WebHostName(const std::string& host) override;
  bool WebHostResolving() const override { return resolving_; }
  std::string WebHostAddress() const override { return hostAddress_; }
  void WebHostPort(int port) override { hostPort_ = port; }
  void WebLocalMode(bool on) override { localMode_ = on; }
  bool WebLocalMode() const override { return localMode_; }
  void WebNetworkMode(bool) override {}
  void WebAutoImages(bool on) override;
  void WebAutoRedirect(bool on) override { autoRedirect_ = on; }
  void WebCacheFolder(const std::string& folder) override { cacheFolder_ = folder; }
  void WebCacheSize(int documents) override;
  void SetColours(long fore, long back, long link) override;
  void WebStop() override;
  void WebReset() override;
  void Refresh() override;

  bool AutoImages() const { return autoImages_; }
  bool AutoRedirect() const { return autoRedirect_; }

 private:
  QSslConfiguration Tls() const;
  int LoadLocal(const std::string& address);
  void Arrived(QNetworkReply* reply);
  void Finished();
  void TooLarge();
  void Fail(int code, const std::string& text);
  std::string StoreDocument(const QByteArray& body, const QString& contentType);
  void Show(const QByteArray& body, bool html, const QUrl& base);
  void EndTransfer();

  PageView* view_;
  QNetworkAccessManager manager_;
  QPointer<QNetworkReply> reply_;
  QByteArray body_;  // of the running transfer, so far
  QList<QSslCertificate> trusted_;
  QtHostResolver ownResolver_;
  HostResolver* resolver_ = &ownResolver_;
  PageImages images_;
  WebClientEvents* events_ = nullptr;
  bool documentReady_ = false;
  std::string documentFile_;
  bool resolving_ = false;
  std::string hostAddress_;
  int hostPort_ = 0;
  bool localMode_ = false;
  bool autoImages_ = false;
  bool autoRedirect_ = true;
  bool stopping_ = false;
  std::string cacheFolder_;
  int cacheSize_ = 1;
  std::deque<std::string> cached_;  // documents written to the cache folder, oldest first
};

}  // namespace zvl
