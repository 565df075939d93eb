/*
 * Builds the read-only snapshot that phones search and pick songs from. ListOrder takes song
 * numbers in the list's artist-first order. BuildSongShelf turns each song into a ShelfSong with a
 * keyed-hash id, and keeps a hash-sorted id table for SongOfId. It also builds a search index over
 * the same order, plus one Choice per genre or group that holds songs. Find and KnowsGenre then
 * look up a genre id among those choices, and Find filters and pages the index's matches.
 */
#include "phone/SongShelf.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "catalogue/Formats.h"
#include "catalogue/Genres.h"
#include "catalogue/SongList.h"
#include "phone/Random.h"

namespace reduduz::phone {
namespace {

constexpr std::size_t kIdDigits = 16;  ///< a 64-bit hash in hex

// The key of the song ids: made once per run, so that an id stays the song's across rebuilds
// of the list and tells nothing outside this run.
const std::array<unsigned char, crypto_shorthash_KEYBYTES>& IdKey()
{
    // Filled by the lambda once, on first use, and thread-safe under the language's rules for
    // static locals; every later id in this run uses the same key.
    static const std::array<unsigned char, crypto_shorthash_KEYBYTES> key = [] {
        std::array<unsigned char, crypto_shorthash_KEYBYTES> made{};
        FillRandom(made);
        return made;
    }();
    return key;
}

std::uint64_t PathHash(const std::string& path)
{
    std::array<unsigned char, crypto_shorthash_BYTES> out{};
    // crypto_shorthash_BYTES is 8, so the loop below packs exactly the eight output bytes, first
    // byte as the most significant.
    crypto_shorthash(out.data(), reinterpret_cast<const unsigned char*>(path.data()), path.size(), IdKey().data());
    std::uint64_t hash = 0;
    for (const unsigned char b : out)
        hash = (hash << 8) | b;
    return hash;
}

std::string IdOf(std::uint64_t hash)
{
    // Unpacks most significant byte first, the order from_chars reads hex digits. Leading zeros
    // are kept, so 0xabc becomes "0000000000000abc" and stays 16 digits long.
    std::array<unsigned char, 8> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(hash >> (56 - 8 * i));
    return HexOf(bytes);
}

// The id's hash; nullopt for anything but exactly 16 lower-case hex digits.
std::optional<std::uint64_t> HashOfId(std::string_view id) noexcept
{
    if (id.size() != kIdDigits)
        return std::nullopt;
    // from_chars would also take upper-case digits, so this check leaves each hash exactly one
    // accepted spelling.
    if (!std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        return std::nullopt;
    std::uint64_t hash = 0;
    // Sixteen hex digits can never exceed 64 bits; the error and end checks only confirm the whole
    // text was read.
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), hash, 16);
    if (error != std::errc() || end != id.data() + id.size())
        return std::nullopt;
    return hash;
}

// The song numbers in the list's order: all songs, artist first.
std::vector<int> ListOrder(const ShelfSource& library)
{
    // Kept for the next build on this thread: the sort keys of unchanged songs are reused.
    thread_local SongList list;
    // Each item ends in its song number, which TrailingNumber reads back below.
    BuildSongList(list, 1, SortByArtist, {library.catalogue, library.groups, library.groupList});
    std::vector<int> order;
    order.reserve(list.items.size());
    for (const std::string_view item : list.items)
        order.push_back(TrailingNumber(item));
    return order;
}

}  // namespace

std::shared_ptr<const SongShelf> BuildSongShelf(const Library& library)
{
    return BuildSongShelf(ShelfSource{library.catalogue, library.groups, library.groupList});
}

