// Who the phone server answers and how much it takes: Host, Origin, sizes, headers, cookies.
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

TEST_F(PhoneServerTest, EveryAnswerCarriesTheSafetyHeaders)
{
    // The replies cover every route plus errors: a 404, a 400, a Post with and without Origin, and
    // a request with a foreign Host. All of them must carry the same three headers.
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
    // The loop starts at 1, so the page reply in replies[0] is exempt from no-store. Every API and
    // error reply must carry it.
    for (std::size_t i = 1; i < replies.size(); ++i)
        EXPECT_EQ(replies[i].Header("cache-control"), "no-store") << i;
}

TEST_F(PhoneServerTest, HandsOutATokenCookieOnceAndSendsItWithRequests)
{
    const HttpReply first = Get("/");
    const std::string cookie = first.Header("set-cookie");
    // The cookie must be exactly 32 lowercase hex digits with HttpOnly, SameSite=Strict and
    // Path=/. Secure must be absent, since the page is reached over plain http, as Origin() shows.
    const std::regex form("reduduz_phone=([0-9a-f]{32}); HttpOnly; SameSite=Strict; Path=/");
    std::smatch token;
    ASSERT_TRUE(std::regex_match(cookie, token, form)) << cookie;
    EXPECT_EQ(cookie.find("Secure"), std::string::npos);
    EXPECT_NE(Get("/").Header("set-cookie"), cookie) << "each phone gets its own";
    // A phone that has a token keeps it and sends it with its requests, with its address.
    const std::string has = "Cookie: reduduz_phone=" + std::string(token[1]) + "\r\n";
    // A phone that already sends a well-formed cookie gets no new Set-Cookie.
    EXPECT_EQ(Get("/api/now", has).Header("set-cookie"), "");
    const HttpReply placed = Post("{\"id\":\"" + IdOf("The Beatles") + "\"}", Origin() + has);
    EXPECT_EQ(placed.status, 200) << placed.body;
    ASSERT_EQ(seen_.size(), 1U);
    EXPECT_EQ(seen_[0].song, 2);
    // The desk receives the phone's token together with the peer address of the connection.
    EXPECT_EQ(seen_[0].phone.token, std::string(token[1]));
    EXPECT_EQ(seen_[0].phone.address, "127.0.0.1");
    // A token of a form we never hand out is replaced.
    const HttpReply forged = Post("{\"id\":\"" + IdOf("The Beatles") + "\"}", Origin() + "Cookie: reduduz_phone=abc\r\n");
    EXPECT_EQ(forged.status, 200);
    ASSERT_EQ(seen_.size(), 2U);
    EXPECT_EQ(seen_[1].phone.token.size(), 32U);
    EXPECT_NE(forged.Header("set-cookie").find(seen_[1].phone.token), std::string::npos);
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

// Host must be a loopback address with this server's port. A missing port, another port, other
// names, a name that only begins with localhost, and an empty Host all get 421.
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
    // A 3000-character URL gets 414. At 40,000 characters either 414 or 431 is accepted, depending
    // on which limit trips first. One 20,000-byte header, or 2000 small ones, gives 431.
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
    // Ten chunks of hex 200, which is 512 bytes each, make 5120 bytes, more than the body that
    // drew 413 above. The server may close the connection or answer 413, but nothing may reach the
    // desk and later requests must still be served.
    for (int i = 0; i < 10; ++i)
        chunked += "200\r\n" + std::string(512, ' ') + "\r\n";
    chunked += "0\r\n\r\n";
    const HttpReply endless = SendRaw("127.0.0.1", port_, chunked);
    EXPECT_TRUE(endless.status == 0 || endless.status == 413) << endless.status;
    EXPECT_TRUE(seen_.empty());
    EXPECT_EQ(Get("/api/now").status, 200) << "the server still answers";
}

TEST(PhoneServer, AnswersAPhoneByTheAddressName)
{
    RequestDesk desk;
    NowBoard board;
    ShelfHolder shelf;
    PhoneServer server(desk, board, shelf);
    std::string problem;
    // The third option is an extra host name the server answers to. It is matched without regard
    // to case, because "Jukebox.Bar" here must accept "jukebox.bar" in Host.
    ASSERT_TRUE(server.Start({0, false, "Jukebox.Bar"}, problem));
    const std::string request = "GET /api/now HTTP/1.1\r\nHost: jukebox.bar:" + std::to_string(server.Port()) +
                                "\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(SendRaw("127.0.0.1", server.Port(), request).status, 200);
}

}  // namespace
}  // namespace reduduz::phone
