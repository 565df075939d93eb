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
/// GenreList(), 200 .. 255 the group at position selector - 200 of the group list; any other
/// value selects nothing.
using ListSelector = std::uint8_t;
/// 1 artist first, 2 title first; any other value selects nothing.
using SortOrder = std::uint8_t;
inline constexpr SortOrder SortByArtist = 1;
inline constexpr SortOrder SortByTitle = 2;

struct SongList {
    std::vector<std::string> items;  ///< ascending, case ignored; each item 68 characters
    std::string caption;             ///< `anzeige_sort`; kept when the choice selects nothing
};

/// Item of song `number`: "Artist - Title" (or "Title - Artist") padded with spaces to 63
/// characters (UTF-8 characters, not bytes), then FormatFiveDigits(number).
[[nodiscard]] std::string SongListItem(const Song& song, int number, SortOrder order);

struct SongListSources {
    const SongCatalogue& catalogue;
    const GenreGroups& groups;
    const GroupList& groupList;
};

/// Rebuilds `list` from scratch for the selector and order. `afterEachSong`, when set, is
/// called once per song looked at (the screen processes pending window events there).
void BuildSongList(SongList& list, ListSelector selector, SortOrder order,
                   const SongListSources& sources,
                   const std::function<void()>& afterEachSong = {});

}  // namespace reduduz
