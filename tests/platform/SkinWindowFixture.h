// The real main window on a skin whose pictures the test writes, one colour each.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include "platform/QtEventPump.h"
#include "platform/QtTextMeasurer.h"
#include "platform/SkinPictures.h"
#include "platform/SkinView.h"
#include "screen/MusicBox.h"

namespace reduduz {

inline void WriteSolidPicture(const QString& path, QSize size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path)) << path.toStdString();
}

/// The model, the skin folder (empty until the test writes pictures) and the window on both.
struct SkinWindow {
    QTemporaryDir skin;
    QtTextMeasurer measurer;
    QtEventPump pump;
    Library library;
    MusicBox box{measurer, pump, library};
    Screen& screen = box.GetScreen();
    SkinPictures pictures{skin.path()};
    SkinView view{screen, pictures};
};

}  // namespace reduduz
