/*
 * Paints the icons for message rows and folders on a transparent 16 by 16 pixmap. MailImage sets
 * up the pixmap and its painter, lets the key choose one drawing helper and wraps the result in a
 * QIcon. The helpers share only the painter, and each sets the pen and brush it needs, so none
 * depends on what was drawn before. Nothing is cached: each call paints afresh.
 */
#include "mailstore/qt_mail_images.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace zvl {

namespace {

// The helpers use literal coordinates made for this size, so changing it alone would not scale the
// drawings.
constexpr int kSize = 16;

void Envelope(QPainter& p, const QColor& fill) {
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(fill);
  p.drawRect(1, 3, 13, 10);
  // The flap comes after the filled rectangle, which would otherwise cover it.
  p.drawLine(1, 3, 8, 9);
  p.drawLine(15, 3, 8, 9);
}

void Paper(QPainter& p, const QColor& fill) {
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(fill);
  p.drawRect(2, 1, 12, 14);
  p.setPen(QPen(QColor(90, 90, 90), 1));
  p.drawRect(4, 3, 4, 3);
  for (int y = 8; y <= 12; y += 2) p.drawLine(4, y, 12, y);
}

void Folder(QPainter& p, bool open, bool flag) {
  p.setPen(QPen(QColor(140, 100, 20), 1));
  p.setBrush(QColor(240, 200, 90));
  p.drawRect(1, 4, 13, 10);
  p.drawRect(1, 2, 5, 2);
  if (open) {
    p.setBrush(QColor(250, 225, 140));
    QPolygon front;
    front << QPoint(3, 7) << QPoint(15, 7) << QPoint(13, 14) << QPoint(1, 14);
    p.drawPolygon(front);
  }
  // Drawn last so that it lies over the folder. The cloth loses its outline and reaches from x 12
  // to the right edge at 16.
  if (flag) {
    p.setPen(QPen(QColor(120, 0, 0), 1));
    p.drawLine(12, 0, 12, 7);
    p.setBrush(QColor(220, 30, 30));
    p.setPen(Qt::NoPen);
    p.drawRect(12, 0, 4, 3);
  }
}

void Key(QPainter& p) {
  p.setPen(QPen(QColor(150, 110, 0), 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(1, 4, 6, 6);
  p.drawLine(7, 7, 15, 7);
  p.drawLine(12, 7, 12, 10);
  p.drawLine(15, 7, 15, 10);
}

void Lock(QPainter& p) {
  p.setPen(QPen(QColor(70, 70, 70), 2));
  p.setBrush(Qt::NoBrush);
  // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock: 180 * 16
  // is the upper half of the ellipse. The body drawn next covers the ends.
  p.drawArc(4, 1, 8, 9, 0, 180 * 16);
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(QColor(200, 170, 40));
  p.drawRect(2, 6, 12, 9);
}

void Leaf(QPainter& p) {
  QPainterPath path;
  path.moveTo(2, 14);
  path.cubicTo(2, 4, 8, 1, 14, 1);
  path.cubicTo(14, 8, 10, 14, 2, 14);
  p.setPen(QPen(QColor(30, 100, 30), 1));
  p.setBrush(QColor(90, 180, 80));
  p.drawPath(path);
  p.drawLine(2, 14, 10, 6);
}

void Trash(QPainter& p, bool full) {
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(QColor(190, 190, 200));
  QPolygon bin;
  bin << QPoint(3, 4) << QPoint(13, 4) << QPoint(12, 15) << QPoint(4, 15);
  p.drawPolygon(bin);
  p.drawLine(2, 3, 14, 3);
  if (full) {
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(4, 0, 5, 4);
    p.drawRect(8, 1, 4, 3);
  }
}

}  // namespace

QIcon MailImage(const std::string& key) {
  QPixmap pm(kSize, kSize);
  pm.fill(Qt::transparent);
  // Declared after the pixmap, so the early return for an unknown key destroys the painter first.
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  if (key == "MailWhite")
    Envelope(p, Qt::white);
  else if (key == "MailRed")
    Envelope(p, QColor(240, 90, 80));
  else if (key == "MailBlue")
    Envelope(p, QColor(120, 160, 240));
  else if (key == "MailYellow")
    Envelope(p, QColor(250, 230, 110));
  else if (key == "News")
    Paper(p, Qt::white);
  else if (key == "NewsRed")
    Paper(p, QColor(240, 110, 100));
  else if (key == "Key")
    Key(p);
  else if (key == "Lock")
    Lock(p);
  else if (key == "Leaf")
    Leaf(p);
  else if (key == "FoldOpen")
    Folder(p, true, false);
  else if (key == "FoldOpenFlag")
    Folder(p, true, true);
  else if (key == "FoldClosed")
    Folder(p, false, false);
  else if (key == "FoldClosedFlag")
    Folder(p, false, true);
  else if (key == "TrashFull")
    Trash(p, true);
  else if (key == "TrashEmpty")
    Trash(p, false);
  else
    return QIcon();
  // Painting must end before the pixmap is handed to the icon.
  p.end();
  return QIcon(pm);
}

}  // namespace zvl
