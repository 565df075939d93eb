// The picture elements of the main screen as the layout places them, in twips,
// and the pixel size of each skin picture drawn for them.
#pragma once

#include <QSize>
#include <QString>
#include <vector>

namespace skin {

inline constexpr int TwipsPerPixel = 15;

// Twips to whole pixels, to the nearest (a twip count never falls on a half pixel).
constexpr int ToPixels(int twips) { return (twips + TwipsPerPixel / 2) / TwipsPerPixel; }

enum class Shown { AtStart, Later, Never };

struct PictureElement {
  QString file;     // the picture's file name without ".png": "alphabutton1_3"
  int left, top;    // twips
  int width, height;  // twips, as in the layout tables
  Shown shown;
  // The picture's own size where it differs from the element (bars drawn cut to a width or height,
  // pointers that are cursors): twips, or 0 to use the element's size.
  int pictureWidth = 0, pictureHeight = 0;
  bool cursor = false;  // a 32 x 32 pointer picture, hotspot at 0, 0

  QSize PixelSize() const;  // the size of the 1x picture
};

// Every picture element, front to back (an earlier element lies in front of a later one).
const std::vector<PictureElement>& PictureElements();

QSize BackgroundPixelSize();  // 1024 x 768

}  // namespace skin
