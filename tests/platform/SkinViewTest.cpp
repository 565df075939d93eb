// The real main window widget under the offscreen platform: it paints the model from a small
// skin of solid-colour pictures and turns Qt mouse and touch events into model events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <set>

#include "platform/Fonts.h"
#include "platform/QtEventPump.h"
#include "platform/QtTextMeasurer.h"
#include "platform/SkinPictures.h"
#include "platform/SkinView.h"
#include "tests/platform/SkinWindowFixture.h"
#include "tests/platform/ViewInput.h"
#include "screen/MusicBox.h"

namespace reduduz {
namespace {

// The six colours differ from one another, so each pixel check tells which picture, or the
// placeholder, was painted there. Placeholder is the colour expected where a control has no
// picture in the skin.
const QColor Background(20, 30, 40);
const QColor ButtonColour(200, 0, 0);
const QColor PressedColour(0, 0, 200);
const QColor BarColour(0, 200, 0);
const QColor ScaleColour(90, 90, 90);
const QColor Placeholder(70, 70, 78);

// Writes the picture to folder/name.png, the name the skin looks up. WriteSolidPicture's
// ASSERT_TRUE stops only this helper if the save fails, not SetUp.
void WritePicture(const QString& folder, const QString& name, QSize size, const QColor& colour)
{
    WriteSolidPicture(folder + "/" + name + ".png", size, colour);
}

// SkinWindow builds the model, the empty skin folder and the view on both. SetUp fills the folder
// before the window is first shown, so the first paint already finds the pictures.
class SkinViewTest : public ::testing::Test, protected SkinWindow {
protected:
    void SetUp() override
    {
        // QTemporaryDir can fail to create its folder. Without a valid folder every picture
        // written below would be missing.
        ASSERT_TRUE(skin.isValid());
        // 1024 x 768 matches the window size set below, so any pixel not covered by a control
        // shows Background.
        WritePicture(skin.path(), "background", {1024, 768}, Background);
        // The _0 pictures are 18 x 17 pixels, the button's size (270 x 255 twips at 15 twips per
        // pixel). The 1 picture is the normal look and the 2 picture the pressed look.
        WritePicture(skin.path(), "alphabutton1_0", {18, 17}, ButtonColour);
        WritePicture(skin.path(), "alphabutton2_0", {18, 17}, PressedColour);
        WritePicture(skin.path(), "balken2", {332, 33}, BarColour);  // full length, cut at paint
        WritePicture(skin.path(), "balken1", {332, 33}, ScaleColour);
        // Show, then let Qt handle the queued show and paint events, so that each test's first
        // grab sees a laid-out, painted window.
        view.resize(1024, 768);
        view.show();
        QCoreApplication::processEvents();
    }

