/*
 * Draws the installer's pictures with QPainter at fixed pixel sizes, so no image file has to be
 * loaded. Both pictures are painted from back to front and leave the bars to DrawBars, which fits
 * one fixed pattern into the rectangle it is given. Only the splash depends on the edition, in its
 * colour and its texts.
 */
#include "setup/setup_pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

#include "setup/install_editions.h"

namespace setup {

namespace {

// A row of bars in the manner of a linear symbol, for decoration only.
void DrawBars(QPainter& painter, const QRect& area, const QColor& colour) {
  static const int kWidths[] = {2, 1, 1, 3, 2, 1, 1, 2, 3, 1, 2, 2, 1, 3, 1, 1, 2, 1, 3, 2, 1, 2, 1, 1, 3, 2, 2, 1};
  int units = 0;
  for (int w : kWidths) units += w;
  // The widths add up to 48 units, so the 80-pixel area of the setup picture gives about 1.67
  // pixels a unit and the 220-pixel area of the splash about 4.58. A whole-number division would
  // give 1 for the first and fill only 48 of its 80 pixels.
  const double unit = static_cast<double>(area.width()) / units;
  double x = area.left();
  // Entries alternate between bar and gap. The 28th and last is a gap, so the black ends one unit
  // before the right edge.
  bool bar = true;
  for (int w : kWidths) {
    if (bar) painter.fillRect(QRectF(x, area.top(), w * unit, area.height()), colour);
    x += w * unit;
    bar = !bar;
  }
}

}  // namespace

QPixmap SetupPicture() {
  QPixmap picture(120, 240);
  QPainter painter(&picture);
  QLinearGradient fill(0, 0, 0, 240);
  fill.setColorAt(0, QColor(0, 40, 160));
  fill.setColorAt(1, QColor(0, 150, 220));
  painter.fillRect(picture.rect(), fill);
  painter.fillRect(QRect(12, 140, 96, 84), Qt::white);
  DrawBars(painter, QRect(20, 148, 80, 56), Qt::black);
  painter.setPen(Qt::black);
  QFont small("Sans");
  small.setPixelSize(10);
  painter.setFont(small);
  painter.drawText(QRect(12, 206, 96, 16), Qt::AlignCenter, "4 012345 678901");
  painter.setPen(Qt::white);
  QFont title("Sans");
  title.setPixelSize(22);
  title.setBold(true);
  painter.setFont(title);
  painter.drawText(QRect(0, 30, 120, 40), Qt::AlignCenter, "Quellor");
  return picture;
}

QPixmap SplashPicture(int edition) {
  QPixmap picture(300, 300);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  // An edition other than kServerEdition gets the library's look, here and in both texts below.
  const QColor accent = edition == kServerEdition ? QColor(0, 110, 60) : QColor(0, 40, 160);
  painter.fillRect(QRect(0, 0, 300, 90), accent);
  painter.setPen(Qt::white);
  QFont title("Sans");
  title.setPixelSize(30);
  title.setBold(true);
  painter.setFont(title);
  painter.drawText(QRect(0, 0, 300, 90), Qt::AlignCenter, edition == kServerEdition ? "Trevant Server" : "Quellor");
  DrawBars(painter, QRect(40, 120, 220, 110), Qt::black);
  painter.setPen(Qt::black);
  QFont line("Sans");
  line.setPixelSize(14);
  painter.setFont(line);
  painter.drawText(QRect(0, 245, 300, 40), Qt::AlignCenter,
                   edition == kServerEdition ? "Printing for SAP and non-SAP applications" : "Barcode Solutions for SAP");
  return picture;
}

}  // namespace setup
