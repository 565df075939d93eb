// The phone server on a loopback port, with a desk that answers as each test says.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <regex>
#include <thread>

#include "HttpClient.h"
#include "ShelfFixture.h"
#include "phone/PhoneServer.h"

namespace reduduz::phone {
namespace {

using testing::HttpReply;
using testing::LibraryOf;
using testing::Request;
using testing::SendRaw;

const std::string kToken(32, '7');

class PhoneServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        library_ = LibraryOf({
            {"Die \xC3\x84rzte", "Schrei nach Liebe", 17, 250},
            {"The Beatles", "Yesterday", 13, 125},
            {"<img src=x onerror=alert(1)>", "</script><b>\"quoted\"</b>", 17, 60},
            {"Bj\xC3\xB6rk", "Army of Me", 13, 230},
        });
        shelf_.Swap(BuildSongShelf(library_));
        desk_.SetWake([this] {
            if (!answerAtOnce_)
                return;
            for (RequestDesk::Pending& pending : desk_.Take()) {
                seen_.push_back(pending.request);
                pending.reply(nextAnswer_);
            }
        });
        std::string problem;
        ASSERT_TRUE(server_.Start({0, false, ""}, problem)) << problem;
        port_ = server_.Port();
        ASSERT_NE(port_, 0);
    }

    HttpReply Get(const std::string& target, const std::string& extra = {})
    {
        return Keep(SendRaw("127.0.0.1", port_, Request("GET", target, port_, extra)));
    }
    std::string Origin() const { return "Origin: http://127.0.0.1:" + std::to_string(port_) + "\r\n"; }
    HttpReply Post(const std::string& body, const std::string& extra)
    {
        return Keep(SendRaw("127.0.0.1", port_, Request("POST", "/api/request", port_, extra, body)));
    }
    HttpReply Keep(HttpReply reply)
    {
        bodies_.push_back(reply.body);
        return reply;
    }
    std::string IdOf(const std::string& artist) const
    {
        for (const ShelfSong& song : shelf_.Read()->Songs())
            if (song.artist == artist)
                return song.id;
        return {};
    }

    Library library_;
    RequestDesk desk_;
    NowBoard board_;
    ShelfHolder shelf_;
    bool answerAtOnce_ = true;
    RequestAnswer nextAnswer_{200, 1, "", 0};
    std::vector<SongRequest> seen_;
    std::vector<std::string> bodies_;
    PhoneServer server_{desk_, board_, shelf_};
    std::uint16_t port_ = 0;
};

std::vector<std::string> IdsIn(const std::string& json)
{
    std::vector<std::string> ids;
    const std::regex id("\"id\":\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), id); it != std::sregex_iterator(); ++it)
        ids.push_back((*it)[1]);
    return ids;
}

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
    for (const char* path : {"/index.html", "/phone/page/page.js", "/../CMakeLists.txt", "/%2e%2e/etc/passwd", "/api",
                             "/api/now/"}) {
        const HttpReply reply = Get(path);
        EXPECT_EQ(reply.status, 404) << path;
        EXPECT_NE(reply.body.find("\"error\""), std::string::npos) << path;
    }
}

TEST_F(PhoneServerTest, EveryAnswerCarriesTheSafetyHeaders)
{
    const std::vector<HttpReply> replies{
        Get("/"), Get("/api/now"), Get("/api/songs?q=x"), Get("/api/genres"), Get("/nothing"), Get("/api/songs?page=0"),
        Post(R"({"id":"x"})", Origin()), Post(R"({"id":"x"})", ""),
        SendRaw("127.0.0.1", port_, "GET / HTTP/1.1\r\nHost: evil.example\r\nConnection: close\r\n\r\n")};
    for (const HttpReply& reply : replies) {
        ASSERT_NE(reply.status, 0);
        EXPECT_EQ(reply.Header("content-security-policy"), "default-src 'self'") << reply.status << reply.body;
        EXPECT_EQ(reply.Header("x-content-type-options"), "nosniff") << reply.status;
        EXPECT_EQ(reply.Header("referrer-policy"), "no-referrer") << reply.status;
    }
    for (std::size_t i = 1; i < replies.size(); ++i)
        EXPECT_EQ(replies[i].Header("cache-control"), "no-store") << i;
}

