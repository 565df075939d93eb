/*
 * Composes a preview of the skinned main screen and a sheet of candidate fonts. ComposePreview
 * takes the background from the caller's picture source, prints sample labels at their layout
 * positions in substitute fonts, then lays the picture elements over them as they would stand
 * mid-playback, with one animation frame and two pointers on top. FontSamples draws each candidate
 * family's sample text and marks families the font database lacks. Layout positions are in twips,
 * 15 to the pixel.
 */
#include "Preview.h"

#include "Paint.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

namespace skin {

// Maps a layout font family to installed substitutes, preferred first. Any family not listed gets
// Liberation Sans, then DejaVu Sans.
QStringList SubstituteFamilies(const QString& layoutFamily) {
  if (layoutFamily == "Institution") return {"Roboto Condensed", "DejaVu Sans Condensed"};
  if (layoutFamily == "Haettenschweiler") return {"Open Sans Condensed", "DejaVu Sans Condensed"};
  if (layoutFamily == "Shatter") return {"DSEG7 Classic", "DejaVu Sans Mono"};
  return {"Liberation Sans", "DejaVu Sans"};
}

namespace {

QFont LayoutFont(const QString& family, qreal points, bool bold) {
  // Every branch of SubstituteFamilies returns two names, so front() always has one. The whole
  // list is then set as the fallback order.
  QFont f(SubstituteFamilies(family).front());
  f.setFamilies(SubstituteFamilies(family));
  f.setPointSizeF(points);
  f.setBold(bold);
  return f;
}

struct SampleLabel {
  int left, top;  // twips
  QString family;
  qreal points;
  bool bold;
  QColor colour;
  QString caption;
  // Left invalid, DrawLabel paints no background behind the caption.
  QColor background = QColor();  // opaque background where the layout gives one
};

std::vector<SampleLabel> SampleLabels() {
  // Info-line captions are dark green and their values lighter green. The title, the time and the
  // error notice on black follow, then generated rows.
  const QColor cap(0, 64, 0), val(0, 128, 0);
  const QString h = "Haettenschweiler";
  std::vector<SampleLabel> l = {
      {360, 2880, h, 9.75, true, cap, "Showing"},        {1050, 2880, h, 9.75, true, val, "1234"},
      {1095 + 300, 2880, h, 9.75, true, cap, "songs out of"}, {2115 + 300, 2880, h, 9.75, true, val, "20000"},
      {360, 3105, h, 9.75, true, cap, "Sort-criteria:"}, {1480, 3105, h, 9.75, true, val, "all songs, sorted by artist"},
      {360, 3310, h, 9.75, true, cap, "Song-genre:"},    {1350, 3315, h, 9.75, true, val, "Progressive Rock"},
      {3930, 3310, h, 9.75, true, cap, "Song-length:"},  {4960, 3315, h, 9.75, true, val, "3:45"},
      {5520, 3315, h, 9.75, true, cap, "PCounter:"},     {6350, 3310, h, 9.75, true, val, "12"},
      {7800, 4420, h, 9.75, true, cap, "Song-genre:"},   {8790, 4420, h, 9.75, true, val, "Ambient"},
      {11370, 4420, h, 9.75, true, cap, "Song-length:"}, {12405, 4420, h, 9.75, true, val, "12:00"},
      {13370, 4420, h, 9.75, true, cap, "PCounter:"},    {14200, 4420, h, 9.75, true, val, "3"},
      {11160, 4630, h, 9.75, true, cap, "Playlist-length:"}, {12405, 4635, h, 9.75, true, val, "18:20"},
      {13370, 4635, h, 9.75, true, cap, "TCounter:"},    {14200, 4635, h, 9.75, true, val, "42"},
      {2400, 360, "Institution", 36, true, QColor(0, 204, 255), "Neon Harbour - Midnight Arcade"},
      {380, 1290, "Shatter", 42, false, QColor(176, 0, 0), "3:07"},
      {10080, 5280, h, 9.75, true, QColor(255, 0, 0), "mp3-error", QColor(0, 0, 0)},
  };
  const char* queue[] = {"Velvet Circuit - Slow Orbit", "Amber Lane - Quiet Harbour", "Copper Moths - Jigsaw",
                         "Dune Static - Open Road", "Echo Parlour - Blue Hour", "Fable Engine - Wildfire"};
  // Six queue entries shrink from 33 to 20.25 pt, and their green channel drops 17 per entry, from
  // 187 to 102.
  const int qx[] = {4080, 5520, 6720, 7680, 7935, 7935}, qy[] = {1095, 1800, 2430, 2955, 3420, 3840};
  const qreal qs[] = {33, 27.75, 24, 21.75, 20.25, 20.25};
  for (int k = 0; k < 6; ++k)
    l.push_back({qx[k], qy[k], "Institution", qs[k], true, QColor(0, 187 - 17 * k, 255), queue[k]});
  const char* songs[] = {"Amber Lane - Harbour Lights", "Amber Lane - Kite Season", "Bright Alley - Neon Rain",
                         "Bright Alley - Under the Pier", "Copper Moths - Jigsaw", "Copper Moths - Tin Drum",
                         "Dune Static - Open Road", "Dune Static - Zero Gravity", "Echo Parlour - Blue Hour",
                         "Echo Parlour - Glass House", "Fable Engine - Wildfire", "Fable Engine - Yesterday's Train",
                         "Gold Static - Radio Heart", "Harbour Ghosts - Lantern", "Iris Motel - Vacancy",
                         "Juno Drive - Quartz", "Kilowatt Choir - Overtime"};
  for (int i = 0; i < 17; ++i) {
    // d is the row's distance from the middle row 8. Rows lie 405 twips (27 px) apart, and green
    // rises 17 per row outward: 119 at the middle, 255 at rows 0 and 16.
    const int d = i > 8 ? i - 8 : 8 - i;
    l.push_back({330, 3675 + 405 * i, "Institution", 20.25, true, QColor(255, 119 + 17 * d, 0), songs[i]});
  }
  const char* names[] = {"A Cappella", "Acid", "Acid Jazz", "Acid Punk", "Acoustic",
                         "Alternative", "Alternative Rock", "Ambient", "Anime", "Avantgarde"};
  // Ten genres in two columns of five, 330 twips apart; entry 7 is drawn in a brighter green.
  for (int j = 0; j < 10; ++j)
    l.push_back({j < 5 ? 8355 : 10500, 9165 + 330 * (j % 5), "Institution", 15.75, false,
                 j == 7 ? QColor(0, 250, 0) : QColor(0, 180, 0), names[j]});
  return l;
}

// Twips become pixels by dividing by 15 without rounding. Metrics are taken for the painter's
// device so they follow its resolution. The label's top is the top of the line box: the background
// covers advance width by line height from there, and the baseline lies one ascent below.
void DrawLabel(QPainter& p, const SampleLabel& l) {
  const QFont f = LayoutFont(l.family, l.points, l.bold);
  const QFontMetricsF fm(f, p.device());
  const QPointF topLeft(l.left / 15.0, l.top / 15.0);
  if (l.background.isValid())
    p.fillRect(QRectF(topLeft, QSizeF(fm.horizontalAdvance(l.caption), fm.height())), l.background);
  p.setFont(f);
  p.setPen(l.colour);
  p.drawText(topLeft + QPointF(0, fm.ascent()), l.caption);
}

}  // namespace

QImage ComposePreview(const PictureSource& pictures) {
  // Premultiplied ARGB for painting, at 3780 dots per metre (about 96 dpi), so point sizes measure
  // as they would at 96 dpi.
  QImage screen = pictures("background").convertToFormat(QImage::Format_ARGB32_Premultiplied);
  screen.setDotsPerMeterX(3780);
  screen.setDotsPerMeterY(3780);
  QPainter p(&screen);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  for (const SampleLabel& l : SampleLabels()) DrawLabel(p, l);

  // A playing moment: position at 40 %, the volume at its start height, a fade and a fresh
  // quick-cancel bar on screen, the animation on one of its frames.
  const auto& elements = PictureElements();
  // The element list runs front to back, so it is walked in reverse and earlier elements are
  // painted last, on top.
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    const PictureElement& e = *it;
    bool show = e.shown == Shown::AtStart;
    int width = e.width, height = e.height;
    // A few elements get a fixed state. "balken2" is cut to 40 % of 4980 twips, 1992, which
    // ToPixels makes 133 px. "cancelbalken" is cut to 70 % of 2190, 1533 twips, or 102 px.
    // "lautstaerke2" is cut to 800 twips, 53 px.
    if (e.file == "balken2") width = 4980 * 40 / 100;
    if (e.file == "lautstaerke2") height = 800;
    if (e.file == "anzeige_fading" || e.file == "cancelbalken") show = true;
    if (e.file == "cancelbalken") width = 2190 * 70 / 100;
    if (!show) continue;
    const QImage img = pictures(e.file);
    // The source rectangle starts at the picture's top-left, so a shortened element shows its left
    // or top part.
    p.drawImage(QPointF(ToPixels(e.left), ToPixels(e.top)), img, QRectF(0, 0, ToPixels(width), ToPixels(height)));
  }
  // The animation frame and two pointers go over everything, at fixed spots; the frame's spot is
  // given in twips, the pointers' in pixels.
  p.drawImage(QPointF(ToPixels(360), ToPixels(320)), pictures("animation_bilder_5"));
  p.drawImage(QPointF(300, 50), pictures("mauszeiger_3"));
  p.drawImage(QPointF(200, 470), pictures("mauszeiger_0"));
  return screen;
}

