// Guests' requests on the window thread, on the real engine and queue over the screen model
// and fake players, with a clock the test moves.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

#include "CaseNames.h"
#include "phone/GuestRequests.h"
#include "playback/FlyLabel.h"
#include "playback/Resume.h"
#include "tests/playback/PlaybackFixture.h"

namespace reduduz::phone {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const PhoneId Anna{"anna-token", "192.168.1.20"};
const PhoneId Ben{"ben-token", "192.168.1.21"};
const PhoneId Cleo{"cleo-token", "192.168.1.22"};

class Guests : public test::PlaybackFixture {
protected:
    Guests()
    {
        settings.phoneRequests = 1;
        AddSongs(20, 200);
        ShowList();
        guests.emplace(desk, board, engine, playback.Queue(), [this] { return now; });
    }

    /// Submits a request; where its answer will be.
    const std::optional<RequestAnswer>& Submit(int song, const PhoneId& phone)
    {
        std::optional<RequestAnswer>& answer = answers.emplace_back();
        desk.Submit({song, phone}, [&answer](const RequestAnswer& a) {
            EXPECT_FALSE(answer) << "answered twice";
            answer = a;
        });
        return answer;
    }
    /// Submits a request and lets the window thread serve it; the answer, if it came.
    std::optional<RequestAnswer> Ask(int song, const PhoneId& phone)
    {
        const std::optional<RequestAnswer>& answer = Submit(song, phone);
        guests->Serve();
        return answer;
    }
    int Status(int song, const PhoneId& phone)
    {
        const std::optional<RequestAnswer> answer = Ask(song, phone);
        return answer ? answer->status : -1;
    }
    /// Time passes on the clock and the players, with the `zeit` ticks.
    void Pass(std::chrono::seconds span)
    {
        for (auto t = 0s; t < span; t += 1s) {
            now += 1s;
            Tick(10);
            guests->Tick();
        }
    }
    /// Song 1 playing from a click.
    void PlayFromTheScreen()
    {
        ClickLine(0);
        ASSERT_EQ(state.CurrentSong, 1);
    }

    Clock::time_point now = Clock::time_point{} + 48h;
    RequestDesk desk;
    NowBoard board;
    std::deque<std::optional<RequestAnswer>> answers;  // stay where they are
    std::optional<GuestRequests> guests;
};

TEST_F(Guests, WithNothingPlayingARequestStartsAtOnceAsAClickWould)
{
    int requestLabelSteps = 0;
    pump.stepHook = [&] { requestLabelSteps += Shown(PlayQueue::RequestLabel) ? 1 : 0; };
    const std::optional<RequestAnswer> answer = Ask(5, Anna);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->place, 0);  // playing now
    EXPECT_EQ(state.CurrentSong, 5);
    EXPECT_EQ(Caption("aktuell"), ListText(5));
    EXPECT_EQ(Active().file, "/m/5.mp3");
    EXPECT_TRUE(Active().Playing());
    EXPECT_TRUE(engine.ZeitEnabled());
    // The label flew in from the top-left corner and is gone once it landed.
    EXPECT_EQ(requestLabelSteps, FlightSteps);
    EXPECT_FALSE(Shown(PlayQueue::RequestLabel));
    EXPECT_EQ(screen.Get(PlayQueue::RequestLabel).caption, "");
    ExpectConsistent();
}

TEST_F(Guests, ARequestJoinsTheQueueWhereAClickWouldWithItsPlaceAndNoCancelBar)
{
    settings.cancel = 1;
    PlayFromTheScreen();
    ClickLine(1);  // song 2 queued from the screen: its cancel bar runs
    ASSERT_TRUE(Shown("cancelbalken"));
    std::vector<int> lefts;
    pump.stepHook = [&] {
        if (Shown(PlayQueue::RequestLabel)) {
            lefts.push_back(screen.Get(PlayQueue::RequestLabel).rect.left);
        }
    };
    const std::optional<RequestAnswer> answer = Ask(5, Anna);
    pump.stepHook = nullptr;
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->place, 2);
    EXPECT_EQ(QueuedSongs(), (std::vector<int>{2, 5}));
    EXPECT_EQ(Caption("playlist", 1), ListText(5));
    ASSERT_EQ(lefts.size(), static_cast<std::size_t>(FlightSteps));
    EXPECT_LT(lefts.front(), lefts.back());
    EXPECT_EQ(lefts.back(), screen.Get("playlist(1)").rect.left);
    // The bar still belongs to the click: it takes back song 2, not the guest's song.
    ClickButton("cancelbalken");
    EXPECT_EQ(QueuedSongs(), (std::vector<int>{5}));
    // Places count from the next song.
    EXPECT_EQ(Ask(6, Ben)->place, 2);
    EXPECT_EQ(Ask(7, Cleo)->place, 3);
    ClickLine(7);  // a click after them takes the next place
    EXPECT_EQ(QueuedSongs(), (std::vector<int>{5, 6, 7, 8}));
    ExpectConsistent();
}

