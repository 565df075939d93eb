// The resume state writer killed at any moment: a child process hands state after state to
// the writer and is killed with SIGKILL at a random point. After every kill the file must hold
// one whole state, never one older than the last kill found, and the next start must leave no
// temporary file of ours.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "TestSupport.h"
#include "base/AtomicFile.h"
#include "settings/ResumeWriter.h"

namespace reduduz {
namespace {

using test::NamesIn;
using test::ReadBytes;
using test::TemporaryDirectory;

constexpr int kKills = 150;
constexpr int kRoundStride = 1000000;

std::optional<SongFileId> Identify(const std::string& path)
{
    return SongFileId{path, path.size(), 1700000000000000000LL};
}

/// Every part of state n tells n, so that parts of two states cannot pass for one.
ResumeState StateOf(int n)
{
    ResumeState state;
    state.end = n % 5 == 0 ? RunEnd::Quit : RunEnd::Running;
    state.volumeBarHeight = n;
    state.balanceKnobTop = n % 7;
    state.placeSeconds = n % 3600;
    state.paused = n % 2 == 0;
    state.current = Identify("/music/" + std::to_string(n) + "/now.mp3");
    for (int k = 0; k < n % 7; ++k) {
        state.queue.push_back(*Identify("/music/" + std::to_string(n) + "/" + std::string(40u * k, 'q') + ".mp3"));
    }
    return state;
}

[[noreturn]] void PostUntilKilled(int first, const std::filesystem::path& file, int readyPipe)
{
    ResumeWriter writer(file, Identify);
    // The kill is timed from the first state of this round on disk, so that every round has
    // written and the kill falls somewhere in the writes that follow, however slow the machine.
    writer.Post(StateOf(first));
    writer.Finish();
    const char ready = 'r';
    if (::write(readyPipe, &ready, 1) != 1) {
        _exit(2);
    }
    for (int n = first + 1; n < first + kRoundStride - 1; ++n) {
        writer.Post(StateOf(n));
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    _exit(4);
}

TEST(KilledResumeWriter, TheFileHoldsOneWholeStateAfterEveryKill)
{
    TemporaryDirectory home;
    const auto file = home.Path() / "resume.dat";
    // The first state, and the time a write takes here, to spread the kills over whole writes.
    const auto timingStart = std::chrono::steady_clock::now();
    constexpr int kTimedWrites = 10;
    {
        ResumeWriter writer(file, Identify);
        for (int n = 1; n <= kTimedWrites; ++n) {
            writer.Post(StateOf(n));
            writer.Finish();
        }
    }
    const auto oneWrite = (std::chrono::steady_clock::now() - timingStart) / kTimedWrites;

    std::mt19937 random(20261213);
    std::uniform_int_distribution<long long> delay(
        0, std::chrono::duration_cast<std::chrono::microseconds>(oneWrite * 4).count());
    int last = kTimedWrites;
    for (int round = 1; round <= kKills; ++round) {
        ASSERT_NO_FATAL_FAILURE(test::KillWhileItWorks(
            [&](int ready) { PostUntilKilled(round * kRoundStride + 1, file, ready); },
            std::chrono::microseconds(delay(random)), "round " + std::to_string(round)));

        // The next start.
        RemoveStaleTemporaryFiles(file);
        ASSERT_EQ(NamesIn(home.Path()), std::vector<std::string>{"resume.dat"}) << "round " << round;
        std::string problem;
        const auto found = ParseResumeState(ReadBytes(file), problem);
        ASSERT_TRUE(found.has_value()) << "round " << round << ": " << problem;
        const int n = found->volumeBarHeight;
        ASSERT_EQ(*found, StateOf(n)) << "round " << round << ": a torn state";
        ASSERT_GE(n, round * kRoundStride + 1) << "round " << round << ": the round's first state is lost";
        ASSERT_GE(n, last) << "round " << round;
        last = n;
    }
}

}  // namespace
}  // namespace reduduz
