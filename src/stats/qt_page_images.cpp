/*
 * Supplies the pictures and style sheets a PageView asks for through PageResource. Files of a
 * local page are read at once; a web picture is answered with an empty image while Fetch loads it,
 * then added to the document on arrival. NewPage must come before a page's requests, as it stops
 * earlier downloads and resets the limits on count and memory.
 */
#include "stats/qt_page_images.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTextDocument>

#include "stats/fetch_limits.h"

namespace zvl {

namespace {

// A page asks for at most this many pictures, and shows at most so much of them in memory.
constexpr int kMaxPictures = 32;
constexpr qint64 kMaxShownBytes = qint64{64} << 20;
// The largest picture, once unpacked, in megabytes (a small file may unpack to gigabytes).
constexpr int kMaxPictureMegabytes = 32;

bool IsWeb(const QUrl& url) { return url.scheme() == "http" || url.scheme() == "https"; }

QImage Decode(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer);
  // A 4000 by 3000 picture at 4 bytes a pixel needs about 46 MB, so reading it gives a null image.
  reader.setAllocationLimit(kMaxPictureMegabytes);
  return reader.read();
}

// A file beside a local page: a picture or a style sheet, up to the document limit.
QVariant LocalFile(const QUrl& url) {
  QFile file(url.toLocalFile());
  // A missing file has size 0, passes the size test and fails on opening.
  if (file.size() > kMaxDocumentBytes || !file.open(QIODevice::ReadOnly)) return QImage();
  return file.readAll();
}

}  // namespace

PageImages::PageImages(QNetworkAccessManager& manager, PageView* view)
    : manager_(manager), view_(view) {
  if (view_) view_->SetResources(this);
}

void PageImages::NewPage(const QUrl& page, bool load, const QSslConfiguration& tls) {
  // Must come first: Stop clears load_, and would undo the new value if called later.
  Stop();
  page_ = page;
  load_ = load;
  tls_ = tls;
  asked_.clear();
  shownBytes_ = 0;
}

void PageImages::Stop() {
  load_ = false;
  std::vector<QPointer<QNetworkReply>> running;
  // abort() emits finished at once, so the loop runs over a separate list that slots cannot
  // change.
  running.swap(replies_);
  for (const auto& reply : running)
    if (reply) reply->abort();
}

int PageImages::Running() const {
  int n = 0;
  for (const auto& reply : replies_) n += reply && reply->isRunning();
  return n;
}

QVariant PageImages::PageResource(int type, const QUrl& url) {
  // Both must be local: a web page that names a file on this machine gets an empty image.
  if (page_.isLocalFile() && url.isLocalFile()) {
    if (type == QTextDocument::ImageResource && !load_) return QImage();
    return LocalFile(url);
  }
  if (type == QTextDocument::ImageResource && load_ && IsWeb(url)) Fetch(url);
  return QImage();  // for now; the picture is added to the page when it arrives
}

void PageImages::Fetch(const QUrl& url) {
  // URLs stay in the set even when loading fails, so a page asks once for each, and a 33rd
  // different one is ignored.
  if (asked_.contains(url) || asked_.size() >= kMaxPictures) return;
  asked_.insert(url);
  QNetworkRequest request(url);
  // Follows redirects, but not from HTTPS down to HTTP.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setSslConfiguration(tls_);
  QNetworkReply* reply = manager_.get(request);
  reply->setReadBufferSize(64 * 1024);
  replies_.emplace_back(reply);
  auto body = std::make_shared<QByteArray>();
  auto tooLarge = [reply, body] {
    body->clear();
    reply->abort();
  };
  connect(reply, &QNetworkReply::metaDataChanged, this, [reply, tooLarge] {
    // The header may be missing and then counts as 0, so readyRead checks the bytes really
    // received as well.
    if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > kMaxDocumentBytes)
      tooLarge();
  });
  connect(reply, &QNetworkReply::readyRead, this, [reply, body, tooLarge] {
    *body += reply->readAll();
    if (body->size() > kMaxDocumentBytes) tooLarge();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, body, url] {
    if (reply->error() == QNetworkReply::NoError) {
      *body += reply->readAll();
      if (body->size() <= kMaxDocumentBytes) {
        QImage image = Decode(*body);
        // The limit counts unpacked bytes: with 50 MiB shown, a 20 MiB picture is skipped, yet a
        // later one of 10 MiB still fits.
        if (!image.isNull() && shownBytes_ + image.sizeInBytes() <= kMaxShownBytes && view_) {
          shownBytes_ += image.sizeInBytes();
          QTextDocument* document = view_->document();
          document->addResource(QTextDocument::ImageResource, url, image);
          // Adding the resource does not lay the text out again; marking it all dirty does, now
          // with the picture's real size.
          document->markContentsDirty(0, document->characterCount());
        }
      }
    }
    // Deleted later because the reply is still emitting this signal.
    reply->deleteLater();
  });
}

}  // namespace zvl
