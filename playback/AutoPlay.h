// Playing on when the queue runs out (the `Auto-Play` setting): the engine asks for a song
// picked at random from the song list in force, never one of the songs played last and never
// one that could not be played in this run. Window thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "catalogue/SongCatalogue.h"
#include "catalogue/SongList.h"

namespace reduduz {

/// The songs an automatic pick comes from: the list the selection list shows.
class AutoPlaySource {
public:
    virtual ~AutoPlaySource() = default;
    /// False while the list is being built again: no pick now, try at the next tick.
    [[nodiscard]] virtual bool Ready() const = 0;
    [[nodiscard]] virtual int Count() const = 0;
    /// Item `item` (0 .. Count() - 1): its song number and the text its line shows.
    [[nodiscard]] virtual int SongAt(int item) const = 0;
    [[nodiscard]] virtual std::string TextAt(int item) const = 0;
};

/// The text of a song's line in the list of all songs by artist: what the title and the
/// queue show for a song that did not come from the list on screen.
[[nodiscard]] std::string SongCaption(const SongCatalogue& catalogue, int song);
/// The same in the list's sort order `order` (artist or title first).
[[nodiscard]] std::string SongCaption(const SongCatalogue& catalogue, int song, SortOrder order);

/// Every song of the catalogue, item i being song i + 1: where picks come from when the
/// list in force has none to give.
class AllSongs : public AutoPlaySource {
public:
    /// The catalogue must outlive this.
    explicit AllSongs(const SongCatalogue& catalogue) : catalogue_(catalogue) {}
    [[nodiscard]] bool Ready() const override { return true; }
    [[nodiscard]] int Count() const override { return catalogue_.SongCount(); }
    [[nodiscard]] int SongAt(int item) const override { return item + 1; }
    [[nodiscard]] std::string TextAt(int item) const override { return SongCaption(catalogue_, item + 1); }

private:
    const SongCatalogue& catalogue_;
};

class AutoPlay {
public:
    /// A pick avoids the songs started last: this many, or half the list when that is less.
    static constexpr int RecentSongs = 50;

    explicit AutoPlay(std::uint32_t seed = std::random_device{}()) : random_(seed) {}

    /// Every song start, picked or chosen by a guest. A song started again moves to the
    /// newest place, so that the songs remembered are all different.
    void Started(int song);
    /// A song that could not be started or played: never picked again in this run.
    void Failed(int song);
    [[nodiscard]] bool HasFailed(int song) const { return failed_.contains(song); }

    /// The item of `source` to play next, at random among the songs allowed; nullopt when
    /// none is (an empty list, every song failed or recent).
    [[nodiscard]] std::optional<int> Pick(const AutoPlaySource& source);
    /// When Pick() has nothing: the item of `source` started longest ago among those that
    /// have not failed, so that a few good songs go round rather than the music stopping;
    /// nullopt when every song failed.
    [[nodiscard]] std::optional<int> PickLeastRecent(const AutoPlaySource& source) const;

    /// The songs started last, the oldest first (at most RecentSongs).
    [[nodiscard]] std::vector<int> Recent() const { return {recent_.begin(), recent_.end()}; }

private:
    std::mt19937 random_;
    std::deque<int> recent_;  ///< the songs started last, the newest at the back
    std::unordered_set<int> failed_;
};

}  // namespace reduduz
