// REDUDUZ_SCALE=fit: the design scaled by one factor to the largest size that fits the window,
// centred, with the background in the margins and mouse input mapped back to twips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "platform/QtEventPump.h"
#include "platform/QtTextMeasurer.h"
#include "platform/SkinPictures.h"
#include "platform/SkinView.h"
#include "platform/ViewScale.h"
#include "screen/MusicBox.h"
#include "tests/platform/SkinWindowFixture.h"
#include "tests/platform/ViewInput.h"

namespace reduduz {
namespace {

TEST(ScaleMode, ReadFromTheEnvironmentValue)
{
    // An empty value means Design. Only the exact lowercase "fit" means Fit, and any other text
    // gives a result that tests false.
    EXPECT_EQ(ParseScaleMode(""), ScaleMode::Design);
    EXPECT_EQ(ParseScaleMode("fit"), ScaleMode::Fit);
    for (const char* unknown : {"Fit", "2", "fill", "fit "}) {
        EXPECT_FALSE(ParseScaleMode(unknown)) << unknown;
    }
}

TEST(ViewScale, LargestUniformSizeCentred)
{
    struct Case {
        QSize window;
        double factor;
        QPoint offset;
    };
    // The factor is the smaller of width / 1024 and height / 768. For 1920 × 1080 it is min(1.875,
    // 1.40625) = 1.40625, which gives a width of 1440, and the offset is (1920 − 1440) / 2 = 240.
    // For 1280 × 1024 it is 1.25, which gives a height of 960 and a top margin of (1024 − 960) / 2
    // = 32.
    const Case cases[] = {
        {{1024, 768}, 1.0, {0, 0}},
        {{1920, 1080}, 1.40625, {240, 0}},  // 1440 x 1080, margins left and right
        {{1366, 768}, 1.0, {171, 0}},
        {{1280, 1024}, 1.25, {0, 32}},       // 1280 x 960, margins above and below
        {{800, 600}, 0.78125, {0, 0}},       // smaller than the design: shrunk
        {{2048, 1536}, 2.0, {0, 0}},
    };
    for (const Case& c : cases) {
        const ViewScale scale = ViewScale::Fit(c.window);
        EXPECT_DOUBLE_EQ(scale.Factor(), c.factor) << c.window.width();
        EXPECT_EQ(scale.Offset(), c.offset) << c.window.width();
        const QRect design = scale.DesignArea();
        EXPECT_TRUE(QRect(QPoint(0, 0), c.window).contains(design)) << c.window.width();
        // The design touches the window on at least one pair of sides.
        EXPECT_TRUE(design.width() == c.window.width() || design.height() == c.window.height());
    }
}

TEST(ViewScale, WindowPointsMapBackToTwips)
{
    const ViewScale scale = ViewScale::Fit({1920, 1080});
    // alphabutton1(0) at 360, 11160 twips, 270 x 260.
    const QRect button = scale.ToWindow({360, 11160, 270, 260});
    // 360 twips is 24 px, which scales to 33.75 px; adding 240 gives 273.75, rounded to 274. 11160
    // twips is 744 px, which scales to 1046.25, rounded to 1046. Width and height both come out at
    // 25.
    EXPECT_EQ(button, QRect(274, 1046, 25, 25));
    // Mapping back gives (274 − 240) / 1.40625 × 15 ≈ 363, not 360, because a window pixel is
    // coarser than a twip.
    EXPECT_EQ(scale.ToTwips(QPointF(button.topLeft())), QPoint(363, 11157));
    EXPECT_EQ(scale.ToTwips(QPointF(240, 0)), QPoint(0, 0));
    // The design's far corner, 1680 px (240 + 1440) by 1080 px, maps to 15360 × 11520 twips, the
    // full 1024 × 768 pixels.
    EXPECT_EQ(scale.ToTwips(QPointF(1680, 1080)), QPoint(15360, 11520));
    EXPECT_LT(scale.ToTwips(QPointF(100, 500)).x(), 0) << "the left margin lies before the design";
    // The default keeps 15 twips per pixel from the top-left corner.
    EXPECT_EQ(ViewScale().ToTwips(QPointF(24, 744)), QPoint(360, 11160));
    // Unscaled, 270 twips is 18 px, and 260 twips is 17.33 px, which rounds to 17.
    EXPECT_EQ(ViewScale().ToWindow({360, 11160, 270, 260}), QRect(24, 744, 18, 17));
}

// Each colour marks one source, so a pixel read from a shot tells which picture drew it. The edge
// colour is only in the background's first and last columns, so finding it in a margin shows what
// fills the margins.
const QColor Background(20, 30, 40);
const QColor BackgroundEdge(90, 40, 10);
const QColor Button1x(200, 0, 0);
const QColor Button2x(250, 120, 0);
const QColor Pressed(0, 0, 200);

// The fixture uses the skin folder, view, box and screen that it gets from SkinWindow.
class FitView : public ::testing::Test, protected SkinWindow {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(skin.isValid());
        // A background whose outermost columns differ from the rest, to be seen in the margins.
        QImage background(1024, 768, QImage::Format_RGB32);
        background.fill(Background);
        for (int y = 0; y < 768; ++y) {
            background.setPixelColor(0, y, BackgroundEdge);
            background.setPixelColor(1023, y, BackgroundEdge);
        }
        ASSERT_TRUE(background.save(skin.filePath("background.png")));
        WriteSolidPicture(skin.filePath("alphabutton1_0.png"), {18, 17}, Button1x);
        // The 1x and 2x button pictures differ in colour, so a shot shows which one was drawn.
        // Both pressed pictures share one colour, so the press checks do not depend on that
        // choice.
        WriteSolidPicture(skin.filePath("alphabutton1_0@2x.png"), {36, 34}, Button2x);
        WriteSolidPicture(skin.filePath("alphabutton2_0.png"), {18, 17}, Pressed);
        WriteSolidPicture(skin.filePath("alphabutton2_0@2x.png"), {36, 34}, Pressed);
        // Records the index of each alpha button whose action fires.
        box.AlphaButtons().SetAction([this](int i) { letters.push_back(i); });
    }

