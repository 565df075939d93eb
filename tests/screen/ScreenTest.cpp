// The screen model on its own: inside test, stacking, hit test, capture, enabled state,
// auto-sizing labels and the repaint bookkeeping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/Screen.h"
#include "tests/screen/FakeMeasurer.h"

namespace reduduz {
namespace {

TEST(InsideTest, EdgesOfTheElement)
{
    struct Case {
        int x, y;
        bool inside;
    };
    // A 300 x 200 element: the left and bottom and right edges count, the top edge does not.
    const Case cases[] = {
        {0, 100, true},    {-1, 100, false}, {300, 100, true}, {301, 100, false},
        {150, 0, false},   {150, 1, true},   {150, 200, true}, {150, 201, false},
        {0, 200, true},    {300, 1, true},   {-50, -50, false}, {0, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsInside(c.x, c.y, 300, 200), c.inside) << c.x << "," << c.y;
    }
}

TEST(ElementNames, IndexAndPictureName)
{
    EXPECT_EQ(IndexedName("auswahl", 8), "auswahl(8)");
    EXPECT_EQ(PictureNameFor("alphabutton1(25)"), "alphabutton1_25");
    EXPECT_EQ(PictureNameFor("center1"), "center1");
}

Element MakeLabel(const std::string& name, int left, int top, const std::string& caption)
{
    Element e;
    e.name = name;
    e.kind = ElementKind::Label;
    e.rect = {left, top, 0, 0};
    e.font = {"Institution", 10, false};
    e.caption = caption;
    return e;
}

Element MakePicture(const std::string& name, TwipRect rect, bool visible = true)
{
    Element e;
    e.name = name;
    e.kind = ElementKind::Picture;
    e.rect = rect;
    e.visible = visible;
    return e;
}

// A label under two overlapping pictures, each recording what reaches it.
class ScreenFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen.Add(MakeLabel("label", 0, 0, "Hello"));  // 500 x 200, added first
        screen.Add(MakePicture("front", {100, 100, 400, 300}));
        screen.Add(MakePicture("back", {300, 100, 400, 300}));
        for (const char* name : {"label", "front", "back"}) {
            const std::string n = name;
            screen(n)
                .OnPress([this, n](const MouseEvent& e) { log.push_back(n + " press " + Pos(e)); })
                .OnMove([this, n](const MouseEvent& e) { log.push_back(n + " move " + Pos(e)); })
                .OnRelease([this, n](const MouseEvent& e) { log.push_back(n + " release " + Pos(e)); });
        }
        screen.OnWindowMove([this](const MouseEvent& e) { log.push_back("window move " + Pos(e)); });
    }
    static std::string Pos(const MouseEvent& e) { return std::to_string(e.x) + "," + std::to_string(e.y); }
    std::string Hit(int x, int y) const
    {
        const auto id = screen.HitTest(x, y);
        return id ? screen.Get(*id).name : "none";
    }

    test::FakeMeasurer measurer;
    Screen screen{measurer};
    std::vector<std::string> log;
};

TEST_F(ScreenFixture, PicturesLieInFrontOfLabelsAndEarlierPicturesInFront)
{
    EXPECT_EQ(Hit(50, 50), "label");
    EXPECT_EQ(Hit(150, 150), "front");   // over the label too
    EXPECT_EQ(Hit(350, 150), "front");   // over both pictures
    EXPECT_EQ(Hit(600, 150), "back");
    EXPECT_EQ(Hit(800, 150), "none");
    screen("front").SetVisible(false);
    EXPECT_EQ(Hit(350, 150), "back");
    EXPECT_EQ(Hit(150, 150), "label");
}

TEST_F(ScreenFixture, PaintOrderIsBackToFront)
{
    std::vector<std::string> names;
    for (ElementId id : screen.PaintOrder()) {
        names.push_back(screen.Get(id).name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"label", "back", "front"}));
}

TEST_F(ScreenFixture, LabelSizesItselfToItsCaption)
{
    EXPECT_EQ(screen("label").Width(), 500);
    EXPECT_EQ(screen("label").Height(), 200);
    screen("label").SetCaption("Hi");
    EXPECT_EQ(screen("label").Width(), 200);
    screen("label").SetFont({"Institution", 20, true});
    EXPECT_EQ(screen("label").Width(), 220);
    EXPECT_EQ(screen("label").Height(), 400);
    EXPECT_EQ(screen("label").Left(), 0);  // grows to the right, top-left fixed

    screen("label").SetCaption("");
    EXPECT_EQ(screen("label").Width(), 0);
    EXPECT_EQ(Hit(0, 50), "none");  // an empty label cannot be hit
}

TEST_F(ScreenFixture, HoverGoesToTheElementUnderThePointerAndBareWindowToTheWindow)
{
    screen.MouseMove(50, 50, 0);
    screen.MouseMove(350, 150, 0);
    screen.MouseMove(900, 900, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"label move 50,50", "front move 250,50",
                                             "window move 900,900"}));
}

