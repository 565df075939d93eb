// The picture buttons: letters, paging arrows, sort and mode keys, transport, configuration, centre.
#include "Paint.h"
#include "Pictures.h"

#include <QRadialGradient>
#include <cmath>

namespace skin {

namespace {

// Pictures are painted in their own coordinates, so each key's frame is the whole picture from the
// origin.
QRectF Box(QSizeF s) { return QRectF(QPointF(0, 0), s); }

// Ink of the symbols on a chrome key: dark when raised, amber when pressed in (the key lights up).
QColor KeyInk(bool pressed) { return pressed ? colour::Amber : colour::Ink; }

// Fills the symbol with no outline. A raised key uses the same dark ink that KeyInk gives for
// text, and a pressed key uses amber neon with a 1.5 glow argument, so symbol and lettering on a
// key change together.
void DrawSymbol(QPainter& p, const QPainterPath& path, bool pressed) {
  if (pressed)
    NeonFill(p, path, colour::Amber, 1.5);
  else {
    p.setPen(Qt::NoPen);
    p.setBrush(colour::Ink);
    p.drawPath(path);
  }
}

}  // namespace

// Index 0 gives A and each later index the next letter, so the 26 letter keys in the layout run
// from A to Z. The letter moves by the same PressShift as the key face, so it sinks with it, and
// only a pressed letter gets the 1.2 extra argument.
DrawPicture LetterButton(int index, bool pressed) {
  return [index, pressed](QPainter& p, QSizeF s) {
    ChromeKey(p, Box(s), 3, pressed);
    const QString letter(QChar('A' + index));
    CentredText(p, Box(s).translated(PressShift(pressed)), letter, CaptionFont(11.5, false), KeyInk(pressed),
                pressed ? 1.2 : 0);
  };
}

DrawPicture ArrowButton(int index, bool pressed) {
  // 0, 2, 4 move forward (down the list), 1, 3, 5 back (up).
  return [index, pressed](QPainter& p, QSizeF s) {
    ChromeKey(p, Box(s), 3, pressed);
    // Even indexes point down and odd ones up; the range picks the style: 0 and 1 a single arrow,
    // 2 and 3 the page keys, 4 and 5 the held keys.
    const bool down = index % 2 == 0;
    const QPointF c = Box(s).center() + PressShift(pressed);
    QPainterPath sym;
    if (index < 2) {  // one line: a single arrow
      sym = Triangle(c, 11, 7, down);
    } else if (index < 4) {  // one page: double arrows either side of the word
      // The page keys are wide (2250 twips in the layout), so the two pairs of triangles sit 58 to
      // each side of the centre, each pair 10 apart, leaving the middle for the word.
      for (qreal dx : {-58.0, 58.0}) {
        sym.addPath(Triangle(c + QPointF(dx - 5, 0), 8, 6, down));
        sym.addPath(Triangle(c + QPointF(dx + 5, 0), 8, 6, down));
      }
      QPainterPath word;
      QFont f = CaptionFont(10);
      f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
      const QString text = down ? QStringLiteral("PAGE DOWN") : QStringLiteral("PAGE UP");
      // addText puts the baseline at y 0, so the text's bounding box is measured and its centre
      // moved onto c to centre the word on the key.
      word.addText(0, 0, f, text);
      const QRectF wb = word.boundingRect();
      word.translate(c.x() - wb.center().x(), c.y() - wb.center().y());
      sym.addPath(word);
    } else {  // held: fast paging, three arrows stacked close like a blur of motion
      const qreal step = 3.2;
      // Three chevrons 3.2 apart. For down keys k runs the same way as y and for up keys it is
      // mirrored, while dir flips the point of each chevron.
      for (int k = -1; k <= 1; ++k) {
        QPainterPath chevron;
        const qreal y = c.y() + (down ? k : -k) * step;
        const qreal dir = down ? 1 : -1;
        chevron.moveTo(c.x() - 7, y - dir * 2.5);
        chevron.lineTo(c.x(), y + dir * 2.5);
        chevron.lineTo(c.x() + 7, y - dir * 2.5);
        // DrawSymbol fills, so each open chevron is turned into a 1.7-wide outline before it joins
        // the symbol.
        QPainterPathStroker st;
        st.setWidth(1.7);
        st.setCapStyle(Qt::RoundCap);
        st.setJoinStyle(Qt::MiterJoin);
        sym.addPath(st.createStroke(chevron));
      }
    }
    // Winding fill keeps overlapping pieces, such as the closely stacked chevron outlines, filled
    // where they cross instead of cancelling out as under the default odd-even rule.
    sym.setFillRule(Qt::WindingFill);
    DrawSymbol(p, sym, pressed);
  };
}

DrawPicture GenreButton(int index, bool pressed) {
  return [index, pressed](QPainter& p, QSizeF s) {
    const QRectF r = Box(s);
    const QPointF shift = PressShift(pressed);
    if (index == 4 || index == 5 || index == 6) {  // plain actions: chrome keys
      ChromeKey(p, r, 3, pressed);
      if (index == 6) {
        CentredText(p, r.translated(shift), QStringLiteral("ALL"), CaptionFont(11), KeyInk(pressed), pressed ? 1.2 : 0);
      } else {  // next ten names go down the panel, the previous ten up
        // Keys 4 and 5 both stack two triangles 2.5 above and below the centre; only the direction
        // flag index == 4 differs, so one key points one way and the other the opposite way.
        QPainterPath sym = Triangle(r.center() + shift + QPointF(0, index == 4 ? -2.5 : 2.5), 10, 5, index == 4);
        sym.addPath(Triangle(r.center() + shift + QPointF(0, index == 4 ? 2.5 : -2.5), 10, 5, index == 4));
        DrawSymbol(p, sym, pressed);
      }
      return;
    }
    // Sort and mode keys come in pairs on one place: the choice in force is lit, the other dim.
    const bool inForce = index == 0 || index == 2 || index == 7 || index == 9;
    QString text;
    // The pairs 0 and 1, 2 and 3, 7 and 8, and 9 and 10 carry the same word, with the default
    // branch taking 9 and 10; the first of each pair is the lit key in force.
    switch (index) {
      case 0: case 1: text = QStringLiteral("SORT BY ARTIST"); break;
      case 2: case 3: text = QStringLiteral("SORT BY TITLE"); break;
      case 7: case 8: text = QStringLiteral("GENRES"); break;
      default: text = QStringLiteral("GROUPS"); break;
    }
    GlassKey(p, r, 4, colour::Amber, inForce, pressed);
    QFont f = CaptionFont(11);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    // Four inks: a lit key has dark text, near white when pressed; a dim key has greyish text,
    // amber when pressed.
    QColor ink;
    if (inForce)
      ink = pressed ? QColor(255, 230, 190) : QColor(60, 24, 0);
    else
      ink = pressed ? colour::Amber : QColor(150, 132, 112);
    // A lamp dot marks the key in force; the offered key shows an empty ring.
    const QPointF dot(r.left() + 9, r.center().y());
    // The dot changes pen and brush, so save and restore put the painter back as it was before the
    // caption is drawn.
    p.save();
    if (inForce) {
      p.setPen(Qt::NoPen);
      p.setBrush(pressed ? QColor(255, 220, 160) : QColor(80, 30, 0));
      p.drawEllipse(dot + shift, 2.6, 2.6);
    } else {
      p.setPen(QPen(ink, 1.1));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(dot + shift, 2.4, 2.4);
    }
    p.restore();
    // The text box starts 8 to the right so the words clear the dot at left + 9; only a pressed
    // dim key gets the extra glow argument.
    CentredText(p, r.adjusted(8, 0, 0, 0).translated(shift), text, f, ink, !inForce && pressed ? 1.2 : 0);
  };
}

namespace {

// A round transport key: chrome ring around a dark glass dome that carries a neon symbol.
void RoundKey(QPainter& p, const QRectF& r, bool pressed) {
  // Drawn from the outside in: a dark disc, the chrome ring just inside it, a thin edge ring, the
  // glass dome and, on a raised key, a sheen. The gradients run from top-left to bottom-right and
  // swap light and dark when pressed, so the key looks pushed in.
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 220));
  p.drawEllipse(r);
  QLinearGradient ring(r.topLeft(), r.bottomRight());
  ring.setColorAt(0, pressed ? QColor(70, 70, 78) : QColor(252, 252, 255));
  ring.setColorAt(0.5, pressed ? QColor(110, 110, 120) : QColor(160, 162, 172));
  ring.setColorAt(1, pressed ? QColor(170, 170, 180) : QColor(70, 72, 82));
  p.setBrush(ring);
  p.drawEllipse(r.adjusted(0.75, 0.75, -0.75, -0.75));
  // The dome sits 12% of the width inside the ring. For an 840-twip key, which is 56 pixels like
  // the background's chrome rings, that is about 6.7 pixels.
  const qreal inset = r.width() * 0.12;
  const QRectF dome = r.adjusted(inset, inset, -inset, -inset);
  QLinearGradient edge(dome.topLeft(), dome.bottomRight());
  edge.setColorAt(0, pressed ? QColor(200, 200, 210) : QColor(40, 40, 48));
  edge.setColorAt(1, pressed ? QColor(40, 40, 48) : QColor(230, 230, 238));
  p.setBrush(edge);
  p.drawEllipse(dome.adjusted(-0.8, -0.8, 0.8, 0.8));
  // The glass's bright centre lies a fifth of the dome's height below its middle, so the dome
  // looks lit from beneath.
  QRadialGradient glass(dome.center() + QPointF(0, dome.height() * 0.2), dome.width() * 0.7);
  glass.setColorAt(0, pressed ? QColor(28, 14, 8) : QColor(52, 30, 20));
  glass.setColorAt(1, pressed ? QColor(6, 4, 6) : QColor(14, 10, 14));
  p.setBrush(glass);
  p.drawEllipse(dome);
  if (!pressed) {
    QLinearGradient sheen(dome.topLeft(), QPointF(dome.left(), dome.center().y()));
    sheen.setColorAt(0, QColor(255, 255, 255, 70));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(sheen);
    // The sheen covers the top 45% of the dome, inset 15% at each side.
    p.drawEllipse(QRectF(dome.left() + dome.width() * 0.15, dome.top() + 1, dome.width() * 0.7, dome.height() * 0.45));
  }
  p.restore();
}

