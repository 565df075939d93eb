// search_bench [SONGS]: the time from a key of the search window to the painted list - the
// search, the new list, its first page and the repaint of the whole main window - over 100,000
// songs (or SONGS), against the reference of rebuilding the all-songs list in the same run (the
// list the screen builds for "all songs", its sort keys already made, as after the start).
//
// A guest types a few words key by key, deletes and starts again; every key is one sample.
// Prints the median and the worst key (the first apart), the first opening of the search window
// (which builds what the keys search), the reference's median, and last "ratio R" (median key / rebuild) and
// "worst ratio R" (worst key / rebuild). Runs on the offscreen platform.
#include <QApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/QtEventPump.h"
#include "platform/QtTextMeasurer.h"
#include "platform/SkinPictures.h"
#include "platform/SkinView.h"
#include "screen/MusicBox.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// Artists of made-up syllables (some with accents), a few of them owning many songs; titles
/// of one to four common words.
void FillCatalogue(reduduz::SongCatalogue& catalogue, int songs)
{
    static const std::vector<std::string> syllables = {
        "ka", "lo", "mi", "ra", "te", "zu", "an", "el", "or", "is", "ben", "dor", "fal", "gri", "hen",
        "jon", "kel", "mar", "nor", "pet", "ros", "sam", "tor", "vin", "wes", "\xC3\xA9l", "m\xC3\xBC", "\xC3\xB8r"};
    static const std::vector<std::string> words = {
        "Love", "Night", "Blue", "Dancing", "Heart", "the", "of", "Rain", "Fire", "Summer", "Girl", "Road",
        "Home", "Dream", "Time", "Light", "in", "my", "You", "Forever", "Baby", "City", "Wild", "Moon",
        "Song", "Sweet", "Again", "Tonight", "Angel", "River", "\xC3\x89t\xC3\xA9", "\xC3\x9C" "ber"};
    std::mt19937 random(7);
    const auto pick = [&random](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    std::vector<std::string> artists;
    for (int a = 0; a < std::max(1, songs / 12); ++a) {
        std::string name = random() % 5 == 0 ? "The " : "";
        for (int p = 0, parts = 2 + static_cast<int>(random() % 3); p < parts; ++p) {
            name += pick(syllables);
        }
        artists.push_back(name);
    }
    for (int i = 0; i < songs; ++i) {
        reduduz::Song song;
        const double u = std::uniform_real_distribution<double>(0, 1)(random);
        song.artist = artists[static_cast<std::size_t>(u * u * static_cast<double>(artists.size()))];
        for (int w = 0, n = 1 + static_cast<int>(random() % 4); w < n; ++w) {
            song.title += (w > 0 ? " " : "") + pick(words);
        }
        song.genreCode = static_cast<std::uint8_t>(i % 148);
        catalogue.songs.push_back(std::move(song));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int songs = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;

    using namespace reduduz;
    QtTextMeasurer measurer;
    QtEventPump pump;
    Library library;
    FillCatalogue(library.catalogue, songs);
    MusicBox box(measurer, pump, library);
    SkinPictures pictures(FindSkinFolder());
    SkinView view(box.GetScreen(), pictures);
    pump.SetView(&view);
    view.resize(1024, 768);
    SelectionList& list = box.Selection();
    // As after the start: the all-songs list, its sort keys made.
    list.RebuildSongList(1, SortByArtist);
    list.ShowSongPage(0);
    QImage target(1024, 768, QImage::Format_ARGB32_Premultiplied);
    view.render(&target);  // the skin's pictures are loaded and the fonts known, as on the screen

    // What guests type, key by key; "<" deletes the last letter, "#" clears.
    const std::vector<std::string> typing = {
        "love", "<<<<", "the night", "#", "mar", "<<", "ros", "#", "e", "#", "summer rain", "#",
        "dream", "#", "ete", "#", "zu", "#", "baby you", "#", "k", "#", "angel river",
    };
    // The search window's opening, the first of the run: it builds what the keys search.
    const auto opening = Clock::now();
    box.Search().Begin();
    const double begin = Milliseconds(Clock::now() - opening);

    std::vector<double> keys;
    std::string worstText;
    double firstKey = 0;
    std::string text;
    bool first = true;
    const int rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        for (const std::string& keysOfWord : typing) {
            for (const char key : keysOfWord) {
                if (key == '<') {
                    text.pop_back();
                } else if (key == '#') {
                    text.clear();
                } else {
                    text += key;
                }
                const auto start = Clock::now();
                box.Search().Type(text);
                view.render(&target);
                const double ms = Milliseconds(Clock::now() - start);
                if (first) {
                    firstKey = ms;
                    first = false;
                } else {
                    if (keys.empty() || ms > *std::max_element(keys.begin(), keys.end())) {
                        worstText = text;
                    }
                    keys.push_back(ms);
                }
            }
        }
        box.Search().Cancel();
        text.clear();
    }

    std::vector<double> rebuilds;
    for (int round = 0; round < 15; ++round) {
        const auto start = Clock::now();
        list.RebuildSongList(1, SortByArtist);
        rebuilds.push_back(Milliseconds(Clock::now() - start));
    }
    const double median = Median(keys);
    const double worst = *std::max_element(keys.begin(), keys.end());
    const double rebuild = Median(rebuilds);
    std::printf("%d songs, %zu keys\n", songs, keys.size() + 1);
    std::printf("key to painted list: median %.2f ms, worst %.2f ms (\"%s\")\n", median, worst, worstText.c_str());
    std::printf("first key of the run: %.2f ms\n", firstKey);
    std::printf("first opening of the search window (builds the list and index it searches): %.2f ms\n", begin);
    std::printf("all-songs list rebuild: median %.2f ms\n", rebuild);
    std::printf("worst ratio %.2f\n", worst / rebuild);
    std::printf("ratio %.2f\n", median / rebuild);
    return 0;
}
