// The phone server's life: requests waiting for the window thread, Stop, replies that come late.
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

// A phone polls every few seconds: its connection stays open between the answers.
TEST_F(PhoneServerTest, KeepsAPollingPhonesConnectionOpen)
{
    // A raw socket is used so that the same connection carries all three polls.
    const int fd = testing::Connect("127.0.0.1", port_);
    ASSERT_GE(fd, 0);
    const std::string poll = "GET /api/now HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n\r\n";
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(send(fd, poll.data(), poll.size(), MSG_NOSIGNAL), static_cast<ssize_t>(poll.size())) << i;
        std::string raw;
        char buffer[4096];
        // Reading stops once the header end has arrived and the data ends with "}", since every
        // /api/now body is a JSON object. A closed or failed recv fails the test instead of
        // looping.
        while (raw.find("\r\n\r\n") == std::string::npos || !raw.ends_with("}")) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            ASSERT_GT(n, 0) << "answer " << i << " came: " << raw;
            raw.append(buffer, static_cast<std::size_t>(n));
        }
        const HttpReply reply = testing::ParseReply(raw);
        EXPECT_EQ(reply.status, 200) << i;
        // Only an explicit close fails; a missing Connection header passes.
        EXPECT_NE(reply.Header("connection"), "close") << i;
    }
    close(fd);
}

// A request waits, suspended, for the window thread. Stop answers it 503 at once; the
// window thread's reply that comes later, even after the server is gone, does nothing.
TEST_F(PhoneServerTest, StopAnswersWaitingRequestsAndLateRepliesAreHarmless)
{
    // With the immediate answer off and the wake callback replaced, the request stays in the desk.
    // The counter tells the test when it has arrived.
    answerAtOnce_ = false;
    std::atomic<int> submitted = 0;
    desk_.SetWake([&] { ++submitted; });
    const std::string body = "{\"id\":\"" + IdOf("The Beatles") + "\"}";
    // Post runs on its own thread because it blocks until the request is answered.
    auto waiting = std::async(std::launch::async, [&] { return Post(body, Origin()); });
    while (submitted.load() < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << "it waits for the answer";
    const auto before = std::chrono::steady_clock::now();
    // Stop has to answer the waiting request itself, with 503 and a Retry-After, and return within
    // a second.
    server_.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_FALSE(server_.Running());
    const HttpReply reply = waiting.get();
    EXPECT_EQ(reply.status, 503);
    EXPECT_FALSE(reply.Header("retry-after").empty());
    // SendRaw reports status 0 when no reply came, here because nothing listens on the port any
    // more.
    EXPECT_EQ(SendRaw("127.0.0.1", port_, Request("GET", "/", port_)).status, 0) << "the port is closed";
    // The pending entry outlives Stop. Replying once after Stop and again after a restart must
    // neither crash nor write to any connection of the new server.
    std::vector<RequestDesk::Pending> late = desk_.Take();
    ASSERT_EQ(late.size(), 1U);
    late[0].reply({200, 1, "", 0});  // after Stop
    std::string problem;
    ASSERT_TRUE(server_.Start({0, false, ""}, problem)) << problem;
    late[0].reply({200, 1, "", 0});  // a second reply, on a new server
    EXPECT_EQ(SendRaw("127.0.0.1", server_.Port(), Request("GET", "/api/now", server_.Port())).status, 200);
}

// The phone closes its connection before the desk replies, and the 50 ms sleep gives the server
// time to notice. The late reply carries place 2. The next request must get its own place 5, so
// the stale reply cannot land on a newer connection.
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
    // A separate thread polls Take every millisecond and replies with the song number as the
    // place. Each phone can then see it got its own answer: songs by the second library artist
    // give 2, songs by the fourth give 4.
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
        // artist is captured by value because the loop's variable is gone before the async task
        // runs.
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
    // The second Start fails because the first server holds the port. The problem text must name
    // that port and say that another program is using it, and the failed server reports neither
    // running nor a port.
    EXPECT_FALSE(second.Start({first.Port(), false, ""}, problem));
    EXPECT_NE(problem.find("port " + std::to_string(first.Port())), std::string::npos) << problem;
    EXPECT_NE(problem.find("Another program"), std::string::npos) << problem;
    EXPECT_FALSE(second.Running());
    EXPECT_EQ(second.Port(), 0);
    first.Stop();
    EXPECT_FALSE(first.Running());
    first.Stop();  // twice is fine
}

}  // namespace
}  // namespace reduduz::phone
