#include "screen/TextFit.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace reduduz {

namespace {

bool FitsCondensed(int width, int room)
{
    return width * MinCondense <= room;
}

// The byte lengths of the heads a caption can be cut to: before each character that is not a
// UTF-8 continuation byte, without the spaces that would stand before the ellipsis.
std::vector<std::size_t> CutPlaces(const std::string& caption)
{
    std::vector<std::size_t> places;
    for (std::size_t i = 1; i < caption.size(); ++i) {
        const auto byte = static_cast<unsigned char>(caption[i]);
        if ((byte & 0xC0) != 0x80 && caption[i - 1] != ' ') {
            places.push_back(i);
        }
    }
    return places;
}

}  // namespace

FittedCaption FitCaption(const TextMeasurer& measurer, const std::string& caption,
                         const Font& font, LabelRoom room)
{
    FittedCaption fitted;
    fitted.extent = measurer.Measure(caption, font);
    fitted.lineHeight = fitted.extent.height;
    if (room.height > 0) {
        fitted.extent.height = std::min(fitted.extent.height, room.height);
    }
    if (room.width <= 0 || fitted.extent.width <= room.width) {
        return fitted;
    }
    int drawnWidth = fitted.extent.width;
    if (!FitsCondensed(drawnWidth, room.width)) {
        // The longest head that fits condensed; heads only grow wider, so a binary search.
        const std::vector<std::size_t> places = CutPlaces(caption);
        std::size_t low = 0;
        std::size_t high = places.size();  // heads [0, low) fit; [high, end) do not
        std::string best = Ellipsis;
        while (low < high) {
            const std::size_t middle = (low + high) / 2;
            std::string head = caption.substr(0, places[middle]) + Ellipsis;
            if (FitsCondensed(measurer.Measure(head, font).width, room.width)) {
                best = std::move(head);
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        fitted.cut = std::move(best);
        drawnWidth = measurer.Measure(fitted.cut, font).width;
    }
    if (drawnWidth > room.width) {
        // At least MinCondense, as the head was chosen to fit so; only a lone ellipsis in a
        // room too small for it is drawn narrower.
        fitted.condense = static_cast<double>(room.width) / drawnWidth;
    }
    fitted.extent.width = std::min(room.width,
                                   static_cast<int>(std::ceil(drawnWidth * fitted.condense - 1e-9)));
    return fitted;
}

}  // namespace reduduz
