// Every element of the main window with its place, size, font, colour and start state.
#pragma once

#include <string>

#include "screen/Element.h"
#include "screen/Screen.h"

namespace reduduz {

/// The design size of the window: 1024 x 768 pixels at 15 twips per pixel.
inline constexpr int DesignWidthTwips = 15360;
inline constexpr int DesignHeightTwips = 11520;
inline constexpr int TwipsPerPixel = 15;

/// The search button (shown with `Search-Button` on), a square right of the letter buttons.
inline constexpr int SearchButtonLeft = 7605;
inline constexpr int SearchButtonTop = 10875;
inline constexpr int SearchButtonSize = 495;

/// The picture drawn behind everything, from the window's top-left corner.
inline constexpr const char* BackgroundPicture = "background";

inline constexpr Rgb InfoCaptionColour{0, 64, 0};
inline constexpr Rgb InfoValueColour{0, 128, 0};
inline constexpr Rgb GenreNameDesignColour{0, 192, 0};

/// What `auswahl(8)` shows from the start until the first page replaces it.
inline constexpr const char* ScanningText = "                 scanning songs...please wait...";

/// Colour of list line i: most orange on the centre line 8, yellow at the ends.
[[nodiscard]] constexpr Rgb AuswahlColour(int line) noexcept
{
    const int distance = line < 8 ? 8 - line : line - 8;
    return Rgb{255, static_cast<std::uint8_t>(119 + 17 * distance), 0};
}

/// Adds every element of the main window in stacking order.
void BuildMainLayout(Screen& screen);

}  // namespace reduduz
