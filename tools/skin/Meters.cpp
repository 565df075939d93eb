// The bars and scales (position, volume, balance), the lamps (fading, quick cancel) and the
// frames of the playing animation.
#include "Paint.h"
#include "Pictures.h"

#include <algorithm>
#include <cmath>

namespace skin {

namespace {

QRectF Box(QSizeF s) { return QRectF(QPointF(0, 0), s); }

QColor Mix(const QColor& a, const QColor& b, qreal t) {
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// Colour of a lit segment, t from 0 (quiet, cool end) to 1 (loud, hot end).
QColor HeatColour(qreal t) {
  if (t < 0.6) return Mix(QColor(255, 200, 60), colour::Orange, t / 0.6);
  return Mix(colour::Orange, colour::Rose, (t - 0.6) / 0.4);
}

QColor Unlit(const QColor& lit) { return Mix(QColor(18, 12, 14), lit, 0.16); }

}  // namespace

DrawPicture PositionBar(bool filled) {
  // Both pictures share the tube and its marks; the filled one has every segment lit, so any
  // width of it cut from the left lies exactly over the empty tube.
  return [filled](QPainter& p, QSizeF s) {
    const QRectF r = Box(s);
    p.fillRect(r, QColor(8, 6, 10));
    const qreal segW = 4, top = 7, height = s.height() - 14;
    const int count = int(s.width() / segW);
    for (int i = 0; i < count; ++i) {
      const qreal t = qreal(i) / (count - 1);
      const QColor lit = HeatColour(t * 0.75);
      const QRectF seg(i * segW + 1, top, segW - 1, height);
      if (filled) {
        QLinearGradient g(seg.topLeft(), seg.bottomLeft());
        g.setColorAt(0, Mix(lit, Qt::white, 0.35));
        g.setColorAt(0.5, lit);
        g.setColorAt(1, Mix(lit, Qt::black, 0.35));
        p.fillRect(seg, g);
      } else {
        p.fillRect(seg, Unlit(lit));
      }
    }
    if (filled) {  // the glow of the lit tube spills above and below the segments
      QLinearGradient up(0, top, 0, 0), down(0, top + height, 0, s.height());
      for (QLinearGradient* g : {&up, &down}) {
        g->setColorAt(0, QColor(255, 120, 20, 110));
        g->setColorAt(1, QColor(255, 120, 20, 0));
      }
      p.fillRect(QRectF(0, 0, s.width(), top), up);
      p.fillRect(QRectF(0, top + height, s.width(), s.height() - top - height), down);
    }
    // Marks at every tenth, longer at the half.
    p.setPen(Qt::NoPen);
    for (int k = 0; k <= 10; ++k) {
      const qreal x = std::clamp(k * s.width() / 10, 0.5, s.width() - 1.5);
      const qreal len = k == 5 ? 4 : 2.5;
      p.setBrush(filled ? QColor(255, 230, 190) : QColor(140, 110, 90));
      p.drawRect(QRectF(x, 1.5, 1, len));
      p.drawRect(QRectF(x, s.height() - 1.5 - len, 1, len));
    }
  };
}

DrawPicture VolumeScale(bool cover) {
  // The scale shows the level as a wedge of lit bars, widest at the top (loudest). The cover
  // is the same scale unlit; it is drawn over the scale from the top down to the attenuation.
  return [cover](QPainter& p, QSizeF s) {
    const QRectF r = Box(s);
    p.fillRect(r, QColor(12, 9, 14));
    const int rows = 27;
    const qreal rowH = (s.height() - 2) / rows;
    const qreal left = 8, maxW = 84;
    for (int i = 0; i < rows; ++i) {
      const qreal t = 1.0 - qreal(i) / (rows - 1);  // 1 at the top
      const qreal w = 10 + (maxW - 10) * t;
      const QRectF bar(left, 1 + i * rowH + 0.5, w, rowH - 1.6);
      const QColor lit = HeatColour(t);
      if (cover)
        p.fillRect(bar, Unlit(lit));
      else {
        QLinearGradient g(bar.topLeft(), bar.topRight());
        g.setColorAt(0, Mix(lit, Qt::white, 0.25));
        g.setColorAt(1, lit);
        p.fillRect(bar, g);
      }
    }
    // The decibel scale, the same on both pictures: a mark every 10 dB (2445 twips are 60 dB).
    QFont f = CaptionFont(8.5);
    p.setPen(Qt::NoPen);
    for (int db = 0; db <= 60; db += 10) {
      const qreal y = std::min(db * 2445.0 / 60.0 / 15.0, s.height() - 1.5);
      p.setBrush(QColor(200, 170, 140));
      p.drawRect(QRectF(maxW + 12, std::max(0.5, y - 0.5), 5, 1));
      const QRectF label(maxW + 18, std::clamp(y - 5.0, 0.0, s.height() - 10), s.width() - maxW - 18, 10);
      CentredText(p, label, db == 0 ? QStringLiteral("0") : QStringLiteral("-%1").arg(db), f, QColor(200, 170, 140));
    }
  };
}

DrawPicture BalanceTrack() {
  // The knob's centre runs from 9 to 158 pixels down the track; its centre stop is at 83.
  return [](QPainter& p, QSizeF s) {
    p.fillRect(Box(s), QColor(12, 9, 14));
    const qreal gx = 32;
    QRectF groove(gx - 3, 6, 6, s.height() - 12);
    QLinearGradient g(groove.topLeft(), groove.topRight());
    g.setColorAt(0, QColor(0, 0, 0));
    g.setColorAt(0.6, QColor(40, 30, 34));
    g.setColorAt(1, QColor(90, 80, 86));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(groove, 3, 3);
    QPainterPath line;
    line.moveTo(gx, 9);
    line.lineTo(gx, s.height() - 9);
    NeonStroke(p, line, QColor(255, 110, 20, 140), 0.8, 1.5);
    // Marks right of the knob's reach: every tenth, the centre long.
    const qreal top = 8.67, bottom = 158.0, centre = 82.67;
    for (int k = 0; k <= 10; ++k) {
      const qreal y = top + (bottom - top) * k / 10;
      p.setBrush(QColor(150, 120, 100));
      p.drawRect(QRectF(70, y - 0.5, 4, 1));
    }
    p.setBrush(colour::Amber);
    p.drawRect(QRectF(69, centre - 0.75, 8, 1.5));
    const QFont f = CaptionFont(10);
    CentredText(p, QRectF(77, top - 6, 16, 12), QStringLiteral("L"), f, QColor(230, 200, 170));
    CentredText(p, QRectF(77, centre - 6, 16, 12), QStringLiteral("C"), f, colour::Amber, 1.0);
    CentredText(p, QRectF(77, bottom - 6, 16, 12), QStringLiteral("R"), f, QColor(230, 200, 170));
  };
}

DrawPicture BalanceKnob() {
  return [](QPainter& p, QSizeF s) {
    const QRectF r = Box(s).adjusted(0.5, 0.5, -0.5, -0.5);
    ChromeKey(p, r, 4, false);
    // Grip ridges and the amber index line on the knob's centre.
    p.setPen(QPen(QColor(60, 60, 70, 170), 1));
    for (qreal x : {8.5, 12.5, 16.5, s.width() - 17.5, s.width() - 13.5, s.width() - 9.5})
      p.drawLine(QPointF(x, 4), QPointF(x, s.height() - 4));
    QPainterPath index;
    index.moveTo(22, s.height() / 2);
    index.lineTo(s.width() - 22, s.height() / 2);
    NeonStroke(p, index, colour::Orange, 1.6, 1.5);
  };
}

DrawPicture AnimationFrame(int frame) {
  // An equaliser of eight bars. Every bar moves with whole cycles per 24 frames, so frame 23
  // leads smoothly back to frame 0; a peak cap falls slowly behind each bar.
  return [frame](QPainter& p, QSizeF s) {
    p.fillRect(Box(s), QColor(6, 4, 8));
    const int bars = 8;
    const qreal barW = 5, gap = 2, segH = 2, segGap = 1;
    const int segments = int((s.height() - 2) / (segH + segGap));
    const qreal x0 = (s.width() - (bars * barW + (bars - 1) * gap)) / 2;
    auto level = [](int bar, int f) {
      const qreal t = (f % 24 + 24) % 24 / 24.0 * 2 * M_PI;
      const qreal v = 0.52 + 0.28 * std::sin(t * (1 + bar % 3) + bar * 1.7) +
                      0.18 * std::sin(t * (2 + (bar * 5) % 4) + bar * 0.9) + 0.08 * std::cos(t * 5 + bar);
      return std::clamp(v, 0.08, 1.0);
    };
    for (int b = 0; b < bars; ++b) {
      const qreal v = level(b, frame);
      qreal peak = v;
      for (int k = 1; k < 8; ++k) peak = std::max(peak, level(b, frame - k) - 0.06 * k);
      const int lit = int(std::round(v * segments));
      const int peakSeg = std::min(segments - 1, int(std::round(peak * segments)));
      for (int k = 0; k < segments; ++k) {
        const QRectF seg(x0 + b * (barW + gap), s.height() - 1 - (k + 1) * (segH + segGap) + segGap, barW, segH);
        const QColor c = HeatColour(qreal(k) / (segments - 1));
        if (k < lit)
          p.fillRect(seg, c);
        else if (k == peakSeg)
          p.fillRect(seg, Mix(c, Qt::white, 0.4));
        else
          p.fillRect(seg, Unlit(c));
      }
    }
  };
}

DrawPicture FadingLamp() {
  return [](QPainter& p, QSizeF s) {
    const QRectF r = Box(s);
    GlassKey(p, r, 3, colour::Rose, true, false);
    QFont f = CaptionFont(9.5);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    CentredText(p, r, QStringLiteral("FADING"), f, QColor(255, 244, 246));
  };
}

DrawPicture CancelBar() {
  // Shrinks from the right while it counts down, so its words stand at the left end.
  return [](QPainter& p, QSizeF s) {
    const QRectF r = Box(s);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(255, 120, 150));
    g.setColorAt(0.5, colour::Rose);
    g.setColorAt(1, QColor(140, 10, 50));
    p.fillRect(r, g);
    p.setPen(QPen(QColor(255, 220, 230, 120), 1));
    for (qreal x = 62.5; x < s.width(); x += 6) p.drawLine(QPointF(x, 2), QPointF(x, s.height() - 2));
    QFont f = CaptionFont(9.5);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    CentredText(p, QRectF(2, 0, 58, s.height()), QStringLiteral("\u2716 CANCEL"), f, Qt::white);
  };
}

}  // namespace skin
