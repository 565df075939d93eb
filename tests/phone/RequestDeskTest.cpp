// The hand-over of requests between the server's threads and the window thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "phone/RequestDesk.h"

namespace reduduz::phone {
namespace {

// Requests from many threads all reach the window thread, each wakes it, and each is answered
// exactly once, also those still waiting when requests are turned off.
TEST(RequestDesk, EveryRequestIsTakenOrDroppedAndAnsweredOnce)
{
    RequestDesk desk;
    std::atomic<int> wakes = 0;
    desk.SetWake([&] { ++wakes; });
    std::atomic<int> answered = 0;
    std::vector<std::thread> phones;
    for (int t = 0; t < 4; ++t) {
        phones.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                desk.Submit({t * 100 + i + 1, {"token", "10.0.0.1"}}, [&](const RequestAnswer&) { ++answered; });
            }
        });
    }
    int taken = 0;
    std::vector<bool> seen(401, false);
    while (taken < 200) {
        for (auto& pending : desk.Take()) {
            ASSERT_FALSE(seen.at(static_cast<std::size_t>(pending.request.song)));
            seen.at(static_cast<std::size_t>(pending.request.song)) = true;
            pending.reply(RequestAnswer{});
            ++taken;
        }
    }
    for (auto& phone : phones) {
        phone.join();
    }
    desk.DropAll({.status = 403, .error = "Requests from phones are off"});
    EXPECT_EQ(answered, 400);
    EXPECT_EQ(wakes, 400);
    EXPECT_TRUE(desk.Take().empty());
}

}  // namespace
}  // namespace reduduz::phone