TEST_F(Guests, TheCaptionIsTheLinesInTheListsSortOrder)
{
    box.Filters().SortByTitleButton();
    PlayFromTheScreen();
    ASSERT_TRUE(Ask(5, Anna));
    EXPECT_EQ(Caption("playlist", 0), library.catalogue.song(5).title + " - " + library.catalogue.song(5).artist);
}

TEST_F(Guests, ARequestWaitsWhileAnotherOperationRuns)
{
    PlayFromTheScreen();
    // Requests that come while a list line flies to the queue wait for it.
    const std::optional<RequestAnswer>* during = nullptr;
    pump.stepHook = [&] {
        if (during == nullptr) {
            during = &Submit(5, Anna);
            EXPECT_TRUE(guests->Serve()) << "it waits";
            EXPECT_FALSE(*during) << "answered inside the click's flight";
        }
    };
    ClickLine(1);
    pump.stepHook = nullptr;
    ASSERT_NE(during, nullptr);
    EXPECT_FALSE(*during);
    EXPECT_EQ(QueuedSongs(), (std::vector<int>{2}));
    // The next serve places it.
    EXPECT_FALSE(guests->Serve());
    ASSERT_TRUE(*during);
    EXPECT_EQ((*during)->place, 2);
    EXPECT_EQ(QueuedSongs(), (std::vector<int>{2, 5}));
    // A request served from inside a request's own flight waits for it too.
    const std::optional<RequestAnswer>* nested = nullptr;
    pump.stepHook = [&] {
        if (nested == nullptr) {
            nested = &Submit(7, Cleo);
            guests->Serve();
            EXPECT_FALSE(*nested);
        }
    };
    EXPECT_EQ(Ask(6, Ben)->place, 3);
    pump.stepHook = nullptr;
    // The outer serve took it after its own.
    ASSERT_NE(nested, nullptr);
    ASSERT_TRUE(*nested);
    EXPECT_EQ((*nested)->place, 4);
    EXPECT_EQ(QueuedSongs(), (std::vector<int>{2, 5, 6, 7}));
    ExpectConsistent();
}

TEST_F(Guests, TurnedOffEveryRequestIsRefusedAndNothingIsPlaced)
{
    PlayFromTheScreen();
    settings.phoneRequests = 0;
    const std::optional<RequestAnswer> answer = Ask(5, Anna);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 403);
    EXPECT_EQ(answer->error, "Requests from phones are turned off");
    EXPECT_TRUE(QueuedSongs().empty());
    settings.phoneRequests = 1;  // on again at once
    EXPECT_EQ(Status(5, Anna), 200);
}

TEST_F(Guests, ASongThatCannotStartIsRefusedAndStartsNoWait)
{
    Break(5);
    const std::optional<RequestAnswer> answer = Ask(5, Anna);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 409);
    EXPECT_EQ(answer->error, CannotPlayText);
    EXPECT_EQ(Caption("fehlerinfo"), PlaybackEngine::ErrorText);  // as for a click
    EXPECT_TRUE(engine.Idle());
    EXPECT_EQ(Status(6, Anna), 200);
    ExpectConsistent();
}

TEST_F(Guests, ASongNotInTheJukeboxIsNotFound)
{
    for (const int song : {0, -1, 21, 99999}) {
        EXPECT_EQ(Status(song, Anna), 404) << song;
    }
    EXPECT_TRUE(engine.Idle());
}

// The limits through the window thread: each case a run of requests, minutes apart.
struct Step {
    int afterSeconds;  ///< time passed since the step before
    PhoneId phone;
    int song;
    int status;
};
struct LimitCase {
    const char* label;
    int wait, slots, repeat;
    std::vector<Step> steps;
};
void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.label; }

const PhoneId AnnaCleared{"anna-new-token", "192.168.1.20"};
const PhoneId Router1{"one", "192.168.1.1"};
const PhoneId Router2{"two", "192.168.1.1"};

const LimitCase LimitCases[] = {
    {"one request per phone per wait", 10, 4, 60,
     {{0, Anna, 5, 200}, {60, Anna, 6, 429}, {530, Anna, 6, 429}, {10, Anna, 6, 200}}},
    {"a cleared cookie does not reset the limit for long", 10, 4, 60,
     {{0, Anna, 5, 200}, {1, AnnaCleared, 6, 200}, {1, PhoneId{"x", Anna.address}, 7, 200},
      {1, PhoneId{"y", Anna.address}, 8, 429}}},
    {"two phones behind one address both request", 10, 4, 60, {{0, Router1, 5, 200}, {1, Router2, 6, 200}}},
    {"the phones' share of the queue", 0, 2, 60, {{0, Anna, 5, 200}, {1, Ben, 6, 200}, {1, Cleo, 7, 503}}},
    {"a song queued cannot be requested", 0, 4, 60, {{0, Anna, 5, 200}, {1, Ben, 5, 409}}},
    {"a song played within the repeat time", 0, 4, 60,
     {{0, Anna, 2, 200}, {250, Ben, 2, 409}, {3400, Ben, 2, 409}, {200, Ben, 2, 200}}},
};

