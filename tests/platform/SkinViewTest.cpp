// The real main window widget under the offscreen platform: it paints the model from a small
// skin of solid-colour pictures and turns Qt mouse events into model events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "platform/Fonts.h"
#include "platform/QtEventPump.h"
#include "platform/QtTextMeasurer.h"
#include "platform/SkinPictures.h"
#include "platform/SkinView.h"
#include "tests/platform/SkinWindowFixture.h"
#include "screen/MusicBox.h"

namespace reduduz {
namespace {

const QColor Background(20, 30, 40);
const QColor ButtonColour(200, 0, 0);
const QColor PressedColour(0, 0, 200);
const QColor BarColour(0, 200, 0);
const QColor ScaleColour(90, 90, 90);
const QColor Placeholder(70, 70, 78);

void WritePicture(const QString& folder, const QString& name, QSize size, const QColor& colour)
{
    WriteSolidPicture(folder + "/" + name + ".png", size, colour);
}

class SkinViewTest : public ::testing::Test, protected SkinWindow {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(skin.isValid());
        WritePicture(skin.path(), "background", {1024, 768}, Background);
        WritePicture(skin.path(), "alphabutton1_0", {18, 17}, ButtonColour);
        WritePicture(skin.path(), "alphabutton2_0", {18, 17}, PressedColour);
        WritePicture(skin.path(), "balken2", {332, 33}, BarColour);  // full length, cut at paint
        WritePicture(skin.path(), "balken1", {332, 33}, ScaleColour);
        view.resize(1024, 768);
        view.show();
        QCoreApplication::processEvents();
    }

    QColor PixelAt(int x, int y) { return view.grab().toImage().pixelColor(x, y); }
};

TEST_F(SkinViewTest, PaintsBackgroundLabelsAndPictures)
{
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixelColor(1000, 10), Background);

    // "Showing" at 360, 2880 twips: its text pixels differ from the background.
    const QRect label = PixelRect(screen.Get("label4").rect);
    ASSERT_GT(label.width(), 10);
    int textPixels = 0;
    for (int y = label.top(); y <= label.bottom(); ++y) {
        for (int x = label.left(); x <= label.right(); ++x) {
            textPixels += shot.pixelColor(x, y) != Background ? 1 : 0;
        }
    }
    EXPECT_GT(textPixels, 20);

    // alphabutton1(0) at 360, 11160 twips = pixel 24, 744, in front of its visible twin.
    EXPECT_EQ(shot.pixelColor(24 + 9, 744 + 8), ButtonColour);
    // configbutton1 has no picture in this skin: a placeholder, not a crash.
    const QRect config = PixelRect(screen.Get("configbutton1").rect);
    EXPECT_EQ(shot.pixelColor(config.center()), Placeholder);
}

TEST_F(SkinViewTest, BarsAreCutToTheirCurrentSize)
{
    screen("balken2").SetWidth(1500);  // 100 pixels of the 332-pixel picture
    const QImage shot = view.grab().toImage();
    const int left = 230 / 15;  // 15.33 rounds to 15
    const int middle = 2340 / 15 + 16;
    EXPECT_EQ(shot.pixelColor(left + 50, middle), BarColour);
    EXPECT_EQ(shot.pixelColor(left + 99, middle), BarColour);
    EXPECT_EQ(shot.pixelColor(left + 101, middle), ScaleColour);
}

TEST_F(SkinViewTest, QtMouseEventsReachTheModelInTwips)
{
    std::vector<int> letters;
    box.AlphaButtons().SetAction([&](int i) { letters.push_back(i); });
    const QPoint centre(24 + 9, 744 + 8);

    QTest::mousePress(&view, Qt::RightButton, {}, centre);
    EXPECT_EQ(box.AlphaButtons().Pressed(0), 1);
    EXPECT_EQ(PixelAt(centre.x(), centre.y()), PressedColour);

    QTest::mouseRelease(&view, Qt::RightButton, {}, centre);
    EXPECT_EQ(box.AlphaButtons().Pressed(0), 0);
    EXPECT_EQ(letters, std::vector<int>{0});
    EXPECT_EQ(PixelAt(centre.x(), centre.y()), ButtonColour);
}

