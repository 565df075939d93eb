// A search as a choice of the song list: the matching songs in the very order the all-songs
// list gives them, the caption naming the search, and the counts. Which songs match is the
// matching rule's own table (SongSearchTest.cpp); here the list made of them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/Formats.h"
#include "catalogue/SearchList.h"

namespace reduduz {
namespace {

class SearchListTest : public ::testing::Test {
protected:
    void Add(std::string artist, std::string title)
    {
        Song song;
        song.artist = std::move(artist);
        song.title = std::move(title);
        catalogue.songs.push_back(std::move(song));
    }

    /// The all-songs list under `order` with only the songs the matching rule finds: what a
    /// search must show, made the slow way.
    std::vector<std::string> Expected(std::string_view typed, SortOrder order) const
    {
        SongList all;
        BuildSongList(all, 1, order, Sources());
        const std::vector<int> found = SearchIndex::Build(catalogue).Matching(ParseSearch(typed));
        const std::set<int> matching(found.begin(), found.end());
        std::vector<std::string> items;
        for (const std::string_view item : all.items) {
            if (matching.contains(TrailingNumber(item)))
                items.emplace_back(item);
        }
        return items;
    }

    static std::vector<std::string> ItemsOf(const SongList& list)
    {
        return std::vector<std::string>(list.items.begin(), list.items.end());
    }

    SongListSources Sources() const { return {catalogue, groups, groupList}; }

    SongCatalogue catalogue;
    GenreGroups groups;
    GroupList groupList;
};

TEST_F(SearchListTest, MatchingSongsInTheListsOrderUnderEitherSort)
{
    Add("The Beatles", "Yesterday");                  // 1
    Add("Die \xC3\x84rzte", "Schrei nach Liebe");     // 2: Ärzte
    Add("Beat Happening", "Indian Summer");           // 3
    Add("abba", "Waterloo");                          // 4
    Add("Zebra", "Beat It");                          // 5
    Add("The Beatles", "Help!");                      // 6
    Add("Blink-182", "Adam's Song");                  // 7
    Add("\xC3\x89" "tienne", "Beat 2000");            // 8: Étienne
    SearchList search;
    SongList list;
    struct Case {
        const char* typed;
        std::size_t count;
    };
    const Case cases[] = {
        {"beat", 5}, {"BEAT", 5}, {"arz", 1}, {"a", 8}, {"182", 1}, {"2000 beat", 1},
        {"  the   beatles ", 2}, {"xyz", 0}, {"e", 7}, {"", 8},
    };
    for (const SortOrder order : {SortByArtist, SortByTitle}) {
        for (const Case& c : cases) {
            search.Build(list, c.typed, order, Sources());
            EXPECT_EQ(ItemsOf(list), Expected(c.typed, order)) << c.typed << " order " << int{order};
            EXPECT_EQ(list.ShownCount(), static_cast<int>(c.count)) << c.typed;
            EXPECT_EQ(list.songCount, 8) << c.typed;
        }
    }
}

TEST_F(SearchListTest, CaptionNamesTheTypedTextAndTheOrder)
{
    Add("The Beatles", "Yesterday");
    SearchList search;
    SongList list;
    struct Case {
        const char* typed;
        SortOrder order;
        const char* caption;
    };
    const Case cases[] = {
        {"beat", SortByArtist, "search \"beat\", sorted by artist"},
        {"beat", SortByTitle, "search \"beat\", sorted by title"},
        {"  two words ", SortByArtist, "search \"two words\", sorted by artist"},
        {"nothing", SortByTitle, "search \"nothing\", sorted by title"},  // found nothing: still named
    };
    for (const Case& c : cases) {
        search.Build(list, c.typed, c.order, Sources());
        EXPECT_EQ(list.caption, c.caption);
    }
    // An order that selects nothing: an empty list under the caption it had.
    search.Build(list, "beat", 3, Sources());
    EXPECT_EQ(list.ShownCount(), 0);
    EXPECT_EQ(list.caption, "search \"nothing\", sorted by title");
}

TEST_F(SearchListTest, NothingFoundInAnEmptyCatalogue)
{
    SearchList search;
    SongList list;
    search.Build(list, "a", SortByArtist, Sources());
    EXPECT_EQ(list.ShownCount(), 0);
    EXPECT_EQ(list.songCount, 0);
}

TEST_F(SearchListTest, SongsAddedToTheCatalogueAreFoundAfterForget)
{
    Add("Alpha", "One");
    SearchList search;
    SongList list;
    search.Build(list, "alpha", SortByArtist, Sources());
    ASSERT_EQ(list.ShownCount(), 1);
    Add("Alpha", "Two");  // a new song count: what was prepared is not used
    search.Build(list, "alpha", SortByArtist, Sources());
    EXPECT_EQ(list.ShownCount(), 2);

    catalogue.songs[0].artist = "Beta";  // the same count, another text: forgotten by hand
    search.Forget();
    search.Build(list, "alpha", SortByArtist, Sources());
    EXPECT_EQ(ItemsOf(list), Expected("alpha", SortByArtist));
    EXPECT_EQ(list.ShownCount(), 1);
}

// The list's sort keys are borrowed for the all-songs build and handed back: a later build of
// the same list finds them there.
TEST_F(SearchListTest, TheListKeepsItsSortKeys)
{
    for (int i = 0; i < 50; ++i)
        Add("Artist " + std::to_string(i), "Title");
    SongList list;
    BuildSongList(list, 1, SortByArtist, Sources());
    const std::size_t keys = list.scratch.keys.size();
    ASSERT_GT(keys, 0U);
    SearchList search;
    search.Build(list, "artist 1", SortByArtist, Sources());
    EXPECT_EQ(list.scratch.keys.size(), keys);
    EXPECT_EQ(list.ShownCount(), 14);  // 1, 10 .. 19, 21, 31, 41
}

}  // namespace
}  // namespace reduduz
