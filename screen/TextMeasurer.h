// How labels learn their size: the extent of a caption in a font, in twips.
#pragma once

#include <string>

#include "screen/Element.h"

namespace reduduz {

struct TextExtent {
    int width = 0;   ///< twips; 0 for an empty caption
    int height = 0;  ///< twips; the font's line height, also for an empty caption
};

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    [[nodiscard]] virtual TextExtent Measure(const std::string& caption, const Font& font) const = 0;
};

}  // namespace reduduz
