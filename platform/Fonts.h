// The design fonts of the skin and the installed faces that stand in for them. The painter
// and the text measurer both take their fonts from here, so a label is drawn exactly as wide
// as it was measured.
#pragma once

#include <QFont>
#include <QStringList>

#include "screen/Element.h"

namespace reduduz {

/// The installed family drawn for a design family ("Institution"); unknown families pass
/// through unchanged.
[[nodiscard]] QString SubstituteFamily(const std::string& designFamily);

/// The Qt font of a design font. Sizes are fixed in pixels (points at 96 dots per inch),
/// as the twip layout is: a label measures the same on every screen.
[[nodiscard]] QFont QtFont(const Font& font);

}  // namespace reduduz
