// The QR code and address guests join with, in the main screen's bottom-right corner: shown
// only with an address, sized to be scanned, clear of every other element of the layout.
#include <gtest/gtest.h>

#include <qrencode.h>

#include <algorithm>
#include <memory>

#include "screen/JoinCode.h"
#include "screen/MainLayout.h"
#include "screen/MusicBox.h"
#include "screen/QrCode.h"
#include "tests/screen/FakeMeasurer.h"

namespace reduduz {
namespace {

class JoinCodeTest : public ::testing::Test {
protected:
    test::FakeMeasurer measurer;
    test::CountingPump pump;
    Library library;
    MusicBox box{measurer, pump, library};
    Screen& screen = box.GetScreen();
    const Element& Code() const { return screen.Get(JoinCodeName); }
    const Element& Address() const { return screen.Get(JoinAddressName); }
    const Element& Plate() const { return screen.Get(JoinPlateName); }
};

bool Overlap(const TwipRect& a, const TwipRect& b)
{
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

bool Inside(const TwipRect& inner, const TwipRect& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top &&
           inner.left + inner.width <= outer.left + outer.width &&
           inner.top + inner.height <= outer.top + outer.height;
}

/// The most an element of the layout may ever cover: a label grown over its whole room (or as
/// it stands, for a label without one), with the margin its glyphs may reach.
TwipRect FurthestReach(const Element& e)
{
    Element grown = e;
    if (e.kind == ElementKind::Label) {
        grown.rect.width = std::max(e.rect.width, e.room.width);
        grown.rect.height = std::max({e.rect.height, e.room.height, e.lineHeight});
    }
    return PaintedArea(grown);
}

TEST_F(JoinCodeTest, NothingIsShownWithoutAnAddress)
{
    EXPECT_FALSE(Code().visible);
    EXPECT_FALSE(Address().visible);
    EXPECT_FALSE(Plate().visible);
    box.Join().Show("http://192.168.1.20:8080/");
    EXPECT_TRUE(Code().visible);
    EXPECT_TRUE(Address().visible);
    EXPECT_TRUE(Plate().visible);
    box.Join().Hide();
    EXPECT_FALSE(Code().visible);
    EXPECT_FALSE(Address().visible);
    EXPECT_FALSE(Plate().visible);
    EXPECT_EQ(Code().cells, nullptr);
    EXPECT_EQ(box.Join().Address(), "");
}

TEST_F(JoinCodeTest, CodeAndAddressFollowTheAddressAndRepaint)
{
    box.Join().Show("http://192.168.1.20:8080/");
    const auto first = Code().cells;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Address().caption, "http://192.168.1.20:8080/");
    (void)screen.TakeDirty();

    box.Join().Show("http://192.168.1.20:8081/");
    EXPECT_NE(Code().cells, first);
    EXPECT_EQ(Address().caption, "http://192.168.1.20:8081/");
    const std::optional<TwipRect> dirty = screen.TakeDirty();
    ASSERT_TRUE(dirty);
    EXPECT_TRUE(Inside(Code().rect, *dirty));

    box.Join().Show("http://192.168.1.20:8081/");  // the same again: nothing to repaint
    EXPECT_FALSE(screen.TakeDirty());
}

// The addresses a bar's PC has in practice: its own IPv4 address, with or without a port, and
// a long name of its own, whose code has more modules.
TEST_F(JoinCodeTest, StaysInTheLogoCornerClearOfTheLayoutAndBigEnoughToScan)
{
    struct Case {
        const char* address;
        int leastPixelsAModule;  ///< at the design size
    };
    const Case cases[] = {
        {"http://10.0.0.2/", 3},
        {"http://192.168.1.20:8080/", 3},
        {"http://192.168.100.200:65535/", 3},
        {"http://jukebox.bar-zum-goldenen-hirschen.lan:8080/", 2},
    };
    for (const Case& c : cases) {
        box.Join().Show(c.address);
        const Element& code = Code();
        ASSERT_TRUE(code.visible) << c.address;
        ASSERT_NE(code.cells, nullptr);
        EXPECT_EQ(code.rect.width, code.rect.height) << c.address;
        EXPECT_EQ(code.rect.width % code.cells->columns, 0) << c.address;
        EXPECT_GE(code.rect.width / code.cells->columns, c.leastPixelsAModule * TwipsPerPixel) << c.address;
        EXPECT_TRUE(Inside(code.rect, JoinCorner)) << c.address;
        // Glyphs may reach past the screen's bottom edge, where they are simply not drawn.
        TwipRect address = PaintedArea(Address());
        address.height = std::min(address.height, DesignHeightTwips - address.top);
        EXPECT_TRUE(Inside(address, JoinCorner)) << c.address;
        EXPECT_GE(Address().rect.top, code.rect.top + code.rect.height) << c.address << ": under the code";
        // The plate hides the logo behind the code, and not the address.
        EXPECT_TRUE(Inside(code.rect, Plate().rect)) << c.address;
        EXPECT_TRUE(Inside(Plate().rect, JoinCorner)) << c.address;
        EXPECT_LE(Plate().rect.top + Plate().rect.height, Address().rect.top) << c.address;
        const std::vector<ElementId> order = screen.PaintOrder();
        const auto paintedAt = [&](const char* name) {
            return std::find_if(order.begin(), order.end(),
                                [&](ElementId id) { return screen.Get(id).name == name; }) - order.begin();
        };
        EXPECT_LT(paintedAt(JoinPlateName), paintedAt(JoinCodeName)) << "the plate lies behind the code";
        for (const Element& other : screen.Elements()) {
            if (other.name == JoinCodeName || other.name == JoinAddressName || other.name == JoinPlateName) {
                continue;
            }
            EXPECT_FALSE(Overlap(FurthestReach(other), JoinCorner)) << c.address << " and " << other.name;
        }
    }
}

TEST_F(JoinCodeTest, TheCornerLiesOnTheDesignedScreen)
{
    EXPECT_TRUE(Inside(JoinCorner, {0, 0, DesignWidthTwips, DesignHeightTwips}));
}

TEST_F(JoinCodeTest, AnAddressTooLongToScanIsShownAsTextOnly)
{
    const std::string name = "http://" + std::string(300, 'j') + ".lan:8080/";
    box.Join().Show(name);
    EXPECT_FALSE(Code().visible);
    EXPECT_FALSE(Plate().visible);
    EXPECT_TRUE(Address().visible);
    EXPECT_LE(Address().rect.width, JoinCorner.width);
}

// The cells are libqrencode's modules for the same text, framed by the light margin.
TEST(QrPicture, CellsAreTheModulesOfTheTextInsideALightMargin)
{
    for (const char* text : {"http://192.168.1.20:8080/", "http://jukebox.lan/", "x"}) {
        const std::optional<CellPicture> picture = QrPicture(text, 2);
        ASSERT_TRUE(picture) << text;
        const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
            QRcode_encodeString(text, 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
        ASSERT_TRUE(code);
        ASSERT_EQ(picture->columns, code->width + 4) << text;
        for (int row = 0; row < picture->columns; ++row) {
            for (int column = 0; column < picture->columns; ++column) {
                const int x = column - 2;
                const int y = row - 2;
                const bool inCode = x >= 0 && y >= 0 && x < code->width && y < code->width;
                const bool dark = inCode && (code->data[y * code->width + x] & 1) != 0;
                ASSERT_EQ(picture->Dark(column, row), dark) << text << " at " << column << "," << row;
            }
        }
    }
}

TEST(QrPicture, NoCodeForWhatNoCodeHolds)
{
    EXPECT_FALSE(QrPicture(""));
    EXPECT_FALSE(QrPicture(std::string("a\0b", 3)));
    EXPECT_FALSE(QrPicture(std::string(5000, 'a')));  // beyond version 40
}

}  // namespace
}  // namespace reduduz