TEST_F(ScreenFixture, APointerGoneEndsTheHoverAsTheBareWindowDoes)
{
    struct Case {
        const char* name;
        bool held;      ///< a button still down when the pointer goes
        bool disabled;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"after a release", false, false, {"front press 50,50", "front release 50,50", "window move 150,150"}},
        {"a button still held", true, false, {"front press 50,50"}},
        {"window disabled", false, true, {"front press 50,50", "front release 50,50"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        screen.SetEnabled(true);
        screen.MousePress(150, 150, MouseButton::Left);
        if (!c.held) {
            screen.MouseRelease(150, 150, MouseButton::Left);
        }
        screen.SetEnabled(!c.disabled);
        screen.PointerGone(150, 150);
        EXPECT_EQ(log, c.log);
        screen.EndCapture();
    }
}

TEST_F(ScreenFixture, CaptureSendsMovesAndReleaseToThePressedElement)
{
    screen.MousePress(150, 150, MouseButton::Left);
    screen("front").SetVisible(false);  // a hidden element keeps its capture
    screen.MouseMove(600, 150, 1);      // over "back"
    screen.MouseMove(20, 20, 1);        // over the label, left and above "front"
    screen.MouseMove(900, 900, 1);      // over the bare window
    screen.MouseRelease(900, 900, MouseButton::Left);
    screen.MouseMove(600, 150, 0);      // capture over: hover again
    EXPECT_EQ(log, (std::vector<std::string>{"front press 50,50", "front move 500,50",
                                             "front move -80,-80", "front move 800,800",
                                             "front release 800,800", "back move 300,50"}));
}

TEST_F(ScreenFixture, CaptureLastsUntilEveryButtonIsUp)
{
    screen.MousePress(150, 150, MouseButton::Left);
    screen.MousePress(600, 150, MouseButton::Right);  // still the captured element
    screen.MouseRelease(600, 150, MouseButton::Left);
    screen.MouseMove(600, 150, 2);
    screen.MouseRelease(600, 150, MouseButton::Right);
    EXPECT_FALSE(screen.CaptureHolder());
    EXPECT_EQ(log, (std::vector<std::string>{"front press 50,50", "front press 500,50",
                                             "front release 500,50", "front move 500,50",
                                             "front release 500,50"}));
}

TEST_F(ScreenFixture, PressOnTheBareWindowCapturesTheWindow)
{
    screen.MousePress(900, 900, MouseButton::Left);
    screen.MouseMove(150, 150, 1);  // over "front", but the window holds the capture
    screen.MouseRelease(150, 150, MouseButton::Left);
    EXPECT_EQ(log, (std::vector<std::string>{"window move 150,150"}));
}

TEST_F(ScreenFixture, DisabledWindowTakesNoMouseInput)
{
    screen.SetEnabled(false);
    screen.MousePress(150, 150, MouseButton::Left);
    screen.MouseMove(900, 900, 1);
    screen.MouseRelease(150, 150, MouseButton::Left);
    EXPECT_TRUE(log.empty());

    // Disabling in the middle of a press ends its capture: the release is not delivered,
    // neither while disabled nor after enabling again.
    screen.SetEnabled(true);
    screen.MousePress(150, 150, MouseButton::Left);
    screen.SetEnabled(false);
    screen.MouseRelease(150, 150, MouseButton::Left);
    screen.SetEnabled(true);
    screen.MouseRelease(150, 150, MouseButton::Left);
    EXPECT_EQ(log, (std::vector<std::string>{"front press 50,50"}));
}

// The view repaints the changed areas apart: the animation and the time display, changed in
// one tick far from each other, must not make it paint everything between them.
TEST_F(ScreenFixture, ChangesFarApartStayApartAndOverlappingOnesJoin)
{
    screen.Add(MakePicture("far", {9000, 9000, 100, 100}));
    (void)screen.TakeDirtyAreas();
    screen("front").SetTop(120);   // 100,100 .. 500,420
    screen("far").SetLeft(9050);   // 9000,9000 .. 9150,9100
    screen("back").SetTop(150);    // overlaps front's area: joins it
    const std::vector<TwipRect> areas = screen.TakeDirtyAreas();
    ASSERT_EQ(areas.size(), 2U);
    EXPECT_EQ(areas[0], (TwipRect{9000, 9000, 150, 100}));
    EXPECT_EQ(areas[1], (TwipRect{100, 100, 600, 350}));
    EXPECT_TRUE(screen.TakeDirtyAreas().empty());
    EXPECT_FALSE(screen.TakeDirty());
}

TEST_F(ScreenFixture, ChangesMarkOldAndNewAreaDirtyAndNotifyOnce)
{
    int notified = 0;
    screen.OnChanged([&] { ++notified; });
    (void)screen.TakeDirty();
    const auto revision = screen.Revision();

    screen("label").SetCaption("Hello");  // unchanged: nothing to repaint
    EXPECT_FALSE(screen.TakeDirty());
    EXPECT_EQ(screen.Revision(), revision);

    screen("back").SetLeft(2000);
    screen("label").SetCaption("Hi");
    EXPECT_EQ(notified, 1);
    // The label's area takes in the margin its glyphs may overhang.
    EXPECT_EQ(screen.TakeDirty(), (TwipRect{-GlyphOverhang, -GlyphOverhang, 2400 + GlyphOverhang, 400 + GlyphOverhang}));
    EXPECT_FALSE(screen.TakeDirty());

    // A hidden element that stays hidden needs no repaint.
    screen("front").SetVisible(false);
    (void)screen.TakeDirty();
    screen("front").SetTop(5000);
    EXPECT_FALSE(screen.TakeDirty());

    screen.SetPointer(3);
    EXPECT_EQ(notified, 3);
    EXPECT_EQ(screen.Pointer(), 3);
    EXPECT_THROW(screen.SetPointer(4), std::out_of_range);
}

TEST_F(ScreenFixture, NamesAreUniqueAndUnknownNamesThrow)
{
    EXPECT_THROW(screen.Add(MakePicture("front", {})), std::invalid_argument);
    EXPECT_THROW((void)screen("nowhere"), std::out_of_range);
    EXPECT_FALSE(screen.Has("nowhere"));
}

}  // namespace
}  // namespace reduduz
