/*
 * Reads the text of a fading box with its own digit loop and builds the text entries of the
 * directory list. FadingValue trims the text, reads an optional sign, a whole part and an optional
 * fraction, rounds halves to even, and only then checks the signed 16-bit range. Each directory
 * entry carries a three-character kind marker before the path, and WithDirectoryKind swaps that
 * marker.
 */
#include "panel/PanelRules.h"

#include <cstdint>
#include <limits>

#include "settings/DataFiles.h"

namespace reduduz {

std::optional<std::int16_t> FadingValue(std::string_view text) noexcept
{
    // Only spaces and tabs are trimmed, and text that is all blanks gives nullopt.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);

    bool negative = false;
    // A lone sign leaves nothing to read, and the check further down then rejects it.
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Whole part, capped well above the range so that a long row of digits cannot overflow.
    constexpr std::int64_t Cap = 1'000'000;
    std::int64_t whole = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        whole = whole * 10 + (text[i] - '0');
        // Any value past the cap is outside the 16-bit range anyway, so clamping it changes no
        // result.
        if (whole > Cap) {
            whole = Cap;
        }
    }
    const bool hasWhole = i > 0;
    // The fraction only decides the rounding: below, at or above one half.
    int versusHalf = -1;
    bool hasFraction = false;
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        ++i;
        const std::size_t start = i;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        }
        hasFraction = i > start;
        if (hasFraction) {
            const std::string_view digits = text.substr(start, i - start);
            // Only the first fraction digit matters, plus whether any non-zero digit follows a 5.
            // "5" and "500" are exactly a half (0), "51" and "6" are above it (1), and "49" is
            // below it (-1).
            if (digits.front() >= '5') {
                versusHalf = digits.front() > '5' ||
                                     digits.find_first_not_of('0', 1) != std::string_view::npos
                                 ? 1
                                 : 0;
            }
        }
    }
    // Trailing characters give nullopt, and so does text with neither whole nor fraction digits,
    // such as "." or "-". "5." and ".5" are both accepted.
    if (i != text.size() || (!hasWhole && !hasFraction)) {
        return std::nullopt;
    }
    // Halves round to the even number: "2.5" stays 2 and "3.5" becomes 4. "-2.51" becomes -3,
    // because the sign is applied after rounding.
    if (versusHalf > 0 || (versusHalf == 0 && whole % 2 == 1)) {
        ++whole;
    }
    const std::int64_t value = negative ? -whole : whole;
    // "-32768" passes because its size, 32768, is read before the sign is applied; "32768" fails.
    if (value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(value);
}

std::string DirectoryEntry(std::string_view path)
{
    std::string entry = "(S) ";
    entry += path;
    return entry;
}

std::string WithDirectoryKind(std::string_view entry, DirectoryKind kind)
{
    std::string changed = kind == DirectoryKind::Single ? "(S)" : "(R)";
    // An entry of three characters or fewer becomes the bare marker.
    if (entry.size() > 3) {
        changed += entry.substr(3);
    }
    return changed;
}

bool DirectoryFileCanHold(std::string_view path)
{
    // The check is on the entry as it will be written, marker included.
    return TextItemCanHold(DirectoryEntry(path));
}

}  // namespace reduduz
