// The values of a phone's search (q, page, genre) as the URL gave them: any bytes are read
// without fault, a query that is taken has a page from 1 and a genre of an id's form, and the
// server's answer to it over a small shelf is a page of at most 50 or a refusal in words.
//
// The input is the three values one after another, each ended by a zero byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "phone/PhoneAnswers.h"
#include "phone/PhoneInput.h"

namespace {

using reduduz::fuzz::Check;

const reduduz::phone::SongShelf& Shelf()
{
    static const std::shared_ptr<const reduduz::phone::SongShelf> shelf = [] {
        reduduz::Library library;
        const char* names[][2] = {{"Die \xC3\x84rzte", "Junge"}, {"The Beatles", "Yesterday"}, {"a-ha", "Take On Me"},
                                  {"Bj\xC3\xB6rk", "Army of Me"}, {"Stra\xC3\x9F" "e", "Caf\xC3\xA9 1"}};
        for (int i = 0; i < 120; ++i) {
            reduduz::Song song;
            song.artist = names[i % 5][0];
            song.title = std::string(names[i % 5][1]) + " " + std::to_string(i);
            song.genreCode = static_cast<std::uint8_t>(i % 3 == 0 ? 17 : i % 3 == 1 ? 13 : 255);
            song.filePath = "/music/" + std::to_string(i);
            library.catalogue.songs.push_back(song);
        }
        return reduduz::phone::BuildSongShelf(library);
    }();
    return *shelf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string values[3];
    bool given[3] = {false, false, false};
    for (int v = 0; v < 3 && !rest.empty(); ++v) {
        const std::size_t end = rest.find('\0');
        values[v] = std::string(rest.substr(0, end));
        given[v] = true;
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    std::string problem;
    const auto query = reduduz::phone::ReadSongsQuery(given[0] ? values[0].c_str() : nullptr,
                                                      given[1] ? values[1].c_str() : nullptr,
                                                      given[2] ? values[2].c_str() : nullptr, problem);
    if (!query) {
        Check(!problem.empty(), "a refusal says why");
        return 0;
    }
    Check(query->page >= 1 && query->page <= reduduz::phone::MaxPage, "a page is from 1 to the last there may be");
    const reduduz::phone::Answer answer = reduduz::phone::SongsAnswer(Shelf(), *query);
    Check(answer.status == 200 || answer.status == 400, "a search is answered or refused");
    Check(answer.body.size() > 2 && answer.body.front() == '{' && answer.body.back() == '}', "the answer is an object");
    if (answer.status == 200) {
        const reduduz::phone::ShelfPage page = Shelf().Find(query->words, query->genre, query->page);
        Check(page.songs.size() <= 50, "at most 50 songs a page");
        Check(page.total >= 0 && page.total <= 120, "the total counts songs of the shelf");
    }
    return 0;
}