TEST_F(PhoneServerTest, HandsOutATokenCookieOnceAndSendsItWithRequests)
{
    const HttpReply first = Get("/");
    const std::string cookie = first.Header("set-cookie");
    const std::regex form("reduduz_phone=([0-9a-f]{32}); HttpOnly; SameSite=Strict; Path=/");
    std::smatch token;
    ASSERT_TRUE(std::regex_match(cookie, token, form)) << cookie;
    EXPECT_EQ(cookie.find("Secure"), std::string::npos);
    EXPECT_NE(Get("/").Header("set-cookie"), cookie) << "each phone gets its own";
    // A phone that has a token keeps it and sends it with its requests, with its address.
    const std::string has = "Cookie: reduduz_phone=" + std::string(token[1]) + "\r\n";
    EXPECT_EQ(Get("/api/now", has).Header("set-cookie"), "");
    const HttpReply placed = Post("{\"id\":\"" + IdOf("The Beatles") + "\"}", Origin() + has);
    EXPECT_EQ(placed.status, 200) << placed.body;
    ASSERT_EQ(seen_.size(), 1U);
    EXPECT_EQ(seen_[0].song, 2);
    EXPECT_EQ(seen_[0].phone.token, std::string(token[1]));
    EXPECT_EQ(seen_[0].phone.address, "127.0.0.1");
    // A token of a form we never hand out is replaced.
    const HttpReply forged = Post("{\"id\":\"" + IdOf("The Beatles") + "\"}", Origin() + "Cookie: reduduz_phone=abc\r\n");
    EXPECT_EQ(forged.status, 200);
    ASSERT_EQ(seen_.size(), 2U);
    EXPECT_EQ(seen_[1].phone.token.size(), 32U);
    EXPECT_NE(forged.Header("set-cookie").find(seen_[1].phone.token), std::string::npos);
}

// A phone polls every few seconds: its connection stays open between the answers.
TEST_F(PhoneServerTest, KeepsAPollingPhonesConnectionOpen)
{
    const int fd = testing::Connect("127.0.0.1", port_);
    ASSERT_GE(fd, 0);
    const std::string poll = "GET /api/now HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n\r\n";
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(send(fd, poll.data(), poll.size(), MSG_NOSIGNAL), static_cast<ssize_t>(poll.size())) << i;
        std::string raw;
        char buffer[4096];
        while (raw.find("\r\n\r\n") == std::string::npos || !raw.ends_with("}")) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            ASSERT_GT(n, 0) << "answer " << i << " came: " << raw;
            raw.append(buffer, static_cast<std::size_t>(n));
        }
        const HttpReply reply = testing::ParseReply(raw);
        EXPECT_EQ(reply.status, 200) << i;
        EXPECT_NE(reply.Header("connection"), "close") << i;
    }
    close(fd);
}

TEST_F(PhoneServerTest, AnswersWhatPlaysAndMarksThePhonesOwnSongs)
{
    EXPECT_EQ(Get("/api/now").body, R"({"playing":null,"queue":[]})");
    NowShowing showing;
    showing.playing = NowShowing::Playing{"Queen", "Bohemian \"Rhapsody\"", 95};
    showing.queue = {{"A", "1", true, kToken}, {"B", "2", true, std::string(32, '8')}, {"C", "3", false, ""}};
    board_.Publish(showing);
    const std::string mine = "Cookie: reduduz_phone=" + kToken + "\r\n";
    const HttpReply reply = Get("/api/now", mine);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.Header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(reply.body,
              R"({"playing":{"artist":"Queen","title":"Bohemian \"Rhapsody\"","remaining":95},"queue":[)"
              R"({"artist":"A","title":"1","phone":true,"mine":true},)"
              R"({"artist":"B","title":"2","phone":true,"mine":false},)"
              R"({"artist":"C","title":"3","phone":false,"mine":false}]})");
    EXPECT_EQ(Get("/api/now").body.find("\"mine\":true"), std::string::npos) << "a new phone owns nothing";
    EXPECT_EQ(reply.body.find(kToken), std::string::npos);
}

TEST_F(PhoneServerTest, SearchesAndPagesSongsWithIdsThatLeadBackToThem)
{
    struct Case {
        const char* target;
        int total;
        std::vector<std::string> titles;
    };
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
            const std::size_t found = reply.body.find(json + "\"" + quoted + "\"", at);
            EXPECT_NE(found, std::string::npos) << c.target << " " << title;
            at = found == std::string::npos ? at : found;
        }
        EXPECT_EQ(IdsIn(reply.body).size(), c.titles.size()) << c.target;
    }
    // Every id leads back to its song through a request.
    for (const std::string& id : IdsIn(Get("/api/songs").body)) {
        const HttpReply placed = Post("{\"id\":\"" + id + "\"}", Origin());
        EXPECT_EQ(placed.status, 200) << placed.body;
    }
    ASSERT_EQ(seen_.size(), 4U);
    EXPECT_EQ(seen_[0].song, 3);  // in the list's order
    EXPECT_EQ(seen_[1].song, 4);
    EXPECT_EQ(seen_[2].song, 1);
    EXPECT_EQ(seen_[3].song, 2);
}

