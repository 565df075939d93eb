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
    code.rect = {JoinCorner.left, JoinCorner.top, 0, 0};
    code.visible = false;
    code_ = screen_.Add(std::move(code)).Id();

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
    ElementRef label(screen_, label_);
    if (address.empty()) {
        address_.clear();
        code.SetVisible(false).SetCells(nullptr);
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
    const int room = std::min(JoinCorner.width, JoinCorner.height - label.Height() - 2 * JoinGap);
    const int module = picture && picture->columns > 0 ? room / picture->columns : 0;
    if (module < JoinSmallestModule) {
        code.SetVisible(false).SetCells(nullptr);
    } else {
        const int side = module * picture->columns;
        code.SetCells(std::make_shared<const CellPicture>(std::move(*picture)));
        code.SetLeft(JoinCorner.left + (JoinCorner.width - side) / 2)
            .SetTop(bottom - label.Height() - JoinGap - side)
            .SetWidth(side)
            .SetHeight(side)
            .SetVisible(true);
    }
    label.SetLeft(JoinCorner.left + std::max(GlyphOverhang, (JoinCorner.width - label.Width()) / 2))
        .SetTop(bottom - label.Height())
        .SetVisible(true);
}

}  // namespace reduduz
