#include "catalogue/SongList.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>

#include "base/Utf8.h"
#include "catalogue/Formats.h"
#include "catalogue/Genres.h"
#include "catalogue/NameOrder.h"

namespace reduduz {

namespace {

constexpr std::size_t FirstPartWidth = 63;

/// The songs one selector chooses and the start of the caption that names them.
struct Choice {
    enum class Kind { All, Genre, Group };
    Kind kind = Kind::All;
    int genre = 0;        ///< Kind::Genre: the genre index
    std::string members;  ///< Kind::Group: a copy of the membership string, which the
                          ///< window events run between songs could change
    std::string captionStart;

    [[nodiscard]] bool Selects(const Song& song) const noexcept
    {
        switch (kind) {
        case Kind::All:
            return true;
        case Kind::Genre:
            return song.genreCode == genre;
        case Kind::Group:
            // Character g + 1 stands for genre g; a shorter string means not a member. Codes
            // above 147 name no genre, so no group holds them, however long its string.
            return song.genreCode < GenreCount && song.genreCode < members.size() &&
                   members[song.genreCode] == 'O';
        }
        return false;
    }
};

std::optional<Choice> ChoiceOf(ListSelector selector, const SongListSources& sources)
{
    if (selector == 1)
        return Choice{Choice::Kind::All, 0, {}, "all songs"};
    if (selector >= 10 && selector <= 157) {
        const int genre = TrailingNumber(GenreList().at(static_cast<std::size_t>(selector - 10)));
        return Choice{Choice::Kind::Genre, genre, {},
                      std::string("only ") + GenreNames().at(static_cast<std::size_t>(genre))};
    }
    if (selector >= 200) {
        const int k = sources.groupList.GroupAt(selector - 200);
        if (k < 1 || k > sources.groups.GroupCount() ||
            sources.groups.members.size() < static_cast<std::size_t>(k))
            return std::nullopt;  // no group at that position
        const auto index = static_cast<std::size_t>(k - 1);
        return Choice{Choice::Kind::Group, 0, sources.groups.members[index],
                      "group " + sources.groups.names[index]};
    }
    return std::nullopt;
}

/// Appends the item of song `number` to out; returns the bytes of its first part.
std::size_t AppendItem(std::string& out, const Song& song, int number, SortOrder order)
{
    const bool titleFirst = order == SortByTitle;
    const std::string& first = titleFirst ? song.title : song.artist;
    const std::string& second = titleFirst ? song.artist : song.title;

    const std::size_t start = out.size();
    const std::size_t characters = CharacterCount(first) + 3 + CharacterCount(second);
    const std::size_t padding = characters < FirstPartWidth ? FirstPartWidth - characters : 0;
    out.append(first).append(" - ").append(second);
    if (characters > FirstPartWidth)
        out.resize(start + PrefixBytes(std::string_view(out).substr(start), FirstPartWidth));
    const std::size_t firstPartBytes = out.size() - start;
    out.append(padding, ' ');
    out += FormatFiveDigits(number);
    return firstPartBytes;
}

}  // namespace

/// The chosen songs' items, sorted once in the name order.
///
/// Each item's first part has a collation sort key, made once per song and sort order and kept
/// with the list for later builds (it costs more than all the rest of a build); the sort then
/// compares keys as bytes, never asking the collator. Items with equal keys keep the order in
/// which they were added, the song-number order, as a sorted list that had them inserted one by
/// one would (the padding and the number are left out of the key, so that "X" stays before
/// "X9" whatever their numbers). For speed with 30,000 songs and more:
/// - the items are written one after another into the list's own buffer, and nowhere else;
/// - the sort moves small entries that carry the first sixteen bytes of each key as two
///   numbers, so that most comparisons touch no key;
/// - the items stay where they were written: the list keeps only where each one stands, in
///   sorted order, so no item is copied or allocated on its own, and the buffers are kept
///   with the list for the next build.
class ItemSorter {
public:
    using Entry = SongListScratch::Entry;

    /// Empties `items`, which stays empty until Finish().
    ItemSorter(SongItems& items, SongListScratch& scratch)
        : items_(items), texts_(items.texts_), entries_(scratch.entries), scratch_(scratch)
    {
        items_.spans_.clear();
        texts_.clear();
        entries_.clear();
    }

    /// Room for `expected` items of a catalogue of `songCount` songs under `order`, so that
    /// adding them moves no memory.
    void Reserve(std::size_t expected, std::size_t songCount, SortOrder order)
    {
        entries_.reserve(expected);
        texts_.reserve(expected * (FirstPartWidth + 8));
        std::vector<SongListScratch::KnownKey>& known = scratch_.known[order == SortByTitle ? 1 : 0];
        if (known.size() != songCount)
            known.resize(songCount);
        // Keys of texts that changed are left behind; once they are most, start afresh.
        if (scratch_.keys.size() > 2 * scratch_.keysInUse + 65536) {
            for (std::vector<SongListScratch::KnownKey>& each : scratch_.known)
                std::fill(each.begin(), each.end(), SongListScratch::KnownKey{});
            scratch_.keys.clear();
            scratch_.keysInUse = 0;
        }
        if (scratch_.keys.empty())
            scratch_.keys.reserve(expected * 48);  // keys are some 40 bytes
    }

    void Add(const Song& song, int number, SortOrder order)
    {
        const std::size_t offset = texts_.size();
        const std::size_t firstPart = AppendItem(texts_, song, number, order);
        const SongListScratch::KnownKey key = KeyOf(std::string_view(texts_).substr(offset, firstPart), number, order);
        entries_.push_back({{Word(key, 0), Word(key, 8)}, key.keyOffset, key.keyLength,
                            static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(texts_.size() - offset)});
    }

