// The typed search: any bytes are split and folded without fault, no word is empty or holds a
// blank, and a song whose artist is exactly the typed text is always found by it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/SongSearch.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using reduduz::fuzz::Check;
    const std::string_view typed(reinterpret_cast<const char*>(data), size);
    const reduduz::SearchWords words = reduduz::ParseSearch(typed);
    for (const std::string& word : words.words) {
        Check(!word.empty(), "no word is empty");
        Check(word.find_first_of(std::string_view("\t\n\r\x1F\0", 5)) == std::string::npos, "no word holds a blank");
    }
    reduduz::SongCatalogue catalogue;
    reduduz::Song song;
    song.artist = std::string(typed);
    song.title = "x";
    catalogue.songs.push_back(song);
    reduduz::Song other;
    other.title = "y";
    catalogue.songs.push_back(other);
    const std::vector<int> found = reduduz::SearchIndex::Build(catalogue).Matching(words);
    Check(!found.empty() && found.front() == 1, "a song is found by its own artist");
    return 0;
}
