// The QR code guests scan to reach the page for phones: the modules of a text, as libqrencode
// makes them, with the light margin a scanner needs around them.
#pragma once

#include <optional>
#include <string_view>

#include "screen/Element.h"

namespace reduduz {

/// Light modules on every side of the code. The standard asks for four; on the main screen the
/// code sits on a dark background, where two are read as well by the phones' camera apps and
/// leave the code a third larger in its corner.
inline constexpr int QrQuietModules = 2;

/// The QR code of `text` (byte mode, case kept, error correction level M, the smallest version
/// that holds it) with `quiet` light modules around it, dark on light; none for an empty text,
/// a text with a zero byte or one too long for any version.
[[nodiscard]] std::optional<CellPicture> QrPicture(std::string_view text, int quiet = QrQuietModules);

}  // namespace reduduz
