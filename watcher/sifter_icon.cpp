/*
 * Paints the program icon into pixmaps at five sizes and gathers them in one QIcon, so each place
 * that shows it can take a fitting size.
 */
#include "watcher/sifter_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace watcher {

namespace {

// A funnel with letters falling through it: mail being sifted.
QPixmap Draw(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The shapes are drawn in a 32 by 32 grid scaled to the target, so at size 16 every coordinate
  // is halved.
  p.scale(size / 32.0, size / 32.0);
  QPainterPath funnel;
  funnel.moveTo(3, 5);
  funnel.lineTo(29, 5);
  funnel.lineTo(19, 17);
  funnel.lineTo(19, 27);
  funnel.lineTo(13, 30);
  funnel.lineTo(13, 17);
  funnel.closeSubpath();
  p.setPen(QPen(QColor(20, 60, 120), 1.5));
  p.setBrush(QColor(60, 130, 210));
  p.drawPath(funnel);
  p.setBrush(Qt::white);
  p.setPen(QPen(QColor(150, 90, 20), 1.2));
  p.drawRect(QRectF(9, 1, 14, 8));
  p.drawLine(QPointF(9, 1), QPointF(16, 6));
  p.drawLine(QPointF(23, 1), QPointF(16, 6));
  return pm;
}

}  // namespace

QIcon SifterIcon() {
  QIcon icon;
  for (int size : {16, 22, 32, 48, 64}) icon.addPixmap(Draw(size));
  return icon;
}

}  // namespace watcher
