// The phone server's routes and their JSON, on a loopback port.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include "ServerFixture.h"

namespace reduduz::phone {
namespace {

using testing::HttpReply;
using testing::LibraryOf;
using testing::Request;
using testing::SendRaw;

// Each of the three embedded files is fetched and checked for status 200, its exact content-type
// and one marker string it must hold, so a broken route or a wrong type fails with the path in the
// message.
TEST_F(PhoneServerTest, ServesThePageAndItsFilesFromMemory)
{
    struct Case {
        const char* path;
        const char* type;
        const char* holds;
    };
    for (const Case& c : std::vector<Case>{{"/", "text/html; charset=utf-8", "id=\"search\""},
                                           {"/page.js", "text/javascript; charset=utf-8", "textContent"},
                                           {"/page.css", "text/css; charset=utf-8", ".song-row"}}) {
        const HttpReply reply = Get(c.path);
        EXPECT_EQ(reply.status, 200) << c.path;
        EXPECT_EQ(reply.Header("content-type"), c.type) << c.path;
        EXPECT_NE(reply.body.find(c.holds), std::string::npos) << c.path;
    }
    EXPECT_EQ(Get("/favicon.ico").status, 204) << "browsers ask for it";
    // The page sets texts from tags only as text.
    EXPECT_EQ(Get("/page.js").body.find("innerHTML"), std::string::npos);
    // Every path outside the fixed route set must get 404 with a JSON error: a file name the page
    // never uses, a source-tree path, dot-dot climbs both raw and percent-encoded, the bare /api
    // prefix, and /api/now with a trailing slash. Together these show that routes match whole
    // paths only, with no file lookup and no prefix match.
    for (const char* path : {"/index.html", "/phone/page/page.js", "/../CMakeLists.txt", "/%2e%2e/etc/passwd", "/api",
                             "/api/now/"}) {
        const HttpReply reply = Get(path);
        EXPECT_EQ(reply.status, 404) << path;
        EXPECT_NE(reply.body.find("\"error\""), std::string::npos) << path;
    }
}

TEST_F(PhoneServerTest, AnswersWhatPlaysAndMarksThePhonesOwnSongs)
{
    // With nothing published, the board yields a null playing entry and an empty queue.
    EXPECT_EQ(Get("/api/now").body, R"({"playing":null,"queue":[]})");
    NowShowing showing;
    showing.playing = NowShowing::Playing{"Queen", "Bohemian \"Rhapsody\"", 95};
    // The queue holds three entries: a phone song owned by kToken, a phone song owned by another
    // 32-character token, and a song that did not come from a phone and has an empty token.
    // Because the request carries kToken's cookie, only the first entry may come back with mine
    // true.
    showing.queue = {{"A", "1", true, kToken}, {"B", "2", true, std::string(32, '8')}, {"C", "3", false, ""}};
    board_.Publish(showing);
    const std::string mine = "Cookie: reduduz_phone=" + kToken + "\r\n";
    const HttpReply reply = Get("/api/now", mine);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.Header("content-type"), "application/json; charset=utf-8");
    // Quotes inside the title come back backslash-escaped. Each entry's owner token is reduced to
    // the two booleans phone and mine.
    EXPECT_EQ(reply.body,
              R"({"playing":{"artist":"Queen","title":"Bohemian \"Rhapsody\"","remaining":95},"queue":[)"
              R"({"artist":"A","title":"1","phone":true,"mine":true},)"
              R"({"artist":"B","title":"2","phone":true,"mine":false},)"
              R"({"artist":"C","title":"3","phone":false,"mine":false}]})");
    EXPECT_EQ(Get("/api/now").body.find("\"mine\":true"), std::string::npos) << "a new phone owns nothing";
    // The owner tokens never appear in the body, not even the one the asking phone itself sent.
    EXPECT_EQ(reply.body.find(kToken), std::string::npos);
}