// A volume ramp: rising (fade-in) or falling (fade-out) wedge.
QPainterPath Ramp(const QRectF& r, bool rising) {
  QPainterPath w;
  // A rising ramp is a point at the left and tall at the right; a falling ramp is the mirror
  // image. Both start at a bottom corner.
  if (rising) {
    w.moveTo(r.bottomLeft());
    w.lineTo(r.bottomRight());
    w.lineTo(r.topRight());
  } else {
    w.moveTo(r.bottomRight());
    w.lineTo(r.bottomLeft());
    w.lineTo(r.topLeft());
  }
  w.closeSubpath();
  return w;
}

}  // namespace

DrawPicture PlayButton(int index, bool pressed) {
  return [index, pressed](QPainter& p, QSizeF s) {
    // The circle is pulled half a pixel inside the picture so its edge is not cut at the border.
    const QRectF r = Box(s).adjusted(0.5, 0.5, -0.5, -0.5);
    RoundKey(p, r, pressed);
    const QPointF c = r.center() + PressShift(pressed);
    // Unlike the chrome keys, the lamp is bright with a glow of 2 when raised and dims to a darker
    // orange with glow 1 when pressed.
    const QColor lamp = pressed ? QColor(190, 80, 0) : colour::Amber;
    const qreal glow = pressed ? 1.0 : 2.0;
    QPainterPath sym;
    QString caption;
    // In the layout, 0 and 5 share a place (fade out over fade in), as do 2 and 4 (pause over
    // resume). Indexes 2, 3 and 4 get no caption here; the background prints PAUSE and SKIP near
    // those places. Any other index leaves sym empty, so only the dome is drawn.
    switch (index) {
      case 0:  // fade-out
        sym = Ramp(QRectF(c.x() - 12, c.y() - 11, 24, 14), false);
        caption = QStringLiteral("FADE OUT");
        break;
      case 5:  // fade-in
        sym = Ramp(QRectF(c.x() - 12, c.y() - 11, 24, 14), true);
        caption = QStringLiteral("FADE IN");
        break;
      case 1: {  // fade to the next song: the volume falls, then the next song
        sym = Ramp(QRectF(c.x() - 14, c.y() - 10, 15, 12), false);
        // Two triangles 6 apart, each 6.5 wide, so they overlap by half a unit; the winding rule
        // keeps the overlap filled.
        for (qreal x : {c.x() + 2.0, c.x() + 8.0}) {
          QPainterPath t;
          t.moveTo(x, c.y() - 9);
          t.lineTo(x + 6.5, c.y() - 4);
          t.lineTo(x, c.y() + 1);
          t.closeSubpath();
          sym.addPath(t);
        }
        sym.setFillRule(Qt::WindingFill);
        caption = QStringLiteral("FADE NEXT");
        break;
      }
      case 2: {  // pause
        sym.addRoundedRect(QRectF(c.x() - 5.5, c.y() - 6, 4, 12), 1, 1);
        sym.addRoundedRect(QRectF(c.x() + 1.5, c.y() - 6, 4, 12), 1, 1);
        break;
      }
      case 3: {  // skip to the next song
        QPainterPath t1, t2;
        // The two triangles overlap by 0.5, and the bar starts where the second one ends, at c.x()
        // + 5.5.
        t1.moveTo(c.x() - 8, c.y() - 6); t1.lineTo(c.x() - 1, c.y()); t1.lineTo(c.x() - 8, c.y() + 6); t1.closeSubpath();
        t2.moveTo(c.x() - 1.5, c.y() - 6); t2.lineTo(c.x() + 5.5, c.y()); t2.lineTo(c.x() - 1.5, c.y() + 6); t2.closeSubpath();
        sym.addPath(t1);
        sym.addPath(t2);
        sym.addRoundedRect(QRectF(c.x() + 5.5, c.y() - 6, 2.5, 12), 0.8, 0.8);
        sym.setFillRule(Qt::WindingFill);
        break;
      }
      case 4: {  // resume
        sym.moveTo(c.x() - 4.5, c.y() - 7);
        sym.lineTo(c.x() + 7, c.y());
        sym.lineTo(c.x() - 4.5, c.y() + 7);
        sym.closeSubpath();
        break;
      }
    }
    NeonFill(p, sym, lamp, glow);
    if (!caption.isEmpty()) {
      QFont f = CaptionFont(7.5);
      f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
      // The caption box starts 6 below the centre, just under the symbols, whose ramps end at
      // c.y() + 3 or c.y() + 2.
      CentredText(p, QRectF(c.x() - 20, c.y() + 6, 40, 9), caption, f, pressed ? QColor(170, 90, 30) : QColor(255, 205, 150));
    }
  };
}

