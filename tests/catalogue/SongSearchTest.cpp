#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Utf8.h"
#include "catalogue/NameOrder.h"
#include "catalogue/SongSearch.h"

namespace reduduz {
namespace {

SongCatalogue CatalogueOf(const std::vector<std::pair<std::string, std::string>>& tags)
{
    SongCatalogue catalogue;
    for (const auto& [artist, title] : tags) {
        Song song;
        song.artist = artist;
        song.title = title;
        catalogue.songs.push_back(song);
    }
    return catalogue;
}

TEST(SongSearch, FindsSongsWhoseArtistOrTitleHoldEveryWord)
{
    const SongCatalogue catalogue = CatalogueOf({
        {"Die \xC3\x84rzte", "Schrei nach Liebe"},      // 1: Ärzte
        {"The Beatles", "Yesterday"},                    // 2
        {"a-ha", "Take On Me"},                          // 3
        {"Bj\xC3\xB6rk", "Army of Me"},                  // 4: Björk
        {"Blink-182", "All the Small Things"},           // 5
        {"Stra\xC3\x9F" "e", "Don\xE2\x80\x99t Stop"},  // 6: Straße, Don’t (U+2019)
        {"\xC3\x89" "DITH PIAF", "La Vie en rose"},      // 7: ÉDITH
        {"Sigur R\xC3\xB3s", "Hopp\xC3\xADpolla"},       // 8: Rós, Hoppípolla
        {"Motorhead", "Ace of Spades"},                  // 9
        {"\xC3\x98rjan", "\xC3\x86on"},                  // 10: Ørjan, Æon
    });
    const SearchIndex index = SearchIndex::Build(catalogue);
    struct Case {
        const char* typed;
        std::vector<int> songs;
    };
    const std::vector<Case> cases{
        {"arz", {1}},
        {"\xC3\x84RZTE", {1}},            // ÄRZTE
        {"beat", {2}},
        {"BEATLES yesterday", {2}},       // one word in the artist, one in the title
        {"yesterday   beatles", {2}},     // any order, any blanks
        {"beatles tomorrow", {}},         // every word must be there
        {"aha", {3}},                     // the hyphen is ignored, as the list ignores it
        {"a-ha", {3}},
        {"bjork", {4}},
        {"BJ\xC3\x96RK", {4}},            // BJÖRK
        {"182", {5}},                     // digits match digits
        {"blink182", {5}},
        {"strasse", {6}},                 // ß sorts as ss
        {"dont", {6}},                    // the apostrophe is ignored
        {"don't", {6}},
        {"edith", {7}},
        {"\xC3\xA9" "dith", {7}},         // édith
        {"hoppipolla", {8}},
        {"r\xC3\xB3s hopp", {8}},
        {"ros", {7, 8}},                  // "rose" holds it too
        {"me", {3, 4}},
        {"of me", {4}},
        {"orjan", {10}},                  // Ø sorts with O
        {"aeon", {10}},                   // Æ as AE
        {"eof", {}},                      // no match across the end of the artist ("Army of")
        {"heaa", {}},                     // nor between artist and title
        {"spades motor", {9}},
        {"x", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(index.Matching(ParseSearch(c.typed)), c.songs) << c.typed;
}

TEST(SongSearch, NoWordsSearchesNothingAndEverySongIsShown)
{
    const SongCatalogue catalogue = CatalogueOf({{"A", "B"}, {"C", "D"}});
    for (const char* typed : {"", "   ", "\t", "-", "' -"}) {
        const SearchWords words = ParseSearch(typed);
        EXPECT_TRUE(words.empty()) << '"' << typed << '"';
        EXPECT_EQ(SearchIndex::Build(catalogue).Matching(words), (std::vector<int>{1, 2})) << typed;
    }
}

TEST(SongSearch, ParsesWordsAtBlanksAndFoldsThem)
{
    struct Case {
        const char* typed;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases{
        {"Die \xC3\x84rzte", {"die", "arzte"}},
        {"  a\tb\nc  ", {"a", "b", "c"}},
        {"x\xC2\xA0y", {"x", "y"}},                // a non-breaking space is a blank
        {"\xFF" "abc", {"\xEF\xBF\xBD" "abc"}},    // a byte that is not UTF-8 becomes U+FFFD
        {"ABC\x1F" "DEF", {"abc", "def"}},         // our separator never reaches a word
        {"\xEF\xBC\xA1", {"a"}},                   // a full-width A
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseSearch(c.typed).words, c.words) << c.typed;
}

// The folded form keeps together what the list's order keeps together at its first level,
// and never what it keeps apart: checked for every letter of the Latin blocks.
TEST(SongSearch, FoldingAgreesWithTheNameOrder)
{
    for (char32_t c = 0xC0; c < 0x250; ++c) {
        std::string letter;
        AppendUtf8(letter, c);
        std::string folded;
        AppendSearchFold(letter, folded);
        EXPECT_EQ(CompareBaseLetters(letter, folded), 0) << std::hex << static_cast<unsigned>(c) << " " << folded;
    }
}

TEST(SongSearch, IndexOverChosenSongsKeepsTheirOrder)
{
    const SongCatalogue catalogue = CatalogueOf({{"Abba", "x"}, {"Abba", "y"}, {"Queen", "x"}, {"Abba", "z"}});
    const std::vector<int> order{4, 2, 3, 99, 0};  // numbers outside the catalogue are left out
    const SearchIndex index = SearchIndex::Build(catalogue, order);
    EXPECT_EQ(index.size(), 3U);
    EXPECT_EQ(index.Matching(ParseSearch("abba")), (std::vector<int>{4, 2}));
    EXPECT_EQ(index.MatchingPositions(ParseSearch("abba")), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(index.Matching({}), (std::vector<int>{4, 2, 3}));
}

TEST(SongSearch, HundredThousandSongs)
{
    SongCatalogue catalogue;
    for (int i = 0; i < 100'000; ++i) {
        Song song;
        song.artist = "Artist " + std::to_string(i % 997);
        song.title = (i % 2 == 0 ? "Caf\xC3\xA9 " : "Tea ") + std::to_string(i);
        catalogue.songs.push_back(song);
    }
    const SearchIndex index = SearchIndex::Build(catalogue);
    EXPECT_EQ(index.Matching(ParseSearch("cafe")).size(), 50'000U);
    // Artist 996 holds songs 997, 1994, ...; the odd ones (tea) and titles with 996 in them.
    std::size_t expected = 0;
    for (int i = 0; i < 100'000; ++i) {
        const bool hasNumber = i % 997 == 996 || std::to_string(i).find("996") != std::string::npos;
        expected += (i % 2 == 1 && hasNumber) ? 1 : 0;
    }
    EXPECT_EQ(index.Matching(ParseSearch("artist 996 tea")).size(), expected);
    EXPECT_EQ(index.Matching(ParseSearch("99999")), (std::vector<int>{100'000}));
}

}  // namespace
}  // namespace reduduz
