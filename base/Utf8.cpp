/*
 * Converts Windows-1252, UTF-16LE and mixed byte strings to UTF-8 through AppendUtf8, and checks
 * single UTF-8 characters strictly. Utf8OrWindows1252 combines the two: it keeps each sequence
 * that Utf8CharacterLength accepts and maps every other byte through Windows1252CodePoint.
 */
#include "base/Utf8.h"

#include <array>

namespace reduduz {

namespace {

// Code points of Windows-1252 bytes 0x80 .. 0x9F; the undefined five keep their Latin-1 value.
constexpr std::array<char16_t, 32> kHighControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

char32_t Windows1252CodePoint(unsigned char b) noexcept
{
    // Only bytes 0x80 to 0x9F differ from Latin-1; every other byte is its own code point.
    return (b >= 0x80 && b < 0xA0) ? kHighControls[b - 0x80U] : b;
}

std::string Windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes)
        AppendUtf8(out, Windows1252CodePoint(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf16LeToUtf8(std::string_view bytes)
{
    const auto unitAt = [&](std::size_t i) {
        // Little-endian, so the first byte is the low half of the unit.
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    };
    std::string out;
    out.reserve(bytes.size() / 2);
    // An odd trailing byte is ignored, since a unit needs two bytes.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t c = unitAt(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size() && unitAt(i + 2) >= 0xDC00 &&
            unitAt(i + 2) < 0xE000) {
            // For example, D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00);
            i += 2;
        } else if (c >= 0xD800 && c < 0xE000) {
            // A low surrogate on its own, or a high surrogate without a low one after it, becomes
            // U+FFFD.
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::size_t Utf8CharacterLength(std::string_view text) noexcept
{
    if (text.empty())
        return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range of the second byte, narrowed for the edge leads
    unsigned char high = 0xBF;
    // C0 and C1 can only start overlong forms, and F5 and above would go past U+10FFFF, so these
    // leads fall through to 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // A second byte of at least A0 after E0, or at least 90 after F0, rules out overlong
        // forms. At most 9F after ED rules out surrogates, and at most 8F after F4 caps the value
        // at U+10FFFF.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text counts as not well-formed.
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

std::string Utf8OrWindows1252(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        std::size_t taken = Utf8CharacterLength(bytes);
        if (taken > 0) {
            out.append(bytes.substr(0, taken));
        } else {
            // A rejected byte is taken alone; for example, a lone E9 becomes U+00E9, appended as
            // C3 A9.
            AppendUtf8(out, Windows1252CodePoint(static_cast<unsigned char>(bytes.front())));
            taken = 1;
        }
        bytes.remove_prefix(taken);
    }
    return out;
}

}  // namespace reduduz
