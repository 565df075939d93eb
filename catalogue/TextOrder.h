// The order of the hidden sorted lists (genres, songs, groups) and of the directory walk:
// ascending text that ignores case and compares the padded item as a whole.
//
// Texts are UTF-8 (tags are read as Windows-1252 and decoded). Case is ignored by comparing the
// texts folded to lower case: the ASCII capitals, and every two-byte character that has a
// lower-case partner of two bytes (all of Windows-1252's capitals, the rest of Latin, Greek,
// Cyrillic, Armenian). Folding keeps every character's length, so a folded text has the byte
// length and the character boundaries of the original, and the byte order of folded UTF-8 is the
// order of its code points. Bytes that are not such a character (longer characters, bytes that
// are not UTF-8 at all, as in a Latin-1 file name) compare as they are.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace reduduz {
namespace detail {

inline constexpr std::size_t TwoByteLimit = 0x800;  ///< code points of at most two UTF-8 bytes
/// Lower-case partner of each code point below TwoByteLimit; the code point itself when none.
extern const std::array<char16_t, TwoByteLimit> kLowerCase;

[[nodiscard]] constexpr bool IsTwoByteLead(unsigned char c) noexcept { return c >= 0xC2 && c <= 0xDF; }
[[nodiscard]] constexpr bool IsContinuation(unsigned char c) noexcept { return (c & 0xC0U) == 0x80U; }

}  // namespace detail

/// The bytes of a text folded to lower case, one at a time, from a character boundary on.
class FoldedBytes {
public:
    explicit FoldedBytes(std::string_view text, std::size_t from = 0) noexcept : text_(text), at_(from) {}

    /// The next folded byte (0 .. 255), or -1 after the last.
    [[nodiscard]] int Next() noexcept
    {
        if (pending_ >= 0) {
            const int c = pending_;
            pending_ = -1;
            return c;
        }
        if (at_ >= text_.size())
            return -1;
        const auto c = static_cast<unsigned char>(text_[at_++]);
        if (c < 0x80)
            return detail::kLowerCase[c];
        if (!detail::IsTwoByteLead(c) || at_ >= text_.size())
            return c;
        const auto trail = static_cast<unsigned char>(text_[at_]);
        if (!detail::IsContinuation(trail))
            return c;
        ++at_;
        const char16_t lower = detail::kLowerCase[((c & 0x1FU) << 6) | (trail & 0x3FU)];
        pending_ = 0x80 | (lower & 0x3F);
        return 0xC0 | (lower >> 6);
    }

private:
    std::string_view text_;
    std::size_t at_;
    int pending_ = -1;
};

/// CompareIgnoringCase of two texts whose folded forms agree before byte `from`, which begins a
/// character in both.
[[nodiscard]] inline int CompareFoldedFrom(std::string_view a, std::string_view b, std::size_t from) noexcept
{
    FoldedBytes x(a, from);
    FoldedBytes y(b, from);
    for (;;) {
        const int cx = x.Next();
        const int cy = y.Next();
        if (cx != cy)
            return cx < cy ? -1 : 1;
        if (cx < 0)
            return 0;
    }
}

/// Negative, zero or positive as a comes before, equals or follows b when case is ignored.
[[nodiscard]] inline int CompareIgnoringCase(std::string_view a, std::string_view b) noexcept
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    std::size_t i = 0;
    // Most texts are ASCII: lower those bytes directly until the first that is not.
    for (; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (((ca | cb) & 0x80U) != 0)
            break;
        const int la = detail::kLowerCase[ca];
        const int lb = detail::kLowerCase[cb];
        if (la != lb)
            return la < lb ? -1 : 1;
    }
    if (i == n)
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    // Everything before i is ASCII in both, so i begins a character in both.
    return CompareFoldedFrom(a, b, i);
}

[[nodiscard]] inline bool LessIgnoringCase(std::string_view a, std::string_view b) noexcept
{
    return CompareIgnoringCase(a, b) < 0;
}

}  // namespace reduduz
