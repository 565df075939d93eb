/*
 * Implements the shared drawing helpers that the picture functions call: a caption font, chrome
 * and glass keys, glowing text and paths, recessed panels and triangles. Every helper that sets
 * pen or brush wraps its work in save and restore, so the caller's painter state survives;
 * CentredTextPath and Triangle only build paths. CentredText picks a flat fill or NeonFill by its
 * glow argument, and SunkPanel reuses NeonStroke for its rim.
 */
#include "Paint.h"

#include <QLinearGradient>
#include <QRadialGradient>

namespace skin {

// The family list falls back to the DejaVu faces when Roboto is missing; hinting is turned off so
// outlines are not snapped to the device pixel grid.
QFont CaptionFont(qreal pixelHeight, bool condensed) {
  QFont f(condensed ? QStringLiteral("Roboto Condensed") : QStringLiteral("Roboto"));
  f.setFamilies({condensed ? QStringLiteral("Roboto Condensed") : QStringLiteral("Roboto"),
                 QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
  // Pixels become points at 96 dots per inch: a 12 px caption is 12 * 72 / 96 = 9 pt.
  f.setPointSizeF(pixelHeight * 72.0 / 96.0);
  f.setWeight(QFont::Bold);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

QPointF PressShift(bool pressed) { return pressed ? QPointF(1, 1) : QPointF(0, 0); }

// Paints in three layers: a translucent dark socket over the whole rectangle, a body inset 0.75 px
// so the socket shows as a dark rim, then two one-pixel bevel strokes. The raised gradient has a
// darker band between 0.45 and 0.55 that reads as a chrome crease; the pressed one runs dark at
// the top to lighter below.
void ChromeKey(QPainter& p, const QRectF& r, qreal radius, bool pressed) {
  p.save();
  p.setPen(Qt::NoPen);
  // Dark socket around the key.
  p.setBrush(QColor(0, 0, 0, 200));
  p.drawRoundedRect(r, radius, radius);

  const QRectF body = r.adjusted(0.75, 0.75, -0.75, -0.75);
  QLinearGradient g(body.topLeft(), body.bottomLeft());
  if (!pressed) {
    g.setColorAt(0.0, QColor(250, 250, 252));
    g.setColorAt(0.45, QColor(190, 192, 200));
    g.setColorAt(0.55, QColor(150, 152, 162));
    g.setColorAt(1.0, QColor(215, 217, 224));
  } else {
    g.setColorAt(0.0, QColor(70, 70, 78));
    g.setColorAt(0.5, QColor(112, 113, 122));
    g.setColorAt(1.0, QColor(150, 151, 160));
  }
  p.setBrush(g);
  p.drawRoundedRect(body, radius - 0.5, radius - 0.5);

  // Bevel: light on top-left and dark bottom-right when raised, reversed when pressed in.
  QPen light(pressed ? QColor(20, 20, 24, 220) : QColor(255, 255, 255, 230), 1);
  QPen dark(pressed ? QColor(255, 255, 255, 90) : QColor(40, 40, 48, 200), 1);
  // Inset by half the pen width so the 1 px bevel strokes fall inside the body.
  const QRectF edge = body.adjusted(0.5, 0.5, -0.5, -0.5);
  p.setBrush(Qt::NoBrush);
  // The top stroke runs up the left side, round the top-left corner (a quadratic curve with the
  // corner as control point) and along the top, stopping a radius short of the far corners; the
  // bottom stroke mirrors it, so the two colours never overlap.
  QPainterPath top;
  top.moveTo(edge.left(), edge.bottom() - radius);
  top.lineTo(edge.left(), edge.top() + radius);
  top.quadTo(edge.topLeft(), QPointF(edge.left() + radius, edge.top()));
  top.lineTo(edge.right() - radius, edge.top());
  p.setPen(light);
  p.drawPath(top);
  QPainterPath bottom;
  bottom.moveTo(edge.right(), edge.top() + radius);
  bottom.lineTo(edge.right(), edge.bottom() - radius);
  bottom.quadTo(edge.bottomRight(), QPointF(edge.right() - radius, edge.bottom()));
  bottom.lineTo(edge.left() + radius, edge.bottom());
  p.setPen(dark);
  p.drawPath(bottom);
  p.restore();
}

// Layers a dark socket, a chrome rim inset half a pixel, then a face inset 2 px. A lit face
// derives its colours from `lamp`: the top keeps red and scales green by 0.9 and blue by 0.6, the
// bottom by 0.55, 0.35 and 0.2. Rose (255, 50, 110) unpressed gives a top of about (255, 45, 66)
// and a bottom of about (140, 18, 22).
void GlassKey(QPainter& p, const QRectF& r, qreal radius, const QColor& lamp, bool lit, bool pressed) {
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 220));
  p.drawRoundedRect(r, radius, radius);
  // Chrome rim.
  QLinearGradient rim(r.topLeft(), r.bottomLeft());
  rim.setColorAt(0, pressed ? QColor(60, 60, 66) : QColor(230, 230, 236));
  rim.setColorAt(1, pressed ? QColor(150, 150, 158) : QColor(90, 90, 100));
  p.setBrush(rim);
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

  const QRectF face = r.adjusted(2, 2, -2, -2);
  QColor top, bottom;
  if (lit) {
    // Pressing dims both lit colours to 65 %.
    const qreal k = pressed ? 0.65 : 1.0;
    top = QColor::fromRgbF(lamp.redF() * k, lamp.greenF() * k * 0.9, lamp.blueF() * k * 0.6);
    bottom = QColor::fromRgbF(lamp.redF() * 0.55 * k, lamp.greenF() * 0.35 * k, lamp.blueF() * 0.2 * k);
  } else {
    top = pressed ? QColor(14, 12, 16) : QColor(48, 42, 52);
    bottom = pressed ? QColor(30, 26, 32) : QColor(22, 19, 25);
  }
  QLinearGradient g(face.topLeft(), face.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.setBrush(g);
  p.drawRoundedRect(face, radius - 1.5, radius - 1.5);
  if (lit) {  // a hot spot in the middle of the lamp
    // The radial glow is drawn through the face's rounded rectangle, so it is clipped to the
    // face's shape.
    QRadialGradient hot(face.center(), face.width() / 2);
    hot.setColorAt(0, QColor(255, 240, 200, pressed ? 40 : 110));
    hot.setColorAt(1, QColor(255, 240, 200, 0));
    p.setBrush(hot);
    p.drawRoundedRect(face, radius - 1.5, radius - 1.5);
  }
  // Glass sheen on the upper half.
  if (!pressed) {
    // Unpressed keys get a sheen fading out over the upper half; pressed keys instead get a dark
    // line under the top edge.
    QLinearGradient sheen(face.topLeft(), QPointF(face.left(), face.center().y()));
    sheen.setColorAt(0, QColor(255, 255, 255, lit ? 90 : 45));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(sheen);
    p.drawRoundedRect(QRectF(face.left() + 1, face.top() + 0.5, face.width() - 2, face.height() / 2),
                      radius - 2, radius - 2);
  } else {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 160), 1));
    p.drawLine(QPointF(face.left() + 1, face.top() + 0.5), QPointF(face.right() - 1, face.top() + 0.5));
  }
  p.restore();
}

