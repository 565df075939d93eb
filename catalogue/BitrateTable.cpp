/*
 * Looks up MPEG audio bit rates in kbit/s. A grid of column pointers, indexed by version then
 * layer, picks one of the constant columns, and the bit-rate index picks the entry. Version 0 and
 * layer 0 point at an all-zero column, so they give 0 instead of failing.
 */
#include "catalogue/BitrateTable.h"

#include <array>
#include <stdexcept>

namespace reduduz {
namespace {

using Column = std::array<std::int16_t, BitrateIndexCount>;

// ISO/IEC 11172-3 (MPEG-1) and ISO/IEC 13818-3 (the lower sampling frequencies of MPEG-2,
// also used by MPEG-2.5), in kbit/s. Index 0 is the free format.
constexpr Column kNone{};
constexpr Column kMpeg1Layer1{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448};
constexpr Column kMpeg1Layer2{0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
constexpr Column kMpeg1Layer3{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr Column kMpeg2Layer1{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256};
// Layers II and III of MPEG-2 share this one column.
constexpr Column kMpeg2Layer23{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

// [version][layer]
constexpr std::array<std::array<const Column*, 4>, 3> kColumns{{
    {&kNone, &kNone, &kNone, &kNone},
    {&kNone, &kMpeg1Layer1, &kMpeg1Layer2, &kMpeg1Layer3},
    {&kNone, &kMpeg2Layer1, &kMpeg2Layer23, &kMpeg2Layer23},
}};

}  // namespace

std::int16_t BitrateTable(int index, int version, int layer)
{
    // Checked before indexing because std::array's operator[] does no bounds check.
    if (index < 0 || index >= BitrateIndexCount || version < 0 || version > 2 || layer < 0 ||
        layer > 3)
        throw std::out_of_range("bit-rate table position outside the table");
    // For example, index 9, version 1 and layer 3 give kMpeg1Layer3[9] = 128.
    return (*kColumns[static_cast<std::size_t>(version)][static_cast<std::size_t>(layer)])
        [static_cast<std::size_t>(index)];
}

}  // namespace reduduz
