// A look at the whole screen: the background with every picture and label at its layout place,
// as a playing jukebox shows them. And a sheet of font samples to compare substitutes.
#pragma once

#include "Layout.h"

#include <QImage>
#include <QString>
#include <functional>

namespace skin {

using PictureSource = std::function<QImage(const QString& file)>;  // a 1x picture by file name

QImage ComposePreview(const PictureSource& pictures);
QImage FontSamples();

// The families that stand in for the fonts the layout names, in order of preference.
QStringList SubstituteFamilies(const QString& layoutFamily);

}  // namespace skin
