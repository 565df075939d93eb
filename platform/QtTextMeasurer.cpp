/*
 * Measures captions with cached Qt font metrics and gives the size in twips.
 */
#include "platform/QtTextMeasurer.h"

#include "platform/Fonts.h"
#include "screen/MainLayout.h"

namespace reduduz {

const QFontMetrics& QtTextMeasurer::MetricsFor(const Font& font) const
{
    // The key holds exactly the font fields QtFont reads, so equal keys give equal metrics.
    Key key{font.family, font.pointSize, font.bold};
    auto it = metrics_.find(key);
    if (it == metrics_.end()) {
        it = metrics_.emplace(std::move(key), QFontMetrics(QtFont(font))).first;
    }
    return it->second;
}

TextExtent QtTextMeasurer::Measure(const std::string& caption, const Font& font) const
{
    const QFontMetrics& m = MetricsFor(font);
    // An empty caption is 0 wide but still has a line's height.
    const int width = caption.empty() ? 0 : m.horizontalAdvance(QString::fromStdString(caption));
    return {width * TwipsPerPixel, m.height() * TwipsPerPixel};
}

}  // namespace reduduz
