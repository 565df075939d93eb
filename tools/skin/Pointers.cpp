// The four mouse pointers, 32 x 32 with the tip of the arrow on pixel 0, 0 (the hotspot).
#include "Paint.h"
#include "Pictures.h"

namespace skin {

namespace {

void Arrow(QPainter& p) {
  QPainterPath a;
  a.moveTo(0.5, 0.5);
  a.lineTo(0.5, 21);
  a.lineTo(5.5, 16.5);
  a.lineTo(9, 24.5);
  a.lineTo(12.5, 23);
  a.lineTo(9, 15.2);
  a.lineTo(15.5, 15.2);
  a.closeSubpath();
  QLinearGradient g(0, 0, 12, 22);
  g.setColorAt(0, QColor(255, 255, 255));
  g.setColorAt(1, QColor(200, 200, 210));
  p.setPen(QPen(QColor(10, 8, 12), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.setBrush(g);
  p.drawPath(a);
  // An amber edge on the shaft ties the pointer to the skin.
  p.setPen(QPen(colour::Orange, 1.2));
  p.drawLine(QPointF(2, 3), QPointF(2, 17.5));
}

void Badge(QPainter& p, const QColor& fill) {
  p.setPen(QPen(QColor(10, 8, 12), 1));
  p.setBrush(fill);
  p.drawEllipse(QPointF(23, 23), 8, 8);
}

}  // namespace

DrawPicture Pointer(int index) {
  return [index](QPainter& p, QSizeF) {
    Arrow(p);
    if (index == 0) return;
    const QPointF c(23, 23);
    switch (index) {
      case 1: {  // swap with another queue entry: arrows up and down
        Badge(p, colour::Amber);
        QPainterPath sym = Triangle(c + QPointF(-2.5, -2.5), 5, 4, false);
        sym.addRect(QRectF(c.x() - 3.3, c.y() - 1, 1.6, 6));
        sym.addPath(Triangle(c + QPointF(2.5, 2.5), 5, 4, true));
        sym.addRect(QRectF(c.x() + 1.7, c.y() - 5, 1.6, 6));
        p.setPen(Qt::NoPen);
        p.setBrush(colour::Ink);
        p.drawPath(sym);
        break;
      }
      case 2: {  // out of the queue: a cross
        Badge(p, colour::Rose);
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + QPointF(-3.5, -3.5), c + QPointF(3.5, 3.5));
        p.drawLine(c + QPointF(3.5, -3.5), c + QPointF(-3.5, 3.5));
        break;
      }
      case 3: {  // play now: the title's cyan with a play triangle
        Badge(p, colour::Cyan);
        QPainterPath t;
        t.moveTo(c.x() - 2.5, c.y() - 4.5);
        t.lineTo(c.x() + 4.5, c.y());
        t.lineTo(c.x() - 2.5, c.y() + 4.5);
        t.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(colour::Ink);
        p.drawPath(t);
        break;
      }
    }
  };
}

}  // namespace skin
