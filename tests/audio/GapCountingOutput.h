// An output that takes the sound in real time, as the null output does, and counts the gaps
// in it: runs of silence of at least 10 ms after the first sound. For tests and benchmarks of
// playing from slow storage, where a gap is the decode thread coming late.
//
// Threading: start()/stop() and the counts on the calling thread; mixing on the output's
// own thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <span>
#include <thread>
#include <vector>

#include "audio/Mixer.h"
#include "audio/Output.h"

namespace reduduz::testing {

class GapCountingOutput final : public audio::Output {
public:
    /// A run of silence at least this long is a gap.
    static constexpr double GapSeconds = 0.010;

    explicit GapCountingOutput(int rate = 48000) : rate_(rate) {}
    ~GapCountingOutput() override { stop(); }

    [[nodiscard]] int rate() const noexcept override { return rate_; }

    void start(audio::Mixer& mixer) override
    {
        running_.store(true);
        mixer_ = &mixer;
        thread_ = std::thread([this] { run(); });
    }

    void stop() noexcept override
    {
        running_.store(false);
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    /// Gaps so far, each counted once when it reaches GapSeconds.
    [[nodiscard]] int gaps() const noexcept { return gaps_.load(); }
    /// Seconds of silence inside the gaps so far.
    [[nodiscard]] double silentSeconds() const noexcept
    {
        return static_cast<double>(silentFrames_.load()) / rate_;
    }
    /// Seconds of sound taken since the first sound.
    [[nodiscard]] double playedSeconds() const noexcept { return static_cast<double>(playedFrames_.load()) / rate_; }

private:
    void run()
    {
        using Clock = std::chrono::steady_clock;
        constexpr std::size_t Period = audio::OutputPeriodFrames;
        const auto gapFrames = static_cast<std::int64_t>(std::lround(GapSeconds * rate_));
        std::vector<float> buffer(Period * 2);
        const Clock::time_point origin = Clock::now();
        std::int64_t done = 0;
        bool sounded = false;
        std::int64_t quiet = 0;  // frames of silence in a row
        while (running_.load()) {
            mixer_->mix(buffer);
            for (std::size_t i = 0; i < Period; ++i) {
                const bool silent = std::abs(buffer[2 * i]) < 1e-4F && std::abs(buffer[2 * i + 1]) < 1e-4F;
                if (!silent) {
                    sounded = true;
                    quiet = 0;
                    continue;
                }
                if (!sounded) {
                    continue;
                }
                if (++quiet == gapFrames) {
                    gaps_.fetch_add(1);
                    silentFrames_.fetch_add(gapFrames);
                } else if (quiet > gapFrames) {
                    silentFrames_.fetch_add(1);
                }
            }
            if (sounded) {
                playedFrames_.fetch_add(static_cast<std::int64_t>(Period));
            }
            // Real time, kept from the frames taken so that rounding never drifts.
            done += static_cast<std::int64_t>(Period);
            std::this_thread::sleep_until(origin + std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::duration<double>(static_cast<double>(done) / rate_)));
        }
    }

    int rate_;
    audio::Mixer* mixer_ = nullptr;
    std::atomic<bool> running_{false};
    std::atomic<int> gaps_{0};
    std::atomic<std::int64_t> silentFrames_{0};
    std::atomic<std::int64_t> playedFrames_{0};
    std::thread thread_;
};

}  // namespace reduduz::testing
