#include "screen/QrCode.h"

#include <qrencode.h>

#include <memory>
#include <string>

namespace reduduz {

std::optional<CellPicture> QrPicture(std::string_view text, int quiet)
{
    if (text.empty() || text.find('\0') != std::string_view::npos || quiet < 0) {
        return std::nullopt;
    }
    const std::string terminated(text);
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(terminated.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    if (!code) {
        return std::nullopt;  // too long for version 40, or out of memory
    }
    const int width = code->width;
    CellPicture picture;
    picture.columns = width + 2 * quiet;
    picture.dark.assign(static_cast<std::size_t>(picture.columns) * static_cast<std::size_t>(picture.columns), 0);
    picture.darkColour = {0, 0, 0};
    picture.lightColour = {255, 255, 255};
    for (int row = 0; row < width; ++row) {
        for (int column = 0; column < width; ++column) {
            // Bit 0 of each byte is the module's colour; the others say what part of the code it is.
            const unsigned char module = code->data[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                                                    static_cast<std::size_t>(column)];
            picture.dark[static_cast<std::size_t>(row + quiet) * static_cast<std::size_t>(picture.columns) +
                         static_cast<std::size_t>(column + quiet)] = module & 1U;
        }
    }
    return picture;
}

}  // namespace reduduz
