// The outputs that run on their own threads: the null output keeps real time with the
// decode threads feeding it, and the program's choice of output.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>

#include "Mp3Fixtures.h"
#include "audio/AudioSystem.h"
#include "audio/NullOutput.h"

namespace reduduz::testing {
namespace {

using namespace std::chrono_literals;

// Restores an environment variable when the test ends.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv()
    {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(NullOutput, PlaysInRealTimeAndSeeksWhilePaused)
{
    TempDir dir;
    const std::string path = dir.file("tone.mp3");
    writeFile(path, encodeTone({.rate = 44100, .channels = 2, .frames = 44100 * 4}));
    audio::AudioSystem system(std::make_unique<audio::NullOutput>(48000));
    Player& p = system.player(0);
    p.setFile(path);

    const auto begin = std::chrono::steady_clock::now();
    p.play();
    std::this_thread::sleep_for(300ms);
    p.pause();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double played = p.position();
    // Generous bounds: a loaded machine may be late by a period or two, never 2x fast.
    EXPECT_GT(played, 0.15);
    EXPECT_LT(played, elapsed + 0.05);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(p.position(), played) << "paused";

    p.setPosition(3.0);
    EXPECT_EQ(p.position(), 3.0);
    p.play();
    std::this_thread::sleep_for(100ms);
    EXPECT_GT(p.position(), 3.0) << "goes on from the new place";
    // One second is left; wait for its end, with room for a slow machine.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (p.position() != p.duration() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(p.position(), p.duration()) << "played to the end";
}

// The window thread loads, seeks, pauses and stops while the output thread mixes and the
// decode threads fill: every hand-off between them, many times over.
TEST(NullOutput, SurvivesRapidCommandsOnBothPlayers)
{
    TempDir dir;
    const std::string first = dir.file("first.mp3");
    const std::string second = dir.file("second.mp3");
    writeFile(first, encodeTone({.rate = 44100, .channels = 2, .frames = 44100}));
    writeFile(second, encodeTone({.rate = 48000, .channels = 1, .frames = 48000 / 2}));
    audio::AudioSystem system(std::make_unique<audio::NullOutput>(48000));
    system.player(0).setFile(first);
    system.player(1).setFile(second);

    for (int round = 0; round < 200; ++round) {
        Player& p = system.player(round % 2);
        switch (round % 5) {
        case 0: p.setFile(round % 3 == 0 ? first : second); p.play(); break;
        case 1: p.setPosition(0.1 * (round % 4)); break;
        case 2: p.pause(); p.setVolume(-100 * (round % 60)); break;
        case 3: if (round % 2 == 0) { p.play(); } else { p.stop(); } break;
        default: p.setBalance(round * 37 % 4000 - 2000); p.play(); break;
        }
        if (round % 10 == 0) {
            std::this_thread::sleep_for(2ms);
        }
        ASSERT_LE(p.position(), p.duration());
    }
}

TEST(AudioSystemOpen, NullWhenAskedForWithoutAWord)
{
    const ScopedEnv audio("REDUDUZ_AUDIO", "null");
    std::ostringstream messages;
    const auto system = audio::AudioSystem::open(messages);
    EXPECT_EQ(messages.str(), "");
    EXPECT_EQ(system->outputRate(), 48000);
}

// SDL's dummy driver stands in for a sound card: the device path, with its callback.
TEST(AudioSystemOpen, DeviceThroughSdlPlaysInRealTime)
{
    const ScopedEnv audio("REDUDUZ_AUDIO", nullptr);
    const ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    TempDir dir;
    const std::string path = dir.file("tone.mp3");
    writeFile(path, encodeTone({.rate = 32000, .channels = 1, .frames = 32000}));
    std::ostringstream messages;
    const auto system = audio::AudioSystem::open(messages);
    EXPECT_EQ(messages.str(), "");
    Player& p = system->player(1);
    p.setFile(path);
    p.play();
    std::this_thread::sleep_for(200ms);
    EXPECT_GT(p.position(), 0.05);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (p.position() != p.duration() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(p.position(), p.duration());
}

TEST(AudioSystemOpen, NullWithOneLineWhenNoDeviceOpens)
{
    const ScopedEnv audio("REDUDUZ_AUDIO", nullptr);
    const ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    std::ostringstream messages;
    const auto system = audio::AudioSystem::open(messages);
    const std::string text = messages.str();
    EXPECT_NE(text.find("no sound device"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_THROW(system->player(0).play(), PlayerError);
}

// Without a sound card the libraries behind SDL have their say on stderr; the user gets
// our one line (on `messages`) and nothing else.
TEST(AudioSystemOpen, LeavesStderrToUsWhenNoDeviceOpens)
{
    const ScopedEnv audio("REDUDUZ_AUDIO", nullptr);
    const ScopedEnv driver("SDL_AUDIODRIVER", nullptr);
    std::ostringstream messages;
    ::testing::internal::CaptureStderr();
    {
        const auto system = audio::AudioSystem::open(messages);
    }
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(stderrText, "");
    const std::string ours = messages.str();
    EXPECT_LE(std::count(ours.begin(), ours.end(), '\n'), 1) << ours;
}

}  // namespace
}  // namespace reduduz::testing
