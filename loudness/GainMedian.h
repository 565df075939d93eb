// The median of the even-loudness gains of the songs measured so far: the gain a song starts
// with while its own measurement is not known yet. In a library of similar music it is a far
// better guess than 0 dB, which plays a loud master some 10 dB too loud.
//
// The gains are counted per hundredth of a decibel, so that a song that comes or goes costs one
// increment: the cache of tens of thousands of songs is read at every start, and a balanced tree
// per song would double that read. The median is found by walking the counts (a few
// microseconds) only when it is asked for after they changed: at most once per song start.
// Not thread-safe: the owner guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "loudness/GainRule.h"

namespace reduduz::loudness {

class GainMedian {
public:
    /// The gains told apart, in hundredths of a decibel: from -40 dB (no song needs more) to the
    /// largest lift. A gain beyond counts as the nearest end, which moves no median that lies
    /// between them.
    static constexpr int Lowest = -4000;
    static constexpr int Highest = static_cast<int>(MaxLiftDb * 100);

    /// Counts one more song with this gain.
    void Add(int gain);
    /// Forgets one song with this gain; a gain not counted is ignored.
    void Remove(int gain) noexcept;
    /// The median gain, the mean of the two middle ones (rounded towards zero) for an even
    /// count; 0 when no song is counted.
    [[nodiscard]] int Median() const noexcept;
    [[nodiscard]] std::size_t Size() const noexcept { return size_; }

private:
    [[nodiscard]] static std::size_t Bucket(int gain) noexcept;
    /// The gain of the song at `rank` (0 is the lowest); rank < size_.
    [[nodiscard]] int AtRank(std::size_t rank) const noexcept;

    std::vector<std::uint32_t> counts_ = std::vector<std::uint32_t>(Highest - Lowest + 1);
    std::size_t size_ = 0;
    mutable std::optional<int> median_;  ///< until the counts change
};

}  // namespace reduduz::loudness
