// A search as one more choice of the song list: the songs whose artist or title holds every
// typed word (SongSearch.h), in the order the all-songs list has under the sort order in force.
//
// A guest types a key at a time and the list must follow each key at once, also with 100,000
// songs. So the first search under an order builds the all-songs list once, with a search index
// over its items in list order; every search after that only scans the index and copies the
// matching items, already in list order: no item is made and nothing is sorted per key.
// Window thread only (like the list it builds).
#pragma once

#include <string>
#include <string_view>

#include "catalogue/SongList.h"
#include "catalogue/SongSearch.h"

namespace reduduz {

/// The list choice of a search (beside 1 all songs, 10 + p a genre, 200 + p a group): the
/// songs the text typed last finds. BuildSongList selects nothing for it; the screen keeps the
/// text and builds the list with a SearchList.
inline constexpr ListSelector SearchSelector = 2;

/// `anzeige_sort` for a search: `search "beat", sorted by artist`; the typed text without the
/// blanks at both ends.
[[nodiscard]] std::string SearchCaption(std::string_view typed, SortOrder order);

class SearchList {
public:
    /// Makes `list` the result of the search `typed` under `order`: the items of the matching
    /// songs (every song when `typed` holds no word), the caption naming the search, and the
    /// song count. An order that selects nothing leaves the list empty and the caption as it
    /// was, as BuildSongList does. The sort keys of `list` are used and kept for its later
    /// builds. Every item view taken from `list` before the call is invalid after it.
    void Build(SongList& list, std::string_view typed, SortOrder order, const SongListSources& sources);

    /// Builds now what the first search under `order` would build (the all-songs list and its
    /// index), so that the first key is as quick as the others; nothing when it is built.
    /// The sort keys of `list` are used and kept, as in Build.
    void Prepare(SongList& list, SortOrder order, const SongListSources& sources);

    /// Forgets what was prepared: the next search builds the all-songs lists from the
    /// catalogue again (after the catalogue changed).
    void Forget() noexcept;

private:
    /// The all-songs list under one order and the index over its items, in list order.
    struct Prepared {
        SongList all;
        SearchIndex index;
        bool ready = false;
    };

    Prepared& PreparedFor(SongList& list, SortOrder order, const SongListSources& sources);

    Prepared prepared_[2];  ///< by order: artist, title
};

}  // namespace reduduz
