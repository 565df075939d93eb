// The main window's elements in their start state: places, fonts, colours, captions and
// which pictures show.
#include <gtest/gtest.h>

#include "screen/MainLayout.h"
#include "screen/MusicBox.h"
#include "tests/screen/FakeMeasurer.h"

namespace reduduz {
namespace {

class Layout : public ::testing::Test {
protected:
    test::FakeMeasurer measurer;
    test::CountingPump pump;
    Library library;
    MusicBox box{measurer, pump, library};
    const Screen& screen = box.GetScreen();
};

// Reads the screen before any call on the box, so each test sees the start state the MusicBox
// constructor leaves. The members start in the order they are declared, so box must follow the
// three it is built from, and screen, a reference into box, must follow box.
TEST_F(Layout, LabelPlacesFontsAndColours)
{
    struct Case {
        const char* name;
        int left, top;
        Font font;
        Rgb colour;
    };
    // The small information labels share this font; the cases below copy it rather than repeating
    // its three fields.
    const Font info{"Haettenschweiler", 9.75, true};
    // Indexed rows fix the spacing. auswahl(16) lies at 3675 + 405 * 16 = 10155, so list lines are
    // 405 twips apart. genreauswahl(4) lies at 9165 + 330 * 4 = 10485, while genreauswahl(5)
    // starts a second column at 10500, 9165.
    const Case cases[] = {
        {"label4", 360, 2880, info, {0, 64, 0}},
        {"anzahl_gesamt", 2220, 2880, info, {0, 128, 0}},
        {"anzeige_counter", 6350, 3310, info, {0, 128, 0}},
        {"Label9", 11160, 4630, info, {0, 64, 0}},
        {"tcounter", 14200, 4635, info, {0, 128, 0}},
        {"aktuell", 2400, 360, {"Institution", 36, true}, {0, 204, 255}},
        {"zaehler", 380, 1290, {"Shatter", 42, false}, {176, 0, 0}},
        {"fehlerinfo", 10080, 5280, info, {255, 0, 0}},
        {"auswahl(0)", 330, 3675, {"Institution", 20.25, true}, {255, 255, 0}},
        {"auswahl(16)", 330, 3675 + 405 * 16, {"Institution", 20.25, true}, {255, 255, 0}},
        {"playlist(0)", 4080, 1095, {"Institution", 33, true}, {0, 187, 255}},
        {"playlist(3)", 7680, 2955, {"Institution", 21.75, true}, {0, 136, 255}},
        {"playlist(5)", 7935, 3840, {"Institution", 20.25, true}, {0, 102, 255}},
        {"genreauswahl(4)", 8355, 9165 + 330 * 4, {"Institution", 15.75, false}, {0, 192, 0}},
        {"genreauswahl(5)", 10500, 9165, {"Institution", 15.75, false}, {0, 192, 0}},
    };
    for (const Case& c : cases) {
        const Element& e = screen.Get(c.name);
        EXPECT_EQ(e.kind, ElementKind::Label) << c.name;
        EXPECT_EQ(e.rect.left, c.left) << c.name;
        EXPECT_EQ(e.rect.top, c.top) << c.name;
        EXPECT_EQ(e.font, c.font) << c.name;
        EXPECT_EQ(e.colour, c.colour) << c.name;
    }
    // The background is optional: fehlerinfo has an explicit black one, and aktuell has none at
    // all.
    EXPECT_EQ(screen.Get("fehlerinfo").background, (Rgb{0, 0, 0}));
    EXPECT_FALSE(screen.Get("aktuell").background);
}

TEST(AuswahlGradient, OrangeInTheMiddleYellowAtTheEnds)
{
    const int expectedGreen[17] = {255, 238, 221, 204, 187, 170, 153, 136, 119,
                                   136, 153, 170, 187, 204, 221, 238, 255};
    for (int i = 0; i <= 16; ++i) {
        // The cast keeps the brace initialisation of Rgb from narrowing an int.
        EXPECT_EQ(AuswahlColour(i), (Rgb{255, static_cast<std::uint8_t>(expectedGreen[i]), 0})) << i;
    }
}

TEST_F(Layout, ListLinesCarryTheGradient)
{
    // Ties the layout to AuswahlColour, so every one of the 17 list lines, 0 to 16, must take its
    // colour from that function.
    for (int i = 0; i <= 16; ++i) {
        EXPECT_EQ(screen.Get(IndexedName("auswahl", i)).colour, AuswahlColour(i)) << i;
    }
}

TEST_F(Layout, StartCaptionsAndLabelSizes)
{
    struct Case {
        const char* name;
        const char* caption;
    };
    const Case cases[] = {
        {"label4", "Showing"},       {"anzahl_angezeigt", "0"},
        {"text_songs", "songs out of"}, {"Label3", "Sort-criteria:"},
        {"anzeige_sort", "-"},       {"anzeige_genre2", "-"},
        {"anzeige_playlistlaenge", "0:00"}, {"Label7", "TCounter:"},
        {"aktuell", "- no song selected -"}, {"zaehler", "0:00"},
        {"fehlerinfo", ""},          {"auswahl(7)", ""},
        {"auswahl(8)", "                 scanning songs...please wait..."},
        {"playlist(0)", ""},         {"genreauswahl(9)", ""},
    };
    for (const Case& c : cases) {
        const Element& e = screen.Get(c.name);
        EXPECT_EQ(e.caption, c.caption) << c.name;
        // A label's width is the measured width of its caption in its own font. Changing a caption
        // or a font without remeasuring breaks this check.
        EXPECT_EQ(e.rect.width, measurer.Measure(c.caption, e.font).width) << c.name;
    }
}

TEST_F(Layout, PicturesShownAtStart)
{
    struct Case {
        const char* name;
        bool shown;
    };
    // Each button has a plain picture and a pressed twin. Which of the two starts shown differs
    // case by case: for genrebutton 4, 5, 7 and 10, the "2" picture is shown, so the suffix alone
    // does not decide visibility.
    const Case cases[] = {
        {"configbutton1", true},     {"configbutton2", false},
        {"alphabutton1(25)", true},  {"alphabutton2(25)", true},
        {"pfeilbutton2(5)", true},   {"genrebutton1(0)", true},
        {"genrebutton1(1)", false},  {"genrebutton1(2)", false},
        {"genrebutton1(3)", true},   {"genrebutton2(0)", false},
        {"genrebutton2(3)", false},  {"genrebutton2(4)", true},
        {"genrebutton2(5)", true},   {"genrebutton2(6)", false},
        {"genrebutton1(7)", true},   {"genrebutton2(7)", true},
        {"genrebutton1(8)", false},  {"genrebutton1(9)", false},
        {"genrebutton1(10)", true},  {"genrebutton2(10)", true},
        {"playbuttons1(0)", true},   {"playbuttons1(4)", false},
        {"playbuttons1(5)", false},  {"playbuttons2(2)", false},
        {"center1", true},           {"center2", false},
        {"balken2", true},           {"lautstaerke2", true},
        {"animation", true},         {"animation_bilder(0)", false},
        {"anzeige_fading", false},   {"cancelbalken", false},
        {"mauszeiger(0)", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screen.Get(c.name).visible, c.shown) << c.name;
    }
    // Picture names are the element names with the index written after an underscore instead of in
    // parentheses. The animation element starts on frame 0's picture.
    EXPECT_EQ(screen.Get("animation").picture, "animation_bilder_0");
    EXPECT_EQ(screen.Get("alphabutton2(3)").picture, "alphabutton2_3");
}

TEST_F(Layout, PicturePlacesAndSizes)
{
    struct Case {
        const char* name;
        TwipRect rect;
    };
    // Animation frames step 240 twips to the right: frame 23 lies at 840 + 240 * 23 = 6360.
    const Case cases[] = {
        {"configbutton2", {14280, 9120, 600, 590}},  {"alphabutton1(25)", {7110, 11160, 270, 260}},
        {"pfeilbutton1(3)", {3510, 10760, 2250, 290}}, {"genrebutton2(6)", {8310, 8740, 480, 290}},
        {"genrebutton1(5)", {12060, 8750, 400, 290}},  {"playbuttons1(3)", {12960, 8925, 540, 530}},
        {"center1", {8520, 6710, 225, 300}},          {"balken2", {230, 2340, 15, 500}},
        {"lautstaerke2", {10350, 5640, 1950, 2460}},   {"balance1", {8940, 5640, 1410, 2480}},
        {"animation_bilder(23)", {840 + 240 * 23, 7800, 855, 495}},
        {"mauszeiger(3)", {3480, 9000, 540, 540}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screen.Get(c.name).rect, c.rect) << c.name;
    }
}

TEST_F(Layout, WindowStartsEnabledWithTheNormalPointer)
{
    // Pointer 0 is the normal pointer that the window starts with.
    EXPECT_TRUE(screen.Enabled());
    EXPECT_EQ(screen.Pointer(), 0);
}

}  // namespace
}  // namespace reduduz
