// The drawing vocabulary of the skin: its colours, fonts and the few shapes every picture is
// made of (chrome keys, lit glass keys, neon strokes, recessed panels). All sizes are in 1x pixels;
// the painter carries the scale for the 2x pictures, so everything stays vector-drawn.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>

namespace skin {

namespace colour {
inline const QColor Night{11, 8, 16};          // the window's ground
inline const QColor Panel{20, 15, 24};         // recessed panels
inline const QColor Amber{255, 170, 40};       // the warm neon of the controls
inline const QColor Orange{255, 106, 0};
inline const QColor Rose{255, 50, 110};        // second accent, used sparingly
inline const QColor Cyan{0, 204, 255};         // the colour of the title line
inline const QColor Ink{28, 24, 30};           // lettering on chrome
inline const QColor Lcd{196, 214, 158};        // backlit info displays
}  // namespace colour

// The face used for lettering inside the pictures, bold and narrow, at a height in pixels.
QFont CaptionFont(qreal pixelHeight, bool condensed = true);

// A raised chrome key; pressed, it is darker, lit from below and its content shifts by one pixel.
void ChromeKey(QPainter& p, const QRectF& r, qreal radius, bool pressed);
// Where the content of a key stands: shifted down-right when pressed.
QPointF PressShift(bool pressed);

// A key with a glass face: lit, it glows in `lamp`; unlit, its face is dark and its lettering dim.
void GlassKey(QPainter& p, const QRectF& r, qreal radius, const QColor& lamp, bool lit, bool pressed);

// Text centred in a rectangle, optionally with a soft glow of its own colour around it.
void CentredText(QPainter& p, const QRectF& r, const QString& text, const QFont& font, const QColor& colour,
                 qreal glow = 0);

// A filled path with a glow around it (neon symbols).
void NeonFill(QPainter& p, const QPainterPath& path, const QColor& colour, qreal glow);
// A stroked path with a glow around it (neon tubes).
void NeonStroke(QPainter& p, const QPainterPath& path, const QColor& colour, qreal width, qreal glow);

// A recessed panel sunk into the ground, with a thin neon rim when `rim` is valid.
void SunkPanel(QPainter& p, const QRectF& r, qreal radius, const QColor& face, const QColor& rim = QColor());

// A triangle pointing down (or up) with its box centred on `c`.
QPainterPath Triangle(QPointF c, qreal width, qreal height, bool down);

}  // namespace skin
