// `musikliste`: the songs the current choice selects, as sorted 68-character items
// whose last five characters are the song number.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/GroupList.h"
#include "catalogue/SongCatalogue.h"
#include "settings/Settings.h"

namespace reduduz {

/// What the song list shows: 1 all songs, 10 .. 157 the genre at position selector - 10 of
/// GenreList(), 200 and above the group at position selector - 200 of the group list; any
/// other value selects nothing. Wider than a byte, so that every group can be chosen however
/// many there are.
using ListSelector = int;
/// 1 artist first, 2 title first; any other value selects nothing.
using SortOrder = std::uint8_t;
inline constexpr SortOrder SortByArtist = 1;
inline constexpr SortOrder SortByTitle = 2;

/// Memory a build sorts in, kept with the list so that a rebuild reuses it rather than
/// asking the system for fresh pages; it holds nothing of meaning between builds.
struct SongListScratch {
    struct Entry {
        std::uint64_t head[2];  ///< the first sixteen lowered bytes, first byte highest
        std::uint32_t offset;   ///< of the item in `texts` and in `lowered`
        std::uint32_t length;   ///< in bytes
    };
    std::string texts;             ///< the chosen items, one after another
    std::string lowered;           ///< the same with the capitals A-Z lowered
    std::vector<Entry> entries;    ///< one per item, sorted by the build
};

struct SongList {
    std::vector<std::string> items;  ///< ascending, case ignored; each item 68 characters
    std::string caption;             ///< `anzeige_sort`; kept when the choice selects nothing
    int songCount = 0;               ///< `anzahl_gesamt`: SongCount at the last build
    SongListScratch scratch;

    /// `anzahl_angezeigt`: the number of songs the list shows.
    [[nodiscard]] int ShownCount() const noexcept { return static_cast<int>(items.size()); }
};

/// Left edges, in twips, of the labels that follow the shown count on its line.
struct CountLabelLefts {
    int songsOutOf;  ///< `text_songs`, caption "songs out of"
    int total;       ///< `anzahl_gesamt`
};

/// Where "songs out of" and the total go once `anzahl_angezeigt` has sized itself to
/// `shownWidth` twips, so that the three labels read as one line.
[[nodiscard]] constexpr CountLabelLefts CountLabelLeftEdges(int shownWidth) noexcept
{
    return {1095 + shownWidth, 2115 + shownWidth};
}

/// Item of song `number`: "Artist - Title" (or "Title - Artist") padded with spaces to 63
/// characters (UTF-8 characters, not bytes), then FormatFiveDigits(number). A first part longer
/// than 63 characters, which a catalogue of ID3v1 tags cannot hold, is cut to 63.
[[nodiscard]] std::string SongListItem(const Song& song, int number, SortOrder order);

struct SongListSources {
    const SongCatalogue& catalogue;
    const GenreGroups& groups;
    const GroupList& groupList;
};

/// Rebuilds `list` from scratch for the selector and order: the items of the chosen songs in
/// ascending text order ignoring case, the caption naming the choice, and the song count.
/// A selector or order that selects nothing (including a group position without a group)
/// leaves the list empty and the caption as it was. `afterEachSong`, when set, is called once
/// per song looked at (the screen processes pending window events there); it must not build
/// the same list again, which is why the screen is disabled around a build.
void BuildSongList(SongList& list, ListSelector selector, SortOrder order,
                   const SongListSources& sources,
                   const std::function<void()>& afterEachSong = {});

}  // namespace reduduz