// Each case gives a target, the total the server must report, and the titles expected on that page
// in their order.
TEST_F(PhoneServerTest, SearchesAndPagesSongsWithIdsThatLeadBackToThem)
{
    struct Case {
        const char* target;
        int total;
        std::vector<std::string> titles;
    };
    // On the fixture's four songs these cases show what search must do. Case and accents are
    // ignored, words joined by + or %20 must all match across artist and title, and a genre filter
    // takes a genre id and ignores an empty q. A page past the end keeps the total but lists
    // nothing.
    const std::vector<Case> cases{
        // Punctuation sorts before letters; "Die Ärzte" under D.
        {"/api/songs", 4, {"</script><b>\"quoted\"</b>", "Army of Me", "Schrei nach Liebe", "Yesterday"}},
        {"/api/songs?q=arz", 1, {"Schrei nach Liebe"}},
        {"/api/songs?q=%C3%84RZTE", 1, {"Schrei nach Liebe"}},
        {"/api/songs?q=BJORK+army", 1, {"Army of Me"}},
        {"/api/songs?q=beatles%20yesterday", 1, {"Yesterday"}},
        {"/api/songs?q=beatles+tomorrow", 0, {}},
        {"/api/songs?q=&genre=genre-13", 2, {"Army of Me", "Yesterday"}},
        {"/api/songs?page=2", 4, {}},
    };
    for (const Case& c : cases) {
        const HttpReply reply = Get(c.target);
        ASSERT_EQ(reply.status, 200) << c.target << reply.body;
        // The total is matched together with its comma, so that "total":4 cannot also match
        // "total":40.
        EXPECT_NE(reply.body.find("\"total\":" + std::to_string(c.total) + ","), std::string::npos) << c.target;
        std::size_t at = 0;
        for (const std::string& title : c.titles) {
            std::string json;
            json = "\"title\":";
            std::string quoted;
            for (char ch : title) {
                if (ch == '<') quoted += "\\u003c";
                else if (ch == '>') quoted += "\\u003e";
                else if (ch == '"') quoted += "\\\"";
                else quoted += ch;
            }
            // Each search starts at the previous title's match, so the titles must appear in the
            // listed order. A missing title leaves at unchanged, so the remaining titles are still
            // checked.
            const std::size_t found = reply.body.find(json + "\"" + quoted + "\"", at);
            EXPECT_NE(found, std::string::npos) << c.target << " " << title;
            at = found == std::string::npos ? at : found;
        }
        // The number of ids must equal the number of titles, so each listed song carries exactly
        // one id and a page past the end has none.
        EXPECT_EQ(IdsIn(reply.body).size(), c.titles.size()) << c.target;
    }
    // Every id leads back to its song through a request.
    for (const std::string& id : IdsIn(Get("/api/songs").body)) {
        // The fixture's desk answers 200 at once and records each request in seen_, so every id
        // must resolve to a song.
        const HttpReply placed = Post("{\"id\":\"" + id + "\"}", Origin());
        EXPECT_EQ(placed.status, 200) << placed.body;
    }
    ASSERT_EQ(seen_.size(), 4U);
    // The expected numbers equal each song's 1-based position in the fixture's library list. The
    // listing order is third, fourth, first, second, which gives 3, 4, 1, 2.
    EXPECT_EQ(seen_[0].song, 3);  // in the list's order
    EXPECT_EQ(seen_[1].song, 4);
    EXPECT_EQ(seen_[2].song, 1);
    EXPECT_EQ(seen_[3].song, 2);
}

TEST_F(PhoneServerTest, RefusesNonsenseQueriesWithWords)
{
    // Each malformed query must get 400 with a JSON error. page must be a plain positive integer
    // that fits, so zero, negatives, letters, exponent form and a 20-digit overflow all fail.
    // genre must be a known genre id, so both an unused number and a genre name fail.
    for (const char* target : {"/api/songs?page=0", "/api/songs?page=-1", "/api/songs?page=x", "/api/songs?page=1e3",
                               "/api/songs?genre=genre-99", "/api/songs?genre=Rock", "/api/songs?page=99999999999999999999"}) {
        const HttpReply reply = Get(target);
        EXPECT_EQ(reply.status, 400) << target;
        EXPECT_NE(reply.body.find("{\"error\":\""), std::string::npos) << target << reply.body;
    }
    const std::string longSearch(300, 'a');
    // A 300-character search is refused as a bad query with 400. That is far below the
    // 3000-character URL that draws 414 in KeepsTheSizesOfRequestsInBounds.
    EXPECT_EQ(Get("/api/songs?q=" + longSearch).status, 400);
}

TEST_F(PhoneServerTest, ListsGenresAndGroups)
{
    const HttpReply reply = Get("/api/genres");
    EXPECT_EQ(reply.status, 200);
    // Each genre id is "genre-" followed by the number given as the third field in the fixture's
    // library. Two fixture songs carry 13 and two carry 17, which gives counts of 2 each. groups
    // is empty here.
    EXPECT_EQ(reply.body, R"({"genres":[{"id":"genre-13","name":"Pop","songs":2},{"id":"genre-17","name":"Rock","songs":2}],"groups":[]})");
}

TEST_F(PhoneServerTest, NoAnswerTellsAPathFolderOrUserName)
{
    NowShowing showing;
    showing.playing = NowShowing::Playing{"Queen", "X", 1};
    board_.Publish(showing);
    // Every route is hit, including an accepted request, an unknown id and a rejected query. Get
    // and Post pass each reply through Keep, which stores every body in bodies_ for the scan
    // below.
    Get("/");
    Get("/api/now");
    Get("/api/songs");
    Get("/api/songs?q=beatles");
    Get("/api/genres");
    Post("{\"id\":\"" + IdOf("The Beatles") + "\"}", Origin());
    Post("{\"id\":\"0000000000000000\"}", Origin());
    Get("/api/songs?page=0");
    for (const std::string& body : bodies_) {
        // No body may contain any word of testing::kPathWords.
        for (const std::string& word : testing::kPathWords)
            EXPECT_EQ(body.find(word), std::string::npos) << word << " in " << body;
    }
}