namespace {
// Builds the text at the origin with its baseline at y 0, then moves it. Subtracting box.left()
// cancels the glyphs' side bearing so the ink is centred horizontally. The baseline goes half a
// cap height below the centre: a centre at y 10 with a cap height of 7 puts the baseline at 13.5.
QPainterPath CentredTextPath(const QRectF& r, const QString& text, const QFont& font) {
  QPainterPath path;
  path.addText(0, 0, font, text);
  const QRectF box = path.boundingRect();
  const QFontMetricsF fm(font);
  // Centre on the cap height, not on the ink, so that all captions of a row share a baseline.
  const qreal capHeight = fm.capHeight();
  const qreal x = r.center().x() - box.width() / 2 - box.left();
  const qreal y = r.center().y() + capHeight / 2;
  path.translate(x, y);
  return path;
}
}  // namespace

// A glow above zero hands the path to NeonFill with glow as the halo scale; otherwise the path is
// filled flat with no outline.
void CentredText(QPainter& p, const QRectF& r, const QString& text, const QFont& font, const QColor& colour,
                 qreal glow) {
  const QPainterPath path = CentredTextPath(r, text, font);
  if (glow > 0)
    NeonFill(p, path, colour, glow);
  else {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
    p.restore();
  }
}

// Four halo strokes go down widest first, i = 4 to 1: width 2 * glow at alpha 0.10 down to glow /
// 2 at 0.25, so alpha builds up near the shape. The solid fill covers their inner halves, and a
// paler core at 35 % alpha goes on top. Amber (255, 170, 40) gives a core of about (1.0, 0.87,
// 0.58).
void NeonFill(QPainter& p, const QPainterPath& path, const QColor& colour, qreal glow) {
  p.save();
  p.setBrush(Qt::NoBrush);
  for (int i = 4; i >= 1; --i) {
    QColor c = colour;
    c.setAlphaF(0.10 + 0.05 * (4 - i));
    p.setPen(QPen(c, glow * i / 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPath(path);
  // A paler core makes the tube look hot.
  p.setBrush(QColor::fromRgbF(std::min(1.0f, colour.redF() * 0.3f + 0.7f), std::min(1.0f, colour.greenF() * 0.4f + 0.6f),
                              std::min(1.0f, colour.blueF() * 0.5f + 0.5f), 0.35f));
  p.drawPath(path);
  p.restore();
}

void NeonStroke(QPainter& p, const QPainterPath& path, const QColor& colour, qreal width, qreal glow) {
  p.save();
  p.setBrush(Qt::NoBrush);
  for (int i = 4; i >= 1; --i) {
    QColor c = colour;
    c.setAlphaF(0.08 + 0.05 * (4 - i));
    p.setPen(QPen(c, width + glow * i / 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
  }
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(path);
  p.setPen(QPen(QColor(255, 240, 220, 150), width / 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(path);
  p.restore();
}

// The order makes the rim: a faint white shape grown 1 px right and down, then near-black grown 1
// px left and up, then the face covers both. Only a light sliver at the bottom-right and a dark
// one at the top-left remain. The shade then darkens the top 8 px.
void SunkPanel(QPainter& p, const QRectF& r, qreal radius, const QColor& face, const QColor& rim) {
  p.save();
  p.setPen(Qt::NoPen);
  // Shadow on the upper-left inner edge, light on the lower-right outer edge.
  p.setBrush(QColor(255, 255, 255, 22));
  p.drawRoundedRect(r.adjusted(0, 0, 1, 1), radius, radius);
  p.setBrush(QColor(0, 0, 0, 230));
  p.drawRoundedRect(r.adjusted(-1, -1, 0, 0), radius, radius);
  p.setBrush(face);
  p.drawRoundedRect(r, radius, radius);
  QLinearGradient shade(r.topLeft(), QPointF(r.left(), r.top() + 8));
  shade.setColorAt(0, QColor(0, 0, 0, 120));
  shade.setColorAt(1, QColor(0, 0, 0, 0));
  p.setBrush(shade);
  p.drawRoundedRect(r, radius, radius);
  // The default QColor() is invalid, so panels get a neon rim only when given a colour. The rim
  // sits 3.5 px outside with its radius grown by 3 to follow the corners.
  if (rim.isValid()) {
    QPainterPath edge;
    edge.addRoundedRect(r.adjusted(-3.5, -3.5, 3.5, 3.5), radius + 3, radius + 3);
    NeonStroke(p, edge, rim, 1.0, 3.0);
  }
  p.restore();
}

QPainterPath Triangle(QPointF c, qreal width, qreal height, bool down) {
  QPainterPath t;
  // s flips the shape. Pointing down puts the base at c.y - height / 2 and the apex below; c (23,
  // 23), width 5, height 4 gives a base at y 21 from x 20.5 to 25.5 and an apex at (23, 25).
  const qreal s = down ? 1 : -1;
  t.moveTo(c.x() - width / 2, c.y() - s * height / 2);
  t.lineTo(c.x() + width / 2, c.y() - s * height / 2);
  t.lineTo(c.x(), c.y() + s * height / 2);
  t.closeSubpath();
  return t;
}

}  // namespace skin
