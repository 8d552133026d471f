#include "stats/qt_page_view.h"

#include <QImage>

namespace zvl {

PageView::PageView(QWidget* parent) : QTextBrowser(parent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
}

QVariant PageView::loadResource(int type, const QUrl& name) {
  // A valid answer in every case: a null one would let the document read `name` from the
  // disk itself.
  if (!resources_) return QImage();
  return resources_->PageResource(type, name);
}

}  // namespace zvl
