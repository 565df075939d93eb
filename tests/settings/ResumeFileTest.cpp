// The resume state file: what is written reads back the same, a file torn or damaged anywhere
// is refused with a reason, and the writer thread writes the latest state handed to it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

#include "TestSupport.h"
#include "base/SealedText.h"
#include "settings/ResumeFile.h"
#include "settings/ResumeWriter.h"

namespace reduduz {
namespace {

using test::ReadBytes;
using test::TemporaryDirectory;

// A state that uses every field: paths with non-ASCII text, spaces, a backslash and a newline, a
// negative time value, and a queue that repeats a song, so the writer's escaping and ordering are
// all exercised.
ResumeState SampleState()
{
    ResumeState state;
    state.end = RunEnd::Quit;
    state.current = SongFileId{"/music/Änne & Co/01 - first.mp3", 4123456, 1700000000123456789LL};
    state.placeSeconds = 83.25;
    state.paused = true;
    state.queue = {{"/music/a b.mp3", 1, 2},
                   {"/music/back\\slash\nand line break.mp3", 3, -4},
                   {"/music/a b.mp3", 1, 2}};
    state.volumeBarHeight = 1234;
    state.balanceKnobTop = 5640;
    state.restarts = 2;
    state.firstRestartSeconds = 1765000000;
    state.recent = {"/music/a b.mp3", "/music/back\\slash\nand line break.mp3", "/music/Änne & Co/01 - first.mp3"};
    return state;
}

TEST(ResumeFile, WhatIsWrittenReadsBackTheSame)
{
    ResumeState idle;
    idle.volumeBarHeight = 800;
    idle.balanceKnobTop = 6750;
    idle.recent = {"/music/played.mp3"};
    ResumeState playing = SampleState();
    playing.end = RunEnd::Running;
    playing.paused = false;
    playing.queue.clear();
    playing.restarts = 0;
    playing.firstRestartSeconds = 0;
    playing.recent.clear();
    // Round trips a full state, an idle one with no current song or queue, and a running one with
    // empty lists and no restarts. Each must compare equal after it is serialized and parsed.
    for (const ResumeState& state : {SampleState(), idle, playing}) {
        std::string problem;
        const auto read = ParseResumeState(SerializeResumeState(state), problem);
        ASSERT_TRUE(read.has_value()) << problem;
        EXPECT_EQ(*read, state);
    }
}

TEST(ResumeFile, AFileOfThePreviousVersionReadsWhole)
{
    // As the jukebox wrote it before it kept restarts and the songs played last.
    const std::string text = SealText(
        "reduduz-resume 1\nended running\nvolume 1200\nbalance 330\nplace 61250\npaused 0\n"
        "current 4000000 1700000000123456789 /music/a song.mp3\nqueue 5000 1700000000000000000 /music/b.mp3\n");
    // The older text has no restarts or played lines. It still parses, with those fields left at
    // zero or empty and the current song and queue read as written.
    std::string problem;
    const auto read = ParseResumeState(text, problem);
    ASSERT_TRUE(read.has_value()) << problem;
    EXPECT_EQ(read->current, (SongFileId{"/music/a song.mp3", 4000000, 1700000000123456789LL}));
    EXPECT_EQ(read->queue.size(), 1u);
    EXPECT_EQ(read->restarts, 0);
    EXPECT_TRUE(read->recent.empty());
}

TEST(ResumeFile, TheRecentSongsKeptAreTheNewestThatFit)
{
    const struct {
        const char* what;
        std::size_t songs;
        std::size_t pathLength;
        std::size_t fewest, most;  ///< how many are kept
    } cases[] = {
        {"more than are kept", 70, 20, KeptRecentSongs, KeptRecentSongs},
        // 8 KB paths: 30 of them take 240 KB, so the first few of fifty are left out.
        {"paths too long for all of them to fit", KeptRecentSongs, 8000, 30, KeptRecentSongs - 1},
    };
    // For each case, recent is filled with numbered paths of the given length. The serialized text
    // must stay within MaxResumeFileSize, and the count read back must lie between the case's
    // fewest and most. With KeptRecentSongs paths of 8000 characters not all fit, so the oldest
    // are dropped.
    for (const auto& c : cases) {
        ResumeState state = SampleState();
        state.recent.clear();
        for (std::size_t n = 0; n < c.songs; ++n) {
            state.recent.push_back("/" + std::to_string(n) + std::string(c.pathLength, 'p'));
        }
        const std::string text = SerializeResumeState(state);
        EXPECT_LE(text.size(), MaxResumeFileSize) << c.what;
        std::string problem;
        const auto read = ParseResumeState(text, problem);
        ASSERT_TRUE(read.has_value()) << c.what << ": " << problem;
        const std::size_t kept = read->recent.size();
        EXPECT_GE(kept, c.fewest) << c.what;
        EXPECT_LE(kept, c.most) << c.what;
        // Comparing with the last kept entries of the input shows that the survivors are the
        // newest ones, oldest first.
        EXPECT_TRUE(std::equal(read->recent.begin(), read->recent.end(),
                               state.recent.end() - static_cast<std::ptrdiff_t>(kept)))
            << c.what << ": the newest, oldest first";
    }
}

TEST(ResumeFile, RestartsBelongToTheSongThatPlays)
{
    // Sealed anew, as a damaged or made-up file would be.
    const std::pair<std::string, std::optional<int>> cases[] = {
        {"ended running\nrestarts 2 1765000000\n", 0},
        {"ended running\nplace 1\ncurrent 1 2 /m/a.mp3\nrestarts 2 1765000000\n", 2},
        {"ended running\nplace 1\ncurrent 1 2 /m/a.mp3\nrestarts 0 1765000000\n", std::nullopt},
        {"ended running\nplace 1\ncurrent 1 2 /m/a.mp3\nrestarts 2\n", std::nullopt},
        {"ended running\nplace 1\ncurrent 1 2 /m/a.mp3\nrestarts 2 1\nrestarts 3 1\n", std::nullopt},
        {"ended running\nplayed \n", std::nullopt},
    };
    // A restarts line counts only with a current song and place; with no current song it is
    // ignored and the count reads 0. A zero count, a missing time, a repeated restarts line or an
    // empty played line make the whole file refused.
    for (const auto& [lines, restarts] : cases) {
        std::string problem;
        const auto read = ParseResumeState(SealText("reduduz-resume 1\n" + lines), problem);
        // A refused file maps to nullopt, so one comparison checks both whether the text parsed
        // and what count it kept.
        EXPECT_EQ(read ? std::optional<int>(read->restarts) : std::nullopt, restarts) << lines << problem;
    }
}

TEST(ResumeFile, ATornOrDamagedFileIsRefused)
{
    const std::string whole = SerializeResumeState(SampleState());
    // Every cut a torn write could leave, and every single byte changed.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        std::string problem;
        // Every prefix shorter than the whole text, the empty one included, must be refused with a
        // reason, so no torn write can pass as a complete file.
        EXPECT_FALSE(ParseResumeState(whole.substr(0, length), problem).has_value()) << "cut at " << length;
        EXPECT_FALSE(problem.empty());
    }
    for (std::size_t i = 0; i < whole.size(); ++i) {
        std::string damaged = whole;
        // XOR with 0x20 flips one bit in each byte in turn, changing the case of letters. Each
        // such change must be caught, by the checksum or by the parse.
        damaged[i] = static_cast<char>(damaged[i] ^ 0x20);
        std::string problem;
        EXPECT_FALSE(ParseResumeState(damaged, problem).has_value()) << "byte " << i;
    }
    std::string problem;
    // Two copies back to back are also refused, so anything after the end line counts as damage.
    EXPECT_FALSE(ParseResumeState(whole + whole, problem).has_value());
}

TEST(ResumeFile, TheReasonSaysWhatIsWrong)
{
    // The reasons in order: the last line has no newline, no end line is present, or the end
    // line's checksum does not match the content.
    const std::pair<std::string, std::string> cases[] = {
        {"", "it ends in the middle of a line"},
        {"reduduz-resume 1\nended quit", "it ends in the middle of a line"},
        {"reduduz-resume 1\nended quit\n", "its end line is missing"},
        {"reduduz-resume 1\nended quit\nend 0000000000000000\n", "its checksum does not match"},
    };
    for (const auto& [text, reason] : cases) {
        std::string problem;
        EXPECT_FALSE(ParseResumeState(text, problem).has_value()) << text;
        EXPECT_EQ(problem, reason) << text;
    }
}

TEST(ResumeFile, APlaceNoSongReachesIsRefusedAndNeverWritten)
{
    // Sealed anew, as a damaged or made-up file would be: only the place is wrong.
    const std::string whole = SerializeResumeState(SampleState());
    // The body is everything before the end line. The sample's 83.25 seconds appear in it as
    // "place 83250", in milliseconds.
    const std::string body = whole.substr(0, whole.rfind("end "));
    const std::size_t place = body.find("place 83250\n");
    ASSERT_NE(place, std::string::npos);
    for (const char* value : {"31622400001", "9223372036854775807"}) {
        std::string damaged = body;
        // Replaces the 11 characters of "place 83250" with a larger value and seals the changed
        // body, so only the range check can refuse it. The first value is one millisecond past 366
        // days, and the second is the largest signed 64-bit number.
        damaged.replace(place, 11, std::string("place ") + value);
        std::string problem;
        EXPECT_FALSE(ParseResumeState(SealText(damaged), problem).has_value()) << value;
    }
    // A place the player could never report is written as one that reads back.
    for (const double seconds : {1e300, HUGE_VAL, -5.0, std::nan("")}) {
        // Huge, infinite, negative or NaN seconds must still serialize to a place that parses and
        // lies between 0 and 366 days.
        ResumeState state = SampleState();
        state.placeSeconds = seconds;
        std::string problem;
        const auto read = ParseResumeState(SerializeResumeState(state), problem);
        ASSERT_TRUE(read.has_value()) << seconds << ": " << problem;
        EXPECT_GE(read->placeSeconds, 0.0) << seconds;
        EXPECT_LE(read->placeSeconds, 366.0 * 24 * 60 * 60) << seconds;
    }
}

TEST(ResumeWriter, WritesTheLatestStateAndFinishesBeforeTheEnd)
{
    TemporaryDirectory home;
    const auto file = home.Path() / "resume.dat";
    // Paths containing "gone" count as missing, and the others get their own length as size and 42
    // as time, so the file shows which songs the writer looked up.
    const SongFileIdentifier identify = [](const std::string& path) -> std::optional<SongFileId> {
        if (path.find("gone") != std::string::npos) {
            return std::nullopt;
        }
        return SongFileId{path, path.size(), 42};
    };
    ResumeWriter writer(file, identify);
    ResumeState state;
    // 200 states are posted without waiting. The writer may skip a state that a newer one replaced
    // before it got to it.
    for (int n = 1; n <= 200; ++n) {
        state.volumeBarHeight = n;
        state.current = SongFileId{"/m/" + std::to_string(n) + ".mp3", 0, 0};
        state.queue = {{"/m/gone.mp3", 7, 7}, {"/m/here.mp3", 0, 0}};
        writer.Post(state);
    }
    // Finish waits until the latest posted state is written, so the file must then hold state 200.
    writer.Finish();
    EXPECT_GE(writer.Written(), 1);
    EXPECT_LE(writer.Written(), 200);  // states not yet written were replaced by newer ones
    EXPECT_EQ(writer.Failed(), 0);
    std::string problem;
    const auto read = ParseResumeState(ReadBytes(file), problem);
    ASSERT_TRUE(read.has_value()) << problem;
    EXPECT_EQ(read->volumeBarHeight, 200);
    // The size 10 is the length of "/m/200.mp3", which shows the writer replaced the posted size 0
    // with the result of its lookup.
    EXPECT_EQ(read->current, (SongFileId{"/m/200.mp3", 10, 42}));
    // The writer looked the songs up: a song that is gone keeps no size or time to match.
    EXPECT_EQ(read->queue, (std::vector<SongFileId>{{"/m/gone.mp3", 0, 0}, {"/m/here.mp3", 11, 42}}));
}

TEST(ResumeWriter, AFailedWriteIsToldOnceAndLeavesNoFile)
{
    TemporaryDirectory home;
    const auto file = home.Path() / "missing-folder" / "resume.dat";
    std::ostringstream captured;
    // std::cerr is redirected into a string so the error lines can be counted, and it is restored
    // once the writer is destroyed.
    std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
    {
        ResumeWriter writer(file);
        for (int n = 0; n < 3; ++n) {
            writer.Post(ResumeState{});
            // Each post-and-finish cycle fails because the folder does not exist. All three
            // failures are counted, but only the first is printed.
            writer.Finish();
        }
        EXPECT_EQ(writer.Failed(), 3);
    }
    std::cerr.rdbuf(old);
    const std::string text = captured.str();
    // One newline means the failure was reported once, not once per attempt.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("cannot write the resume state"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(ResumeWriter, TheEndWaitsOnlyUntilItsDeadlineForASongWhoseStorageDoesNotAnswer)
{
    TemporaryDirectory home;
    const auto file = home.Path() / "resume.dat";
    // A song on a dead share: its stat answers only when the test lets it.
    struct Share {
        std::mutex mutex;
        std::condition_variable changed;
        // Set by the lookup once the writer thread is inside it.
        bool asked = false;
        // Set by the test to let the blocked lookup return.
        bool answers = false;
    };
    const auto share = std::make_shared<Share>();
    // Each lookup records that it was asked, then blocks until the test sets answers, which keeps
    // the writer thread stuck in the middle of a write.
    const SongFileIdentifier identify = [share](const std::string& path) -> std::optional<SongFileId> {
        std::unique_lock lock(share->mutex);
        share->asked = true;
        share->changed.notify_all();
        share->changed.wait(lock, [&] { return share->answers; });
        return SongFileId{path, 1, 2};
    };
    ResumeState state;
    state.current = SongFileId{"/share/song.mp3", 0, 0};
    {
        ResumeWriter writer(file, identify);
        writer.Post(state);
        {
            std::unique_lock lock(share->mutex);
            // Waits until the writer is inside the lookup, so the next post queues behind a write
            // that cannot finish.
            share->changed.wait(lock, [&] { return share->asked; });
        }
        state.end = RunEnd::Quit;
        writer.Post(state);  // the state of the end, behind the stuck one

        // With the write still stuck at a deadline 50 ms away, Finish gives up and returns false.
        EXPECT_FALSE(writer.Finish(std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
        // Given up on once, the writer is not waited for again when it goes: a hang here
        // is the fault.
    }
    // Nothing is written yet because the writer thread is still blocked in the lookup.
    EXPECT_FALSE(std::filesystem::exists(file));

    // The share answers after all: the writer, left on its own, still writes the last state.
    {
        // The flag is set under the mutex before the notify, so the lookup waiting on it cannot
        // miss the change.
        std::lock_guard lock(share->mutex);
        share->answers = true;
    }
    share->changed.notify_all();
    std::optional<ResumeState> read;
    // Polls every 10 ms, for up to about 10 seconds, until the file holds the Quit state written
    // by the writer thread now running on its own.
    for (int wait = 0; wait < 1000 && !(read && read->end == RunEnd::Quit); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::string problem;
        read = ParseResumeState(ReadBytes(file), problem);
    }
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->end, RunEnd::Quit);
    // The current song carries the lookup's size and time, so the last state went through the same
    // lookup once it was released.
    EXPECT_EQ(read->current, (SongFileId{"/share/song.mp3", 1, 2}));
}

TEST(ResumeWriter, ItsEndWaitsForAWriteThatIsUnderWay)
{
    TemporaryDirectory home;
    const auto file = home.Path() / "resume.dat";
    ResumeState state;
    state.volumeBarHeight = 77;
    {
        // Each lookup sleeps 20 ms, so the write is still under way when the writer goes out of
        // scope.
        ResumeWriter writer(file, [](const std::string& path) -> std::optional<SongFileId> {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return SongFileId{path, 1, 2};
        });
        state.current = SongFileId{"/slow/song.mp3", 0, 0};
        writer.Post(state);
    }
    std::string problem;
    // The file holds volume 77 as soon as the scope ends, which shows that destroying the writer
    // waited for the write in progress.
    const auto read = ParseResumeState(ReadBytes(file), problem);
    ASSERT_TRUE(read.has_value()) << problem;
    EXPECT_EQ(read->volumeBarHeight, 77);
}

}  // namespace
}  // namespace reduduz