    /// Sorts the items added and makes them the list's, in ascending order.
    void Finish()
    {
        const char* keys = scratch_.keys.data();
        std::sort(entries_.begin(), entries_.end(), [keys](const Entry& a, const Entry& b) {
            if (a.head[0] != b.head[0])
                return a.head[0] < b.head[0];
            if (a.head[1] != b.head[1])
                return a.head[1] < b.head[1];
            // Equal heads: both keys are longer than the head, or equal and shorter.
            if (a.keyLength > HeadBytes && b.keyLength > HeadBytes) {
                const std::size_t common = std::min(a.keyLength, b.keyLength) - HeadBytes;
                const int order = std::memcmp(keys + a.keyOffset + HeadBytes, keys + b.keyOffset + HeadBytes, common);
                if (order != 0)
                    return order < 0;
            }
            if (a.keyLength != b.keyLength)
                return a.keyLength < b.keyLength;
            return a.offset < b.offset;  // the order they were added in
        });
        std::vector<SongItems::Span>& spans = items_.spans_;
        spans.reserve(entries_.size());
        for (const Entry& entry : entries_)
            spans.push_back({entry.offset, entry.length});
    }

private:
    static constexpr std::size_t HeadBytes = 16;

    /// The key of song `number`'s first part `text` under `order`: the one made before for the
    /// same text, else a new one.
    SongListScratch::KnownKey KeyOf(std::string_view text, int number, SortOrder order)
    {
        std::vector<SongListScratch::KnownKey>& known = scratch_.known[order == SortByTitle ? 1 : 0];
        const auto song = static_cast<std::size_t>(number - 1);
        if (known.size() <= song)
            known.resize(song + 1);
        SongListScratch::KnownKey& key = known[song];
        const std::size_t hash = std::hash<std::string_view>{}(text);
        if (key.keyLength != 0 && key.textHash == hash)
            return key;
        if (key.keyLength != 0)
            scratch_.keysInUse -= key.keyLength;
        key.textHash = hash;
        key.keyOffset = static_cast<std::uint32_t>(scratch_.keys.size());
        AppendNameSortKey(text, scratch_.keys);
        key.keyLength = static_cast<std::uint32_t>(scratch_.keys.size() - key.keyOffset);
        scratch_.keysInUse += key.keyLength;
        return key;
    }

    /// Bytes `at` .. `at` + 7 of `key` as one number that orders like them, first byte highest;
    /// zeros after the key's last byte (which no key byte is).
    [[nodiscard]] std::uint64_t Word(const SongListScratch::KnownKey& key, std::size_t at) const noexcept
    {
        std::uint64_t word = 0;
        if (at < key.keyLength)
            std::memcpy(&word, scratch_.keys.data() + key.keyOffset + at, std::min<std::size_t>(key.keyLength - at, 8));
        if constexpr (std::endian::native == std::endian::little)
            word = __builtin_bswap64(word);
        return word;
    }

    SongItems& items_;
    std::string& texts_;
    std::vector<Entry>& entries_;
    SongListScratch& scratch_;
};

static_assert(std::random_access_iterator<SongItems::Iterator>);

void PickSongItems(SongItems& out, const SongItems& from, std::span<const std::uint32_t> picks)
{
    out.spans_.clear();
    out.spans_.reserve(picks.size());
    if (&out != &from && picks.size() >= from.size() / 4) {
        // Most of the items: one copy of all the texts costs less than one copy per item.
        out.texts_.assign(from.texts_);
        for (const std::uint32_t k : picks)
            out.spans_.push_back(from.spans_[k]);
        return;
    }
    out.texts_.clear();
    std::size_t bytes = 0;
    for (const std::uint32_t k : picks)
        bytes += from.spans_[k].length;
    out.texts_.reserve(bytes);
    for (const std::uint32_t k : picks) {
        const std::string_view item = from[k];
        out.spans_.push_back({static_cast<std::uint32_t>(out.texts_.size()), static_cast<std::uint32_t>(item.size())});
        out.texts_.append(item);
    }
}

std::string SongListItem(const Song& song, int number, SortOrder order)
{
    std::string item;
    item.reserve(FirstPartWidth + 8);
    static_cast<void>(AppendItem(item, song, number, order));
    return item;
}

void BuildSongList(SongList& list, ListSelector selector, SortOrder order,
                   const SongListSources& sources, const std::function<void()>& afterEachSong)
{
    const SongCatalogue& catalogue = sources.catalogue;
    // The list is empty from here until it is complete; its buffers are kept for reuse.
    ItemSorter sorter(list.items, list.scratch);
    list.songCount = catalogue.SongCount();

    if (order != SortByArtist && order != SortByTitle)
        return;
    const std::optional<Choice> choice = ChoiceOf(selector, sources);
    if (!choice)
        return;

    // One pass in song-number order, then one sort: the order of a sorted list that had the
    // items added one by one.
    sorter.Reserve(choice->kind == Choice::Kind::All ? catalogue.songs.size() : 0, catalogue.songs.size(), order);
    for (int i = 1; i <= catalogue.SongCount(); ++i) {
        const Song& song = catalogue.songs[static_cast<std::size_t>(i - 1)];
        if (choice->Selects(song))
            sorter.Add(song, i, order);
        if (afterEachSong)
            afterEachSong();
    }
    sorter.Finish();
    list.caption = choice->captionStart +
                   (order == SortByArtist ? ", sorted by artist" : ", sorted by title");
}

}  // namespace reduduz
