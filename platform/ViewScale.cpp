/*
 * Maps the 1024 x 768 design, measured in twips, onto window pixels and back, and reads the scale
 * mode from REDUDUZ_SCALE. Fit() picks one factor and a centring offset. ToWindow(), DesignArea()
 * and ToTwips() apply that pair in opposite directions. A default ViewScale is the Design mode:
 * factor 1 and no offset.
 */
#include "platform/ViewScale.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include <QtGlobal>

#include "screen/MainLayout.h"

namespace reduduz {

namespace {

int Round(double value)
{
    return static_cast<int>(std::lround(value));
}

}  // namespace

std::optional<ScaleMode> ParseScaleMode(std::string_view value)
{
    // qgetenv gives an empty array when the variable is unset, so unset and empty both mean
    // Design.
    if (value.empty()) {
        return ScaleMode::Design;
    }
    if (value == "fit") {
        return ScaleMode::Fit;
    }
    return std::nullopt;
}

ScaleMode ScaleModeFromEnvironment()
{
    const QByteArray value = qgetenv("REDUDUZ_SCALE");
    const std::optional<ScaleMode> mode =
        ParseScaleMode(std::string_view(value.constData(), static_cast<std::size_t>(value.size())));
    if (!mode) {
        std::cerr << "REDUDUZ_SCALE=" << value.constData()
                  << " is not known; use REDUDUZ_SCALE=fit to fill the screen. The screen keeps "
                     "its design size of 1024 x 768.\n";
        return ScaleMode::Design;
    }
    return *mode;
}

ViewScale ViewScale::Fit(QSize window)
{
    const double designWidth = static_cast<double>(DesignWidthTwips) / TwipsPerPixel;
    const double designHeight = static_cast<double>(DesignHeightTwips) / TwipsPerPixel;
    // A window with no area would give a zero factor, and ToTwips would then divide by it; the
    // default Design scale is returned instead.
    if (window.width() <= 0 || window.height() <= 0) {
        return {};
    }
    // For a 1920 x 1080 window the factors are 1.875 and 1.40625, so 1.40625 wins. The design then
    // covers 1440 x 1080 pixels and the offset is (240, 0).
    const double factor = std::min(window.width() / designWidth, window.height() / designHeight);
    // Integer division puts an odd spare pixel on the right or bottom: 5 spare pixels give an
    // offset of 2.
    const QPoint offset(static_cast<int>((window.width() - Round(designWidth * factor)) / 2),
                        static_cast<int>((window.height() - Round(designHeight * factor)) / 2));
    return {factor, offset};
}

QRect ViewScale::ToWindow(const TwipRect& twips) const
{
    const double perTwip = factor_ / TwipsPerPixel;
    // Each edge is rounded on its own and the size is taken as the difference. Two rectangles
    // sharing an edge in twips therefore share a pixel edge, with no gap or overlap.
    const int left = offset_.x() + Round(twips.left * perTwip);
    const int top = offset_.y() + Round(twips.top * perTwip);
    const int right = offset_.x() + Round((twips.left + twips.width) * perTwip);
    const int bottom = offset_.y() + Round((twips.top + twips.height) * perTwip);
    return {left, top, right - left, bottom - top};
}

QRect ViewScale::DesignArea() const
{
    return ToWindow({0, 0, DesignWidthTwips, DesignHeightTwips});
}

QPoint ViewScale::ToTwips(QPointF window) const
{
    const double perPixel = TwipsPerPixel / factor_;
    return {Round((window.x() - offset_.x()) * perPixel), Round((window.y() - offset_.y()) * perPixel)};
}

}  // namespace reduduz
