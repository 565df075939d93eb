// The order in which people look for names in a sorted list: ICU's collation of the root locale.
// Letters compare by their base letter first (Ä with A, ß as ss, Ø with O, Æ as AE) ignoring
// case, then by their accents, then by their case. Hyphens and apostrophes are ignored, as in
// the word sort of Windows ("a-ha" stands with "aha", "Don't" with "Dont"); spaces and other
// punctuation count, and come before digits and letters, so that "Abba - X" stays before
// "Abbacadabra".
//
// Each thread uses a collator of its own; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace reduduz {

/// Appends the sort key of the UTF-8 text `text` to `key`: keys compare as bytes (memcmp, the
/// shorter first on a common prefix) in the order of the names. A key holds no zero byte.
void AppendNameSortKey(std::string_view text, std::string& key);

/// Negative, zero or positive as `a` comes before, equals or follows `b` in the name order.
/// For a handful of names; a long list is sorted by its keys.
[[nodiscard]] int CompareNames(std::string_view a, std::string_view b);

/// CompareNames with case left out: names that differ only in case are equal.
[[nodiscard]] int CompareNamesIgnoringCase(std::string_view a, std::string_view b);

/// CompareNames at the first level alone: accents and case are left out as well ("Ä" equals
/// "a", "ß" equals "ss").
[[nodiscard]] int CompareBaseLetters(std::string_view a, std::string_view b);

/// Whether `text` begins with the letter `letter` ('A' .. 'Z') or any accented or other form
/// of it that sorts with it: "Ärzte" and "Æon" begin with A, "Øystein" with O, "Éric" with E.
/// A text that begins with a digit, a space or any other character begins with no letter.
[[nodiscard]] bool BeginsWithLetter(std::string_view text, char letter);

}  // namespace reduduz
