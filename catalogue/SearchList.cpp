/*
 * Turns typed text into a song list from a cache kept per sort order: PreparedFor builds the
 * all-songs list and a search index over its items once, and Build then copies only the items at
 * the index's matching positions. The cache is reused while the catalogue's song count matches;
 * Forget marks both orders stale.
 */
#include "catalogue/SearchList.h"

#include <cassert>
#include <utility>
#include <vector>

#include "catalogue/Formats.h"

namespace reduduz {

namespace {

std::string_view WithoutOuterBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    // Since a non-blank character exists, find_last_not_of cannot fail; for "  beat\t" first is 2
    // and last is 5, giving the 4 characters "beat".
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string SearchCaption(std::string_view typed, SortOrder order)
{
    return "search \"" + std::string(WithoutOuterBlanks(typed)) + "\"" +
           (order == SortByTitle ? ", sorted by title" : ", sorted by artist");
}

void SearchList::Forget() noexcept
{
    for (Prepared& prepared : prepared_)
        prepared.ready = false;
}

SearchList::Prepared& SearchList::PreparedFor(SongList& list, SortOrder order, const SongListSources& sources)
{
    Prepared& prepared = prepared_[order == SortByTitle ? 1 : 0];
    // Only the song count is compared, so a catalogue change that keeps the count needs Forget
    // first.
    if (prepared.ready && prepared.all.songCount == sources.catalogue.SongCount())
        return prepared;
    // The list's own sort keys serve this build too: most are made already.
    std::swap(prepared.all.scratch, list.scratch);
    BuildSongList(prepared.all, 1, order, sources);
    std::swap(prepared.all.scratch, list.scratch);
    std::vector<int> numbers;
    numbers.reserve(prepared.all.items.size());
    // The index gets each item's trailing number in item order, so its positions line up with the
    // list items.
    for (const std::string_view item : prepared.all.items)
        numbers.push_back(TrailingNumber(item));
    prepared.index = SearchIndex::Build(sources.catalogue, numbers);
    assert(prepared.index.size() == prepared.all.items.size());  // positions are list items
    prepared.ready = true;
    return prepared;
}

void SearchList::Prepare(SongList& list, SortOrder order, const SongListSources& sources)
{
    if (order == SortByArtist || order == SortByTitle)
        static_cast<void>(PreparedFor(list, order, sources));
}

void SearchList::Build(SongList& list, std::string_view typed, SortOrder order, const SongListSources& sources)
{
    // Orders other than artist and title select nothing: the items are emptied and the caption is
    // kept.
    if (order != SortByArtist && order != SortByTitle) {
        list.items = SongItems{};
        list.songCount = sources.catalogue.SongCount();
        return;
    }
    const Prepared& prepared = PreparedFor(list, order, sources);
    const std::vector<std::uint32_t> found = prepared.index.MatchingPositions(ParseSearch(typed));
    PickSongItems(list.items, prepared.all.items, found);
    list.caption = SearchCaption(typed, order);
    list.songCount = sources.catalogue.SongCount();
}

}  // namespace reduduz