TEST_F(PhoneServerTest, RefusesNonsenseQueriesWithWords)
{
    for (const char* target : {"/api/songs?page=0", "/api/songs?page=-1", "/api/songs?page=x", "/api/songs?page=1e3",
                               "/api/songs?genre=genre-99", "/api/songs?genre=Rock", "/api/songs?page=99999999999999999999"}) {
        const HttpReply reply = Get(target);
        EXPECT_EQ(reply.status, 400) << target;
        EXPECT_NE(reply.body.find("{\"error\":\""), std::string::npos) << target << reply.body;
    }
    const std::string longSearch(300, 'a');
    EXPECT_EQ(Get("/api/songs?q=" + longSearch).status, 400);
}

TEST_F(PhoneServerTest, ListsGenresAndGroups)
{
    const HttpReply reply = Get("/api/genres");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, R"({"genres":[{"id":"genre-13","name":"Pop","songs":2},{"id":"genre-17","name":"Rock","songs":2}],"groups":[]})");
}

TEST_F(PhoneServerTest, NoAnswerTellsAPathFolderOrUserName)
{
    NowShowing showing;
    showing.playing = NowShowing::Playing{"Queen", "X", 1};
    board_.Publish(showing);
    Get("/");
    Get("/api/now");
    Get("/api/songs");
    Get("/api/songs?q=beatles");
    Get("/api/genres");
    Post("{\"id\":\"" + IdOf("The Beatles") + "\"}", Origin());
    Post("{\"id\":\"0000000000000000\"}", Origin());
    Get("/api/songs?page=0");
    for (const std::string& body : bodies_) {
        for (const std::string& word : testing::kPathWords)
            EXPECT_EQ(body.find(word), std::string::npos) << word << " in " << body;
    }
}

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
    const std::string id = IdOf("Die \xC3\x84rzte");
    for (const Case& c : cases) {
        nextAnswer_ = c.answer;
        const HttpReply reply = Post("{\"id\":\"" + id + "\"}", Origin());
        EXPECT_EQ(reply.status, c.status) << c.body;
        EXPECT_EQ(reply.body, c.body);
        EXPECT_EQ(reply.Header("retry-after"), c.retryAfter) << c.body;
    }
}

TEST_F(PhoneServerTest, RefusesBadRequestsBeforeTheDesk)
{
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    const std::string p = std::to_string(port_);
    const std::string good = "{\"id\":\"" + IdOf("The Beatles") + "\"}";
    const std::string origin = Origin();
    const std::vector<Case> cases{
        {"no Origin", Request("POST", "/api/request", port_, "", good), 403},
        {"another site's Origin", Request("POST", "/api/request", port_, "Origin: http://evil.example\r\n", good), 403},
        {"the Origin of another port", Request("POST", "/api/request", port_, "Origin: http://127.0.0.1:1\r\n", good), 403},
        {"an https Origin", Request("POST", "/api/request", port_, "Origin: https://127.0.0.1:" + p + "\r\n", good), 403},
        {"a null Origin", Request("POST", "/api/request", port_, "Origin: null\r\n", good), 403},
        {"a GET of the request route", Request("GET", "/api/request", port_, origin), 405},
        {"a POST of a reading route", Request("POST", "/api/now", port_, origin, "{}"), 405},
        {"a PUT of the page", Request("PUT", "/", port_, origin, "x"), 405},
        {"a body that is not a request", Request("POST", "/api/request", port_, origin, "id=1"), 400},
        {"an empty body", Request("POST", "/api/request", port_, origin, ""), 400},
        {"an unknown song", Request("POST", "/api/request", port_, origin, R"({"id":"0123456789abcdef"})"), 404},
        {"a path for an id", Request("POST", "/api/request", port_, origin, R"({"id":"/home/alice/Music/Secret Folder/1.mp3"})"), 404},
        {"a body too large", Request("POST", "/api/request", port_, origin, std::string(5000, ' ') + good), 413},
    };
    for (const Case& c : cases) {
        const HttpReply reply = SendRaw("127.0.0.1", port_, c.request);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
        if (c.status == 405)
            EXPECT_FALSE(reply.Header("allow").empty()) << c.what;
    }
    EXPECT_TRUE(seen_.empty());
}

