// The lower-case partner of every letter below U+0800, from ICU's simple lower-case mappings,
// kept only where the partner has the same length in UTF-8: a folded text keeps the byte length
// and the character boundaries of the original. So U+0130 (a capital I with a dot, whose partner
// is the one-byte "i") and the capitals whose partner lies above U+07FF keep their own form.
#include "catalogue/TextOrder.h"

#include <unicode/uchar.h>

namespace reduduz::detail {
namespace {

constexpr int Utf8Length(char32_t c) noexcept { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

std::array<char16_t, TwoByteLimit> MakeLowerCaseTable()
{
    std::array<char16_t, TwoByteLimit> table{};
    for (std::size_t c = 0; c < table.size(); ++c) {
        const auto code = static_cast<char32_t>(c);
        const auto lower = static_cast<char32_t>(u_tolower(static_cast<UChar32>(code)));
        table[c] = static_cast<char16_t>(Utf8Length(lower) == Utf8Length(code) ? lower : code);
    }
    return table;
}

}  // namespace

// Filled before main(); nothing compares texts while static objects are being made.
const std::array<char16_t, TwoByteLimit> kLowerCase = MakeLowerCaseTable();

}  // namespace reduduz::detail