// Each candidate gets a grey name line, with "(missing)" when the family is not installed; QFont
// then falls back to another face. Samples under 10 pt are dark green on an LCD-coloured strip,
// larger ones orange on the night ground.
QImage FontSamples() {
  struct Candidate { QString family; bool bold; QString text; qreal points; };
  const QString songs = "Amber Lane - Harbour Lights 0123";
  const QString info = "Showing 1234 songs out of 20000  Song-genre: Ambient  Song-length: 3:45";
  const std::vector<Candidate> candidates = {
      {"League Spartan", true, songs, 20.25},     {"Roboto Condensed", true, songs, 20.25},
      {"Cabin", true, songs, 20.25},              {"Open Sans Condensed", true, songs, 20.25},
      {"Ubuntu-Title", false, songs, 20.25},      {"Bebas Neue", true, songs, 20.25},
      {"Yanone Kaffeesatz", true, info, 9.75},    {"Liberation Sans Narrow", true, info, 9.75},
      {"Roboto Condensed", true, info, 9.75},     {"Open Sans Condensed", true, info, 9.75},
      {"Bebas Neue", true, info, 9.75},           {"DSEG7 Classic", false, "3:07 12:00", 42},
      {"DSEG14 Classic", false, "3:07 12:00", 42}, {"Crackdown R BRK", false, "3:07 12:00", 42},
      {"Jagged BRK", false, "3:07 12:00", 42},    {"Cleaved TTR BRK", false, "3:07 12:00", 42},
      {"Bleak Segments BRK", false, "3:07 12:00", 42}, {"Detonate BRK", false, "3:07 12:00", 42},
      {"Liberation Sans", false, "Quit Zozadodo  Close control panel", 12},
      {"DejaVu Sans", false, "Quit Zozadodo  Close control panel", 12},
  };
  QImage sheet(1000, 1500, QImage::Format_ARGB32_Premultiplied);
  sheet.setDotsPerMeterX(3780);
  sheet.setDotsPerMeterY(3780);
  sheet.fill(colour::Night);
  QPainter p(&sheet);
  p.setRenderHint(QPainter::TextAntialiasing);
  qreal y = 10;
  for (const Candidate& c : candidates) {
    QFont f(c.family);
    f.setPointSizeF(c.points);
    f.setBold(c.bold);
    const QFontMetricsF fm(f, &sheet);
    p.setFont(CaptionFont(11));
    p.setPen(QColor(150, 150, 150));
    const bool present = QFontDatabase::hasFamily(c.family);
    p.drawText(QPointF(10, y + 12), c.family + (present ? "" : "  (missing)"));
    p.setFont(f);
    p.setPen(c.points < 10 ? QColor(0, 64, 0) : QColor(255, 150, 0));
    if (c.points < 10) p.fillRect(QRectF(200, y, 790, fm.height()), colour::Lcd);
    p.drawText(QPointF(200, y + fm.ascent()), c.text);
    // Each row advances by at least 18 px plus 6, so small samples still leave room for the name
    // line.
    y += std::max(18.0, fm.height()) + 6;
  }
  return sheet;
}

}  // namespace skin
