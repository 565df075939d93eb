// Finding and loading the skin's pictures: the double-size files on high-density screens,
// missing files, and the skin folder chosen by the environment.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>

#include <QImage>
#include <QCloseEvent>
#include <QDir>
#include <QTemporaryDir>

#include "platform/SkinPictures.h"
#include "SkinWindowFixture.h"

namespace reduduz {
namespace {

// Writes a picture of one colour; the ASSERT fails the calling test if the save fails.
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
    // Any ratio above 1, even 1.5, takes the @2x file and marks it with ratio 2, so its 30 × 40
    // pixels cover 15 × 20 of the layout. With no @2x twin, the normal file is used at ratio 1.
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
    // A picture that is missing at both ratios gives a null pixmap.
    EXPECT_TRUE(pictures.Get("balken1", 1.0).isNull());
    EXPECT_TRUE(pictures.Get("balken1", 2.0).isNull());
}

TEST(SkinPictures, EnvironmentChoosesTheSkinFolder)
{
    // The variable's earlier value is saved and restored so that other tests see it unchanged.
    const QByteArray before = qgetenv("REDUDUZ_SKIN");
    qputenv("REDUDUZ_SKIN", "/opt/my-skin");
    EXPECT_EQ(FindSkinFolder(), "/opt/my-skin");
    if (before.isEmpty()) {
        qunsetenv("REDUDUZ_SKIN");
    } else {
        qputenv("REDUDUZ_SKIN", before);
    }
}

TEST(SkinPictures, FoundWhereverTheProgramLies)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir dir(root.path());
    // cleanPath resolves ".." in paths, so found folders compare equal to the expected ones.
    const auto folder = [&dir](const char* relative) { return QDir::cleanPath(dir.filePath(relative)); };
    const auto make = [&dir](const char* relative) { ASSERT_TRUE(dir.mkpath(relative)) << relative; };

    // Nothing there yet: the place an installed program would have it, to be named in the message.
    EXPECT_EQ(FindSkinFolder(folder("usr/bin"), {}), folder("usr/share/reduduz/skin"));
    make("usr/bin");
    make("usr/share/reduduz/skin");
    EXPECT_EQ(FindSkinFolder(folder("usr/bin"), {}), folder("usr/share/reduduz/skin"));
    // A build folder anywhere: its `skin` beside the programs' folders.
    make("elsewhere/build/app");
    make("elsewhere/build/skin");
    EXPECT_EQ(FindSkinFolder(folder("elsewhere/build/app"), {}), folder("elsewhere/build/skin"));
    // A build folder inside the source tree of an older build without the link.
    make("src/skin");
    make("src/build/app");
    // Here src/build/skin does not exist, so the search goes one level up and finds src/skin.
    EXPECT_EQ(FindSkinFolder(folder("src/build/app"), {}), folder("src/skin"));
    // The environment wins over everything.
    EXPECT_EQ(FindSkinFolder(folder("usr/bin"), QStringLiteral("/opt/my-skin")), "/opt/my-skin");
}

TEST(SkinPictures, AMissingFolderOrPictureIsNamed)
{
    SkinWindow window;
    const QString folder = window.skin.path();
    std::vector<std::string> missing = MissingSkinPictures(window.screen, folder);
    // The names come without ".png". A fresh folder lacks every picture the screen uses.
    ASSERT_GT(missing.size(), 100u);  // every picture of the screen, none there yet
    for (const char* name : {"background", "mauszeiger_0", "mauszeiger_3", "alphabutton1_0", "balken1"}) {
        EXPECT_NE(std::find(missing.begin(), missing.end(), name), missing.end()) << name;
    }

    for (const std::string& name : missing) {
        // Writing every listed name as a 2 × 2 picture fills the folder, after which no picture is
        // missing and the problem text is empty.
        WriteSolidPicture(QDir(folder).filePath(QString::fromStdString(name) + ".png"), {2, 2}, Qt::red);
    }
    EXPECT_TRUE(MissingSkinPictures(window.screen, folder).empty());
    EXPECT_EQ(SkinProblemText(folder, {}), "");

    ASSERT_TRUE(QFile::remove(QDir(folder).filePath("balken1.png")));
    missing = MissingSkinPictures(window.screen, folder);
    EXPECT_EQ(missing, std::vector<std::string>{"balken1"});
    const std::string where = folder.toStdString();
    EXPECT_EQ(SkinProblemText(folder, missing),
              "The skin in " + where + " lacks 1 picture: balken1.png.\nThe jukebox draws grey boxes in their place.");

    const std::vector<std::string> many{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    // Past eight names the list stops and counts the rest: 10 names give eight listed and "2
    // more".
    EXPECT_NE(SkinProblemText(folder, many).find("lacks 10 pictures: a.png, b.png, c.png, d.png, e.png, f.png, "
                                                 "g.png, h.png and 2 more."),
              std::string::npos);

    const QString gone = folder + "/gone";
    // rfind from position 0 finds the text only at the start, so it checks that the message begins
    // with the missing-folder sentence.
    EXPECT_EQ(SkinProblemText(gone, MissingSkinPictures(window.screen, gone)).rfind(
                  "The skin was not found: there is no folder " + gone.toStdString() + ".", 0),
              0u);
}

TEST(SkinView, RefusesTheWindowManagersCloseRequest)
{
    SkinWindow window;
    window.view.show();
    // Waits until the window is exposed so the close request reaches a real window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.view));
    // close returns false because the view ignores the close event, and the window stays visible.
    EXPECT_FALSE(window.view.close());
    EXPECT_TRUE(window.view.isVisible());
}

}  // namespace
}  // namespace reduduz