    // grab() paints the widget anew on each call, so the colour reflects the model's state at that
    // moment.
    QColor PixelAt(int x, int y) { return view.grab().toImage().pixelColor(x, y); }
};

TEST_F(SkinViewTest, PaintsBackgroundLabelsAndPictures)
{
    const QImage shot = view.grab().toImage();
    // (1000, 10) is a spot that no control of the screen covers.
    EXPECT_EQ(shot.pixelColor(1000, 10), Background);

    // "Showing" at 360, 2880 twips: its text pixels differ from the background.
    const QRect label = PixelRect(screen.Get("label4").rect);
    // A label of a few pixels would let the count below pass or fail by chance.
    ASSERT_GT(label.width(), 10);
    int textPixels = 0;
    for (int y = label.top(); y <= label.bottom(); ++y) {
        for (int x = label.left(); x <= label.right(); ++x) {
            // Any pixel differing from the background counts, so anti-aliased edges of the text
            // count too.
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
    // 1500 twips / 15 = 100 pixels, so only the first 100 columns of the bar picture show and the
    // scale behind it shows after them.
    screen("balken2").SetWidth(1500);  // 100 pixels of the 332-pixel picture
    const QImage shot = view.grab().toImage();
    const int left = 230 / 15;  // 15.33 rounds to 15
    // 2340 / 15 = 156 is the bar's top row; +16 falls inside its 33-pixel height.
    const int middle = 2340 / 15 + 16;
    EXPECT_EQ(shot.pixelColor(left + 50, middle), BarColour);
    EXPECT_EQ(shot.pixelColor(left + 99, middle), BarColour);
    // Column 100 is skipped as the boundary; column 101 must already show the scale.
    EXPECT_EQ(shot.pixelColor(left + 101, middle), ScaleColour);
}

// The right button presses too, not only the left one that ViewInput uses.
TEST_F(SkinViewTest, QtMouseEventsReachTheModelInTwips)
{
    std::vector<int> letters;
    box.AlphaButtons().SetAction([&](int i) { letters.push_back(i); });
    const QPoint centre(24 + 9, 744 + 8);

    // A press alone only marks the button pressed and repaints it; the action waits for the
    // release.
    QTest::mousePress(&view, Qt::RightButton, {}, centre);
    EXPECT_EQ(box.AlphaButtons().Pressed(0), 1);
    EXPECT_EQ(PixelAt(centre.x(), centre.y()), PressedColour);

    QTest::mouseRelease(&view, Qt::RightButton, {}, centre);
    EXPECT_EQ(box.AlphaButtons().Pressed(0), 0);
    // The release over the same button runs the action once, with the button's index 0.
    EXPECT_EQ(letters, std::vector<int>{0});
    EXPECT_EQ(PixelAt(centre.x(), centre.y()), ButtonColour);
}

// The same cases by the mouse's left button and by a finger on a touch screen.
class SkinViewInput : public SkinViewTest, public ::testing::WithParamInterface<Means> {
protected:
    // Members are built after the base classes, so the view already exists when ViewInput takes a
    // reference to it.
    ViewInput hand{view, GetParam()};
    std::vector<int> letters;
    // alphabutton1(0) at 360, 11160 twips = pixel 24, 744, 18 x 17.
    const QPoint letterA{24 + 9, 744 + 8};

    void SetUp() override
    {
        SkinViewTest::SetUp();
        // Set after the base SetUp so the action writes into this fixture's own letters.
        box.AlphaButtons().SetAction([this](int i) { letters.push_back(i); });
    }
};

// PrintToStringParamName uses Means' operator<<, so the tests are named ByMouse and ByTouch.
INSTANTIATE_TEST_SUITE_P(Means, SkinViewInput, ::testing::Values(Means::Mouse, Means::Touch),
                         ::testing::PrintToStringParamName());

TEST_P(SkinViewInput, PressShowsThePressedLookAndTheReleaseActsOnce)
{
    hand.Press(letterA);
    EXPECT_EQ(box.AlphaButtons().Pressed(0), 1);
    EXPECT_EQ(PixelAt(letterA.x(), letterA.y()), PressedColour);
    EXPECT_TRUE(letters.empty());

    hand.Release(letterA);
    EXPECT_EQ(box.AlphaButtons().Pressed(0), 0);
    EXPECT_EQ(PixelAt(letterA.x(), letterA.y()), ButtonColour);
    // Lets any mouse events Qt makes from the touch arrive, so a second action would show up here.
    QCoreApplication::processEvents();  // whatever Qt would make of the touch afterwards
    EXPECT_EQ(letters, std::vector<int>{0}) << "one click, one letter";
    // After the release no control keeps the capture, so the next press starts fresh.
    EXPECT_FALSE(screen.CaptureHolder());
}

TEST_P(SkinViewInput, EachPressMoveAndReleaseReachesTheModelOnce)
{
    // label4 ("Showing") has no handlers of its own: these count what reaches it.
    std::vector<std::string> seen;
    screen("label4")
        .OnPress([&](const MouseEvent&) { seen.emplace_back("press"); })
        .OnMove([&](const MouseEvent& e) { seen.emplace_back(e.heldButtons != 0 ? "drag" : "hover"); })
        .OnRelease([&](const MouseEvent&) { seen.emplace_back("release"); });
    const QPoint at = PixelRect(screen.Get("label4").rect).center();
    // The move is one pixel, so the drag stays inside the label.
    hand.Drag(at, at + QPoint(1, 0));
    QCoreApplication::processEvents();
    // Both means expect a hover before the press. The mouse path sends that move first, and the
    // same sequence is required of a finger.
    EXPECT_EQ(seen, (std::vector<std::string>{"hover", "press", "drag", "release"}));
}

TEST_P(SkinViewInput, ThePressedLookFollowsTheHandOutAndBackAndAReleaseOutsideDoesNothing)
{
    // 30 pixels up is above the row of letter buttons (744 to 760), so this point lies on none of
    // them.
    const QPoint outside(letterA.x() + 40, letterA.y() - 30);
    hand.Press(letterA);
    hand.Move(outside);
    EXPECT_EQ(PixelAt(letterA.x(), letterA.y()), ButtonColour);
    // Coming back anywhere inside the button, not only at the press point, restores the pressed
    // look.
    hand.Move(letterA + QPoint(3, 2));
    EXPECT_EQ(PixelAt(letterA.x(), letterA.y()), PressedColour);
    hand.Move(outside);
    // Lifting outside the button clears the press without running the action.
    hand.Release(outside);
    EXPECT_EQ(box.AlphaButtons().Pressed(0), 0);
    EXPECT_EQ(PixelAt(letterA.x(), letterA.y()), ButtonColour);
    EXPECT_TRUE(letters.empty());
}

TEST_P(SkinViewInput, ModalBoxOverTheWindowEndsAHeldPress)
{
    const QPoint centre = letterA;
    hand.Press(centre);
    ASSERT_EQ(box.AlphaButtons().Pressed(0), 1);
    // Qt sends WindowBlocked when a modal window opens over this one. Here it is sent directly,
    // with the press still held.
    QEvent blocked(QEvent::WindowBlocked);
    QCoreApplication::sendEvent(&view, &blocked);

    EXPECT_EQ(box.AlphaButtons().Pressed(0), 0);
    EXPECT_FALSE(screen.CaptureHolder());
    // Ending the press leaves the screen enabled; only the capture and the pressed look go.
    EXPECT_TRUE(screen.Enabled());
    EXPECT_EQ(PixelAt(centre.x(), centre.y()), ButtonColour);
    // The release that the box let through later does not act.
    hand.Release(centre);
    EXPECT_TRUE(letters.empty());
}

TEST_P(SkinViewInput, TheSongInformationOfALineStaysUnderTheMouseButNotAfterAFinger)
{
    // A length of 200 seconds shows as 3:20 in anzeige_laenge.
    library.catalogue.songs.push_back(Song{"Title", "Artist", 17, "/m/1.mp3", 0, 200});
    // Rebuild, offset 0 and page 0 put this one song on the first line, auswahl(0).
    box.Selection().RebuildSongList(1, SortByArtist);
    box.Selection().SetOffset(0);
    box.Selection().ShowSongPage(0);
    const QPoint line = PixelRect(screen.Get("auswahl(0)").rect).center();
    // "-" is the caption while no line is under the hand.
    ASSERT_EQ(screen.Get("anzeige_laenge").caption, "-");

    hand.Press(line);
    EXPECT_EQ(screen.Get("anzeige_laenge").caption, "3:20") << "the hand came over the line";
    hand.Release(line);
    // The mouse is still over the line; a finger that lifts has left it.
    EXPECT_EQ(screen.Get("anzeige_laenge").caption, GetParam() == Means::Mouse ? "3:20" : "-");
    if (GetParam() == Means::Touch) {
        EXPECT_EQ(screen.Get("anzeige_genre").caption, "-");
        EXPECT_EQ(screen.Get("anzeige_counter").caption, "-");
    }
}

// --- Touch alone ---------------------------------------------------------------------------

/// What one touch event carries for one finger: `id` goes down on or lifts from letter button
/// `letter`.
struct FingerChange {
    int id;
    bool down;
    int letter;
};

// One touch event: every change it carries and the pressed look expected once it is handled.
struct TouchFrame {
    std::vector<FingerChange> changes;  ///< all in one touch event
    int pressed;                        ///< the letter button that looks pressed after it, or -1
};

struct FingersCase {
    const char* name;
    std::vector<TouchFrame> frames;
    std::vector<int> letters;  ///< the actions run, in order
};

TEST_F(SkinViewTest, OnlyTheFirstFingerDownActs)
{
    // Letter buttons A, B and C side by side at the bottom left.
    const auto letter = [](int i) { return QPoint(24 + 18 * i + 9, 744 + 8); };
    // Finger ids 0, 1 and 2 land on buttons 0, 1 and 2. In the last case finger 1 also lands on
    // button 2.
    const FingerChange aDown{0, true, 0}, aUp{0, false, 0};
    const FingerChange bDown{1, true, 1}, bUp{1, false, 1};
    const FingerChange cDown{2, true, 2}, cUp{2, false, 2};
    // In every case, once the first finger lifts nothing looks pressed (-1), even with another
    // finger still down: a later finger does nothing until all fingers are up.
    const FingersCase cases[] = {
        {"second lifts first", {{{aDown}, 0}, {{bDown}, 0}, {{bUp}, 0}, {{aUp}, -1}}, {0}},
        {"first lifts first", {{{aDown}, 0}, {{bDown}, 0}, {{aUp}, -1}, {{bUp}, -1}}, {0}},
        {"a third while the second is down",
         {{{aDown}, 0}, {{bDown}, 0}, {{aUp}, -1}, {{cDown}, -1}, {{cUp}, -1}, {{bUp}, -1}},
         {0}},
        {"one after the other", {{{aDown}, 0}, {{aUp}, -1}, {{bDown}, 1}, {{bUp}, -1}}, {0, 1}},
        // Which of them acts is Qt's choice; one of them does, once.
        {"two landing together on one button", {{{cDown, {1, true, 2}}, 2}, {{cUp, {1, false, 2}}, -1}}, {2}},
    };
    for (const FingersCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> letters;
        // A new action per case, so letters holds only this case's actions.
        box.AlphaButtons().SetAction([&](int i) { letters.push_back(i); });
        // Auto-commit off, so several changes go out as one touch event at commit().
        QTest::QTouchEventWidgetSequence touch = QTest::touchEvent(&view, TestTouchScreen(), false);
        // The fingers on the screen after each committed frame.
        std::set<int> down;
        for (const TouchFrame& frame : c.frames) {
            // Starts as every finger already down. Those changed in this frame are removed, and
            // the rest are sent as stationary, since each touch event lists every finger on the
            // screen.
            std::set<int> held = down;
            for (const FingerChange& change : frame.changes) {
                held.erase(change.id);
                if (change.down) {
                    touch.press(change.id, letter(change.letter));
                    down.insert(change.id);
                } else {
                    touch.release(change.id, letter(change.letter));
                    down.erase(change.id);
                }
            }
            for (int id : held) {
                touch.stationary(id);
            }
            touch.commit();
            // All three buttons are checked after each frame: exactly the expected one, or none
            // when -1, looks pressed.
            for (int b = 0; b < 3; ++b) {
                EXPECT_EQ(box.AlphaButtons().Pressed(b), b == frame.pressed ? 1 : 0) << "button " << b;
            }
        }
        EXPECT_EQ(letters, c.letters);
        // Each case must leave no capture behind, or the next case would start inside it.
        EXPECT_FALSE(screen.CaptureHolder());
    }
}

TEST_F(SkinViewTest, MouseEventsMadeFromATouchAreNotTakenTwice)
{
    std::vector<int> letters;
    box.AlphaButtons().SetAction([&](int i) { letters.push_back(i); });
    const QPointF at(24 + 9, 744 + 8);
    struct Case {
        const char* name;
        const QPointingDevice* device;
        Qt::MouseEventSource source;
        bool taken;
    };
    const Case cases[] = {
        {"made by Qt from a touch", TestTouchScreen(), Qt::MouseEventSynthesizedByQt, false},
        {"made by the window system from a touch", QPointingDevice::primaryPointingDevice(),
         Qt::MouseEventSynthesizedBySystem, false},
        {"a mouse", QPointingDevice::primaryPointingDevice(), Qt::MouseEventNotSynthesized, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        letters.clear();
        // Move, press, release makes one whole click at the button's centre.
        for (const QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            // Buttons held after the event: the left one only after a press.
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent event(type, at, at, view.mapToGlobal(at), button, held, {}, c.source, c.device);
            QCoreApplication::sendEvent(&view, &event);
        }
        // Only the real mouse runs the action. Mouse events made from a touch, by Qt or by the
        // window system, are ignored, so a touch never acts twice.
        EXPECT_EQ(letters, c.taken ? std::vector<int>{0} : std::vector<int>{});
    }
}

TEST_F(SkinViewTest, TheSkinsPointerIsHiddenFromATouchUntilTheMouseMoves)
{
    // mauszeiger_1 and mauszeiger_2 are the pictures for pointer 1 and pointer 2.
    WritePicture(skin.path(), "mauszeiger_1", {16, 16}, ButtonColour);
    WritePicture(skin.path(), "mauszeiger_2", {16, 16}, BarColour);
    // processEvents lets the view apply the model's pointer before the shape is checked.
    screen.SetPointer(1);
    QCoreApplication::processEvents();
    ASSERT_EQ(view.cursor().shape(), Qt::BitmapCursor);
    const QPoint bare(1000, 10);

    // A finger down hides the skin's pointer.
    QTest::touchEvent(&view, TestTouchScreen()).press(0, bare);
    EXPECT_EQ(view.cursor().shape(), Qt::BlankCursor);
    // A pointer change during the touch must not bring the pointer back.
    screen.SetPointer(2);  // a drag changes it meanwhile
    QCoreApplication::processEvents();
    QTest::touchEvent(&view, TestTouchScreen()).release(0, bare);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.cursor().shape(), Qt::BlankCursor);
    // Qt's own move when a window under a resting pointer changes (a dialog closing) is no
    // mouse moving.
    QMouseEvent madeUp(QEvent::MouseMove, bare, bare, view.mapToGlobal(bare), Qt::NoButton, Qt::NoButton, {},
                       Qt::MouseEventSynthesizedByQt, QPointingDevice::primaryPointingDevice());
    // A move that Qt made itself counts as no mouse movement and keeps the pointer hidden.
    QCoreApplication::sendEvent(&view, &madeUp);
    EXPECT_EQ(view.cursor().shape(), Qt::BlankCursor);

    // Only a real move from the primary pointing device shows the pointer again, with the picture
    // of the model's current pointer, 2.
    SendMouseMove(view, bare + QPoint(5, 5), Qt::NoButton);
    EXPECT_EQ(view.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(view.cursor().pixmap().toImage().pixelColor(3, 3), BarColour) << "the pointer the model shows now";
}

TEST(QtTextMeasurer, LabelSizeIsTheTextExtentInTwips)
{
    QtTextMeasurer measurer;
    // 9.75 is the design size in points.
    const Font font{"Haettenschweiler", 9.75, true};
    // An empty text still has a line's height but no width.
    const TextExtent empty = measurer.Measure("", font);
    const TextExtent short_ = measurer.Measure("Song", font);
    const TextExtent longer = measurer.Measure("Song-length:", font);
    EXPECT_EQ(empty.width, 0);
    EXPECT_GT(empty.height, 0);
    EXPECT_EQ(short_.height, empty.height);
    EXPECT_GT(short_.width, 0);
    EXPECT_GT(longer.width, short_.width);
    // Both sizes are whole pixels in twips, so they are multiples of 15.
    EXPECT_EQ(longer.width % 15, 0);
    EXPECT_EQ(longer.height % 15, 0);
    // A larger design size measures larger, whatever the substitute face.
    EXPECT_GT(measurer.Measure("Song", {"Haettenschweiler", 20, true}).width, short_.width);
}

TEST(Fonts, EverySubstituteIsInstalled)
{
    // SubstituteFamily maps each face a skin names to a family, which must be installed for labels
    // to measure and paint as tested.
    for (const char* design : {"Institution", "Haettenschweiler", "Shatter", "MS Sans Serif"}) {
        EXPECT_TRUE(QFontDatabase::hasFamily(SubstituteFamily(design))) << design;
    }
}

}  // namespace
}  // namespace reduduz
