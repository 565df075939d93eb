// How a caption keeps to its label's room: drawn condensed down to 70% of its width, and when
// that is not enough, cut to its longest head that fits with an ellipsis.
#pragma once

#include <string>

#include "screen/Element.h"
#include "screen/TextMeasurer.h"

namespace reduduz {

/// The narrowest a caption is drawn before it is cut: 70% of its width.
inline constexpr double MinCondense = 0.7;
/// Ends a cut caption: U+2026, in UTF-8 as every caption.
inline constexpr const char* Ellipsis = "\u2026";

struct FittedCaption {
    TextExtent extent;       ///< the label's size: the width and height drawn
    int lineHeight = 0;      ///< the font's line, also where the room is lower
    double condense = 1.0;   ///< horizontal scale of the drawn text
    std::string cut;         ///< the head of the caption and the ellipsis; empty when whole
};

/// Fits `caption` in `font` to `room`. Never wider than a room's width, nor taller than its
/// height (the line's capitals are then drawn centred on the room); a free side takes the
/// extent of the caption. A caption is cut between characters, never inside one, and loses the
/// spaces before the ellipsis.
[[nodiscard]] FittedCaption FitCaption(const TextMeasurer& measurer, const std::string& caption,
                                       const Font& font, LabelRoom room);

}  // namespace reduduz