DrawPicture ConfigButton(bool pressed) {
  return [pressed](QPainter& p, QSizeF s) {
    ChromeKey(p, Box(s), 6, pressed);
    const QPointF c = Box(s).center() + PressShift(pressed);
    // A gear: twelve-tooth outline with a hole.
    QPainterPath gear;
    const int teeth = 8;
    const qreal outer = 11.5, inner = 8.5;
    // The teeth * 4 points go round the circle. In each group of four, the first two lie at the
    // outer radius, forming a tooth's flat top, and the last two lie at the inner radius, forming
    // the gap. The half-step offset in a centres the first tooth on angle 0, to the right.
    for (int i = 0; i < teeth * 4; ++i) {
      const qreal a = (i - 0.5) * M_PI * 2 / (teeth * 4);
      const qreal rad = (i % 4 == 0 || i % 4 == 1) ? outer : inner;
      const QPointF pt(c.x() + rad * std::cos(a), c.y() + rad * std::sin(a));
      if (i == 0) gear.moveTo(pt); else gear.lineTo(pt);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, 3.6, 3.6);
    // Subtracting the ellipse cuts the hole out of the path itself, so it stays empty whatever
    // fill rule is used.
    gear = gear.subtracted(hole);
    DrawSymbol(p, gear, pressed);
  };
}

