#include "catalogue/SongList.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdint>
#include <iterator>
#include <optional>

#include "catalogue/Formats.h"
#include "catalogue/Genres.h"
#include "catalogue/TextOrder.h"
#include "settings/Utf8.h"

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

/// Appends the item of song `number` to out.
void AppendItem(std::string& out, const Song& song, int number, SortOrder order)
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
    out.append(padding, ' ');
    out += FormatFiveDigits(number);
}

}  // namespace

/// The chosen songs' items, sorted once in the list order.
///
/// A rebuild of 30,000 songs is dominated by memory traffic, not by arithmetic, so:
/// - the items are written one after another into the list's own buffer, and nowhere else;
/// - the sort moves small entries that carry the first sixteen bytes of each item, folded to
///   lower case, as two numbers, so most comparisons never touch the buffer; the rest compare
///   eight bytes at a time, lowered on the fly while both words are ASCII, and byte by byte
///   through FoldedBytes from the first that is not: byte order of the folded items is the
///   order of CompareIgnoringCase, and a folded copy of the items would cost more in memory
///   traffic than folding costs in arithmetic;
/// - the items stay where they were written: the list keeps only where each one stands, in
///   sorted order, so no item is copied or allocated on its own, and the buffers are kept
///   with the list for the next build.
class ItemSorter {
public:
    using Entry = SongListScratch::Entry;

    /// Empties `items`, which stays empty until Finish().
    ItemSorter(SongItems& items, SongListScratch& scratch)
        : items_(items), texts_(items.texts_), entries_(scratch.entries)
    {
        items_.spans_.clear();
        texts_.clear();
        entries_.clear();
    }

    /// Room for `expected` items, so that adding them moves no memory.
    void Reserve(std::size_t expected)
    {
        entries_.reserve(expected);
        texts_.reserve(expected * (FirstPartWidth + 8));
    }

    void Add(const Song& song, int number, SortOrder order)
    {
        const std::size_t offset = texts_.size();
        AppendItem(texts_, song, number, order);
        const std::size_t length = texts_.size() - offset;
        const char* item = texts_.data() + offset;
        Entry entry{{0, 0}, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length)};
        FoldedHead(item, length, entry.head);
        entries_.push_back(entry);
    }

    /// Sorts the items added and makes them the list's, in ascending order. No two lowered
    /// items are equal, as each ends in its own song number, so no tie breaker is needed.
    void Finish()
    {
        const char* texts = texts_.data();
        std::sort(entries_.begin(), entries_.end(), [texts](const Entry& a, const Entry& b) {
            if (a.head[0] != b.head[0])
                return a.head[0] < b.head[0];
            if (a.head[1] != b.head[1])
                return a.head[1] < b.head[1];
            // Equal heads: both items are longer than the head, or equal and shorter.
            const std::size_t common = std::min(a.length, b.length);
            for (std::size_t at = HeadBytes; at < common; at += 8) {
                const std::size_t bytes = std::min<std::size_t>(common - at, 8);
                const std::uint64_t wordA = RawWord(texts + a.offset + at, bytes);
                const std::uint64_t wordB = RawWord(texts + b.offset + at, bytes);
                if (((wordA | wordB) & HighBits) != 0)
                    return FoldedLess(ItemOf(texts, a), ItemOf(texts, b), at);
                const std::uint64_t loweredA = Lowered(wordA);
                const std::uint64_t loweredB = Lowered(wordB);
                if (loweredA != loweredB)
                    return loweredA < loweredB;
            }
            return a.length < b.length;
        });
        std::vector<SongItems::Span>& spans = items_.spans_;
        spans.reserve(entries_.size());
        for (const Entry& entry : entries_)
            spans.push_back({entry.offset, entry.length});
    }

private:
    static constexpr std::size_t HeadBytes = 16;

    static constexpr std::uint64_t Ones = 0x0101010101010101U;
    static constexpr std::uint64_t HighBits = 0x80U * Ones;

    static std::string_view ItemOf(const char* texts, const Entry& entry) noexcept
    {
        return {texts + entry.offset, entry.length};
    }

    /// `bytes` (at most eight) bytes from `from` as one number that orders like them, first
    /// byte highest; zeros after the last.
    static std::uint64_t RawWord(const char* from, std::size_t bytes) noexcept
    {
        std::uint64_t word = 0;
        std::memcpy(&word, from, bytes);
        if constexpr (std::endian::native == std::endian::little)
            word = __builtin_bswap64(word);
        return word;
    }

    /// A RawWord of ASCII bytes with the capitals A-Z lowered.
    static std::uint64_t Lowered(std::uint64_t word) noexcept
    {
        // Per byte, without carries into the next: the top bit of `fromA` is set for the
        // ASCII codes 'A' and up, that of `pastZ` for those past 'Z'. A capital gains 0x20,
        // its lower-case letter.
        const std::uint64_t fromA = word + (0x80U - 'A') * Ones;
        const std::uint64_t pastZ = word + (0x80U - 'Z' - 1) * Ones;
        const std::uint64_t capitals = fromA & ~pastZ & HighBits;
        return word | (capitals >> 2);
    }

    /// The first sixteen folded bytes of an item, as two words; zeros after the last byte.
    static void FoldedHead(const char* item, std::size_t length, std::uint64_t (&head)[2]) noexcept
    {
        // A character that straddles the sixteenth byte is folded whole, so look at one more.
        const std::size_t looked = std::min(length, HeadBytes + 1);
        const std::size_t headLength = std::min(length, HeadBytes);
        if (std::none_of(item, item + looked, [](char c) { return (c & 0x80) != 0; })) {
            head[0] = Lowered(RawWord(item, std::min<std::size_t>(headLength, 8)));
            head[1] = headLength > 8 ? Lowered(RawWord(item + 8, headLength - 8)) : 0;
            return;
        }
        char folded[HeadBytes] = {};
        FoldedBytes bytes(std::string_view(item, length));
        for (std::size_t k = 0; k < headLength; ++k)
            folded[k] = static_cast<char>(bytes.Next());
        head[0] = RawWord(folded, 8);
        head[1] = RawWord(folded + 8, 8);
    }

    /// Whether item a comes before item b, whose folded texts agree before `at`: compared from
    /// the character that holds byte `at`, which begins at the same place in both.
    static bool FoldedLess(std::string_view a, std::string_view b, std::size_t at) noexcept
    {
        // Folded characters are at most two bytes long and keep their length, so the equal
        // folded prefixes end on the same boundaries in both items.
        const std::size_t from =
            at > 0 && detail::IsTwoByteLead(static_cast<unsigned char>(a[at - 1])) ? at - 1 : at;
        return CompareFoldedFrom(a, b, from) < 0;
    }

    SongItems& items_;
    std::string& texts_;
    std::vector<Entry>& entries_;
};

static_assert(std::random_access_iterator<SongItems::Iterator>);

std::string SongListItem(const Song& song, int number, SortOrder order)
{
    std::string item;
    item.reserve(FirstPartWidth + 8);
    AppendItem(item, song, number, order);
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
    if (choice->kind == Choice::Kind::All)
        sorter.Reserve(catalogue.songs.size());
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
