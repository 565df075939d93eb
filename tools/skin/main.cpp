// reduduz-skin: draws the default skin of the main screen.
//
//   reduduz-skin DIR                 write every picture into DIR, as NAME.png and NAME@2x.png
//   reduduz-skin --preview OUT.png [DIR]
//                                    compose the whole screen from the pictures in DIR
//                                    (or freshly drawn ones) with sample captions
//   reduduz-skin --fonts OUT.png     a sheet of font samples for choosing substitutes
#include "Layout.h"
#include "Pictures.h"
#include "Preview.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <cstdio>

namespace skin {

// Splits a file name into set, an optional 1 or 2, and an optional _index. For example,
// "alphabutton2_3" gives set "alphabutton", pressed, index 3, so LetterButton(3, true). The lazy
// set group lets the trailing digit fall to the second group. Two-state sets need that digit and
// single pictures must lack it. An unknown name or out-of-range index yields an empty DrawPicture,
// which WriteSkin tests for.
DrawPicture PictureFor(const QString& file) {
  static const QRegularExpression pattern(QStringLiteral("^([a-z_]+?)(1|2)?(?:_(\\d+))?$"));
  const auto m = pattern.match(file);
  if (!m.hasMatch()) return {};
  const QString set = m.captured(1);
  const bool pressed = m.captured(2) == "2";
  const bool twin = !m.captured(2).isEmpty();
  const int index = m.captured(3).isEmpty() ? -1 : m.captured(3).toInt();
  if (set == "alphabutton" && twin && index >= 0 && index < 26) return LetterButton(index, pressed);
  if (set == "pfeilbutton" && twin && index >= 0 && index < 6) return ArrowButton(index, pressed);
  if (set == "genrebutton" && twin && index >= 0 && index < 11) return GenreButton(index, pressed);
  if (set == "playbuttons" && twin && index >= 0 && index < 6) return PlayButton(index, pressed);
  if (set == "configbutton" && twin && index < 0) return ConfigButton(pressed);
  if (set == "center" && twin && index < 0) return CentreButton(pressed);
  if (set == "searchbutton" && twin && index < 0) return SearchButton(pressed);
  if (set == "balken" && twin && index < 0) return PositionBar(pressed);
  if (set == "lautstaerke" && twin && index < 0) return VolumeScale(pressed);
  // Here the digit picks a different picture rather than a state: "balance2" is the knob and
  // "balance1" the track.
  if (set == "balance" && twin && index < 0) return pressed ? BalanceKnob() : BalanceTrack();
  if (set == "animation_bilder" && !twin && index >= 0 && index < 24) return AnimationFrame(index);
  if (set == "anzeige_fading" && !twin && index < 0) return FadingLamp();
  if (set == "cancelbalken" && !twin && index < 0) return CancelBar();
  if (set == "mauszeiger" && !twin && index >= 0 && index < 4) return Pointer(index);
  return {};
}

namespace {

// Draws at size × scale pixels, but the painter is scaled so every drawing routine works in 1x
// layout units. The painter lives in its own block so it ends before the resolution is raised and
// the image is converted. The later dots-per-metre values tell readers of the file that a scale-2
// image holds twice the density at the same logical size.
QImage Render(QSize size, int scale, const std::function<void(QPainter&)>& draw) {
  QImage img(size * scale, QImage::Format_ARGB32_Premultiplied);
  img.setDotsPerMeterX(3780);  // 96 dpi, so that point sizes mean what they mean on screen
  img.setDotsPerMeterY(3780);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    p.scale(scale, scale);
    draw(p);
  }
  img.setDotsPerMeterX(3780 * scale);
  img.setDotsPerMeterY(3780 * scale);
  return img.convertToFormat(QImage::Format_ARGB32);
}

// Looks up the first layout element whose file matches and draws it at that element's pixel size.
// It returns a null image when no element names the file.
QImage RenderPicture(const QString& file, int scale) {
  if (file == "background") return Render(BackgroundPixelSize(), scale, DrawBackground);
  for (const PictureElement& e : PictureElements()) {
    if (e.file != file) continue;
    const DrawPicture draw = PictureFor(file);
    const QSizeF size = e.PixelSize();
    return Render(e.PixelSize(), scale, [&](QPainter& p) { draw(p, size); });
  }
  return {};
}

int WriteSkin(const QString& dirName) {
  QDir dir;
  if (!dir.mkpath(dirName)) {
    std::fprintf(stderr, "reduduz-skin: cannot create the folder %s\n", qPrintable(dirName));
    return 1;
  }
  QStringList files{"background"};
  for (const PictureElement& e : PictureElements()) {
    if (!PictureFor(e.file)) {
      std::fprintf(stderr, "reduduz-skin: no drawing for %s\n", qPrintable(e.file));
      return 1;
    }
    files << e.file;
  }
  for (const QString& file : files) {
    for (int scale : {1, 2}) {
      const QString path = QDir(dirName).filePath(file + (scale == 2 ? "@2x" : "") + ".png");
      if (!RenderPicture(file, scale).save(path, "PNG")) {
        std::fprintf(stderr, "reduduz-skin: cannot write %s\n", qPrintable(path));
        return 1;
      }
    }
  }
  std::printf("%lld pictures written to %s\n", static_cast<long long>(files.size() * 2), qPrintable(dirName));
  return 0;
}

// Without a skin folder, pictures are drawn fresh at 1x. With one, only NAME.png is read, never
// the @2x file. A missing file is reported, and its null image is still handed to ComposePreview.
int WritePreview(const QString& out, const QString& skinDir) {
  const PictureSource source = [&](const QString& file) {
    if (skinDir.isEmpty()) return RenderPicture(file, 1);
    QImage img(QDir(skinDir).filePath(file + ".png"));
    if (img.isNull()) std::fprintf(stderr, "reduduz-skin: %s.png missing in %s\n", qPrintable(file), qPrintable(skinDir));
    return img;
  };
  if (!ComposePreview(source).save(out, "PNG")) {
    std::fprintf(stderr, "reduduz-skin: cannot write %s\n", qPrintable(out));
    return 1;
  }
  return 0;
}

void Usage() {
  std::fprintf(stderr,
               "usage: reduduz-skin DIR\n"
               "       reduduz-skin --preview OUT.png [SKIN-DIR]\n"
               "       reduduz-skin --fonts OUT.png\n");
}

}  // namespace
}  // namespace skin

// Exit codes: 0 on success, 1 when a file or folder cannot be written or a drawing is missing, 2
// for arguments that fit no form.
int main(int argc, char** argv) {
  // Drawing needs fonts but no screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  // A single argument not starting with "--" is taken as the output folder.
  if (args.size() == 1 && !args[0].startsWith("--")) return skin::WriteSkin(args[0]);
  if ((args.size() == 2 || args.size() == 3) && args[0] == "--preview")
    return skin::WritePreview(args[1], args.size() == 3 ? args[2] : QString());
  if (args.size() == 2 && args[0] == "--fonts") return skin::FontSamples().save(args[1], "PNG") ? 0 : 1;
  skin::Usage();
  return 2;
}
