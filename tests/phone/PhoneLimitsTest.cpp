// The fair limits on guests' requests, as a table: each case is what happened before (requests
// accepted, songs started, the queue as it stands) and one request now.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "phone/PhoneLimits.h"

namespace reduduz::phone {
namespace {

using Clock = std::chrono::steady_clock;

// Anna's variants share either her address or her token. The table shows that a wait follows the
// token across addresses, while a new token on the same address draws from that address's share.
const PhoneId Anna{"anna-token", "192.168.1.20"};
const PhoneId AnnaWithoutCookie{"fresh-token", "192.168.1.20"};  // cleared her cookie
const PhoneId AnnaOnMobileData{"anna-token", "10.64.3.9"};
const PhoneId Ben{"ben-token", "192.168.1.21"};
// Phones a guest network hides behind its router's one address.
const PhoneId Guest1{"guest-1", "192.168.1.1"};
const PhoneId Guest2{"guest-2", "192.168.1.1"};
const PhoneId Guest3{"guest-3", "192.168.1.1"};
const PhoneId Guest4{"guest-4", "192.168.1.1"};
// An empty token still gets a wait: in the table this phone is refused 120 seconds after its one
// accepted request, counted by its address.
const PhoneId NoCookie{"", "192.168.1.30"};

// In the table, these rules refuse the same phone until 600 seconds have passed and allow a played
// song again after 3600 seconds.
constexpr LimitRules Usual{.waitMinutes = 10, .phonePlaces = 4, .repeatMinutes = 60};

struct Earlier {
    PhoneId phone;
    int secondsAgo = 0;
    std::uint32_t entry = 0;  ///< its queue entry, 0 when it started at once
};
struct Start {
    int song = 0;
    int secondsAgo = 0;
};
// One row of the table holds the rules, the earlier accepted requests and song starts with their
// ages, the queue as it stands, and the request being judged. It also holds the expected status,
// text and Retry-After seconds, where an empty text and 0 mean none.
struct Case {
    const char* label;
    LimitRules rules;
    std::vector<Earlier> requests;
    std::vector<Start> starts;
    QueueNow queue;
    PhoneId phone;
    int song;
    int status;
    std::string text;
    int retryAfter = 0;
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.label; }

/// Song 7 plays; songs 3 and 4 are queued from the screen (entries 30, 40).
QueueNow Playing7(std::vector<int> songs = {3, 4}, std::vector<std::uint32_t> entries = {30, 40})
{
    // The songs and entry ids are parallel lists in queue order, with song 7 playing; the cases
    // that pass {} as the queue are the ones with nothing playing.
    return {std::move(songs), std::move(entries), 7};
}

// Retry-After gives the exact seconds left, while the text rounds them up to whole minutes. For
// example, 600 − 119 = 481 seconds is 8 minutes 1 second and is said as 9 minutes, and 600 − 570 =
// 30 seconds is said as 1 minute. A twenty-minute wait set later applies to an old request at
// once: 1200 − 900 = 300. One address accepts three requests; a fourth waits until the oldest
// request's wait ends: 600 − 300 = 300. When several refusals apply, the wait is reported before a
// full queue, and a full queue before a song refusal.
const Case Cases[] = {
    {"a first request", Usual, {}, {}, Playing7(), Anna, 5, 200, ""},
    // The wait of one phone.
    {"the same phone three minutes later", Usual, {{Anna, 180}}, {}, Playing7(), Anna, 5, 429,
     "You can request again in 7 minutes", 420},
    {"the same phone half a minute before its wait ends", Usual, {{Anna, 570}}, {}, Playing7(), Anna, 5, 429,
     "You can request again in 1 minute", 30},
    {"the wait rounds up to whole minutes", Usual, {{Anna, 119}}, {}, Playing7(), Anna, 5, 429,
     "You can request again in 9 minutes", 481},
    {"the same phone when its wait has passed", Usual, {{Anna, 600}}, {}, Playing7(), Anna, 5, 200, ""},
    {"the same cookie from another address", Usual, {{Anna, 60}}, {}, Playing7(), AnnaOnMobileData, 5, 429,
     "You can request again in 9 minutes", 540},
    {"a longer wait set meanwhile counts at once", {20, 4, 60}, {{Anna, 900}}, {}, Playing7(), Anna, 5, 429,
     "You can request again in 5 minutes", 300},
    {"no wait set", {0, 4, 60}, {{Anna, 1}}, {}, Playing7(), Anna, 5, 200, ""},
    {"another phone is not held up", Usual, {{Anna, 60}}, {}, Playing7(), Ben, 5, 200, ""},
    // Cookies and addresses.
    {"a cleared cookie gets one of its address's few requests", Usual, {{Anna, 60}}, {}, Playing7(),
     AnnaWithoutCookie, 5, 200, ""},
    {"two phones behind one address", Usual, {{Guest1, 60}}, {}, Playing7(), Guest2, 5, 200, ""},
    {"three phones behind one address", Usual, {{Guest1, 120}, {Guest2, 60}}, {}, Playing7(), Guest3, 5, 200, ""},
    {"an address's share is spent until its oldest request's wait ends", Usual,
     {{Guest1, 300}, {Guest2, 240}, {Guest3, 180}}, {}, Playing7(), Guest4, 5, 429,
     "You can request again in 5 minutes", 300},
    {"an address's share comes back request by request", Usual,
     {{Guest1, 600}, {Guest2, 240}, {Guest3, 180}}, {}, Playing7(), Guest4, 5, 200, ""},
    {"a phone without a cookie waits by its address", Usual, {{NoCookie, 120}}, {}, Playing7(), NoCookie, 5, 429,
     "You can request again in 8 minutes", 480},
    // The queue's places.
    {"the phones' share of the queue is taken", {10, 2, 60}, {{Ben, 900, 50}, {Guest1, 900, 60}}, {},
     Playing7({3, 4, 8, 9}, {30, 40, 50, 60}), Anna, 5, 503, "The queue is full, try again in a minute", 60},
    {"places whose songs left the queue are free again", {10, 2, 60}, {{Ben, 900, 50}, {Guest1, 900, 60}}, {},
     Playing7({3, 4, 9}, {30, 40, 60}), Anna, 5, 200, ""},
    {"all six places are taken from the screen", Usual, {}, {},
     Playing7({1, 2, 3, 4, 8, 9}, {10, 20, 30, 40, 50, 60}), Anna, 5, 503,
     "The queue is full, try again in a minute", 60},
    {"no share for phones, nothing playing: the song needs no place", {10, 0, 60}, {}, {}, {}, Anna, 5, 200, ""},
    {"no share for phones, a song playing", {10, 0, 60}, {}, {}, Playing7(), Anna, 5, 503,
     "The queue is full, try again in a minute", 60},
    // The song.
    {"a song queued from the screen", Usual, {}, {}, Playing7(), Anna, 4, 409, "This song is already in the queue"},
    {"a song queued, whatever the repeat setting", {10, 4, 0}, {}, {}, Playing7(), Anna, 3, 409,
     "This song is already in the queue"},
    {"a song played twelve minutes ago", Usual, {}, {{5, 12 * 60 + 30}}, Playing7(), Anna, 5, 409,
     "This song was played 12 minutes ago"},
    {"a song played a minute ago", Usual, {}, {{5, 90}}, Playing7(), Anna, 5, 409, "This song was played 1 minute ago"},
    {"a song played seconds ago", Usual, {}, {{5, 20}}, Playing7(), Anna, 5, 409,
     "This song was played less than a minute ago"},
    {"the song playing now", Usual, {}, {{7, 150}}, Playing7(), Anna, 7, 409, "This song is playing now"},
    {"a song played before the repeat time", Usual, {}, {{5, 3600}}, Playing7(), Anna, 5, 200, ""},
    {"a song played just now with no repeat time", {10, 4, 0}, {}, {{5, 5}}, Playing7(), Anna, 5, 200, ""},
    // What the guest can least change is said first.
    {"a waiting phone asking for a queued song hears of its wait", Usual, {{Anna, 180}}, {}, Playing7(), Anna, 4,
     429, "You can request again in 7 minutes", 420},
    {"a full queue is said before a song played too recently", Usual, {}, {{5, 60}},
     Playing7({1, 2, 3, 4, 8, 9}, {10, 20, 30, 40, 50, 60}), Anna, 5, 503,
     "The queue is full, try again in a minute", 60},
};

class Limits : public ::testing::TestWithParam<Case> {};

TEST_P(Limits, AnswerTheRequest)
{
    const Case& c = GetParam();
    const Clock::time_point now = Clock::time_point{} + std::chrono::hours(48);
    Clock::time_point at = now;
    // The limits read the time through this lambda, so moving `at` replays each earlier event at
    // its own moment.
    PhoneLimits limits([&] { return at; });
    // What happened before, oldest first.
    struct Event {
        int secondsAgo;
        std::function<void()> run;
    };
    std::vector<Event> events;
    for (const Earlier& e : c.requests) {
        events.push_back({e.secondsAgo, [&limits, e] { limits.Accepted(e.phone, e.entry); }});
    }
    for (const Start& s : c.starts) {
        events.push_back({s.secondsAgo, [&limits, s] { limits.Started(s.song); }});
    }
    // Events are sorted by age, largest first, so the oldest runs first and time never moves
    // backwards. stable_sort keeps requests ahead of song starts that have the same age, because
    // requests were pushed first.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.secondsAgo > b.secondsAgo; });
    for (const Event& e : events) {
        at = now - std::chrono::seconds(e.secondsAgo);
        e.run();
    }
    at = now;
    // Judge runs at `now` with the case's own rules, so rules that differ from those in force when
    // the events happened still decide the answer.
    const RequestAnswer answer = limits.Judge(c.phone, c.song, c.rules, c.queue);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.error, c.text);
    // In the table only the wait and the full queue carry Retry-After; acceptances and song
    // refusals expect 0.
    EXPECT_EQ(answer.retryAfterSeconds, c.retryAfter);
}

INSTANTIATE_TEST_SUITE_P(Table, Limits, ::testing::ValuesIn(Cases), testing::NamedAsPrinted());

// Only an accepted request starts a phone's wait: a refused one leaves it free to ask again.
TEST(PhoneLimits, OnlyAcceptedRequestsStartTheWait)
{
    Clock::time_point at = Clock::time_point{} + std::chrono::hours(1);
    PhoneLimits limits([&] { return at; });
    // Song 4 is in Playing7's queue, so this request is refused. Five seconds later Anna is
    // accepted, which shows that neither the refusal nor Judge itself started a wait; only the
    // Accepted call that follows makes the next request wait.
    EXPECT_EQ(limits.Judge(Anna, 4, Usual, Playing7()).status, 409);
    at += std::chrono::seconds(5);
    EXPECT_EQ(limits.Judge(Anna, 5, Usual, Playing7()).status, 200);
    limits.Accepted(Anna, 0);
    EXPECT_EQ(limits.Judge(Anna, 6, Usual, Playing7()).status, 429);
}

// A phone's entry counts as long as its identity stands in the queue, and tells whose it is.
TEST(PhoneLimits, EntriesAreFollowedByIdentity)
{
    Clock::time_point at = Clock::time_point{} + std::chrono::hours(1);
    PhoneLimits limits([&] { return at; });
    // Accepted with a nonzero entry links that entry to the phone's token. FollowQueue, given the
    // entries still queued, drops the others, so entry 50 no longer maps to Ben.
    limits.Accepted(Ben, 50);
    ASSERT_NE(limits.PhoneOf(50), nullptr);
    EXPECT_EQ(*limits.PhoneOf(50), Ben.token);
    EXPECT_EQ(limits.PhoneOf(30), nullptr);
    limits.FollowQueue({30, 40});
    EXPECT_EQ(limits.PhoneOf(50), nullptr);
}

TEST(PhoneLimits, Texts)
{
    using std::chrono::milliseconds;
    // WaitText rounds up, so one millisecond and exactly 60000 ms both say 1 minute, and 60001 ms
    // says 2 minutes. PlayedAgoText rounds down, and anything under 60000 ms says less than a
    // minute.
    EXPECT_EQ(WaitText(milliseconds(1)), "You can request again in 1 minute");
    EXPECT_EQ(WaitText(milliseconds(60'000)), "You can request again in 1 minute");
    EXPECT_EQ(WaitText(milliseconds(60'001)), "You can request again in 2 minutes");
    EXPECT_EQ(PlayedAgoText(milliseconds(59'999)), "This song was played less than a minute ago");
    EXPECT_EQ(PlayedAgoText(milliseconds(60'000)), "This song was played 1 minute ago");
    EXPECT_EQ(PlayedAgoText(milliseconds(120'000)), "This song was played 2 minutes ago");
}

}  // namespace
}  // namespace reduduz::phone
