// One element of the main window: a picture or a text label at a twip rectangle.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reduduz {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

/// A design font: family as the skin names it ("Institution"), size in points.
struct Font {
    std::string family;
    double pointSize = 0;
    bool bold = false;
    friend bool operator==(const Font&, const Font&) = default;
};

/// A rectangle in twips, Left/Top from the window's top-left corner.
struct TwipRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const TwipRect&, const TwipRect&) = default;
};

/// The room a label may fill, in twips from its own Left and Top. A label whose caption is
/// wider than its room draws it condensed, then cut; a line taller than its room keeps to the
/// room's height. 0 leaves that side free.
struct LabelRoom {
    int width = 0;
    int height = 0;
    friend bool operator==(const LabelRoom&, const LabelRoom&) = default;
};

/// A picture the program makes rather than the skin: a square of `columns` x `columns` cells,
/// dark or light, that fills its element's rectangle (the QR code guests scan to join).
struct CellPicture {
    int columns = 0;
    std::vector<std::uint8_t> dark;  ///< row by row, 1 for a dark cell
    Rgb darkColour;
    Rgb lightColour{255, 255, 255};

    [[nodiscard]] bool Dark(int column, int row) const noexcept
    {
        return dark[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                    static_cast<std::size_t>(column)] != 0;
    }
};

enum class ElementKind : std::uint8_t { Picture, Label };

/// Mouse buttons, also used as bits of the held-buttons mask.
enum class MouseButton : std::uint8_t { Left = 1, Right = 2, Middle = 4 };

/// A mouse event as an element sees it: coordinates in twips relative to the element's
/// top-left corner (below 0 or beyond its size while it holds the mouse capture).
struct MouseEvent {
    int x = 0;
    int y = 0;
    MouseButton button = MouseButton::Left;  ///< the button that went down or up
    unsigned heldButtons = 0;                ///< MouseButton bits held during a move
};

using MouseHandler = std::function<void(const MouseEvent&)>;

struct Element {
    std::string name;  ///< "auswahl(8)", "aktuell"
    ElementKind kind = ElementKind::Picture;
    TwipRect rect;
    bool visible = true;
    // Labels
    std::string caption;
    Font font;
    Rgb colour;
    std::optional<Rgb> background;  ///< opaque background; transparent when empty
    LabelRoom room;                 ///< the label's room; see LabelRoom
    // Pictures: the skin picture's name, "alphabutton1_3" for `alphabutton1(3)`
    std::string picture;
    /// A picture made by the program, drawn instead of a skin picture when set.
    std::shared_ptr<const CellPicture> cells;
    // How a label draws its caption, worked out whenever it sizes itself: the text drawn (the
    // caption, or its head and an ellipsis when the caption is cut to its room) and the
    // horizontal scale it is drawn with, from 0.7 (condensed) to 1.
    std::string cutCaption;  ///< empty while the caption is drawn whole
    double condense = 1.0;
    int lineHeight = 0;  ///< twips: the font's line, taller than the label in a low room

    /// The text drawn on a label.
    [[nodiscard]] const std::string& DrawnCaption() const noexcept
    {
        return cutCaption.empty() ? caption : cutCaption;
    }
};

/// Twips (4 pixels at the design size) that the glyphs of a label may reach beyond its line.
inline constexpr int GlyphOverhang = 60;

/// The area an element may paint: a picture its rectangle; a label its rectangle, the band
/// above and below where its line is drawn when the label is lower than its font's line, and
/// the margin around them that overhanging glyphs may reach.
[[nodiscard]] inline TwipRect PaintedArea(const Element& e) noexcept
{
    if (e.kind != ElementKind::Label) {
        return e.rect;
    }
    const int overhang = std::max(0, e.lineHeight - e.rect.height) + GlyphOverhang;
    return {e.rect.left - GlyphOverhang, e.rect.top - overhang, e.rect.width + 2 * GlyphOverhang,
            e.rect.height + 2 * overhang};
}

/// "auswahl(8)" for ("auswahl", 8).
[[nodiscard]] std::string IndexedName(std::string_view base, int index);

/// The skin picture name of an element name: "(i)" is written "_i".
[[nodiscard]] std::string PictureNameFor(std::string_view elementName);

/// The inside test of every release handler: the left edge counts as inside, the top edge
/// does not.
[[nodiscard]] constexpr bool IsInside(int x, int y, int width, int height) noexcept
{
    return x >= 0 && x <= width && y > 0 && y <= height;
}

}  // namespace reduduz
