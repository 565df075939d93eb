/*
 * Chooses songs to play on from a source list, avoiding recently started and failed songs, and
 * builds a song's line text for captions. Started() keeps recent_ free of duplicates, newest at
 * the back, and capped at RecentSongs. Failed() adds to a set that lasts for the run. Pick() draws
 * at random among the allowed items. PickLeastRecent() is the fallback that only skips failed
 * songs.
 */
#include "playback/AutoPlay.h"

#include <algorithm>

#include "catalogue/SongList.h"
#include "screen/SelectionList.h"

namespace reduduz {

std::string SongCaption(const SongCatalogue& catalogue, int song)
{
    return SongCaption(catalogue, song, SortByArtist);
}

std::string SongCaption(const SongCatalogue& catalogue, int song, SortOrder order)
{
    return LineText(SongListItem(catalogue.song(song), song, order));
}

void AutoPlay::Started(int song)
{
    // Erasing the old entry first keeps each song in recent_ once, so the cap counts distinct
    // songs.
    if (const auto known = std::find(recent_.begin(), recent_.end(), song); known != recent_.end()) {
        recent_.erase(known);
    }
    recent_.push_back(song);
    if (recent_.size() > static_cast<std::size_t>(RecentSongs)) {
        recent_.pop_front();
    }
}

void AutoPlay::Failed(int song)
{
    failed_.insert(song);
}

std::optional<int> AutoPlay::Pick(const AutoPlaySource& source)
{
    const int count = source.Count();
    // Only the newest entries are avoided. With 30 items and 50 remembered songs, the newest 15
    // are skipped. A list of one item avoids none, so its only song can repeat.
    const std::size_t avoided =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0) / 2), recent_.size());
    const auto recentEnd = recent_.end();
    const auto recentBegin = recentEnd - static_cast<std::ptrdiff_t>(avoided);
    std::vector<int> allowed;
    for (int item = 0; item < count; ++item) {
        const int song = source.SongAt(item);
        if (!failed_.contains(song) && std::find(recentBegin, recentEnd, song) == recentEnd) {
            allowed.push_back(item);
        }
    }
    if (allowed.empty()) {
        return std::nullopt;
    }
    std::uniform_int_distribution<std::size_t> any(0, allowed.size() - 1);
    // The value returned is an item index of the source, not a song number.
    return allowed[any(random_)];
}

std::optional<int> AutoPlay::PickLeastRecent(const AutoPlaySource& source) const
{
    std::optional<int> best;
    std::ptrdiff_t bestAge = -1;  // places from the newest start; a song never started is oldest
    for (int item = 0; item < source.Count(); ++item) {
        const int song = source.SongAt(item);
        if (failed_.contains(song)) {
            continue;
        }
        const auto at = std::find(recent_.rbegin(), recent_.rend(), song);
        // The newest start has age 0. A song never started gets the deque's size, which is older
        // than any remembered one. The strict comparison keeps the first item on ties.
        const std::ptrdiff_t age = at == recent_.rend() ? std::ssize(recent_) : at - recent_.rbegin();
        if (age > bestAge) {
            best = item;
            bestAge = age;
        }
    }
    return best;
}

}  // namespace reduduz
