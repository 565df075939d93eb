#include "loudness/GainMedian.h"

#include <iterator>

namespace reduduz::loudness {

void GainMedian::Add(int gain)
{
    if (lower_.empty() || gain <= *lower_.rbegin()) {
        lower_.insert(gain);
    } else {
        upper_.insert(gain);
    }
    Balance();
}

void GainMedian::Remove(int gain)
{
    if (const auto found = lower_.find(gain); found != lower_.end()) {
        lower_.erase(found);
    } else if (const auto above = upper_.find(gain); above != upper_.end()) {
        upper_.erase(above);
    } else {
        return;
    }
    Balance();
}

int GainMedian::Median() const noexcept
{
    if (lower_.empty()) {
        return 0;
    }
    const int middle = *lower_.rbegin();
    if (lower_.size() > upper_.size()) {
        return middle;
    }
    // In 64 bits: two gains near the ends of int would overflow their sum.
    return static_cast<int>((static_cast<long long>(middle) + *upper_.begin()) / 2);
}

void GainMedian::Balance()
{
    // lower_ holds as many as upper_, or one more.
    if (lower_.size() > upper_.size() + 1) {
        const auto last = std::prev(lower_.end());
        upper_.insert(*last);
        lower_.erase(last);
    } else if (upper_.size() > lower_.size()) {
        const auto first = upper_.begin();
        lower_.insert(*first);
        upper_.erase(first);
    }
}

}  // namespace reduduz::loudness
