#include "audio/NullOutput.h"

#include <chrono>
#include <span>

#include "audio/Mixer.h"

namespace reduduz::audio {

namespace {

using Clock = std::chrono::steady_clock;
// As long as a sound card's period: each pass is a wake-up.
constexpr auto PeriodFrames = static_cast<std::size_t>(OutputPeriodFrames);
// After a longer stall (a suspended machine) the lost time is skipped, not caught up.
constexpr auto MaxLag = std::chrono::milliseconds(200);

}  // namespace

void NullOutput::start(Mixer& mixer)
{
    stop();
    running_.store(true);
    mixer_ = &mixer;
    thread_ = std::thread([this, &mixer] { run(mixer); });
}

void NullOutput::stop() noexcept
{
    running_.store(false);
    if (mixer_ != nullptr) {
        mixer_->wakeOutput();
    }
    if (thread_.joinable()) {
        thread_.join();
    }
}

void NullOutput::run(Mixer& mixer)
{
    const std::size_t framesPerPeriod = PeriodFrames * static_cast<std::size_t>(rate_) / 48000;
    std::vector<float> buffer(framesPerPeriod * 2);
    // The time is derived from the frames taken, so rounding never adds up to drift.
    Clock::time_point origin = Clock::now();
    std::int64_t done = 0;
    while (running_.load()) {
        const std::uint32_t starts = mixer.starts();
        if (!mixer.mix(buffer)) {
            // Nothing sounds: sleep until a player starts, then keep time from there.
            if (running_.load()) {
                mixer.waitForStart(starts);
            }
            origin = Clock::now();
            done = 0;
            continue;
        }
        done += static_cast<std::int64_t>(framesPerPeriod);
        const auto due = origin + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(static_cast<double>(done) / rate_));
        const Clock::time_point now = Clock::now();
        if (now - due > MaxLag) {
            origin = now;
            done = 0;
            continue;
        }
        std::this_thread::sleep_until(due);
    }
}

}  // namespace reduduz::audio
