#pragma once
// The pictures of the page the browser shows, when "Auto-Load Images" is checked: fetched by
// the same rules as a page (http and https only, at most kMaxDocumentBytes each, the same
// proxy and certificates) and added to the page as they arrive. A page from a local file also
// shows the pictures beside it; a page from the web never reads a file of this machine.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSet>
#include <QSslConfiguration>
#include <QUrl>
#include <memory>
#include <vector>

#include "stats/qt_page_view.h"

namespace zvl {

class PageImages : public QObject, public PageResources {
  Q_OBJECT
 public:
  PageImages(QNetworkAccessManager& manager, PageView* view);
  ~PageImages() override { Stop(); }

  // A new page at `page`: the pictures of the page before are no longer fetched; with `load`
  // the new page's pictures are.
  void NewPage(const QUrl& page, bool load, const QSslConfiguration& tls);
  // No further pictures for this page; the fetches running end.
  void Stop();
  // Fetches of pictures still running (tests).
  int Running() const;

  QVariant PageResource(int type, const QUrl& url) override;

 private:
  void Fetch(const QUrl& url);

  QNetworkAccessManager& manager_;
  PageView* view_;
  QUrl page_;
  bool load_ = false;
  QSslConfiguration tls_;
  QSet<QUrl> asked_;       // pictures of this page already asked for
  qint64 shownBytes_ = 0;  // memory of the pictures shown on this page
  std::vector<QPointer<QNetworkReply>> replies_;
};

}  // namespace zvl