DrawPicture SearchButton(bool pressed) {
  return [pressed](QPainter& p, QSizeF s) {
    ChromeKey(p, Box(s), 5, pressed);
    // The centre is moved 2.5 up and left so the ring and its handle to the lower right together
    // sit about the key's middle.
    const QPointF c = Box(s).center() + PressShift(pressed) + QPointF(-2.5, -2.5);
    // A magnifying glass: a ring and a handle to the lower right.
    QPainterPath glass;
    glass.addEllipse(c, 8, 8);
    QPainterPath lens;
    lens.addEllipse(c, 5, 5);
    // The outer radius of 8 minus the lens radius of 5 leaves a ring 3 wide.
    glass = glass.subtracted(lens);
    QPainterPath handle;
    // The handle starts about 7.4 from the centre, inside the ring band, so the two join. Its
    // 4-wide, round-capped outline is added, and the winding rule fills the overlap.
    handle.moveTo(c + QPointF(5.2, 5.2));
    handle.lineTo(c + QPointF(13, 13));
    QPainterPathStroker stroke;
    stroke.setWidth(4);
    stroke.setCapStyle(Qt::RoundCap);
    glass.addPath(stroke.createStroke(handle));
    glass.setFillRule(Qt::WindingFill);
    DrawSymbol(p, glass, pressed);
  };
}

DrawPicture CentreButton(bool pressed) {
  return [pressed](QPainter& p, QSizeF s) {
    ChromeKey(p, Box(s), 3, pressed);
    const QPointF c = Box(s).center() + PressShift(pressed);
    QPainterPath diamond;
    // A diamond 7 wide and 9 tall.
    diamond.moveTo(c.x(), c.y() - 4.5);
    diamond.lineTo(c.x() + 3.5, c.y());
    diamond.lineTo(c.x(), c.y() + 4.5);
    diamond.lineTo(c.x() - 3.5, c.y());
    diamond.closeSubpath();
    DrawSymbol(p, diamond, pressed);
  };
}

}  // namespace skin
