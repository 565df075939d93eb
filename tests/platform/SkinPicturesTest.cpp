// Finding and loading the skin's pictures: the double-size files on high-density screens,
// missing files, and the skin folder chosen by the environment.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "platform/SkinPictures.h"

namespace reduduz {
namespace {

void Write(const QString& path, QSize size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path));
}

TEST(SkinPictures, DoubleSizeFileOnHighDensityScreensElseTheNormalOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Write(dir.filePath("center1.png"), {15, 20}, Qt::red);
    Write(dir.filePath("center1@2x.png"), {30, 40}, Qt::blue);
    Write(dir.filePath("center2.png"), {15, 20}, Qt::green);  // no @2x twin
    SkinPictures pictures(dir.path());

    struct Case {
        const char* name;
        qreal ratio;
        QColor colour;
        qreal pictureRatio;
    };
    const Case cases[] = {
        {"center1", 1.0, Qt::red, 1.0},
        {"center1", 2.0, Qt::blue, 2.0},
        {"center1", 1.5, Qt::blue, 2.0},
        {"center2", 2.0, Qt::green, 1.0},
    };
    for (const Case& c : cases) {
        const QPixmap& p = pictures.Get(c.name, c.ratio);
        ASSERT_FALSE(p.isNull()) << c.name << " " << c.ratio;
        EXPECT_EQ(p.devicePixelRatio(), c.pictureRatio) << c.name << " " << c.ratio;
        // Either way the picture covers the same 15 x 20 pixels of the layout.
        EXPECT_EQ(p.deviceIndependentSize().toSize(), QSize(15, 20)) << c.name << " " << c.ratio;
        EXPECT_EQ(p.toImage().pixelColor(5, 5), c.colour) << c.name << " " << c.ratio;
    }
    EXPECT_TRUE(pictures.Get("balken1", 1.0).isNull());
    EXPECT_TRUE(pictures.Get("balken1", 2.0).isNull());
}

TEST(SkinPictures, EnvironmentChoosesTheSkinFolder)
{
    const QByteArray before = qgetenv("REDUDUZ_SKIN");
    qputenv("REDUDUZ_SKIN", "/opt/my-skin");
    EXPECT_EQ(FindSkinFolder(), "/opt/my-skin");
    if (before.isEmpty()) {
        qunsetenv("REDUDUZ_SKIN");
    } else {
        qputenv("REDUDUZ_SKIN", before);
    }
}

}  // namespace
}  // namespace reduduz
