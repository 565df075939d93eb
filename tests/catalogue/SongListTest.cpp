#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/Utf8.h"
#include "catalogue/Formats.h"
#include "catalogue/NameOrder.h"
#include "catalogue/SongList.h"

namespace reduduz {
namespace {

struct SongTag {
    std::string artist;
    std::string title;
    std::uint8_t genre = 255;
};

SongCatalogue CatalogueOf(const std::vector<SongTag>& tags)
{
    SongCatalogue catalogue;
    for (const SongTag& tag : tags) {
        Song song;
        song.artist = tag.artist;
        song.title = tag.title;
        song.genreCode = tag.genre;
        catalogue.songs.push_back(song);
    }
    return catalogue;
}

std::vector<int> SongNumbers(const SongList& list)
{
    std::vector<int> numbers;
    for (const std::string_view item : list.items)
        numbers.push_back(TrailingNumber(item));
    return numbers;
}

std::vector<std::string> ItemsOf(const SongList& list)
{
    return std::vector<std::string>(list.items.begin(), list.items.end());
}

TEST(SongListItem, FirstPartPaddedToSixtyThreeCharactersThenNumber)
{
    struct Case {
        const char* what;
        SongTag tag;
        int number;
        SortOrder order;
        std::string item;
    };
    const std::string a30(30, 'A');
    const std::string t30(30, 't');
    const std::string umlaut30 = [] {
        std::string s;
        for (int i = 0; i < 30; ++i)
            s += "\xC3\xBC";
        return s;
    }();
    const Case cases[] = {
        {"artist first", {"Abcde", "Fghijklm", 0}, 42, SortByArtist,
         "Abcde - Fghijklm" + std::string(47, ' ') + "00042"},
        {"title first", {"Abcde", "Fghijklm", 0}, 42, SortByTitle,
         "Fghijklm - Abcde" + std::string(47, ' ') + "00042"},
        {"30 and 30 characters fill the first part", {a30, t30, 0}, 12345, SortByArtist,
         a30 + " - " + t30 + "12345"},
        {"empty tags", {"", "", 0}, 7, SortByArtist, " - " + std::string(60, ' ') + "00007"},
        {"UTF-8 padded by characters", {"M\xC3\xB6tley Cr\xC3\xBC" "e", "Dr. Feelgood", 0}, 3,
         SortByArtist,
         "M\xC3\xB6tley Cr\xC3\xBC" "e - Dr. Feelgood" + std::string(37, ' ') + "00003"},
        {"30 two-byte characters count as 30", {"Ab", umlaut30, 0}, 9, SortByTitle,
         umlaut30 + " - Ab" + std::string(28, ' ') + "00009"},
        {"overlong first part cut at a character", {std::string(40, 'a'), umlaut30, 0}, 1,
         SortByArtist, std::string(40, 'a') + " - " + umlaut30.substr(0, 40) + "00001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Song song{c.tag.title, c.tag.artist, c.tag.genre, "", 0, 0};
        const std::string item = SongListItem(song, c.number, c.order);
        EXPECT_EQ(item, c.item);
        EXPECT_EQ(CharacterCount(item), 68U);
        EXPECT_EQ(TrailingNumber(item), c.number);
    }
}

// Eight songs over Rock (17), Pop (13), Blues (0), A Capella (123), Vocal (28) and no genre,
// and three groups whose list order differs from their numbers.
class SongListBuild : public ::testing::Test {
protected:
    SongListBuild()
        : catalogue_(CatalogueOf({
              {"Cream", "Sunshine", 17},                  // 1
              {"abba", "Waterloo", 13},                   // 2
              {"Blind Willie", "Statesboro Blues", 0},    // 3
              {"Cream", "Sunshine", 17},                  // 4, same as 1
              {"The Singers", "Hallelujah", 123},         // 5
              {"Nobody", "Untagged genre", 255},          // 6
              {"ABBA", "Dancing Queen", 13},              // 7
              {"Vox", "Choir", 28},                       // 8
          }))
    {
        std::string rockAndPop(148, 'o');
        rockAndPop[17] = 'O';
        rockAndPop[13] = 'O';
        groups_.names = {"rock", "Party", "Everything"};
        // "Party" holds only its first position, Blues; "Everything" reaches past 255.
        groups_.members = {rockAndPop, "O", std::string(256, 'O')};
        groupList_.Build(groups_);
    }

    SongListSources Sources() const { return {catalogue_, groups_, groupList_}; }

    SongCatalogue catalogue_;
    GenreGroups groups_;
    GroupList groupList_;
};

TEST_F(SongListBuild, EachSelectorListsItsSongsInTextOrder)
{
    struct Case {
        int selector;
        SortOrder order;
        const char* caption;
        std::vector<int> numbers;
    };
    const Case cases[] = {
        {1, SortByArtist, "all songs, sorted by artist", {7, 2, 3, 1, 4, 6, 5, 8}},
        {1, SortByTitle, "all songs, sorted by title", {8, 7, 5, 3, 1, 4, 6, 2}},
        // Genre positions count in alphabetical order: position 0 is A Capella, not Blues.
        {10, SortByArtist, "only A Capella, sorted by artist", {5}},
        {11, SortByArtist, "only Acid, sorted by artist", {}},
        {27, SortByTitle, "only Blues, sorted by title", {3}},
        {127, SortByArtist, "only Rock, sorted by artist", {1, 4}},
        {157, SortByTitle, "only Vocal, sorted by title", {8}},
        // Group positions: Everything (3), Party (2), rock (1).
        {200, SortByArtist, "group Everything, sorted by artist", {7, 2, 3, 1, 4, 5, 8}},
        {201, SortByTitle, "group Party, sorted by title", {3}},
        {202, SortByTitle, "group rock, sorted by title", {7, 1, 4, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "selector " << c.selector << ", order " << int(c.order));
        SongList list;
        BuildSongList(list, 1, SortByTitle, Sources());  // stale items to be replaced
        list.caption = "previous";
        int looked = 0;
        int seenWhileBuilding = 0;
        BuildSongList(list, static_cast<ListSelector>(c.selector), c.order, Sources(), [&] {
            ++looked;
            seenWhileBuilding += list.ShownCount();
        });
        EXPECT_EQ(list.caption, c.caption);
        EXPECT_EQ(SongNumbers(list), c.numbers);
        EXPECT_EQ(list.ShownCount(), static_cast<int>(c.numbers.size()));
        EXPECT_EQ(list.songCount, 8);
        EXPECT_EQ(looked, 8);
        EXPECT_EQ(seenWhileBuilding, 0) << "items shown while the list was being built";
        for (const std::string_view item : list.items)
            EXPECT_EQ(CharacterCount(item), 68U) << item;
    }
}

TEST_F(SongListBuild, ChoicesOfNothingEmptyTheListAndKeepTheCaption)
{
    struct Case {
        int selector;
        SortOrder order;
    };
    const Case cases[] = {
        {0, SortByArtist},   {2, SortByArtist},   {9, SortByArtist},
        {158, SortByArtist}, {199, SortByTitle},  {203, SortByArtist},  // one past the groups
        {255, SortByTitle},  {1, 0},              {1, 3},
        {127, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "selector " << c.selector << ", order " << int(c.order));
        SongList list;
        BuildSongList(list, 1, SortByArtist, Sources());  // stale items to be dropped
        list.caption = "only Rock, sorted by title";
        BuildSongList(list, static_cast<ListSelector>(c.selector), c.order, Sources());
        EXPECT_TRUE(list.items.empty());
        EXPECT_EQ(list.caption, "only Rock, sorted by title");
        EXPECT_EQ(list.songCount, 8);
    }
}

// The screen rebuilds one list again and again; each build must give what a build into a
// fresh list gives, whether the list grows, shrinks or empties.
TEST_F(SongListBuild, RebuildingOneListGivesWhatAFreshListGives)
{
    std::string umlauts;
    for (int i = 0; i < 17; ++i)
        umlauts += "\xC3\xA4";
    // Song 9: an artist longer than a tag allows, cut inside the multi-byte title.
    catalogue_.songs.push_back({"Tit" + umlauts + "le", std::string(40, 'W'), 17, "", 0, 0});
    struct Step {
        int selector;
        SortOrder order;
    };
    SongList reused;
    for (const Step& step : {Step{1, SortByArtist}, Step{127, SortByArtist}, Step{1, SortByTitle},
                             Step{0, SortByTitle}, Step{202, SortByArtist}, Step{1, SortByArtist}}) {
        SCOPED_TRACE(testing::Message() << "selector " << step.selector);
        BuildSongList(reused, static_cast<ListSelector>(step.selector), step.order, Sources());
        SongList fresh;
        BuildSongList(fresh, static_cast<ListSelector>(step.selector), step.order, Sources());
        EXPECT_EQ(ItemsOf(reused), ItemsOf(fresh));
    }
    EXPECT_EQ(reused.items.back(), std::string(40, 'W') + " - Tit" + umlauts + "00009");
}

TEST(SongListBuildEmpty, EmptyCatalogueListsNothingButNamesTheChoice)
{
    const SongCatalogue catalogue;
    const GenreGroups groups;
    const GroupList groupList;
    SongList list;
    BuildSongList(list, 1, SortByArtist, {catalogue, groups, groupList});
    EXPECT_TRUE(list.items.empty());
    EXPECT_EQ(list.ShownCount(), 0);
    EXPECT_EQ(list.songCount, 0);
    EXPECT_EQ(list.caption, "all songs, sorted by artist");
    // No groups: every group selector selects nothing.
    list.caption = "kept";
    BuildSongList(list, 200, SortByArtist, {catalogue, groups, groupList});
    EXPECT_EQ(list.caption, "kept");
}

TEST(SongListBuildOrder, WholeItemComparedIgnoringCaseEqualItemsByNumber)
{
    const SongCatalogue catalogue = CatalogueOf({
        {"beatles", "Help"},                  // 1
        {"Cream", "X"},                       // 2
        {"abba", "Z"},                        // 3
        {"Abba-Band", "A"},                   // 4: '-' comes after the space of "abba - "
        {"ABBA", "z"},                        // 5: equals 3 but for case
        {"10cc", "Rubber Bullets"},           // 6: digits before letters
        {"\xC3\x89mile", "Song"},             // 7: non-ASCII after ASCII letters
        {"Cream", "X"},                       // 8 ... and 9, 10: equal items by number
        {"Cream", "X"},                       // 9
        {"Cream", "X"},                       // 10
    });
    const GenreGroups groups;
    const GroupList groupList;
    SongList list;
    BuildSongList(list, 1, SortByArtist, {catalogue, groups, groupList});
    EXPECT_EQ(SongNumbers(list), (std::vector<int>{6, 3, 5, 4, 1, 2, 8, 9, 10, 7}));
}

// Tags are Windows-1252, so accented capitals and their small letters must meet as the
// ASCII ones do, at the start of an item, inside the sixteen bytes the sort looks at first,
// and past them.
TEST(SongListBuildOrder, IgnoresTheCaseOfAccentedLetters)
{
    struct Case {
        const char* what;
        std::vector<SongTag> tags;
        std::vector<int> numbers;
    };
    const std::string sixteen = "Orchestra of the";  // an artist's first sixteen bytes
    const std::vector<Case> cases{
        {"at the start",
         {{"\xC3\x84rzte", "X"}, {"\xC3\x89mile", "X"}, {"\xC3\xA4rzte", "X"}, {"\xC3\xA9lan", "X"}},
         {3, 1, 4, 2}},  // ärzte, Ärzte (small letters first where only case differs), élan, Émile
        {"straddling the sixteenth byte",
         {{"Orchestra of th\xC3\x89", "b"}, {"Orchestra of th\xC3\xA9", "a"}},
         {2, 1}},
        {"past the first sixteen bytes",
         {{sixteen + " \xC5\xA0tar", "b"}, {sixteen + " \xC5\xA1tar", "a"}, {sixteen + " Z", "c"}},
         {2, 1, 3}},  // "štar - a", "Štar - b", then Z: Š and š with S
        {"in the title",
         {{"Ab", "\xC5\x92uvre 2"}, {"Ab", "\xC5\x93uvre 1"}, {"Ab", "\xC5\xB8"}},
         {2, 1, 3}},  // œuvre 1, Œuvre 2 (Œ as OE), Ÿ with Y
    };
    for (const Case& c : cases) {
        const SongCatalogue catalogue = CatalogueOf(c.tags);
        const GenreGroups groups;
        const GroupList groupList;
        SongList list;
        BuildSongList(list, 1, SortByArtist, {catalogue, groups, groupList});
        EXPECT_EQ(SongNumbers(list), c.numbers) << c.what;
    }
}

// Names sort where people look for them: accented and other forms of a letter with the letter
// (ß as ss, Æ as AE), case and accents deciding only between names that are otherwise equal;
// hyphens and apostrophes count for nothing, spaces and other punctuation do.
TEST(SongListBuildOrder, AccentedNamesSortWithTheirBaseLetters)
{
    struct Case {
        const char* what;
        std::vector<std::string> artists;  ///< in the order expected; they get numbers backwards
    };
    const std::vector<Case> cases{
        {"accented first letters before Z",
         {"Abba", "\xC3\x84rzte", "\xC3\x89ric", "\xC3\x98ystein", "Ozzy", "Zappa"}},  // Ärzte, Éric, Øystein
        {"sharp s as ss", {"Strasse", "Stra\xC3\x9F" "e", "Strasser", "Strauss"}},
        {"AE ligature as AE", {"Adam", "Aeon", "\xC3\x86on", "Aerzte", "Ahab"}},
        {"case and accents decide last", {"arzte", "Arzte", "\xC3\xA4rzte", "\xC3\x84rzte", "Arztin"}},
        {"hyphen and apostrophe ignored", {"Agnes", "a-ha", "Ahab", "Donna", "Don't", "Dontez"}},
        {"the space after the artist counts", {"Abba", "Abba Gold", "Abbacadabra"}},
        {"punctuation and digits before letters", {"(Hed) P.E.", "10cc", "Abba"}},
    };
    for (const Case& c : cases) {
        std::vector<SongTag> tags;
        for (auto artist = c.artists.rbegin(); artist != c.artists.rend(); ++artist)
            tags.push_back({*artist, "Song"});
        const SongCatalogue catalogue = CatalogueOf(tags);
        const GenreGroups groups;
        const GroupList groupList;
        SongList list;
        BuildSongList(list, 1, SortByArtist, {catalogue, groups, groupList});
        std::vector<std::string> artists;
        for (const int number : SongNumbers(list))
            artists.push_back(catalogue.song(number).artist);
        EXPECT_EQ(artists, c.artists) << c.what;
    }
    // Equal but for a hyphen or an apostrophe: by song number, as equal names are.
    const SongCatalogue catalogue =
        CatalogueOf({{"aha", "Take On Me"}, {"a-ha", "Take On Me"}, {"Don't", "X"}, {"Dont", "X"}, {"aha", "Take On Me"}});
    const GenreGroups groups;
    const GroupList groupList;
    SongList list;
    BuildSongList(list, 1, SortByArtist, {catalogue, groups, groupList});
    EXPECT_EQ(SongNumbers(list), (std::vector<int>{1, 2, 5, 3, 4}));
    // Not the number: "X" before "X9" whatever their numbers.
    const SongCatalogue numbered = CatalogueOf({{"X9", "a"}, {"X", "a"}});
    BuildSongList(list, 1, SortByArtist, {numbered, groups, groupList});
    EXPECT_EQ(SongNumbers(list), (std::vector<int>{2, 1}));
}

// The list must come out exactly as a sorted list that compares the items' first parts in the
// name order (asked of the collator pair by pair) and equal ones by number would hold them,
// also for mixed case, shared prefixes, repeated tags, punctuation and multi-byte text.
TEST(SongListBuildOrder, MatchesTheNameOrderOnRandomTags)
{
    std::mt19937 random(20240611);
    // Among them the neighbours of the capitals ('@', '['), UTF-8 lead bytes whose lower seven
    // bits read as a capital (0xC3) or not (0xE2), and letters whose capital is another lead
    // byte (Ÿ ÿ, Ω ω).
    const std::vector<std::string> words = {"a", "A", "ab", "AB", "Ab-", "b", "B ", "z", "Z",
                                            "\xC3\xA4", "\xC3\x84", "\xE2\x82\xAC", "_", "0",
                                            "9", "@", "[", "`",
                                            // cased two-byte letters, a lone lead byte and a
                                            // Latin-1 byte
                                            "\xC3\x89", "\xC3\xA9", "\xC5\xB8", "\xC3\xBF",
                                            "\xC5\xA0", "\xC5\xA1", "\xCE\xA9", "\xCF\x89",
                                            "\xC3", "\xE9"};
    const auto text = [&] {
        std::string s;
        const int n = static_cast<int>(random() % 4);
        for (int i = 0; i < n; ++i)
            s += words[random() % words.size()];
        return s;
    };
    std::vector<SongTag> tags;
    for (int i = 0; i < 3000; ++i)
        tags.push_back({text(), text(), static_cast<std::uint8_t>(random() % 3)});
    const SongCatalogue catalogue = CatalogueOf(tags);
    const GenreGroups groups;
    const GroupList groupList;

    for (const SortOrder order : {SortByArtist, SortByTitle}) {
        std::vector<int> numbers(static_cast<std::size_t>(catalogue.SongCount()));
        std::iota(numbers.begin(), numbers.end(), 1);
        const auto firstPart = [&](int i) {
            const Song& song = catalogue.song(i);
            const std::string part = order == SortByArtist ? song.artist + " - " + song.title
                                                            : song.title + " - " + song.artist;
            return part.substr(0, PrefixBytes(part, 63));
        };
        std::stable_sort(numbers.begin(), numbers.end(),
                         [&](int a, int b) { return CompareNames(firstPart(a), firstPart(b)) < 0; });
        std::vector<std::string> expected;
        for (const int i : numbers)
            expected.push_back(SongListItem(catalogue.song(i), i, order));

        SongList list;
        BuildSongList(list, 1, order, {catalogue, groups, groupList});
        EXPECT_EQ(ItemsOf(list), expected) << "order " << int(order);
    }
}

}  // namespace
}  // namespace reduduz
