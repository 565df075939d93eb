/*
 * Counts gains in one bucket per hundredth of a decibel, so adding or removing a song is one
 * increment; the median walks the counts and is cached until they change.
 */
#include "loudness/GainMedian.h"

#include <algorithm>

namespace reduduz::loudness {

std::size_t GainMedian::Bucket(int gain) noexcept
{
    // A gain past either end joins the nearest end's bucket, e.g. -5000 counts in bucket 0 as
    // -4000.
    return static_cast<std::size_t>(std::clamp(gain, Lowest, Highest) - Lowest);
}

void GainMedian::Add(int gain)
{
    ++counts_[Bucket(gain)];
    ++size_;
    median_.reset();
}

void GainMedian::Remove(int gain) noexcept
{
    std::uint32_t& count = counts_[Bucket(gain)];
    if (count > 0) {
        --count;
        --size_;
        median_.reset();
    }
}

int GainMedian::AtRank(std::size_t rank) const noexcept
{
    std::size_t below = 0;
    for (std::size_t bucket = 0; bucket < counts_.size(); ++bucket) {
        below += counts_[bucket];
        if (rank < below) {
            return static_cast<int>(bucket) + Lowest;
        }
    }
    return Highest;  // not reached while rank < size_
}

int GainMedian::Median() const noexcept
{
    if (size_ == 0) {
        return 0;
    }
    if (!median_) {
        // With four songs, ranks 1 and 2 are averaged; with three, rank 1 is taken twice.
        median_ = (AtRank((size_ - 1) / 2) + AtRank(size_ / 2)) / 2;
    }
    return *median_;
}

}  // namespace reduduz::loudness
