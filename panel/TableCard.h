// The table card a bar puts on its tables: one line that says what to do, the QR code of the
// page for phones, large, and its address under it, on one page. Window thread only.
#pragma once

#include <QPrinter>
#include <string>

namespace reduduz {

inline constexpr const char* TableCardLine = "Choose the music: scan the code with your phone's camera";
inline constexpr const char* TableCardDocument = "Reduduz Zozadodo table card";

/// Paints the card for `address` on `printer`; false when the page cannot be painted (or no
/// QR code holds the address).
[[nodiscard]] bool PaintTableCard(QPrinter& printer, const std::string& address);

}  // namespace reduduz
