// The median gain a song not yet measured starts with: right for odd and even counts, as songs
// come, are measured again and go, and kept by the cache for exactly its songs with a loudness.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "loudness/GainMedian.h"
#include "loudness/GainRule.h"
#include "loudness/LoudnessCache.h"

namespace reduduz::loudness {
namespace {

TEST(GainMedian, FollowsTheGainsAsTheyComeAndGo)
{
    struct Case {
        const char* what;
        std::vector<int> added;
        std::vector<int> removed;
        int median;
    };
    const Case cases[] = {
        {"no song: 0 dB", {}, {}, 0},
        {"one song", {-650}, {}, -650},
        {"odd count, in any order", {300, -900, -200, 1200, -450}, {}, -200},
        {"even count: the mean of the middle two", {-900, -200, 300, 1200}, {}, 50},
        {"... rounded towards zero", {-901, -200}, {}, -550},
        {"the same gain many times", {-500, -500, -500, 100}, {}, -500},
        {"a removed song no longer counts", {-900, -200, 300, 1200, 500}, {300}, 150},
        {"removing from either half", {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3}, 5},
        {"one of equal gains removed", {-500, -500, 100}, {-500}, -200},
        {"a gain never added is ignored", {-100, 100, 300}, {700}, 100},
        {"all removed: 0 dB again", {-300, 400}, {400, -300}, 0},
        {"a gain past either end counts as that end", {-9000, -9000, 2000}, {}, GainMedian::Lowest},
        {"... and moves no median between them", {-9000, -300, 100, 200, 5000}, {}, 100},
        {"... also when it goes", {-9000, -300, 100}, {-9000}, -100},
    };
    for (const Case& c : cases) {
        GainMedian median;
        for (const int gain : c.added) {
            median.Add(gain);
        }
        for (const int gain : c.removed) {
            median.Remove(gain);
        }
        EXPECT_EQ(median.Median(), c.median) << c.what;
    }
}

TEST(GainMedian, TheCacheKeepsItForItsSongsWithALoudness)
{
    const Measurement quiet{-30.0, 0.05};  // +12 dB
    const Measurement loud{-9.0, 0.9};     // -9 dB
    const Measurement middle{-20.0, 0.5};  // +2 dB
    LoudnessCache cache;
    EXPECT_EQ(cache.MedianGain(), 0);
    cache.Put("/a.mp3", {{1, 1, 1, 1}, quiet});
    cache.Put("/b.mp3", {{1, 2, 1, 1}, loud});
    cache.Put("/c.mp3", {{1, 3, 1, 1}, middle});
    EXPECT_EQ(cache.MedianGain(), EvenLoudnessGain(middle));
    // Neither a file nothing decodes from nor silence says anything of the library's level.
    cache.Put("/broken.mp3", {{1, 4, 1, 1}, std::nullopt});
    cache.Put("/silent.mp3", {{1, 5, 1, 1}, Measurement{-HUGE_VAL, 0.0}});
    EXPECT_EQ(cache.MedianGain(), EvenLoudnessGain(middle));
    // A song measured again counts once, with its new gain.
    cache.Put("/c.mp3", {{1, 3, 2, 1}, loud});
    EXPECT_EQ(cache.MedianGain(), EvenLoudnessGain(loud));
    cache.Remove("/b.mp3");
    cache.Remove("/c.mp3");
    EXPECT_EQ(cache.MedianGain(), EvenLoudnessGain(quiet));
    cache.Remove("/missing.mp3");
    EXPECT_EQ(cache.MedianGain(), EvenLoudnessGain(quiet));

    // A cache read from its file has the median of what it holds.
    cache.Put("/b.mp3", {{1, 2, 1, 1}, loud});
    cache.Put("/d.mp3", {{1, 6, 1, 1}, loud});
    std::string problem;
    const auto read = LoudnessCache::Parse(cache.Serialize(), problem);
    ASSERT_TRUE(read.has_value()) << problem;
    EXPECT_EQ(read->MedianGain(), EvenLoudnessGain(loud));
}

}  // namespace
}  // namespace reduduz::loudness