class GuestLimits : public Guests, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(GuestLimits, Run)
{
    const LimitCase& c = GetParam();
    settings.phoneWait = c.wait;
    settings.phoneSlots = c.slots;
    settings.phoneRepeat = c.repeat;
    // Song 1 from the screen plays for 200 seconds; the guests' songs queue after it.
    ClickLine(0);
    for (const Step& step : c.steps) {
        Pass(std::chrono::seconds(step.afterSeconds));
        EXPECT_EQ(Status(step.song, step.phone), step.status) << step.phone.token << " asks for " << step.song;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, GuestLimits, ::testing::ValuesIn(LimitCases), testing::NamedAsPrinted());

TEST_F(Guests, AnEntryTakenOutOfTheQueueFreesItsPlace)
{
    settings.phoneSlots = 1;
    PlayFromTheScreen();
    EXPECT_EQ(Status(5, Anna), 200);
    EXPECT_EQ(Status(6, Ben), 503);
    DragOut(0);
    ASSERT_TRUE(QueuedSongs().empty());
    EXPECT_EQ(Status(6, Ben), 200);
    // Played, it frees its place too.
    TickUntil([&] { return state.CurrentSong == 6; });
    EXPECT_EQ(Status(7, Cleo), 200);
}

TEST_F(Guests, ASongStartedByPlayOnCountsForRepeat)
{
    settings.autoPlay = 1;
    PlayFromTheScreen();
    TickUntil([&] { return state.CurrentSong != 1; });
    const int picked = state.CurrentSong;
    ASSERT_NE(picked, 1);
    const std::optional<RequestAnswer> answer = Ask(picked, Anna);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 409);
    EXPECT_EQ(answer->error, "This song is playing now");
    // And so does the song the screen started, now played.
    Pass(120s);
    EXPECT_EQ(Ask(1, Anna)->error.rfind("This song was played ", 0), 0u);
}

TEST_F(Guests, PhonesSeeThePlayingSongAndTheQueueWithTheirRequests)
{
    PlayFromTheScreen();
    ClickLine(1);
    ASSERT_EQ(Status(5, Anna), 200);
    const std::shared_ptr<const NowShowing> shown = board.Read();
    ASSERT_TRUE(shown->playing);
    EXPECT_EQ(shown->playing->artist, "Artist 001");
    EXPECT_EQ(shown->playing->title, "Title 001");
    EXPECT_EQ(shown->playing->remainingSeconds, 200);
    ASSERT_EQ(shown->queue.size(), 2u);
    EXPECT_EQ(shown->queue[0], (NowShowing::Queued{"Artist 002", "Title 002", false, ""}));
    EXPECT_EQ(shown->queue[1], (NowShowing::Queued{"Artist 005", "Title 005", true, Anna.token}));
    // The remaining time once a second.
    Pass(3s);
    EXPECT_EQ(board.Read()->playing->remainingSeconds, 200 - static_cast<int>(std::floor(Active().position())));
    EXPECT_LT(board.Read()->playing->remainingSeconds, 200);
    // Nothing changed: nothing new is published.
    const std::shared_ptr<const NowShowing> before = board.Read();
    guests->Tick();
    EXPECT_EQ(board.Read(), before);
}

TEST_F(Guests, AfterARestartResumeBringsBackTheQueueAsPlainEntries)
{
    settings.resume = 1;
    settings.phoneSlots = 2;
    PlayFromTheScreen();
    ASSERT_EQ(Status(5, Anna), 200);
    ASSERT_EQ(Status(6, Ben), 200);
    ASSERT_EQ(Status(7, Cleo), 503);
    // What the resume state keeps of it: the songs, not who asked for them.
    ResumeState kept;
    kept.end = RunEnd::Running;
    const auto id = [&](int song) {
        const std::string& path = library.catalogue.song(song).filePath;
        return SongFileId{path, 1000u + path.size(), 42};
    };
    kept.current = id(state.CurrentSong);
    for (const int song : QueuedSongs()) {
        kept.queue.push_back(id(song));
    }
    kept.volumeBarHeight = 1500;
    kept.balanceKnobTop = 5640;
    // The restart: the program's memory is gone.
    guests.reset();
    engine.Active().stop();
    engine.ResetToIdle();
    while (state.QueueLength > 0) {
        engine.RemoveFromQueue(0);
    }
    guests.emplace(desk, board, engine, playback.Queue(), [this] { return now; });
    std::ostringstream diagnostics;
    RestoreSession(engine, kept, [&](const std::string& path) -> std::optional<SongFileId> {
        return SongFileId{path, 1000u + path.size(), 42};
    }, diagnostics, 1765000000);
    EXPECT_EQ(QueuedSongs(), (std::vector<int>{5, 6}));
    guests->Tick();
    for (const NowShowing::Queued& entry : board.Read()->queue) {
        EXPECT_FALSE(entry.phone) << entry.title;
    }
    // The limits started afresh: Anna may ask again, and the phones hold no place.
    EXPECT_EQ(Status(7, Anna), 200);
    EXPECT_EQ(Status(8, Ben), 200);
}

}  // namespace
}  // namespace reduduz::phone
