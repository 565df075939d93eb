#include "catalogue/SongList.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <optional>

#include "catalogue/Formats.h"
#include "catalogue/Genres.h"
#include "catalogue/TextOrder.h"
#include "catalogue/Utf8Text.h"

namespace reduduz {

namespace {

constexpr std::size_t FirstPartWidth = 63;

/// The songs one selector chooses and the start of the caption that names them.
struct Choice {
    enum class Kind { All, Genre, Group };
    Kind kind = Kind::All;
    int genre = 0;                         ///< Kind::Genre: the genre index
    const std::string* members = nullptr;  ///< Kind::Group: the membership string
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
            return song.genreCode < GenreCount && song.genreCode < members->size() &&
                   (*members)[song.genreCode] == 'O';
        }
        return false;
    }
};

std::optional<Choice> ChoiceOf(ListSelector selector, const SongListSources& sources)
{
    if (selector == 1)
        return Choice{Choice::Kind::All, 0, nullptr, "all songs"};
    if (selector >= 10 && selector <= 157) {
        const int genre = TrailingNumber(GenreList().at(static_cast<std::size_t>(selector - 10)));
        return Choice{Choice::Kind::Genre, genre, nullptr,
                      std::string("only ") + GenreNames().at(static_cast<std::size_t>(genre))};
    }
    if (selector >= 200) {
        const int k = sources.groupList.GroupAt(selector - 200);
        if (k < 1 || k > sources.groups.GroupCount() ||
            sources.groups.members.size() < static_cast<std::size_t>(k))
            return std::nullopt;  // no group at that position
        const auto index = static_cast<std::size_t>(k - 1);
        return Choice{Choice::Kind::Group, 0, &sources.groups.members[index],
                      "group " + sources.groups.names[index]};
    }
    return std::nullopt;
}

/// Writes the item of song `number` into out, which is emptied first. Returns the length in
/// bytes of its text, the part before the padding and the number.
std::size_t WriteItem(std::string& out, const Song& song, int number, SortOrder order)
{
    const bool titleFirst = order == SortByTitle;
    const std::string& first = titleFirst ? song.title : song.artist;
    const std::string& second = titleFirst ? song.artist : song.title;

    const std::size_t characters = CharacterCount(first) + 3 + CharacterCount(second);
    const std::size_t padding = characters < FirstPartWidth ? FirstPartWidth - characters : 0;
    out.clear();
    out.reserve(first.size() + 3 + second.size() + padding + 5);  // reuses a rebuilt item's room
    out.append(first).append(" - ").append(second);
    if (characters > FirstPartWidth)
        out.resize(PrefixBytes(out, FirstPartWidth));
    const std::size_t textBytes = out.size();
    out.append(padding, ' ');
    out += FormatFiveDigits(number);
    return textBytes;
}

/// The chosen songs' items, sorted once in the list order.
///
/// Comparing whole 68-character items case by case is the costly part of a build, so each
/// item is lowered once into one shared buffer, and the sort moves small entries that hold
/// the first eight lowered bytes as a number: most comparisons end there, the rest compare
/// the buffer with memcmp. Plain byte order of the lowered items is the order of
/// CompareIgnoringCase. The strings of the previous list are written over rather than freed
/// and allocated again, which matters as much as the comparisons when the list is rebuilt.
class ItemSorter {
public:
    ItemSorter(std::vector<std::string> previousItems, std::size_t expected)
        : items_(std::move(previousItems))
    {
        entries_.reserve(expected);
        lowered_.reserve(expected * (FirstPartWidth + 8));
    }

    void Add(const Song& song, int number, SortOrder order)
    {
        const std::size_t index = entries_.size();
        if (index == items_.size())
            items_.emplace_back();
        std::string& item = items_[index];
        const std::size_t textBytes = WriteItem(item, song, number, order);

        // Only the text can hold capitals; the padding and the digits are copied as they are.
        const std::size_t offset = lowered_.size();
        lowered_.append(item);
        char* lowered = lowered_.data() + offset;
        for (std::size_t b = 0; b < textBytes; ++b) {
            const char c = lowered[b];
            if (c >= 'A' && c <= 'Z')
                lowered[b] = static_cast<char>(c + ('a' - 'A'));
        }
        std::uint64_t head = 0;
        for (std::size_t b = 0; b < 8; ++b)
            head = (head << 8) | (b < item.size() ? static_cast<unsigned char>(lowered[b]) : 0U);
        entries_.push_back({head, offset, static_cast<std::uint32_t>(item.size()),
                            static_cast<std::uint32_t>(index)});
    }

    /// The items in ascending order. No two lowered items are equal, as each ends in its own
    /// song number, so no tie breaker is needed.
    [[nodiscard]] std::vector<std::string> Sorted()
    {
        const char* text = lowered_.data();
        std::sort(entries_.begin(), entries_.end(), [text](const Entry& a, const Entry& b) {
            if (a.head != b.head)
                return a.head < b.head;
            // Equal heads: both items are at least 8 bytes long, or equal and shorter.
            const std::size_t common = std::min(a.length, b.length);
            if (common > 8) {
                const int order = std::memcmp(text + a.offset + 8, text + b.offset + 8, common - 8);
                if (order != 0)
                    return order < 0;
            }
            return a.length < b.length;
        });
        std::vector<std::string> sorted;
        sorted.reserve(entries_.size());
        for (const Entry& entry : entries_)
            sorted.push_back(std::move(items_[entry.index]));
        return sorted;
    }

private:
    struct Entry {
        std::uint64_t head;    ///< first eight lowered bytes, the first in the highest byte
        std::size_t offset;    ///< of the lowered item in lowered_
        std::uint32_t length;  ///< in bytes
        std::uint32_t index;   ///< into items_
    };
    std::vector<std::string> items_;
    std::vector<Entry> entries_;
    std::string lowered_;
};

}  // namespace

std::string SongListItem(const Song& song, int number, SortOrder order)
{
    std::string item;
    WriteItem(item, song, number, order);
    return item;
}

void BuildSongList(SongList& list, ListSelector selector, SortOrder order,
                   const SongListSources& sources, const std::function<void()>& afterEachSong)
{
    const SongCatalogue& catalogue = sources.catalogue;
    // The list is empty from here until it is complete.
    std::vector<std::string> previousItems = std::move(list.items);
    list.items.clear();
    list.songCount = catalogue.SongCount();

    if (order != SortByArtist && order != SortByTitle)
        return;
    const std::optional<Choice> choice = ChoiceOf(selector, sources);
    if (!choice)
        return;

    // One pass in song-number order, then one sort: the order of a sorted list that had the
    // items added one by one.
    ItemSorter sorter(std::move(previousItems),
                      choice->kind == Choice::Kind::All ? catalogue.songs.size() : 0);
    for (int i = 1; i <= catalogue.SongCount(); ++i) {
        const Song& song = catalogue.songs[static_cast<std::size_t>(i - 1)];
        if (choice->Selects(song))
            sorter.Add(song, i, order);
        if (afterEachSong)
            afterEachSong();
    }
    list.items = sorter.Sorted();
    list.caption = choice->captionStart +
                   (order == SortByArtist ? ", sorted by artist" : ", sorted by title");
}

}  // namespace reduduz
