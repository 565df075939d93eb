// The longest texts in the real fonts: every label with a room stays inside its panel of the
// skin, rows never overlap, and what is drawn is what the label measures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <string>

#include "catalogue/Genres.h"
#include "catalogue/Scan.h"
#include "platform/QtEventPump.h"
#include "platform/QtTextMeasurer.h"
#include "platform/SkinPictures.h"
#include "platform/SkinView.h"
#include "screen/MusicBox.h"

namespace reduduz {
namespace {

// Borders of the default skin's panels, in twips (pixels times 15).
constexpr int ListPanelRight = 506 * 15;
constexpr int GenreDivider = 696 * 15;       // between the two columns of names
constexpr int GenrePanelRight = 837 * 15;
constexpr int TitleStripRight = 1012 * 15;   // the queue's curve ends below it too
constexpr int SongDisplayTop = 290 * 15;     // the display below the queue

// Artist and title of 30 characters each, as the list and the queue show them.
const std::string LongLines[] = {
    std::string(30, 'W') + " - " + std::string(30, 'M'),
    "BERLINER PHILHARMONIKER ORCHES - WOLFGANG AMADEUS MOZARTS BESTE",
    "Academy of St Martin in the Fi - Symphony No. 40 in G minor K550",
    "\u00c4rzte \u00c9mile \u0152uvre \u0178vonne \u0160\u00e1rka - \u00dcml\u00e4\u00fct "
    "\u00d1and\u00fa \u00c7\u00e0 \u00d0\u00f8 \u00deorn \u00dftra\u00dfe",
};

int Right(const ElementRef& label)
{
    return label.Left() + label.Width();
}

int Bottom(const ElementRef& label)
{
    return label.Top() + label.Height();
}

class RealFonts : public ::testing::Test {
protected:
    QtTextMeasurer measurer;
    QtEventPump pump;
    Library library;
    MusicBox box{measurer, pump, library};
    Screen& screen = box.GetScreen();
};

TEST_F(RealFonts, LongestSongLinesStayInTheListPanel)
{
    for (const std::string& line : LongLines) {
        for (int i = 0; i <= 16; ++i) {
            screen("auswahl", i).SetCaption(line);
        }
        for (int i = 0; i <= 16; ++i) {
            const ElementRef label = screen("auswahl", i);
            EXPECT_LE(Right(label), ListPanelRight) << line << " on line " << i;
            if (i < 16) {
                EXPECT_LE(Bottom(label), screen("auswahl", i + 1).Top()) << "line " << i;
            }
        }
    }
    // A short line is drawn whole at its own width.
    screen("auswahl", 0).SetCaption("Abba - Waterloo");
    EXPECT_EQ(screen.Get("auswahl(0)").DrawnCaption(), "Abba - Waterloo");
    EXPECT_EQ(screen.Get("auswahl(0)").condense, 1.0);
    EXPECT_EQ(screen("auswahl", 0).Width(),
              measurer.Measure("Abba - Waterloo", screen.Get("auswahl(0)").font).width);
}

TEST_F(RealFonts, ProgressLineStaysInTheListPanel)
{
    screen("auswahl", 8).SetCaption(ScanningProgressText(32767));
    EXPECT_LE(Right(screen("auswahl", 8)), ListPanelRight);
}

TEST_F(RealFonts, TitleAndQueueStayOnTheirCurveWithoutOverlapping)
{
    for (const std::string& line : LongLines) {
        screen("aktuell").SetCaption(line);
        EXPECT_LE(Right(screen("aktuell")), TitleStripRight) << line;
        EXPECT_LE(Bottom(screen("aktuell")), screen("playlist", 0).Top());
        for (int k = 0; k <= 5; ++k) {
            const ElementRef slot = screen("playlist", k);
            screen("playlist", k).SetCaption(line);
            EXPECT_LE(Right(slot), TitleStripRight) << line << " in slot " << k;
            const int next = k < 5 ? screen("playlist", k + 1).Top() : SongDisplayTop;
            EXPECT_LE(Bottom(slot), next) << "slot " << k;
        }
    }
}

TEST_F(RealFonts, EveryGenreNameStaysInItsColumnAndRow)
{
    for (const char* name : GenreNames()) {
        for (int j : {0, 4, 5, 9}) {
            const ElementRef label = screen("genreauswahl", j);
            screen("genreauswahl", j).SetCaption(name);
            EXPECT_LE(Right(label), j < 5 ? GenreDivider : GenrePanelRight) << name;
            EXPECT_GT(label.Width(), 0) << name;
        }
    }
    // A click on the top of a name picks that name, not the one above.
    for (int j = 0; j <= 9; ++j) {
        screen("genreauswahl", j).SetCaption(j % 2 ? "Dance Hall" : "Contemporary Christian");
    }
    for (int j = 1; j <= 9; ++j) {
        if (j == 5) {
            continue;
        }
        const ElementRef label = screen("genreauswahl", j);
        EXPECT_LE(Bottom(screen("genreauswahl", j - 1)), label.Top()) << j;
        EXPECT_EQ(screen.HitTest(label.Left() + 15, label.Top()), label.Id()) << j;
    }
}

TEST_F(RealFonts, ALabelIsDrawnNoWiderThanItsSize)
{
    // No skin pictures: the background is one colour, so the text's pixels stand out.
    QTemporaryDir skin;
    SkinPictures pictures{skin.path()};
    SkinView view{screen, pictures};
    view.resize(1024, 768);
    for (const std::string& line : {LongLines[0], LongLines[2], std::string("Abba - Waterloo")}) {
        screen("auswahl", 0).SetCaption(line);
        const QImage shot = view.grab().toImage();
        const QColor ground = shot.pixelColor(5, 5);
        const QRect box = PixelRect(screen.Get("auswahl(0)").rect);
        int rightmost = -1;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x < ListPanelRight / 15 + 60; ++x) {
                if (shot.pixelColor(x, y) != ground) {
                    rightmost = std::max(rightmost, x);
                }
            }
        }
        EXPECT_LE(rightmost, box.right() + 1) << line;
        EXPECT_GE(rightmost, box.right() - 6) << line << ": the text fills its box";
    }
}

}  // namespace
}  // namespace reduduz