    void Show(QSize size, ScaleMode mode)
    {
        view.SetScaleMode(mode);
        view.resize(size);
        view.show();
        // Runs the pending events so the view is sized and shown before a test grabs it.
        QCoreApplication::processEvents();
    }

    std::vector<int> letters;
};

TEST_F(FitView, DesignFillsTheWindowCentredWithTheBackgroundInTheMargins)
{
    Show({1920, 1080}, ScaleMode::Fit);
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixelColor(100, 500), BackgroundEdge) << "left margin";
    EXPECT_EQ(shot.pixelColor(1800, 500), BackgroundEdge) << "right margin";
    EXPECT_EQ(shot.pixelColor(1600, 500), Background) << "inside the design";
    // alphabutton1(0) at window pixels 274, 1046, 25 x 25, drawn from the 2x picture.
    EXPECT_EQ(shot.pixelColor(274 + 1, 1046 + 1), Button2x);
    EXPECT_EQ(shot.pixelColor(274 + 23, 1046 + 22), Button2x);
    // Pixel (33, 752) lies inside the button's unscaled place, which in Fit mode is in the left
    // margin (x < 240).
    EXPECT_EQ(shot.pixelColor(24 + 9, 744 + 8), BackgroundEdge) << "nothing at the unscaled place";
}

TEST_F(FitView, TextIsDrawnAtTheScaledSize)
{
    Show({1920, 1080}, ScaleMode::Fit);
    const QImage shot = view.grab().toImage();
    // "Showing" at 360, 2880 twips: its text reaches over the label's scaled width.
    const Element& label = screen.Get("label4");
    const QRect box = view.Scale().ToWindow(label.rect);
    EXPECT_EQ(box.left(), 240 + 34);
    // The expected width is the label's width in pixels (twips / 15, integer division) times the
    // factor, within 1.5 px for rounding.
    EXPECT_NEAR(box.width(), label.rect.width / 15 * 1.40625, 1.5);
    // `left` and `right` start crossed, so only the text's pixels move them. If no text is found,
    // the checks below fail.
    int left = box.right();
    int right = box.left();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        // The scan reaches 4 px beyond each side of the box, so text that runs over the box would
        // be caught.
        for (int x = box.left() - 4; x <= box.right() + 4; ++x) {
            if (shot.pixelColor(x, y) != Background) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    EXPECT_LE(left, box.left() + 3);
    EXPECT_GE(right, box.right() - 3);
    EXPECT_LE(right, box.right() + 1);
}

class FitViewInput : public FitView, public ::testing::WithParamInterface<Means> {
protected:
    // Each input test runs once with the mouse and once with touch, through the same `hand`.
    ViewInput hand{view, GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Means, FitViewInput, ::testing::Values(Means::Mouse, Means::Touch),
                         ::testing::PrintToStringParamName());

TEST_P(FitViewInput, InputIsMappedBackToTwips)
{
    Show({1920, 1080}, ScaleMode::Fit);
    const QPoint button(274 + 12, 1046 + 12);
    hand.Press(button);
    EXPECT_EQ(box.AlphaButtons().Pressed(0), 1);
    EXPECT_EQ(view.grab().toImage().pixelColor(button), Pressed);
    // Moved out over the left margin and back: the press follows, in twips of the design.
    hand.Move(QPoint(100, 1050));
    EXPECT_TRUE(screen.Get("alphabutton1(0)").visible) << "looks plain while the pointer is outside";
    hand.Move(button);
    EXPECT_FALSE(screen.Get("alphabutton1(0)").visible);
    hand.Release(button);
    EXPECT_EQ(letters, std::vector<int>{0});

    // The unscaled place of the button is now part of the margin: nothing there.
    hand.Click(QPoint(24 + 9, 744 + 8));
    EXPECT_EQ(letters, std::vector<int>{0});
}

TEST_F(FitView, ByDefaultTheDesignStaysInTheTopLeftCorner)
{
    Show({1920, 1080}, ScaleMode::Design);
    const QImage shot = view.grab().toImage();
    // In Design mode the 1x picture sits unscaled at the top left. Beyond the 1024 × 768 design
    // the window is black, and a plain mouse click at the unscaled place works.
    EXPECT_EQ(shot.pixelColor(24 + 9, 744 + 8), Button1x);
    EXPECT_EQ(shot.pixelColor(1500, 900), QColor(Qt::black));
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(24 + 9, 744 + 8));
    EXPECT_EQ(letters, std::vector<int>{0});
}

}  // namespace
}  // namespace reduduz
