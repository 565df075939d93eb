// The snapshot of the songs the server answers from.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "ShelfFixture.h"
#include "phone/SongShelf.h"

namespace reduduz::phone {
namespace {

using testing::LibraryOf;

// Collects the titles of a page's songs in page order, so a Find result can be compared with one
// expected list.
std::vector<std::string> Titles(const ShelfPage& page)
{
    std::vector<std::string> titles;
    for (const ShelfSong* song : page.songs)
        titles.push_back(song->title);
    return titles;
}

// The songs go in as Queen, Ärzte, abba, Zappa and must come out ordered by artist with case
// ignored, which gives abba, Ärzte, Queen, Zappa.
TEST(SongShelf, HoldsTheSongsInTheListsOrderWithOpaqueIds)
{
    Library library = LibraryOf({
        {"Queen", "Bohemian Rhapsody", 17, 355},
        {"\xC3\x84rzte", "Junge", 17, 180},  // Ärzte sorts with A
        {"abba", "Waterloo", 13, 166},
        {"Zappa", "Peaches", 255, 59},
    });
    const std::shared_ptr<const SongShelf> shelf = BuildSongShelf(library);
    ASSERT_EQ(shelf->Songs().size(), 4U);
    std::vector<std::string> artists;
    for (const ShelfSong& song : shelf->Songs())
        artists.push_back(song.artist);
    EXPECT_EQ(artists, (std::vector<std::string>{"abba", "\xC3\x84rzte", "Queen", "Zappa"}));
    // After sorting, index 2 is Queen. Its 355 seconds read as 5:55 (5 × 60 + 55), and its genre
    // code 17 gives the name Rock.
    const ShelfSong& queen = shelf->Songs()[2];
    EXPECT_EQ(queen.genre, "Rock");
    EXPECT_EQ(queen.length, "5:55");
    // Zappa's genre code 255 gives an empty genre name, and 59 seconds read as 0:59 with a zero
    // minute.
    EXPECT_EQ(shelf->Songs()[3].genre, "");
    EXPECT_EQ(shelf->Songs()[3].length, "0:59");
    std::set<std::string> ids;
    for (const ShelfSong& song : shelf->Songs()) {
        // Each id must be 16 lowercase hex characters and must lead back through SongOfId to the
        // same song. The set then checks that the four ids differ.
        EXPECT_EQ(song.id.size(), 16U);
        EXPECT_EQ(song.id.find_first_not_of("0123456789abcdef"), std::string::npos) << song.id;
        EXPECT_EQ(shelf->SongOfId(song.id), song.song) << "the id leads back to its song";
        ids.insert(song.id);
    }
    EXPECT_EQ(ids.size(), 4U);
    // Stable across a rebuild of the same library, and a rebuild after the songs changed.
    library.catalogue.songs.push_back(library.catalogue.songs[0]);
    library.catalogue.songs.back().filePath = "/elsewhere/x.mp3";
    const std::shared_ptr<const SongShelf> again = BuildSongShelf(library);
    for (const ShelfSong& song : shelf->Songs())
        EXPECT_EQ(again->SongOfId(song.id), song.song);
}

TEST(SongShelf, RefusesIdsItDidNotHandOut)
{
    const std::shared_ptr<const SongShelf> shelf = BuildSongShelf(LibraryOf({{"A", "B"}}));
    const std::string real = shelf->Songs()[0].id;
    std::string upper = real;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string changed = real;
    // Swapping the first character between '0' and '1' always changes it, whatever it was, so
    // `changed` differs from the real id in exactly one place.
    changed[0] = changed[0] == '0' ? '1' : '0';
    // The rejected ids are: empty, one character, one character changed, one character longer, one
    // character shorter, 16 non-hex characters, a file path and a padded string. SongOfId must
    // give 0 for each.
    for (const std::string& id : {std::string(), std::string("1"), changed, real + "0", real.substr(1), std::string(16, 'x'),
                                  std::string("/home/alice/Music/Secret Folder/1.mp3"), std::string("1           ")}) {
        EXPECT_EQ(shelf->SongOfId(id), 0) << id;
    }
    // An id made only of digits is unchanged by toupper, so the uppercase case is tried only when
    // the id has a letter.
    if (upper != real)
        EXPECT_EQ(shelf->SongOfId(upper), 0);
}

TEST(SongShelf, ListsTheGenresAndGroupsThatHoldSongs)
{
    Library library = LibraryOf({{"A", "1", 17}, {"B", "2", 17}, {"C", "3", 13}, {"D", "4", 255}});
    library.groups.names = {"Party", "Empty", "Classic rock"};
    // Each group's membership string has 148 places indexed by genre code, with 'O' marking a
    // genre in the group. Party covers codes 13 and 17, so it holds songs A, B and C (3). The
    // Classic rock group holds only code 17, so A and B (2).
    std::string party(148, 'X');
    party[13] = 'O';
    party[17] = 'O';
    std::string empty(148, 'X');
    empty[0] = 'O';  // Blues: no song
    std::string rock(148, 'X');
    rock[17] = 'O';
    library.groups.members = {party, empty, rock};
    library.groupList.Build(library.groups);
    const std::shared_ptr<const SongShelf> shelf = BuildSongShelf(library);
    // Only the genres that hold songs are listed, 13 and 17; the genre-less song D adds none. Each
    // genre's id is "genre-" followed by its code.
    ASSERT_EQ(shelf->Genres().size(), 2U);
    EXPECT_EQ(shelf->Genres()[0].name, "Pop");  // in the genre list's order
    EXPECT_EQ(shelf->Genres()[0].id, "genre-13");
    EXPECT_EQ(shelf->Genres()[1].name, "Rock");
    EXPECT_EQ(shelf->Genres()[1].songs, 2);
    // The Empty group holds no song, so two groups remain, sorted by name.
    ASSERT_EQ(shelf->Groups().size(), 2U);
    EXPECT_EQ(shelf->Groups()[0].name, "Classic rock");
    EXPECT_EQ(shelf->Groups()[0].songs, 2);
    EXPECT_EQ(shelf->Groups()[1].name, "Party");
    EXPECT_EQ(shelf->Groups()[1].songs, 3);
    EXPECT_EQ(Titles(shelf->Find({}, "genre-17", 1)), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Titles(shelf->Find({}, shelf->Groups()[1].id, 1)), (std::vector<std::string>{"1", "2", "3"}));
    // The search and the genre filter combine: only "B" is in genre 17 and matches "b".
    EXPECT_EQ(Titles(shelf->Find(ParseSearch("b"), "genre-17", 1)), (std::vector<std::string>{"2"}));
    // An empty filter counts as known and means every song, so Find with "" totals all 4.
    EXPECT_TRUE(shelf->KnowsGenre(""));
    EXPECT_TRUE(shelf->KnowsGenre("genre-13"));
    EXPECT_FALSE(shelf->KnowsGenre("genre-0"));  // Blues holds no song
    EXPECT_FALSE(shelf->KnowsGenre("group-2"));  // "Empty" holds none
    EXPECT_EQ(shelf->Find({}, "genre-0", 1).total, 0);
    EXPECT_EQ(shelf->Find({}, "", 1).total, 4);
}

TEST(SongShelf, FindsPagesOfFifty)
{
    std::vector<testing::TestSong> songs;
    // The two letters come from i / 26 and i % 26: i = 0 gives "aa", i = 26 gives "ba" and i = 119
    // gives "ep". The artist order therefore follows i, and the titles run T0 to T119.
    for (int i = 0; i < 120; ++i)
        songs.push_back({"Artist " + std::string(1, static_cast<char>('a' + i / 26 % 26)) + std::string(1, static_cast<char>('a' + i % 26)), "T" + std::to_string(i)});
    const std::shared_ptr<const SongShelf> shelf = BuildSongShelf(LibraryOf(songs));
    struct Case {
        int page;
        std::size_t shown;
        std::string first;
    };
    // With 50 songs a page, page 3 holds songs 100 to 119 (20 songs). Pages past the end are
    // empty, but the total stays 120.
    for (const Case& c : std::vector<Case>{{1, 50, "T0"}, {2, 50, "T50"}, {3, 20, "T100"}, {4, 0, ""}, {100000, 0, ""}}) {
        const ShelfPage page = shelf->Find({}, "", c.page);
        EXPECT_EQ(page.total, 120) << c.page;
        ASSERT_EQ(page.songs.size(), c.shown) << c.page;
        if (c.shown > 0)
            EXPECT_EQ(page.songs[0]->title, c.first) << c.page;
    }
}

TEST(SongShelf, HolderSwapsWholeShelvesWhileOthersRead)
{
    ShelfHolder holder;
    // A holder that has been given no shelf still reads as an empty shelf, not null.
    EXPECT_TRUE(holder.Read()->Songs().empty());
    std::atomic<bool> done = false;
    std::thread reader([&] {
        // The reader keeps its own shared pointer to each snapshot, and the main thread swaps in
        // shelves of 0, 1 or 2 songs. Each size the reader sees must be one of those whole
        // shelves.
        while (!done) {
            const std::shared_ptr<const SongShelf> shelf = holder.Read();
            const std::size_t n = shelf->Songs().size();
            EXPECT_TRUE(n == 0 || n == 1 || n == 2);
        }
    });
    for (int i = 0; i < 200; ++i)
        holder.Swap(BuildSongShelf(LibraryOf(std::vector<testing::TestSong>(static_cast<std::size_t>(i % 3), {"A", "B"}))));
    done = true;
    reader.join();
    // Swapping in nullptr brings back the empty shelf instead of leaving Read with nothing.
    holder.Swap(nullptr);
    EXPECT_TRUE(holder.Read()->Songs().empty());
}

}  // namespace
}  // namespace reduduz::phone
