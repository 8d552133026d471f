#pragma once
// The browser's page view: a QTextBrowser that runs no script, follows no link itself and
// takes every picture of a page from its PageResources, never from the files of this machine
// unless the page itself is a local file.
#include <QTextBrowser>
#include <QVariant>

namespace zvl {

class PageResources {
 public:
  virtual ~PageResources() = default;
  // The picture `url` (already resolved against the page) as the view shows it; a null
  // image while it is not there (it may be added to the document later).
  virtual QVariant PageResource(int type, const QUrl& url) = 0;
};

class PageView : public QTextBrowser {
  Q_OBJECT
 public:
  explicit PageView(QWidget* parent = nullptr);
  void SetResources(PageResources* resources) { resources_ = resources; }

 protected:
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  PageResources* resources_ = nullptr;
};

}  // namespace zvl
