// Time of building the "all songs, sorted by artist" list against a plain std::sort of the
// same item strings, measured in the same run. Prints the ratio as its last line.
//
//   build/bench/songlist            30,000 songs for the ratio, 96,000 for the growth
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/Utf8.h"
#include "catalogue/SongList.h"

namespace {

using reduduz::SongCatalogue;

/// Artists drawn with a heavy head (a few artists own many songs, as in a real collection),
/// titles of one to four words, mixed case, cut to the 30 characters of an ID3v1 field. Some
/// syllables and words carry accented letters of Windows-1252 (as UTF-8), in capitals and small
/// letters, so that the list's case folding beyond ASCII is part of what is timed.
SongCatalogue MakeCatalogue(int songCount, unsigned seed)
{
    static const std::vector<std::string> syllables = {
        "ka", "lo", "mi", "ra", "te", "zu", "an", "el", "or", "is", "ben", "dor", "fal", "gri",
        "hen", "jon", "kel", "mar", "nor", "pet", "qui", "ros", "sam", "tor", "vin", "wes",
        "\xC3\xA9l", "\xC3\x89l", "m\xC3\xBC", "M\xC3\x9C", "\xC5\xA1o", "\xC3\xB8r"};
    static const std::vector<std::string> words = {
        "Love", "night", "Blue", "dancing", "Heart", "the", "of", "Rain", "fire", "Summer",
        "Girl", "road", "Home", "Dream", "time", "Light", "in", "my", "You", "Forever", "Baby",
        "City", "wild", "Moon", "Song", "Sweet", "Again", "Tonight", "Angel", "River",
        "\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", "\xC3\x9C" "ber", "\xC3\xBC" "ber", "\xC5\x92uvre",
        "Ni\xC3\xB1" "a"};
    std::mt19937 random(seed);
    const auto pick = [&random](const std::vector<std::string>& from) -> const std::string& {
        return from[random() % from.size()];
    };
    const auto cut = [](std::string s) {
        s.resize(reduduz::PrefixBytes(s, 30));  // 30 characters, as a tag field holds
        return s;
    };

    std::vector<std::string> artists;
    const int artistCount = std::max(1, songCount / 12);
    for (int a = 0; a < artistCount; ++a) {
        std::string name = (random() % 5 == 0) ? "The " : "";
        const int parts = 2 + static_cast<int>(random() % 3);
        for (int p = 0; p < parts; ++p)
            name += pick(syllables);
        name[name.size() > 4 && name.starts_with("The ") ? 4 : 0] &= ~0x20;  // capital
        if (random() % 3 == 0)
            name += " " + pick(words);
        artists.push_back(cut(name));
    }
    // Squaring a uniform draw favours the first artists: many songs share an artist.
    std::uniform_real_distribution<double> unit(0.0, 1.0);

    SongCatalogue catalogue;
    catalogue.songs.reserve(static_cast<std::size_t>(songCount));
    for (int i = 0; i < songCount; ++i) {
        const double u = unit(random);
        reduduz::Song song;
        song.artist = artists[static_cast<std::size_t>(u * u * artistCount) % artists.size()];
        const int titleWords = 1 + static_cast<int>(random() % 4);
        for (int w = 0; w < titleWords; ++w)
            song.title += (w ? " " : "") + pick(words);
        song.title = cut(song.title);
        song.genreCode = static_cast<std::uint8_t>(random() % 148);
        catalogue.songs.push_back(std::move(song));
    }
    return catalogue;
}

/// CPU time of this thread in milliseconds: on a machine shared with other work the wall
/// clock would count their time too.
double ThreadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

struct Timing {
    double build;       ///< BuildSongList of all songs, sorted by artist, into the screen's
                        ///< list, which holds the previous build: the common case, in ms
    double firstBuild;  ///< the same into a new list (the start-up's build), in ms
    double reference;   ///< std::sort of the same items with std::string operator<, in ms
};

/// Medians over `runs` rounds; each round times a rebuild, a first build and a reference
/// sort, so that all three see the same load of the machine.
Timing Measure(int songCount, int runs)
{
    const SongCatalogue catalogue = MakeCatalogue(songCount, 7);
    const reduduz::GenreGroups groups;
    const reduduz::GroupList groupList;
    const reduduz::SongListSources sources{catalogue, groups, groupList};

    std::vector<std::string> items;
    for (int i = 1; i <= songCount; ++i)
        items.push_back(reduduz::SongListItem(catalogue.song(i), i, reduduz::SortByArtist));

    // One build beforehand: the screen rebuilds a list that already exists.
    reduduz::SongList list;
    reduduz::BuildSongList(list, 1, reduduz::SortByArtist, sources);

    std::vector<double> buildTimes;
    std::vector<double> firstBuildTimes;
    std::vector<double> sortTimes;
    for (int r = 0; r < runs; ++r) {
        double start = ThreadMilliseconds();
        reduduz::BuildSongList(list, 1, reduduz::SortByArtist, sources);
        benchmark::DoNotOptimize(list.items.front());
        buildTimes.push_back(ThreadMilliseconds() - start);

        {
            reduduz::SongList fresh;
            start = ThreadMilliseconds();
            reduduz::BuildSongList(fresh, 1, reduduz::SortByArtist, sources);
            benchmark::DoNotOptimize(fresh.items.front());
            firstBuildTimes.push_back(ThreadMilliseconds() - start);
        }

        std::vector<std::string> copy = items;  // made outside the clock
        start = ThreadMilliseconds();
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
        sortTimes.push_back(ThreadMilliseconds() - start);
    }
    return {Median(buildTimes), Median(firstBuildTimes), Median(sortTimes)};
}

}  // namespace

int main()
{
    // 96,000 rather than 120,000: song numbers have five digits, so a catalogue stops at
    // 99,999 songs.
    constexpr int small = 30'000;
    constexpr int large = 96'000;
    const Timing atSmall = Measure(small, 31);
    const Timing atLarge = Measure(large, 11);

    for (const auto& [songs, timing] : {std::pair{small, atSmall}, std::pair{large, atLarge}})
        std::printf("%6d songs: BuildSongList %7.2f ms (into a new list %7.2f ms), "
                    "std::sort of the items %7.2f ms\n",
                    songs, timing.build, timing.firstBuild, timing.reference);
    std::printf("growth for %.1fx the songs: BuildSongList %.2fx, std::sort %.2fx "
                "(n log n %.2fx, quadratic %.1fx)\n",
                double(large) / small, atLarge.build / atSmall.build,
                atLarge.reference / atSmall.reference,
                double(large) / small * std::log(double(large)) / std::log(double(small)),
                double(large) * large / (double(small) * small));
    std::printf("first build into a new list: ratio %.2f\n", atSmall.firstBuild / atSmall.reference);
    std::printf("ratio %.2f\n", atSmall.build / atSmall.reference);
    return 0;
}