TEST_F(SkinViewTest, ModalBoxOverTheWindowEndsAHeldPress)
{
    std::vector<int> letters;
    box.AlphaButtons().SetAction([&](int i) { letters.push_back(i); });
    const QPoint centre(24 + 9, 744 + 8);

    QTest::mousePress(&view, Qt::LeftButton, {}, centre);
    ASSERT_EQ(box.AlphaButtons().Pressed(0), 1);
    QEvent blocked(QEvent::WindowBlocked);
    QCoreApplication::sendEvent(&view, &blocked);

    EXPECT_EQ(box.AlphaButtons().Pressed(0), 0);
    EXPECT_FALSE(screen.CaptureHolder());
    EXPECT_TRUE(screen.Enabled());
    EXPECT_EQ(PixelAt(centre.x(), centre.y()), ButtonColour);
    // The release that the box let through later does not act.
    QTest::mouseRelease(&view, Qt::LeftButton, {}, centre);
    EXPECT_TRUE(letters.empty());
}

TEST_F(SkinViewTest, ModelChangesAreRepaintedWithoutFurtherInput)
{
    screen("label4").SetCaption("");
    QCoreApplication::processEvents();  // the scheduled repaint of the changed area
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixelColor(24 + 10, 192 + 6), Background);
    EXPECT_FALSE(screen.TakeDirty()) << "the view took the changed area";
}

TEST_F(SkinViewTest, SeparateAreasArePaintedWholeAndNothingBetween)
{
    // The button at pixel 24, 744 and the text of label4 at 24, 192, repainted together.
    const QRect button(24, 744, 18, 17);
    const QRect label = PixelRect(screen.Get("label4").rect);
    const QColor untouched(255, 0, 255);
    QImage shot(view.size(), QImage::Format_RGB32);
    shot.fill(untouched);
    const QRegion areas = QRegion(button) + QRegion(label);
    // The region is drawn from its bounding rectangle's corner at the offset given.
    view.render(&shot, areas.boundingRect().topLeft(), areas);

    EXPECT_EQ(shot.pixelColor(button.center()), ButtonColour);
    int textPixels = 0;
    for (int y = label.top(); y <= label.bottom(); ++y) {
        for (int x = label.left(); x <= label.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            ASSERT_NE(c, untouched) << x << ", " << y;
            textPixels += c != Background ? 1 : 0;
        }
    }
    EXPECT_GT(textPixels, 20);
    EXPECT_EQ(shot.pixelColor(24, 400), untouched) << "between the areas";
    EXPECT_EQ(shot.pixelColor(button.right() + 1, button.top()), untouched);
}

TEST_F(SkinViewTest, GlyphsBeyondALabelsBoxArePaintedWhereTheyFall)
{
    // A room lower than the font's line: the capitals are centred on it and stand above and
    // below the label's box. A repaint of just the band above the box draws what a repaint of
    // the whole window draws there.
    screen("label4").SetCaption("HHHH").SetRoom({3000, 90});
    QCoreApplication::processEvents();
    const QRect box = PixelRect(screen.Get("label4").rect);
    ASSERT_LT(box.height(), 8);
    const QRect above(box.left(), box.top() - 6, box.width(), 6);
    const QImage whole = view.grab().toImage();
    QImage band(view.size(), QImage::Format_RGB32);
    band.fill(QColor(255, 0, 255));
    view.render(&band, above.topLeft(), QRegion(above));

    int differ = 0;
    for (int y = above.top(); y <= above.bottom(); ++y) {
        for (int x = above.left(); x <= above.right(); ++x) {
            differ += band.pixelColor(x, y) != whole.pixelColor(x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(differ, 0) << "pixels of the band unlike the whole window's";
}

TEST(QtTextMeasurer, LabelSizeIsTheTextExtentInTwips)
{
    QtTextMeasurer measurer;
    const Font font{"Haettenschweiler", 9.75, true};
    const TextExtent empty = measurer.Measure("", font);
    const TextExtent short_ = measurer.Measure("Song", font);
    const TextExtent longer = measurer.Measure("Song-length:", font);
    EXPECT_EQ(empty.width, 0);
    EXPECT_GT(empty.height, 0);
    EXPECT_EQ(short_.height, empty.height);
    EXPECT_GT(short_.width, 0);
    EXPECT_GT(longer.width, short_.width);
    EXPECT_EQ(longer.width % 15, 0);
    EXPECT_EQ(longer.height % 15, 0);
    // A larger design size measures larger, whatever the substitute face.
    EXPECT_GT(measurer.Measure("Song", {"Haettenschweiler", 20, true}).width, short_.width);
}

TEST(Fonts, EverySubstituteIsInstalled)
{
    for (const char* design : {"Institution", "Haettenschweiler", "Shatter", "MS Sans Serif"}) {
        EXPECT_TRUE(QFontDatabase::hasFamily(SubstituteFamily(design))) << design;
    }
}

}  // namespace
}  // namespace reduduz
