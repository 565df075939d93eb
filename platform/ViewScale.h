// Where the design lands in the window. By default it fills the top-left 1024 x 768 pixels,
// whatever the screen; with REDUDUZ_SCALE=fit one factor for the whole screen makes it as large
// as the window allows, centred. The model never knows: it sees twips either way.
#pragma once

#include <QPointF>
#include <QRect>
#include <QSize>
#include <optional>
#include <string_view>

#include "screen/Element.h"

namespace reduduz {

enum class ScaleMode : std::uint8_t {
    Design,  ///< 15 twips per pixel from the top-left corner; beyond it the window stays black
    Fit,     ///< the largest uniform size that fits the window, centred
};

/// The mode a value of REDUDUZ_SCALE names: unset or empty for Design, "fit" for Fit; none for
/// any other value.
[[nodiscard]] std::optional<ScaleMode> ParseScaleMode(std::string_view value);

/// The mode REDUDUZ_SCALE asks for. An unknown value says so in one line on stderr and keeps
/// the design size.
[[nodiscard]] ScaleMode ScaleModeFromEnvironment();

class ViewScale {
public:
    /// The design size at 15 twips per pixel from the top-left corner.
    ViewScale() = default;
    /// The largest uniform scale at which the design fits `window`, centred on whole pixels.
    [[nodiscard]] static ViewScale Fit(QSize window);

    /// Window pixels per design pixel.
    [[nodiscard]] double Factor() const noexcept { return factor_; }
    /// The window pixel of the design's top-left corner.
    [[nodiscard]] QPoint Offset() const noexcept { return offset_; }

    /// A twip rectangle in window pixels, each edge rounded to the nearest pixel, so that
    /// elements that touch in twips touch on screen.
    [[nodiscard]] QRect ToWindow(const TwipRect& twips) const;
    /// The window pixels the whole design covers.
    [[nodiscard]] QRect DesignArea() const;
    /// A window point in twips of the design, rounded to the nearest twip; points outside the
    /// design give twips below 0 or beyond its size.
    [[nodiscard]] QPoint ToTwips(QPointF window) const;

private:
    ViewScale(double factor, QPoint offset) : factor_(factor), offset_(offset) {}
    double factor_ = 1.0;
    QPoint offset_;
};

}  // namespace reduduz
