// The window's background: the ground, and the recessed panels, displays and captions that frame
// where the layout puts its labels and pictures. Places are the layout's twips / 15.
#include "Paint.h"
#include "Pictures.h"

#include <QRadialGradient>

namespace skin {

namespace {

void Ground(QPainter& p) {
  QLinearGradient g(0, 0, 0, 768);
  g.setColorAt(0, QColor(24, 14, 26));
  g.setColorAt(0.45, QColor(14, 10, 18));
  g.setColorAt(1, QColor(7, 5, 10));
  p.fillRect(QRectF(0, 0, 1024, 768), g);
  // A faint diagonal weave, the texture of a speaker cloth.
  p.setPen(QPen(QColor(255, 255, 255, 7), 1));
  for (int x = -768; x < 1024; x += 4) p.drawLine(QPointF(x, 0), QPointF(x + 768, 768));
  p.setPen(QPen(QColor(0, 0, 0, 40), 1));
  for (int x = 0; x < 1024 + 768; x += 4) p.drawLine(QPointF(x, 0), QPointF(x - 768, 768));
  // Warm light from behind the title.
  QRadialGradient warm(QPointF(420, 40), 520);
  warm.setColorAt(0, QColor(255, 90, 20, 46));
  warm.setColorAt(1, QColor(255, 90, 20, 0));
  p.fillRect(QRectF(0, 0, 1024, 768), warm);
}

// A backlit display for the dark green information labels.
void Lcd(QPainter& p, const QRectF& r) {
  p.save();
  p.setPen(Qt::NoPen);
  QLinearGradient bezel(r.topLeft(), r.bottomLeft());
  bezel.setColorAt(0, QColor(70, 70, 78));
  bezel.setColorAt(1, QColor(200, 200, 208));
  p.setBrush(bezel);
  p.drawRoundedRect(r.adjusted(-3, -3, 3, 3), 5, 5);
  p.setBrush(QColor(10, 10, 12));
  p.drawRoundedRect(r.adjusted(-1, -1, 1, 1), 3.5, 3.5);
  QLinearGradient face(r.topLeft(), r.bottomLeft());
  face.setColorAt(0, QColor(214, 228, 176));
  face.setColorAt(1, QColor(178, 198, 138));
  p.setBrush(face);
  p.drawRoundedRect(r, 3, 3);
  QLinearGradient shade(r.topLeft(), QPointF(r.left(), r.top() + 5));
  shade.setColorAt(0, QColor(0, 40, 0, 70));
  shade.setColorAt(1, QColor(0, 40, 0, 0));
  p.setBrush(shade);
  p.drawRoundedRect(r, 3, 3);
  p.restore();
}

void Caption(QPainter& p, const QRectF& r, const QString& text, const QColor& colour = QColor(200, 150, 110),
             qreal pixels = 9.5) {
  QFont f = CaptionFont(pixels);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
  CentredText(p, r, text, f, colour);
}

void TitleMarquee(QPainter& p) {
  // Glass strip for the title, with the animation's little screen at its left end.
  SunkPanel(p, QRectF(12, 12, 1000, 62), 8, QColor(10, 8, 16), colour::Cyan.darker(130));
  // The animation shows its frames from the element's top-left, 57 x 33 pixels at 24, 21.
  SunkPanel(p, QRectF(22, 19, 61, 37), 3, QColor(0, 0, 0));
  Caption(p, QRectF(88, 20, 64, 12), QStringLiteral("NOW"), QColor(90, 200, 235), 9);
  Caption(p, QRectF(88, 32, 64, 12), QStringLiteral("PLAYING"), QColor(90, 200, 235), 9);
  Caption(p, QRectF(22, 58, 61, 11), QStringLiteral("LEVEL"), QColor(150, 110, 90), 7.5);
  QPainterPath tick;  // a small cyan arrow into the title
  tick.addPath(Triangle(QPointF(147, 38), 6, 10, true).translated(0, 0));
  QTransform turn;
  turn.translate(147, 38);
  turn.rotate(-90);
  turn.translate(-147, -38);
  NeonFill(p, turn.map(Triangle(QPointF(147, 38), 10, 6, true)), colour::Cyan, 1.5);
}

void QueueCurve(QPainter& p) {
  // The queue labels lie along a curve from under the title down to the right; a numbered
  // lamp marks each slot.
  struct Slot { qreal left, top, pixels; };
  const Slot queueSlots[] = {{272, 73, 44}, {368, 120, 37}, {448, 162, 32}, {512, 197, 29}, {529, 228, 27}, {529, 256, 27}};
  QFont f = CaptionFont(10);
  for (int k = 0; k < 6; ++k) {
    const Slot& s = queueSlots[k];
    const QPointF c(s.left - 11, s.top + s.pixels * 0.52);
    p.setPen(QPen(QColor(0, 0, 0), 1));
    p.setBrush(QColor(6, 20, 34));
    p.drawEllipse(c, 6.5, 6.5);
    p.setPen(QPen(QColor(0, 150, 255, 160), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 6.5, 6.5);
    CentredText(p, QRectF(c.x() - 6, c.y() - 6, 12, 12), QString::number(k + 1), f, QColor(120, 210, 255));
  }
}

void CounterAndBar(QPainter& p) {
  // Red glass for the remaining-time counter, 25, 86 and about 56 pixels high.
  SunkPanel(p, QRectF(14, 80, 228, 70), 6, QColor(26, 4, 6));
  QRadialGradient red(QPointF(110, 115), 130);
  red.setColorAt(0, QColor(120, 0, 0, 60));
  red.setColorAt(1, QColor(120, 0, 0, 0));
  p.fillRect(QRectF(14, 80, 228, 70), red);
  Caption(p, QRectF(196, 84, 44, 10), QStringLiteral("LEFT"), QColor(170, 60, 50), 8);
  // The position bar at 15, 156, 332 x 33.
  SunkPanel(p, QRectF(13, 154, 336, 37), 4, QColor(0, 0, 0));
}

void InfoDisplays(QPainter& p) {
  Lcd(p, QRectF(16, 194, 468, 44));   // list line under the pointer: 24, 192 .. 236
  Lcd(p, QRectF(514, 293, 498, 33));  // current or queued song, play-list length, started songs
}

void ListPanel(QPainter& p) {
  // The 17 lines: 22, 245 + 27 i, about 27 pixels each; line 8 is the centre of the gradient.
  SunkPanel(p, QRectF(12, 243, 494, 465), 6, QColor(14, 9, 12), colour::Orange.darker(160));
  for (int i = 1; i < 17; ++i) {
    const qreal y = 245 + 27 * i - 0.5;
    p.fillRect(QRectF(18, y, 482, 1), QColor(255, 140, 40, 14));
  }
  QLinearGradient band(0, 459, 0, 490);
  band.setColorAt(0, QColor(255, 120, 0, 0));
  band.setColorAt(0.5, QColor(255, 120, 0, 34));
  band.setColorAt(1, QColor(255, 120, 0, 0));
  p.fillRect(QRectF(14, 459, 490, 31), band);
  NeonFill(p, [] { QPainterPath t; t.moveTo(13, 468); t.lineTo(19, 474); t.lineTo(13, 480); t.closeSubpath(); return t; }(),
           colour::Orange, 1.2);
}

void NavigationPanel(QPainter& p) {
  // Arrow keys at y 717 and the letters at y 744, from x 18 to 497.
  SunkPanel(p, QRectF(14, 714, 488, 51), 5, QColor(16, 12, 18));
}

void SoundControls(QPainter& p) {
  SunkPanel(p, QRectF(560, 344, 268, 222), 6, QColor(16, 12, 18), colour::Amber.darker(190));
  Caption(p, QRectF(590, 348, 80, 12), QStringLiteral("BALANCE"));
  Caption(p, QRectF(744, 348, 80, 12), QStringLiteral("VOLUME"));
  // Unlit fading lamp; the lit picture covers it during a fade.
  GlassKey(p, QRectF(651, 545, 97, 14), 3, colour::Rose, false, false);
  QFont f = CaptionFont(9.5);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
  CentredText(p, QRectF(651, 545, 97, 14), QStringLiteral("FADING"), f, QColor(110, 70, 80));
}

void Transport(QPainter& p) {
  SunkPanel(p, QRectF(856, 344, 156, 308), 10, QColor(16, 12, 18), colour::Amber.darker(190));
  // Chrome rings behind the round keys' places, so a hidden pair member leaves no hole.
  for (QRectF r : {QRectF(904, 352, 56, 56), QRectF(904, 521, 56, 56)}) {
    p.setPen(QPen(QColor(255, 170, 40, 60), 2));
    p.setBrush(QColor(0, 0, 0));
    p.drawEllipse(r.adjusted(-2, -2, 2, 2));
  }
  Caption(p, QRectF(872, 460, 60, 12), QStringLiteral("PAUSE"), QColor(170, 130, 100), 8.5);
  Caption(p, QRectF(900, 606, 48, 12), QStringLiteral("SKIP"), QColor(170, 130, 100), 8.5);
  Caption(p, QRectF(860, 636, 92, 12), QStringLiteral("SETUP \u25B8"), QColor(170, 130, 100), 8.5);
}

void GenrePanel(QPainter& p) {
  SunkPanel(p, QRectF(549, 578, 288, 183), 6, QColor(6, 14, 8), QColor(0, 170, 0, 150));
  p.fillRect(QRectF(696, 610, 1, 110), QColor(0, 200, 0, 40));
  p.fillRect(QRectF(552, 606, 282, 1), QColor(0, 200, 0, 40));
  p.fillRect(QRectF(552, 728, 282, 1), QColor(0, 200, 0, 40));
}

void Logo(QPainter& p) {
  QFont big(QStringLiteral("League Spartan"));
  big.setFamilies({QStringLiteral("League Spartan"), QStringLiteral("DejaVu Sans")});
  big.setWeight(QFont::Black);
  big.setPointSizeF(24 * 0.75);
  big.setLetterSpacing(QFont::AbsoluteSpacing, 1);
  CentredText(p, QRectF(852, 666, 168, 30), QStringLiteral("REDUDUZ"), big, colour::Orange, 3);
  QFont small = CaptionFont(15);
  small.setLetterSpacing(QFont::AbsoluteSpacing, 4);
  CentredText(p, QRectF(852, 698, 168, 20), QStringLiteral("ZOZADODO"), small, colour::Rose, 2);
  QPainterPath line;
  line.moveTo(872, 727);
  line.lineTo(1000, 727);
  NeonStroke(p, line, colour::Amber, 1, 2);
  Caption(p, QRectF(852, 734, 168, 12), QStringLiteral("JUKEBOX"), QColor(200, 150, 110), 9);
}

}  // namespace

void DrawBackground(QPainter& p) {
  Ground(p);
  TitleMarquee(p);
  QueueCurve(p);
  CounterAndBar(p);
  InfoDisplays(p);
  ListPanel(p);
  NavigationPanel(p);
  SoundControls(p);
  Transport(p);
  GenrePanel(p);
  Logo(p);
}

}  // namespace skin
