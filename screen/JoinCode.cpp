/*
 * Places a QR code of the join address, the address as a label under it and a plate behind the
 * code in the join corner. The constructor adds all three elements hidden and keeps only their
 * ids. Show looks each one up again by id, encodes the address, and stacks the label, then the
 * code, then the plate upward from the corner's bottom.
 */
#include "screen/JoinCode.h"

#include <algorithm>
#include <memory>

#include "screen/QrCode.h"

namespace reduduz {

JoinCode::JoinCode(Screen& screen) : screen_(screen)
{
    Element code;
    code.name = JoinCodeName;
    code.kind = ElementKind::Picture;
    // Each element starts at the corner with zero size; Show gives the code and the plate their
    // size.
    code.rect = {JoinCorner.left, JoinCorner.top, 0, 0};
    code.visible = false;
    code_ = screen_.Add(std::move(code)).Id();

    // Added after the code, so that it lies behind it.
    Element plate;
    plate.name = JoinPlateName;
    plate.kind = ElementKind::Picture;
    plate.rect = {JoinCorner.left, JoinCorner.top, 0, 0};
    plate.visible = false;
    CellPicture colour;
    colour.columns = 1;
    colour.dark = {1};
    colour.darkColour = JoinPlateColour;
    // One dark cell of JoinPlateColour, so the plate is a single flat colour.
    plate.cells = std::make_shared<const CellPicture>(std::move(colour));
    plate_ = screen_.Add(std::move(plate)).Id();

    Element label;
    label.name = JoinAddressName;
    label.kind = ElementKind::Label;
    label.rect = {JoinCorner.left, JoinCorner.top, 0, 0};
    label.font = JoinAddressFont;
    label.colour = JoinAddressColour;
    // A long name is drawn condensed, then cut, inside the corner, glyphs and all.
    label.room = {JoinCorner.width - 2 * GlyphOverhang, 0};
    label.visible = false;
    label_ = screen_.Add(std::move(label)).Id();
}

void JoinCode::Show(std::string_view address)
{
    ElementRef code(screen_, code_);
    ElementRef plate(screen_, plate_);
    ElementRef label(screen_, label_);
    if (address.empty()) {
        // Clearing the address means the next non-empty Show lays everything out again rather than
        // returning early.
        address_.clear();
        code.SetVisible(false).SetCells(nullptr);
        plate.SetVisible(false);
        label.SetVisible(false).SetCaption({});
        return;
    }
    if (address == address_) {
        return;
    }
    address_ = address;
    label.SetCaption(address_);
    const int bottom = JoinCorner.top + JoinCorner.height - JoinGap;

    std::optional<CellPicture> picture = QrPicture(address_);
    // The code must fit above the label and both gaps. Example: with a label 210 twips high, room
    // = min(2655, 1650 - 210 - 30) = 1410, so a 25-column picture gets modules of 56 and a side of
    // 1400.
    const int room = std::min(JoinCorner.width, JoinCorner.height - label.Height() - 2 * JoinGap);
    // A failed encoding gives module 0, which takes the hidden branch below.
    const int module = picture && picture->columns > 0 ? room / picture->columns : 0;
    if (module < JoinSmallestModule) {
        code.SetVisible(false).SetCells(nullptr);
        plate.SetVisible(false);
    } else {
        const int side = module * picture->columns;
        code.SetCells(std::make_shared<const CellPicture>(std::move(*picture)));
        code.SetLeft(JoinCorner.left + (JoinCorner.width - side) / 2)
            .SetTop(bottom - label.Height() - JoinGap - side)
            .SetWidth(side)
            .SetHeight(side)
            .SetVisible(true);
        // Full corner width, from its top down to half a gap above the label, so the plate covers
        // the code and the space around it.
        plate.SetLeft(JoinCorner.left)
            .SetTop(JoinCorner.top)
            .SetWidth(JoinCorner.width)
            .SetHeight(bottom - label.Height() - JoinGap / 2 - JoinCorner.top)
            .SetVisible(true);
    }
    // Centred. A label wider than the corner starts GlyphOverhang in, because of the max.
    label.SetLeft(JoinCorner.left + std::max(GlyphOverhang, (JoinCorner.width - label.Width()) / 2))
        .SetTop(bottom - label.Height())
        .SetVisible(true);
}

}  // namespace reduduz
