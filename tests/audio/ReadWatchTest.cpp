// The watch over a decode thread's calls to the storage: the window thread may give the
// thread up only while it is inside a call that has lasted long enough, and a thread given
// up leaves by ReadAbandoned from that call and every later one.
#include <gtest/gtest.h>

#include <chrono>

#include "SlowFiles.h"
#include "audio/ReadWatch.h"

namespace reduduz::testing {
namespace {

using namespace std::chrono_literals;

struct WatchCase {
    const char* name;
    bool inCall;                    // begin() without end() yet
    std::chrono::seconds passed;    // on the clock since then
    bool givenUp;                   // what abandon(10 s) does
};

class ReadWatchAbandon : public ::testing::TestWithParam<WatchCase> {};

TEST_P(ReadWatchAbandon, OnlyACallThatLastedTheLimit)
{
    const WatchCase& c = GetParam();
    SlowFiles clock;
    audio::ReadWatch watch(clock);
    if (c.inCall) {
        watch.begin();
    }
    clock.skip(c.passed);
    EXPECT_EQ(watch.stalledFor() >= 10s, c.inCall && c.passed >= 10s);
    EXPECT_EQ(watch.abandon(10s), c.givenUp);
    if (!c.inCall) {
        EXPECT_NO_THROW(watch.check());
        return;
    }
    if (c.givenUp) {
        // The call returns at last: the thread must leave, now and at any later call.
        EXPECT_THROW(watch.end(), audio::ReadAbandoned);
        EXPECT_THROW(watch.check(), audio::ReadAbandoned);
        EXPECT_EQ(watch.stalledFor(), audio::ReadWatch::Duration::zero());
        EXPECT_FALSE(watch.abandon(0s)) << "given up once";
    } else {
        EXPECT_NO_THROW(watch.end());
        EXPECT_NO_THROW(watch.check());
        EXPECT_GE(watch.takeLongest(), c.passed);
        EXPECT_EQ(watch.takeLongest(), audio::ReadWatch::Duration::zero()) << "taken";
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, ReadWatchAbandon,
                         ::testing::Values(WatchCase{"NoCallUnderWay", false, 20s, false},
                                           WatchCase{"CallShorterThanTheLimit", true, 9s, false},
                                           WatchCase{"CallThatLastedTheLimit", true, 10s, true},
                                           WatchCase{"CallThatLastedLonger", true, 60s, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A call that ends just before the window thread looks is not given up afterwards.
TEST(ReadWatch, AnEndedCallCannotBeGivenUp)
{
    SlowFiles clock;
    audio::ReadWatch watch(clock);
    watch.begin();
    clock.skip(30s);
    watch.end();
    EXPECT_FALSE(watch.abandon(10s));
    watch.begin();
    EXPECT_FALSE(watch.abandon(10s)) << "the next call has only begun";
    EXPECT_NO_THROW(watch.end());
}

}  // namespace
}  // namespace reduduz::testing