std::shared_ptr<const SongShelf> BuildSongShelf(const ShelfSource& library)
{
    auto shelf = std::make_shared<SongShelf>();
    const SongCatalogue& catalogue = library.catalogue;
    const std::vector<int> order = ListOrder(library);
    std::array<int, 256> perGenre{};
    shelf->songs_.reserve(order.size());
    shelf->ids_.reserve(order.size());
    for (const int number : order) {
        // Numbers the catalogue does not hold are dropped, so every ShelfSong names a real song.
        if (number < 1 || number > catalogue.SongCount())
            continue;
        const Song& song = catalogue.song(number);
        ShelfSong& entry = shelf->songs_.emplace_back();
        const std::uint64_t hash = PathHash(song.filePath);
        entry.id = IdOf(hash);
        entry.artist = song.artist;
        entry.title = song.title;
        // A code past the known genres still gets counted in perGenre; it just shows no name.
        entry.genre = song.genreCode < GenreCount ? GenreNames()[song.genreCode] : "";
        entry.length = FormatMinutesSeconds(song.lengthSeconds);
        entry.song = number;
        entry.genreCode = song.genreCode;
        // genreCode is 8 bits wide, so the 256 counters cover every value it can hold.
        ++perGenre[song.genreCode];
        // The entry's position is the index of the song just appended.
        shelf->ids_.push_back({hash, static_cast<std::uint32_t>(shelf->songs_.size() - 1)});
    }
    // Sorting lets SongOfId use lower_bound, and it puts equal hashes next to each other for its
    // duplicate check.
    std::sort(shelf->ids_.begin(), shelf->ids_.end(),
              [](const auto& a, const auto& b) { return a.hash < b.hash; });
    std::vector<int> shelfOrder;
    shelfOrder.reserve(shelf->songs_.size());
    for (const ShelfSong& entry : shelf->songs_)
        shelfOrder.push_back(entry.song);
    // Built from songs_ in the same order, so each position the index returns indexes songs_
    // directly.
    shelf->index_ = SearchIndex::Build(catalogue, shelfOrder);

    for (const std::string& item : GenreList()) {
        const int genre = TrailingNumber(item);
        // Genres with no songs on the shelf get neither a ShelfGenre nor a Choice, so KnowsGenre
        // rejects their ids.
        if (genre < 0 || genre >= GenreCount || perGenre[static_cast<std::size_t>(genre)] == 0)
            continue;
        const std::string id = "genre-" + std::to_string(genre);
        shelf->genres_.push_back({id, GenreNames()[static_cast<std::size_t>(genre)], perGenre[static_cast<std::size_t>(genre)]});
        SongShelf::Choice& choice = shelf->choices_.emplace_back();
        choice.id = id;
        choice.allowed[static_cast<std::size_t>(genre)] = true;
    }
    for (int p = 0; p < library.groupList.Count(); ++p) {
        const int k = library.groupList.GroupAt(p);
        // k is 1-based, and is checked against both the group count and the members actually
        // stored.
        if (k < 1 || k > library.groups.GroupCount() || static_cast<std::size_t>(k) > library.groups.members.size())
            continue;
        const std::string& members = library.groups.members[static_cast<std::size_t>(k - 1)];
        int songs = 0;
        // members holds one character per genre code, and 'O' means the genre belongs to the
        // group. For example, "OO.O" sums perGenre[0], [1] and [3].
        for (std::size_t g = 0; g < members.size() && g < GenreCount; ++g)
            songs += members[g] == 'O' ? perGenre[g] : 0;
        if (songs == 0)
            continue;
        const std::string id = "group-" + std::to_string(k);
        shelf->groups_.push_back({id, library.groups.names[static_cast<std::size_t>(k - 1)], songs});
        SongShelf::Choice& choice = shelf->choices_.emplace_back();
        choice.id = id;
        for (std::size_t g = 0; g < members.size() && g < GenreCount; ++g)
            choice.allowed[g] = members[g] == 'O';
    }
    return shelf;
}

int SongShelf::SongOfId(std::string_view id) const noexcept
{
    const std::optional<std::uint64_t> hash = HashOfId(id);
    // Malformed ids are rejected before any search.
    if (!hash)
        return 0;
    const auto found = std::lower_bound(ids_.begin(), ids_.end(), *hash,
                                        [](const IdEntry& entry, std::uint64_t h) { return entry.hash < h; });
    // Two paths with one hash (about one chance in 10^9 for 100,000 songs) name neither: a
    // guest never gets a song they did not choose.
    if (found == ids_.end() || found->hash != *hash || (found + 1 != ids_.end() && (found + 1)->hash == *hash))
        return 0;
    // position was stored when the entry was made, so it indexes songs_.
    return songs_[found->position].song;
}

bool SongShelf::KnowsGenre(std::string_view genre) const noexcept
{
    // Choices hold exactly the ids of Genres() and Groups(), genres first.
    return genre.empty() ||
           std::any_of(choices_.begin(), choices_.end(), [&](const Choice& choice) { return choice.id == genre; });
}

ShelfPage SongShelf::Find(const SearchWords& words, std::string_view genre, int page) const
{
    std::array<bool, 256> all;
    all.fill(true);
    const auto chosen =
        std::find_if(choices_.begin(), choices_.end(), [&](const Choice& choice) { return choice.id == genre; });
    // An unknown genre lets nothing through.
    static constexpr std::array<bool, 256> kNone{};
    // An empty genre means every code passes; a known id uses its Choice's table.
    const std::array<bool, 256>& allowed = genre.empty() ? all : chosen != choices_.end() ? chosen->allowed : kNone;
    ShelfPage result;
    // Pages below 1 count as the first. Page 3 gives first = 100, so matches 100 to 149 are kept.
    const long long first = (static_cast<long long>(std::max(page, 1)) - 1) * PageSize;
    for (const std::uint32_t position : index_.MatchingPositions(words)) {
        const ShelfSong& song = songs_[position];
        if (!allowed[song.genreCode])
            continue;
        // Every allowed match is counted, even outside the page, so total stays right past the
        // last page.
        if (result.total >= first && result.total < first + PageSize)
            result.songs.push_back(&song);
        ++result.total;
    }
    return result;
}

}  // namespace reduduz::phone
