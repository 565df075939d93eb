// The QR code as it is painted: every module read back from the window, at the design size and
// scaled to fit, is libqrencode's module for the page's address.
#include <gtest/gtest.h>

#include <qrencode.h>

#include <QApplication>
#include <QImage>
#include <memory>

#include "screen/JoinCode.h"
#include "screen/QrCode.h"
#include "tests/platform/SkinWindowFixture.h"

namespace reduduz {
namespace {

// A background colour distinct from the code's modules.
const QColor Background(60, 20, 30);

class JoinCodePaint : public ::testing::Test, protected SkinWindow {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(skin.isValid());
        WriteSolidPicture(skin.filePath("background.png"), {1024, 768}, Background);
    }

    // Sets the mode before the size and shows the view, then processes events so the grab sees the
    // painted frame.
    QImage Shot(QSize size, ScaleMode mode)
    {
        view.SetScaleMode(mode);
        view.resize(size);
        view.show();
        QCoreApplication::processEvents();
        return view.grab().toImage();
    }
};

bool DarkPixel(const QColor& c)
{
    // Treats a pixel as a dark module when its HSL lightness is under 128.
    return c.lightness() < 128;
}

TEST_F(JoinCodePaint, EveryPaintedModuleIsTheModuleOfTheAddress)
{
    const std::string address = "http://192.168.1.20:8080/";
    box.Join().Show(address);
    // The unique_ptr frees the code with QRcode_free on every exit, including early ASSERT
    // returns. The arguments ask for version 0 (smallest that fits), level M, 8-bit data and
    // case-sensitive text.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(address.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    ASSERT_TRUE(code);
    const Element& element = screen.Get(JoinCodeName);
    ASSERT_TRUE(element.cells);
    const int columns = element.cells->columns;
    // The cell grid is the code plus an equal quiet border on each side, so columns = width + 2 ×
    // quiet.
    const int quiet = (columns - code->width) / 2;
    ASSERT_EQ(quiet, QrQuietModules);

    struct Case {
        QSize window;
        ScaleMode mode;
        double leastPixelsAModule;
    };
    // The least pixels per module falls for 800 × 600, where Fit shrinks the design by 0.78125.
    const Case cases[] = {
        {{1024, 768}, ScaleMode::Design, 3},
        {{800, 600}, ScaleMode::Fit, 2.3},
        {{1920, 1080}, ScaleMode::Fit, 4},
    };
    for (const Case& c : cases) {
        const QImage shot = Shot(c.window, c.mode);
        const QRect square = view.Scale().ToWindow(element.rect);
        EXPECT_GE(static_cast<double>(square.width()) / columns, c.leastPixelsAModule) << c.window.width();
        EXPECT_TRUE(QRect(QPoint(0, 0), c.window).contains(square)) << c.window.width();
        int wrong = 0;
        for (int row = 0; row < columns; ++row) {
            for (int column = 0; column < columns; ++column) {
                const int x = column - quiet;
                const int y = row - quiet;
                const bool inCode = x >= 0 && y >= 0 && x < code->width && y < code->width;
                // The lowest bit of each libqrencode data byte marks a dark module. Cells in the
                // quiet border are expected light.
                const bool dark = inCode && (code->data[y * code->width + x] & 1) != 0;
                // The middle of the module, as the cells' edges are laid out in twips.
                const int twipX = element.rect.left + element.rect.width * (2 * column + 1) / (2 * columns);
                const int twipY = element.rect.top + element.rect.height * (2 * row + 1) / (2 * columns);
                // A rectangle of zero size maps a single twip point to its window pixel.
                const QPoint at = view.Scale().ToWindow({twipX, twipY, 0, 0}).topLeft();
                wrong += DarkPixel(shot.pixelColor(at)) != dark ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0) << c.window.width() << "x" << c.window.height();
    }
}

TEST_F(JoinCodePaint, NothingIsPaintedInTheCornerWhenHidden)
{
    box.Join().Show("http://192.168.1.20:8080/");
    (void)Shot({1024, 768}, ScaleMode::Design);
    box.Join().Hide();
    // Flushes the repaint caused by Hide before the grab.
    view.PaintPending();
    const QImage shot = view.grab().toImage();
    const QRect corner = view.Scale().ToWindow(JoinCorner);
    for (int y = corner.top(); y <= corner.bottom(); ++y) {
        for (int x = corner.left(); x <= corner.right(); ++x) {
            // ASSERT stops at the first wrong pixel, so one failure does not flood the output.
            ASSERT_EQ(shot.pixelColor(x, y), Background) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace reduduz