TEST_F(PhoneServerTest, AnswersOnlyTheHostsOfThisPc)
{
    struct Case {
        std::string host;
        int status;
    };
    const std::string p = std::to_string(port_);
    const std::vector<Case> cases{
        {"127.0.0.1:" + p, 200},
        {"[::1]:" + p, 200},
        {"127.0.0.1", 421},
        {"127.0.0.1:1", 421},
        {"evil.example:" + p, 421},
        {"localhost.evil.example:" + p, 421},
        {"", 421},
    };
    for (const Case& c : cases) {
        const std::string request = "GET /api/now HTTP/1.1\r\nHost: " + c.host + "\r\nConnection: close\r\n\r\n";
        EXPECT_EQ(SendRaw("127.0.0.1", port_, request).status, c.status) << c.host;
    }
    // HTTP/1.0 without a Host.
    EXPECT_EQ(SendRaw("127.0.0.1", port_, "GET /api/now HTTP/1.0\r\n\r\n").status, 421);
}

TEST_F(PhoneServerTest, KeepsTheSizesOfRequestsInBounds)
{
    const HttpReply longUrl = Get("/api/songs?q=" + std::string(3000, 'a'));
    EXPECT_EQ(longUrl.status, 414);
    const HttpReply hugeUrl = Get("/api/songs?q=" + std::string(40000, 'a'));
    EXPECT_TRUE(hugeUrl.status == 414 || hugeUrl.status == 431) << hugeUrl.status;
    const HttpReply bigHeaders = Get("/api/now", "X-Filler: " + std::string(20000, 'x') + "\r\n");
    EXPECT_EQ(bigHeaders.status, 431);
    const HttpReply manyHeaders = Get("/api/now", [] {
        std::string lines;
        for (int i = 0; i < 2000; ++i)
            lines += "X-" + std::to_string(i) + ": y\r\n";
        return lines;
    }());
    EXPECT_EQ(manyHeaders.status, 431);
    // A chunked body that goes on past the limit ends the connection without an answer.
    std::string chunked = "POST /api/request HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                          "\r\n" + Origin() + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    for (int i = 0; i < 10; ++i)
        chunked += "200\r\n" + std::string(512, ' ') + "\r\n";
    chunked += "0\r\n\r\n";
    const HttpReply endless = SendRaw("127.0.0.1", port_, chunked);
    EXPECT_TRUE(endless.status == 0 || endless.status == 413) << endless.status;
    EXPECT_TRUE(seen_.empty());
    EXPECT_EQ(Get("/api/now").status, 200) << "the server still answers";
}

