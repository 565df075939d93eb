// The median of the even-loudness gains of the songs measured so far: the gain a song starts
// with while its own measurement is not known yet. In a library of similar music it is a far
// better guess than 0 dB, which plays a loud master some 10 dB too loud.
//
// Kept up to date as gains come and go (O(log n) each), so that asking for it costs nothing:
// the window thread asks at every song start, and the cache holds tens of thousands of songs.
// Not thread-safe: the owner guards it.
#pragma once

#include <cstddef>
#include <set>

namespace reduduz::loudness {

class GainMedian {
public:
    /// Counts one more song with this gain (hundredths of a decibel).
    void Add(int gain);
    /// Forgets one song with this gain; a gain never added is ignored.
    void Remove(int gain);
    /// The median gain, the mean of the two middle ones (rounded towards zero) for an even
    /// count; 0 when no song is counted.
    [[nodiscard]] int Median() const noexcept;
    [[nodiscard]] std::size_t Size() const noexcept { return lower_.size() + upper_.size(); }

private:
    void Balance();

    // The lower half, which holds the middle one when the count is odd, and the upper half.
    std::multiset<int> lower_;
    std::multiset<int> upper_;
};

}  // namespace reduduz::loudness
