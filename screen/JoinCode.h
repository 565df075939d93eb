// How guests join from their phones: while requests from phones are on, the main screen's
// bottom-right corner, where the skin has its logo and the layout nothing, shows the QR code of
// the page's address with the address under it, on a plate that hides the logo. Window thread only.
#pragma once

#include <string>
#include <string_view>

#include "screen/Screen.h"

namespace reduduz {

/// The corner the code and the address share, in twips: right of the genre panel, below the
/// transport panel, to the window's bottom edge and a pixel short of its right edge.
inline constexpr TwipRect JoinCorner{12690, 9870, 2655, 1650};
/// Between the code and the address under it, and under the address.
inline constexpr int JoinGap = 15;
/// A module smaller than two pixels at the design size cannot be scanned from a table away:
/// for so long an address only the text is shown.
inline constexpr int JoinSmallestModule = 30;
inline constexpr const char* JoinCodeName = "phonecode";
inline constexpr const char* JoinAddressName = "phoneaddress";
inline constexpr const char* JoinPlateName = "phoneplate";
/// The plate the code lies on: the skin's background colour around the logo.
inline constexpr Rgb JoinPlateColour{8, 7, 11};
inline const Font JoinAddressFont{"Haettenschweiler", 11.25, true};
inline constexpr Rgb JoinAddressColour{0, 187, 255};

class JoinCode {
public:
    /// Adds the picture of the code and the label of the address to `screen`, both hidden.
    explicit JoinCode(Screen& screen);

    /// Shows the code of `address` with the address under it; an empty address hides both.
    void Show(std::string_view address);
    void Hide() { Show({}); }

    /// The address shown; empty while nothing is shown.
    [[nodiscard]] const std::string& Address() const noexcept { return address_; }

private:
    Screen& screen_;
    ElementId code_;
    ElementId plate_;
    ElementId label_;
    std::string address_;
};

}  // namespace reduduz
