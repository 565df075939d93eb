// Finding songs by what a guest or the bar's staff types: a song matches when its artist or
// title contains every typed word, with case and accents left out as the name order leaves
// them out ("arz" finds "Ärzte", "beat" finds "The Beatles", "aha" finds "a-ha").
//
// Texts are compared in a folded form made once per song: each character is replaced by the
// plain lower-case letters it sorts with at the first level of the name order (NameOrder.h), so
// that one search is a scan of prepared bytes. The index is immutable once built; any thread
// may search it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/SongCatalogue.h"

namespace reduduz {

/// The typed words, folded; none when nothing but blanks (or ignored characters) was typed.
struct SearchWords {
    std::vector<std::string> words;

    [[nodiscard]] bool empty() const noexcept { return words.empty(); }
};

/// Splits `typed` (UTF-8; other bytes are read as U+FFFD) at blanks and folds each word.
/// A word that folds to nothing (a lone hyphen) is left out.
[[nodiscard]] SearchWords ParseSearch(std::string_view typed);

/// Appends the folded form of `text` to `out`: every character as the lower-case letters it
/// sorts with, ignoring accents and case; hyphens and apostrophes are left out, as the name
/// order ignores them. Blanks stay, so a word never matches across two words of the text.
void AppendSearchFold(std::string_view text, std::string& out);

class SearchIndex {
public:
    SearchIndex() = default;

    /// Every song of the catalogue, in song-number order.
    [[nodiscard]] static SearchIndex Build(const SongCatalogue& catalogue);
    /// The songs `songs` (numbers 1 .. SongCount; others are left out), in that order.
    [[nodiscard]] static SearchIndex Build(const SongCatalogue& catalogue, std::span<const int> songs);

    /// The song numbers whose artist or title together contain every word, in the index's
    /// order; every song of the index when there are no words.
    [[nodiscard]] std::vector<int> Matching(const SearchWords& words) const;
    /// The positions (0-based, in the index's order) of the same songs.
    [[nodiscard]] std::vector<std::uint32_t> MatchingPositions(const SearchWords& words) const;

    [[nodiscard]] std::size_t size() const noexcept { return songs_.size(); }

private:
    std::string folded_;                 ///< per song: folded artist, 0x1F, folded title, 0x00
    std::vector<std::uint32_t> starts_;  ///< where each song's text begins; one more at the end
    std::vector<int> songs_;             ///< song number of each position
    std::vector<std::uint64_t> masks_;   ///< per song: which bytes its text holds (a bit may stand for several)
};

}  // namespace reduduz
