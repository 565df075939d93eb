// One drawing function per kind of skin picture. Each draws into a box of the picture's 1x size
// at the painter's origin; the caller scales the painter for the 2x pictures.
#pragma once

#include <QPainter>
#include <QSizeF>
#include <QString>
#include <functional>

namespace skin {

using DrawPicture = std::function<void(QPainter&, QSizeF)>;

// The drawing for a picture file name ("alphabutton2_7"), or an empty function for an unknown name.
DrawPicture PictureFor(const QString& file);

// Per family of pictures (Buttons.cpp, Meters.cpp, Pointers.cpp); `index` is the element index.
DrawPicture LetterButton(int index, bool pressed);
DrawPicture ArrowButton(int index, bool pressed);
DrawPicture GenreButton(int index, bool pressed);
DrawPicture PlayButton(int index, bool pressed);
DrawPicture ConfigButton(bool pressed);
DrawPicture CentreButton(bool pressed);
DrawPicture SearchButton(bool pressed);
DrawPicture PositionBar(bool filled);
DrawPicture VolumeScale(bool cover);
DrawPicture BalanceTrack();
DrawPicture BalanceKnob();
DrawPicture AnimationFrame(int frame);
DrawPicture FadingLamp();
DrawPicture CancelBar();
DrawPicture Pointer(int index);

// The whole window's background (Background.cpp), 1024 x 768.
void DrawBackground(QPainter& p);

}  // namespace skin
