// Label sizes from Qt's font metrics: the extent of the caption in pixels, times 15.
#pragma once

#include <QFontMetrics>
#include <map>
#include <tuple>

#include "screen/TextMeasurer.h"

namespace reduduz {

class QtTextMeasurer : public TextMeasurer {
public:
    [[nodiscard]] TextExtent Measure(const std::string& caption, const Font& font) const override;

private:
    using Key = std::tuple<std::string, double, bool>;
    const QFontMetrics& MetricsFor(const Font& font) const;
    mutable std::map<Key, QFontMetrics> metrics_;
};

}  // namespace reduduz