// A request waits, suspended, for the window thread. Stop answers it 503 at once; the
// window thread's reply that comes later, even after the server is gone, does nothing.
TEST_F(PhoneServerTest, StopAnswersWaitingRequestsAndLateRepliesAreHarmless)
{
    answerAtOnce_ = false;
    std::atomic<int> submitted = 0;
    desk_.SetWake([&] { ++submitted; });
    const std::string body = "{\"id\":\"" + IdOf("The Beatles") + "\"}";
    auto waiting = std::async(std::launch::async, [&] { return Post(body, Origin()); });
    while (submitted.load() < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << "it waits for the answer";
    const auto before = std::chrono::steady_clock::now();
    server_.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_FALSE(server_.Running());
    const HttpReply reply = waiting.get();
    EXPECT_EQ(reply.status, 503);
    EXPECT_FALSE(reply.Header("retry-after").empty());
    EXPECT_EQ(SendRaw("127.0.0.1", port_, Request("GET", "/", port_)).status, 0) << "the port is closed";
    std::vector<RequestDesk::Pending> late = desk_.Take();
    ASSERT_EQ(late.size(), 1U);
    late[0].reply({200, 1, "", 0});  // after Stop
    std::string problem;
    ASSERT_TRUE(server_.Start({0, false, ""}, problem)) << problem;
    late[0].reply({200, 1, "", 0});  // a second reply, on a new server
    EXPECT_EQ(SendRaw("127.0.0.1", server_.Port(), Request("GET", "/api/now", server_.Port())).status, 200);
}

TEST_F(PhoneServerTest, AReplyAfterThePhoneLeftIsHarmless)
{
    answerAtOnce_ = false;
    std::atomic<int> submitted = 0;
    desk_.SetWake([&] { ++submitted; });
    const int fd = testing::Connect("127.0.0.1", port_);
    ASSERT_GE(fd, 0);
    const std::string request = Request("POST", "/api/request", port_, Origin(), "{\"id\":\"" + IdOf("The Beatles") + "\"}");
    ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    while (submitted.load() < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    close(fd);  // the phone leaves
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (RequestDesk::Pending& pending : desk_.Take())
        pending.reply({200, 2, "", 0});
    answerAtOnce_ = true;
    desk_.SetWake([this] {
        for (RequestDesk::Pending& pending : desk_.Take())
            pending.reply({200, 5, "", 0});
    });
    const HttpReply next = Post("{\"id\":\"" + IdOf("The Beatles") + "\"}", Origin());
    EXPECT_EQ(next.status, 200);
    EXPECT_EQ(next.body, R"({"place":5})");
}

// Requests answered by another thread, as the window thread does, each with its own answer.
TEST_F(PhoneServerTest, ManyPhonesAnsweredFromAnotherThread)
{
    answerAtOnce_ = false;
    std::atomic<bool> done = false;
    desk_.SetWake([] {});
    std::thread window([&] {
        while (!done) {
            for (RequestDesk::Pending& pending : desk_.Take())
                pending.reply({200, pending.request.song, "", 0});
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::vector<std::future<HttpReply>> phones;
    for (int i = 0; i < 8; ++i) {
        const std::string artist = i % 2 == 0 ? "The Beatles" : "Bj\xC3\xB6rk";
        phones.push_back(std::async(std::launch::async, [&, artist] {
            return SendRaw("127.0.0.1", port_,
                           Request("POST", "/api/request", port_, Origin(), "{\"id\":\"" + IdOf(artist) + "\"}"));
        }));
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(phones[static_cast<std::size_t>(i)].get().body, i % 2 == 0 ? R"({"place":2})" : R"({"place":4})");
    done = true;
    window.join();
}

TEST(PhoneServer, SaysWhyThePortCannotBeOpened)
{
    RequestDesk desk;
    NowBoard board;
    ShelfHolder shelf;
    PhoneServer first(desk, board, shelf);
    std::string problem;
    ASSERT_TRUE(first.Start({0, false, ""}, problem));
    PhoneServer second(desk, board, shelf);
    EXPECT_FALSE(second.Start({first.Port(), false, ""}, problem));
    EXPECT_NE(problem.find("port " + std::to_string(first.Port())), std::string::npos) << problem;
    EXPECT_NE(problem.find("Another program"), std::string::npos) << problem;
    EXPECT_FALSE(second.Running());
    EXPECT_EQ(second.Port(), 0);
    first.Stop();
    EXPECT_FALSE(first.Running());
    first.Stop();  // twice is fine
}

TEST(PhoneServer, AnswersAPhoneByTheAddressName)
{
    RequestDesk desk;
    NowBoard board;
    ShelfHolder shelf;
    PhoneServer server(desk, board, shelf);
    std::string problem;
    ASSERT_TRUE(server.Start({0, false, "Jukebox.Bar"}, problem));
    const std::string request = "GET /api/now HTTP/1.1\r\nHost: jukebox.bar:" + std::to_string(server.Port()) +
                                "\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(SendRaw("127.0.0.1", server.Port(), request).status, 200);
}

// As many songs as a catalogue holds (99,999).
TEST(PhoneServer, SearchesAShelfOfHundredThousandSongs)
{
    std::vector<testing::TestSong> songs;
    songs.reserve(MaxSongCount);
    for (int i = 0; i < MaxSongCount; ++i)
        songs.push_back({"Band " + std::to_string(i % 1000), (i % 10 == 0 ? "Caf\xC3\xA9 " : "Song ") + std::to_string(i), 17});
    RequestDesk desk;
    NowBoard board;
    ShelfHolder shelf;
    shelf.Swap(BuildSongShelf(LibraryOf(songs)));
    PhoneServer server(desk, board, shelf);
    std::string problem;
    ASSERT_TRUE(server.Start({0, false, ""}, problem));
    const auto get = [&](const std::string& target) { return SendRaw("127.0.0.1", server.Port(), Request("GET", target, server.Port())); };
    const HttpReply all = get("/api/songs");
    EXPECT_NE(all.body.find("\"total\":99999,"), std::string::npos);
    EXPECT_EQ(IdsIn(all.body).size(), 50U);
    EXPECT_EQ(IdsIn(get("/api/songs?page=1999").body).size(), 50U);
    EXPECT_EQ(IdsIn(get("/api/songs?page=2000").body).size(), 49U);
    EXPECT_EQ(IdsIn(get("/api/songs?page=2001").body).size(), 0U);
    const HttpReply cafe = get("/api/songs?q=CAFE&page=200");
    EXPECT_NE(cafe.body.find("\"total\":10000,"), std::string::npos);
    EXPECT_EQ(IdsIn(cafe.body).size(), 50U);
    const HttpReply one = get("/api/songs?q=band+7+song+99997");
    EXPECT_NE(one.body.find("\"total\":1,"), std::string::npos) << one.body;
}

}  // namespace
}  // namespace reduduz::phone
