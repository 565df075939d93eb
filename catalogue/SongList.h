// `musikliste`: the songs the current choice selects, as sorted 68-character items
// whose last five characters are the song number.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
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

class ItemSorter;
class SongItems;

/// Makes `out` hold items `picks` of `from` (0-based, each below from.size()), in that order.
/// The texts are copied: `from` may change or go afterwards.
void PickSongItems(SongItems& out, const SongItems& from, std::span<const std::uint32_t> picks);

/// What builds keep for the next: the memory they sort in, and every song's sort key, which
/// costs more to make than the rest of a build. A key is taken again only for a text of the
/// same hash, so a changed catalogue is not sorted by stale keys.
struct SongListScratch {
    struct Entry {
        std::uint64_t head[2];    ///< the first sixteen bytes of the sort key, first byte highest
        std::uint32_t keyOffset;  ///< of the whole sort key in `keys`
        std::uint32_t keyLength;  ///< in bytes
        std::uint32_t offset;     ///< of the item in the list's text
        std::uint32_t length;     ///< in bytes
    };
    /// The key of a song's first part under one sort order.
    struct KnownKey {
        std::size_t textHash = 0;  ///< of the first part the key was made of
        std::uint32_t keyOffset = 0;
        std::uint32_t keyLength = 0;  ///< 0: none made yet
    };

    std::vector<Entry> entries;      ///< one per item, sorted by the build
    std::vector<KnownKey> known[2];  ///< by sort order (artist, title) and song number - 1
    std::string keys;                ///< sort keys (NameOrder.h), one after another
    std::size_t keysInUse = 0;       ///< of the keys in `keys`: the others belong to changed texts
};

/// The items of a song list, read-only: each a view of one item into a single buffer the list
/// owns, so that a build writes no string per item. A build invalidates every view and
/// iterator taken before it, and the items are empty while it runs.
class SongItems {
public:
    /// Random access over the items in list order; dereferencing gives a std::string_view.
    class Iterator {
    public:
        using iterator_concept = std::random_access_iterator_tag;
        using iterator_category = std::input_iterator_tag;  // yields values, not references
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using reference = std::string_view;

        Iterator() = default;

        [[nodiscard]] std::string_view operator*() const noexcept { return (*items_)[index_]; }
        [[nodiscard]] std::string_view operator[](difference_type n) const noexcept
        {
            return (*items_)[Offset(n)];
        }
        Iterator& operator++() noexcept { ++index_; return *this; }
        Iterator operator++(int) noexcept { Iterator before = *this; ++index_; return before; }
        Iterator& operator--() noexcept { --index_; return *this; }
        Iterator operator--(int) noexcept { Iterator before = *this; --index_; return before; }
        Iterator& operator+=(difference_type n) noexcept { index_ = Offset(n); return *this; }
        Iterator& operator-=(difference_type n) noexcept { index_ = Offset(-n); return *this; }
        [[nodiscard]] friend Iterator operator+(Iterator at, difference_type n) noexcept
        {
            return at += n;
        }
        [[nodiscard]] friend Iterator operator+(difference_type n, Iterator at) noexcept
        {
            return at += n;
        }
        [[nodiscard]] friend Iterator operator-(Iterator at, difference_type n) noexcept
        {
            return at -= n;
        }
        [[nodiscard]] friend difference_type operator-(Iterator a, Iterator b) noexcept
        {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        [[nodiscard]] friend bool operator==(Iterator a, Iterator b) noexcept
        {
            return a.index_ == b.index_;
        }
        [[nodiscard]] friend auto operator<=>(Iterator a, Iterator b) noexcept
        {
            return a.index_ <=> b.index_;
        }

    private:
        friend class SongItems;
        Iterator(const SongItems* items, std::size_t index) noexcept : items_(items), index_(index) {}
        [[nodiscard]] std::size_t Offset(difference_type n) const noexcept
        {
            return static_cast<std::size_t>(static_cast<difference_type>(index_) + n);
        }

        const SongItems* items_ = nullptr;
        std::size_t index_ = 0;
    };
    using value_type = std::string_view;
    using size_type = std::size_t;
    using const_iterator = Iterator;
    using iterator = Iterator;

    [[nodiscard]] std::size_t size() const noexcept { return spans_.size(); }
    [[nodiscard]] bool empty() const noexcept { return spans_.empty(); }
    /// Item k (0-based) of the list; k must be below size().
    [[nodiscard]] std::string_view operator[](std::size_t k) const noexcept
    {
        return {texts_.data() + spans_[k].offset, spans_[k].length};
    }
    [[nodiscard]] std::string_view front() const noexcept { return (*this)[0]; }
    [[nodiscard]] std::string_view back() const noexcept { return (*this)[size() - 1]; }
    [[nodiscard]] Iterator begin() const noexcept { return {this, 0}; }
    [[nodiscard]] Iterator end() const noexcept { return {this, size()}; }

private:
    friend class ItemSorter;  // the build, which alone writes the items
    friend void PickSongItems(SongItems& out, const SongItems& from, std::span<const std::uint32_t> picks);

    struct Span {
        std::uint32_t offset;  ///< in `texts_`
        std::uint32_t length;  ///< in bytes
    };
    std::string texts_;        ///< the items one after another, in song-number order
    std::vector<Span> spans_;  ///< where each item stands in `texts_`, in list order
};

struct SongList {
    SongItems items;       ///< ascending in the name order (NameOrder.h); each item 68 characters
    std::string caption;   ///< `anzeige_sort`; kept when the choice selects nothing
    int songCount = 0;     ///< `anzahl_gesamt`: SongCount at the last build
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
/// the name order of their first parts ("Artist - Title" or "Title - Artist"), songs with the
/// same first part by song number; the caption naming the choice, and the song count.
/// A selector or order that selects nothing (including a group position without a group)
/// leaves the list empty and the caption as it was. `afterEachSong`, when set, is called once
/// per song looked at (the screen processes pending window events there); the list is empty
/// meanwhile, and it must not build the same list again, which is why the screen is disabled
/// around a build. Every item view taken from `list` before the call is invalid after it.
void BuildSongList(SongList& list, ListSelector selector, SortOrder order,
                   const SongListSources& sources,
                   const std::function<void()>& afterEachSong = {});

}  // namespace reduduz
