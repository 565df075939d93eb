// Captions kept to their label's room: condensed first, then cut with an ellipsis; the label's
// size is what is drawn, and so is its click area.
#include <gtest/gtest.h>

#include <string>

#include "screen/Screen.h"
#include "screen/TextFit.h"
#include "tests/screen/FakeMeasurer.h"

namespace reduduz {
namespace {

// 100 twips per character, 300 twips high.
const Font Plain{"Institution", 15, false};

// Each case follows the measurer's 100 twips per character: a caption wider than its room is first
// condensed, down to no less than 0.7 of its width. Only if that still overflows is it cut to the
// longest start whose text plus ellipsis, condensed, fits.
TEST(FitCaption, CondensesThenCuts)
{
    struct Case {
        const char* what;
        std::string caption;
        int roomWidth;
        int width;
        double condense;
        // Empty whenever the caption is drawn whole.
        std::string cut;
    };
    // A room width of 0 sets no limit, so the caption keeps its own width. With 600 twips, ten
    // umlauts need at least 700 even condensed, so seven of them plus the ellipsis, 800 twips, are
    // condensed by 0.75; the cut falls between whole characters.
    const Case cases[] = {
        {"fits", "Acid", 1000, 400, 1.0, ""},
        {"fits exactly", "Acid", 400, 400, 1.0, ""},
        {"no room", "ABCDEFGHIJ", 0, 1000, 1.0, ""},
        {"empty", "", 500, 0, 1.0, ""},
        {"condensed", "ABCDEFGHIJ", 800, 800, 0.8, ""},
        {"condensed to the least", "ABCDEFGHIJ", 700, 700, 0.7, ""},
        // 9 characters with the ellipsis are 900 twips, 630 condensed; 10 would be 700.
        {"cut, then condensed to the room", "ABCDEFGHIJ", 690, 690, 690.0 / 900, "ABCDEFGH\u2026"},
        {"no spaces before the ellipsis", "Abba   Zappa Zappa", 560, 500, 1.0, "Abba\u2026"},
        {"cut between characters", "\u00c4\u00d6\u00dc\u00c4\u00d6\u00dc\u00c4\u00d6\u00dc\u00c4", 600,
         600, 0.75, "\u00c4\u00d6\u00dc\u00c4\u00d6\u00dc\u00c4\u2026"},
        {"room for less than an ellipsis", "ABCDEFGHIJ", 50, 50, 0.5, "\u2026"},
    };
    const test::FakeMeasurer measurer;
    for (const Case& c : cases) {
        const FittedCaption fitted = FitCaption(measurer, c.caption, Plain, {c.roomWidth, 0});
        EXPECT_EQ(fitted.extent.width, c.width) << c.what;
        EXPECT_DOUBLE_EQ(fitted.condense, c.condense) << c.what;
        EXPECT_EQ(fitted.cut, c.cut) << c.what;
        // Width limits never change the height: one line of Plain is 300 twips.
        EXPECT_EQ(fitted.extent.height, 300) << c.what;
    }
}

TEST(FitCaption, LineNoTallerThanItsRoom)
{
    const test::FakeMeasurer measurer;
    // A room height of 0 sets no limit, a taller room leaves the line's own 300 twips, and a lower
    // one clamps it to the room. An empty caption still takes a full line.
    for (const auto& [roomHeight, height] : {std::pair{0, 300}, {400, 300}, {300, 300}, {250, 250}}) {
        EXPECT_EQ(FitCaption(measurer, "Acid", Plain, {0, roomHeight}).extent.height, height)
            << roomHeight;
        EXPECT_EQ(FitCaption(measurer, "", Plain, {0, roomHeight}).extent.height, height) << roomHeight;
    }
}

// A label at 1000,2000 with a room of 1000 x 250, so its captions are fitted to that room rather
// than sized freely.
class RoomyLabel : public ::testing::Test {
protected:
    RoomyLabel()
    {
        Element e;
        e.name = "genreauswahl(0)";
        e.kind = ElementKind::Label;
        e.rect = {1000, 2000, 0, 0};
        e.font = Plain;
        e.room = {1000, 250};
        label = screen.Add(std::move(e)).Id();
    }
    test::FakeMeasurer measurer;
    Screen screen{measurer};
    ElementId label = 0;
    ElementRef Label() { return {screen, label}; }
};

TEST_F(RoomyLabel, SizeAndClickAreaAreWhatIsDrawn)
{
    // Even condensed to 1540 it overflows 1000, so it is cut: "Contemporary…" is 1300 twips,
    // condensed by 1000/1300.
    Label().SetCaption("Contemporary Christian");  // 2200 twips whole, 1540 condensed
    EXPECT_EQ(Label().Caption(), "Contemporary Christian") << "the caption itself is kept";
    EXPECT_EQ(screen.Get(label).DrawnCaption(), "Contemporary\u2026");
    EXPECT_EQ(Label().Width(), 1000);
    EXPECT_EQ(Label().Height(), 250);
    // The right edge at 2000 counts as inside, as IsInside has it, and 2001 does not.
    EXPECT_EQ(screen.HitTest(1000 + 999, 2100), label);
    EXPECT_FALSE(screen.HitTest(1000 + 1001, 2100)) << "beyond the room, where the whole caption reached";
    EXPECT_FALSE(screen.HitTest(1500, 2000 + 260)) << "below the room's height";

    Label().SetCaption("Acid");
    EXPECT_EQ(screen.Get(label).DrawnCaption(), "Acid");
    EXPECT_DOUBLE_EQ(screen.Get(label).condense, 1.0);
    EXPECT_EQ(Label().Width(), 400);
}

TEST_F(RoomyLabel, FontAndRoomChangesFitAgain)
{
    Label().SetCaption("ABCDEFGHIJK");  // 1100 twips: condensed
    EXPECT_DOUBLE_EQ(screen.Get(label).condense, 1000.0 / 1100);
    // Bold adds a tenth in the measurer, 1100 to 1210, which the 0.7 limit still allows to be
    // condensed.
    Label().SetFont({"Institution", 15, true});  // 1210 twips, still condensed
    EXPECT_DOUBLE_EQ(screen.Get(label).condense, 1000.0 / 1210);
    EXPECT_TRUE(screen.Get(label).cutCaption.empty());

    (void)screen.TakeDirty();
    // A height of 0 lets the line take its own 300 twips, and 2000 twips hold 1210 uncondensed.
    Label().SetRoom({2000, 0});
    EXPECT_EQ(Label().Width(), 1210);
    EXPECT_EQ(Label().Height(), 300);
    EXPECT_DOUBLE_EQ(screen.Get(label).condense, 1.0);
    // Before: 250 twips high in the room, its 300-twip line drawn up to 50 above or below.
    EXPECT_EQ(screen.TakeDirty(), (TwipRect{1000 - GlyphOverhang, 1950 - GlyphOverhang, 1210 + 2 * GlyphOverhang,
                                            350 + 2 * GlyphOverhang}))
        << "the whole line, where it was drawn and where it is drawn now, and the glyphs' overhang";
}

}  // namespace
}  // namespace reduduz
