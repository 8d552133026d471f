/*
 * Paints the drive and folder pictures from simple shapes, each at two pixel sizes, and hands the
 * finished icons out by name. The enum values double as indexes into the icon array, so their
 * order has to match it.
 */
#include "mainwin/qt_explorer_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace zvl {

namespace {

enum Picture { kDrive, kClosed, kOpen };

// One picture on a 16-unit grid, at `size` pixels.
QPixmap Draw(Picture picture, int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // From here on coordinates are grid units: at 32 pixels the factor is 2, and the one-unit pen
  // draws 2 pixels wide.
  p.scale(size / 16.0, size / 16.0);
  if (picture == kDrive) {
    p.setPen(QPen(QColor(90, 90, 96), 1));
    p.setBrush(QColor(196, 198, 204));
    p.drawRoundedRect(QRectF(1.5, 5.5, 13, 7), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 170, 70));  // the light of a working drive
    p.drawRect(QRectF(11, 9, 2, 1.5));
    return pm;
  }
  const QColor edge(44, 92, 158), back(92, 146, 214), front(140, 186, 238);
  p.setPen(QPen(edge, 1));
  p.setBrush(back);
  QPainterPath folder;
  folder.moveTo(1.5, 3.5);
  folder.lineTo(6, 3.5);
  folder.lineTo(7.5, 5);
  folder.lineTo(14.5, 5);
  folder.lineTo(14.5, 13.5);
  folder.lineTo(1.5, 13.5);
  folder.closeSubpath();
  p.drawPath(folder);
  p.setBrush(front);
  if (picture == kOpen) {
    // The front flap leans to look open: its top edge lies two units to the right of its bottom
    // edge, which starts at the folder's lower left corner.
    const QPointF flap[4] = {{3.5, 7.5}, {15.5, 7.5}, {13.5, 13.5}, {1.5, 13.5}};
    p.drawPolygon(flap, 4);
  } else {
    p.drawRect(QRectF(1.5, 6.5, 13, 7));
  }
  return pm;
}

}  // namespace

ExplorerPictures::ExplorerPictures() {
  for (Picture picture : {kDrive, kClosed, kOpen}) {
    QIcon& icon = icons[static_cast<std::size_t>(picture)];
    for (int size : {16, 32}) icon.addPixmap(Draw(picture, size));
  }
}

const QIcon& ExplorerPictures::For(const std::string& picture) const {
  if (picture == "Drive") return icons[kDrive];
  return icons[picture == "FoldOpen" ? kOpen : kClosed];
}

}  // namespace zvl
