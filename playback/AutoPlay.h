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

class AutoPlay {
public:
    /// A pick avoids the songs started last: this many, or half the list when that is less.
    static constexpr int RecentSongs = 50;

    explicit AutoPlay(std::uint32_t seed = std::random_device{}()) : random_(seed) {}

    /// Every song start, picked or chosen by a guest.
    void Started(int song);
    /// A song that could not be started or played: never picked again in this run.
    void Failed(int song);

    /// The item of `source` to play next, at random among the songs allowed; nullopt when
    /// none is (an empty list, every song failed or recent).
    [[nodiscard]] std::optional<int> Pick(const AutoPlaySource& source);

private:
    std::mt19937 random_;
    std::deque<int> recent_;  ///< the songs started last, the newest at the back
    std::unordered_set<int> failed_;
};

}  // namespace reduduz
