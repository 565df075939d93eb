// What phones may see of the songs: a snapshot of the song list made on the window thread
// and read by the server's threads, swapped whole when the list is rebuilt.
//
// A song is named by an opaque id, a keyed hash of its path under a key made at random when
// the program starts: stable for a song within a run, across rebuilds, and telling nothing of
// the path. Nothing else of the file (path, folder, user name) is kept here.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/Library.h"
#include "catalogue/SongSearch.h"

namespace reduduz::phone {

struct ShelfSong {
    std::string id;      ///< 16 lower-case hex digits
    std::string artist;  ///< as the list shows it
    std::string title;
    std::string genre;   ///< the genre's name; empty for a song without one
    std::string length;  ///< "m:ss"
    int song = 0;        ///< catalogue song number
    std::uint8_t genreCode = 255;
};

/// A genre or a genre group that holds songs, as a phone chooses it.
struct ShelfGenre {
    std::string id;    ///< "genre-17", "group-2": the value of the songs query's `genre`
    std::string name;
    int songs = 0;     ///< how many songs it holds
};

/// One page of a search.
struct ShelfPage {
    int total = 0;                          ///< songs found in all
    std::vector<const ShelfSong*> songs;    ///< this page's, in list order
};

/// What a shelf is made of. The catalogue's songs are read for their texts, paths, genres and
/// lengths only, so a helper thread may build from the program's catalogue while the window
/// thread counts plays; the groups it changes are handed over as copies.
struct ShelfSource {
    const SongCatalogue& catalogue;
    const GenreGroups& groups;
    const GroupList& groupList;
};

class SongShelf {
public:
    static constexpr int PageSize = 50;

    /// The songs in the list's order (artist first).
    [[nodiscard]] std::span<const ShelfSong> Songs() const noexcept { return songs_; }
    [[nodiscard]] const std::vector<ShelfGenre>& Genres() const noexcept { return genres_; }
    [[nodiscard]] const std::vector<ShelfGenre>& Groups() const noexcept { return groups_; }

    /// The catalogue song number of `id`; 0 for an id this shelf does not know.
    [[nodiscard]] int SongOfId(std::string_view id) const noexcept;
    /// Whether `genre` is empty (every song) or the id of one of Genres() or Groups().
    [[nodiscard]] bool KnowsGenre(std::string_view genre) const noexcept;
    /// Page `page` (1 = the first) of the songs that match `words` within `genre` (empty: all).
    /// A page past the last is empty, with the total still counted.
    [[nodiscard]] ShelfPage Find(const SearchWords& words, std::string_view genre, int page) const;

private:
    friend std::shared_ptr<const SongShelf> BuildSongShelf(const ShelfSource& source);

    struct IdEntry {
        std::uint64_t hash;
        std::uint32_t position;  ///< in songs_
    };
    /// What a genre or group lets through, by genre code.
    struct Choice {
        std::string id;
        std::array<bool, 256> allowed{};
    };

    std::vector<ShelfSong> songs_;
    std::vector<IdEntry> ids_;  ///< sorted by hash
    SearchIndex index_;         ///< over songs_, in their order
    std::vector<ShelfGenre> genres_;
    std::vector<ShelfGenre> groups_;
    std::vector<Choice> choices_;  ///< one per genre and group
};

/// The shelf of the source's songs as they are now. Any thread, while nothing changes what the
/// source holds.
[[nodiscard]] std::shared_ptr<const SongShelf> BuildSongShelf(const ShelfSource& source);
/// Window thread (it reads the library): the shelf of the library's songs as they are now.
[[nodiscard]] std::shared_ptr<const SongShelf> BuildSongShelf(const Library& library);

/// The shelf the server answers from. Any thread.
class ShelfHolder {
public:
    ShelfHolder() : shelf_(std::make_shared<const SongShelf>()) {}

    void Swap(std::shared_ptr<const SongShelf> shelf) { shelf_.store(shelf ? std::move(shelf) : std::make_shared<const SongShelf>()); }
    [[nodiscard]] std::shared_ptr<const SongShelf> Read() const { return shelf_.load(); }

private:
    std::atomic<std::shared_ptr<const SongShelf>> shelf_;
};

}  // namespace reduduz::phone