// Each case sets the answer the fixture's desk gives (status, place, error text, wait in seconds)
// and checks what the phone sees. A 200 turns into {"place":n}, any other status into
// {"error":text}, and a nonzero wait into Retry-After. A 503 with wait 0 still gets Retry-After 1,
// while 409 and 403 with wait 0 get none.
TEST_F(PhoneServerTest, PassesTheDesksAnswerOn)
{
    struct Case {
        RequestAnswer answer;
        int status;
        std::string body;
        std::string retryAfter;
    };
    const std::vector<Case> cases{
        {{200, 3, "", 0}, 200, R"({"place":3})", ""},
        {{429, 0, "You can request again in 7 minutes", 420}, 429, R"({"error":"You can request again in 7 minutes"})", "420"},
        {{409, 0, "This song was played 12 minutes ago", 0}, 409, R"({"error":"This song was played 12 minutes ago"})", ""},
        {{503, 0, "The queue is full, try again in a minute", 60}, 503, R"({"error":"The queue is full, try again in a minute"})", "60"},
        {{503, 0, "Full", 0}, 503, R"({"error":"Full"})", "1"},  // a wait is always given
        {{403, 0, "Requests from phones are off", 0}, 403, R"({"error":"Requests from phones are off"})", ""},
    };
    // Any known id does here, because nextAnswer_ alone decides the reply.
    const std::string id = IdOf("Die \xC3\x84rzte");
    for (const Case& c : cases) {
        // The wake callback set in SetUp reads nextAnswer_ while Post is still waiting, so the
        // reply to this Post uses it.
        nextAnswer_ = c.answer;
        const HttpReply reply = Post("{\"id\":\"" + id + "\"}", Origin());
        EXPECT_EQ(reply.status, c.status) << c.body;
        EXPECT_EQ(reply.body, c.body);
        EXPECT_EQ(reply.Header("retry-after"), c.retryAfter) << c.body;
    }
}

// As many songs as a catalogue holds (99,999).
TEST(PhoneServer, SearchesAShelfOfHundredThousandSongs)
{
    std::vector<testing::TestSong> songs;
    songs.reserve(MaxSongCount);
    // Artists cycle through 1000 band names. Every tenth title, for i = 0, 10, …, 99990, starts
    // with a word the search CAFE must match, which gives 10,000 such titles.
    for (int i = 0; i < MaxSongCount; ++i)
        songs.push_back({"Band " + std::to_string(i % 1000), (i % 10 == 0 ? "Caf\xC3\xA9 " : "Song ") + std::to_string(i), 17});
    RequestDesk desk;
    NowBoard board;
    ShelfHolder shelf;
    shelf.Swap(BuildSongShelf(LibraryOf(songs)));
    PhoneServer server(desk, board, shelf);
    std::string problem;
    // Port 0 lets the system pick a free port, which Port() then reports.
    ASSERT_TRUE(server.Start({0, false, ""}, problem));
    const auto get = [&](const std::string& target) { return SendRaw("127.0.0.1", server.Port(), Request("GET", target, server.Port())); };
    const HttpReply all = get("/api/songs");
    // At 50 songs a page, pages 1 to 1999 are full. Page 2000 holds 99,999 − 1999 × 50 = 49 songs,
    // and page 2001 is empty but still answers.
    EXPECT_NE(all.body.find("\"total\":99999,"), std::string::npos);
    EXPECT_EQ(IdsIn(all.body).size(), 50U);
    EXPECT_EQ(IdsIn(get("/api/songs?page=1999").body).size(), 50U);
    EXPECT_EQ(IdsIn(get("/api/songs?page=2000").body).size(), 49U);
    EXPECT_EQ(IdsIn(get("/api/songs?page=2001").body).size(), 0U);
    // 10,000 matching titles make exactly 200 full pages, so page 200 is the last one with 50 ids.
    const HttpReply cafe = get("/api/songs?q=CAFE&page=200");
    EXPECT_NE(cafe.body.find("\"total\":10000,"), std::string::npos);
    EXPECT_EQ(IdsIn(cafe.body).size(), 50U);
    // Words match as parts of words and all must match. "99997" appears only in the title of i =
    // 99997, whose artist "Band 997" also contains 7, so exactly one song remains.
    const HttpReply one = get("/api/songs?q=band+7+song+99997");
    EXPECT_NE(one.body.find("\"total\":1,"), std::string::npos) << one.body;
}

}  // namespace
}  // namespace reduduz::phone
