/*
 * Paints the 16 by 16 pixel pictures with QPainter: TreeBitmap chooses shapes by bitmap id on a
 * transparent ground, and a modified variant is its plain picture with a red mark painted last,
 * over the corner.
 */
#include "vondel/configurator/tree_images.h"

#include <QPainter>
#include <QPixmap>

namespace {

void Folder(QPainter& p, const QColor& colour) {
  p.setPen(colour.darker(160));
  p.setBrush(colour);
  p.drawRect(1, 4, 13, 9);
  p.drawRect(1, 2, 5, 2);
}

void Bars(QPainter& p) {
  p.fillRect(1, 2, 14, 12, Qt::white);
  p.setPen(Qt::black);
  // A one-pixel pen makes an outline one pixel larger each way, so 13 by 11 covers the 14 by 12
  // filled above.
  p.drawRect(1, 2, 13, 11);
  for (int x : {3, 5, 6, 8, 11, 12}) p.drawLine(x, 4, x, 11);
}

void ModifiedMark(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(220, 30, 30));
  p.drawEllipse(9, 8, 7, 7);
}

}  // namespace

QIcon TreeBitmap(int bitmapId) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  switch (bitmapId) {
    case 110: Folder(p, QColor(80, 120, 230)); break;
    case 116: Folder(p, QColor(80, 120, 230)); ModifiedMark(p); break;
    case 113: Bars(p); break;
    case 115: Bars(p); ModifiedMark(p); break;
    case 112: Folder(p, QColor(150, 150, 150)); break;
    case 117:
      p.setPen(Qt::darkGray);
      p.setBrush(QColor(245, 245, 220));
      p.drawRect(3, 1, 10, 14);
      p.drawLine(5, 5, 11, 5);
      p.drawLine(5, 8, 11, 8);
      p.drawLine(5, 11, 9, 11);
      break;
    default:
      p.setPen(Qt::darkGray);
      p.drawRect(2, 2, 11, 11);
      break;
  }
  p.end();
  return QIcon(pixmap);
}
