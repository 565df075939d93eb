// Voice: the mixing on the output's real-time thread - no lock, no allocation, no I/O.
#include <algorithm>

#include "audio/Voice.h"

namespace reduduz::audio {

void Voice::addTail(std::span<float> out, std::size_t to) noexcept
{
    const float ramp = static_cast<float>(rampFrames_);
    for (; tailDone_ < to && tailLeft_ > 0; ++tailDone_) {
        const float share = static_cast<float>(--tailLeft_) / ramp;
        out[2 * tailDone_] += tailFromLeft_ * share;
        out[2 * tailDone_ + 1] += tailFromRight_ * share;
    }
    tailDone_ = std::max(tailDone_, to);
}

void Voice::startTail(std::span<float> out, std::size_t at) noexcept
{
    // A tail still dying away goes on inside the new one, from where it stands at `at`.
    addTail(out, at);
    const float rest = static_cast<float>(tailLeft_) / static_cast<float>(rampFrames_);
    tailFromLeft_ = tailFromLeft_ * rest + lastLeft_;
    tailFromRight_ = tailFromRight_ * rest + lastRight_;
    tailLeft_ = rampFrames_;
    sounding_ = false;
}

bool Voice::mixInto(std::span<float> out) noexcept
{
    const std::size_t frames = out.size() / 2;
    const float ramp = static_cast<float>(rampFrames_);
    tailDone_ = 0;

    // Read first and sequentially consistent, as halt() relies on (see MixEpoch); what the
    // window thread stored before play() (gains, a restart) is then seen with it.
    const bool playing = state_.load() == State::Playing;
    const std::uint32_t restarts = restarts_.load(std::memory_order_relaxed);
    if (restarts != seenRestarts_) {
        seenRestarts_ = restarts;
        if (sounding_) {
            startTail(out, 0);  // the new place fades in while the old sound dies away
        }
    }

    const float targetLeft = targetLeft_.load(std::memory_order_relaxed);
    const float targetRight = targetRight_.load(std::memory_order_relaxed);
    if (targetLeft != seenLeft_ || targetRight != seenRight_) {
        seenLeft_ = targetLeft;
        seenRight_ = targetRight;
        stepLeft_ = (targetLeft - gainLeft_) / ramp;
        stepRight_ = (targetRight - gainRight_) / ramp;
        gainRampLeft_ = rampFrames_;
    }
    if (!sounding_) {
        // Nothing audible to ramp from: take the new gain at once.
        gainLeft_ = targetLeft;
        gainRight_ = targetRight;
        gainRampLeft_ = 0;
    }

    std::size_t i = 0;
    const bool running = playing && !ended_.load(std::memory_order_relaxed);
    if (running) {
        // The ring may still hold sound from before the last seek: wait for the new one.
        const bool current = ringHolds_.load(std::memory_order_acquire) == wanted_.load(std::memory_order_relaxed);
        std::int64_t taken = taken_.load(std::memory_order_relaxed);
        while (current && i < frames) {
            const std::span<const float> ready = ring_.readable();
            if (ready.empty()) {
                break;
            }
            if (!sounding_) {
                sounding_ = true;
                fadeIn_ = 0.0F;
                fadeInLeft_ = rampFrames_;
            }
            const std::size_t n = std::min(ready.size() / 2, frames - i);
            float* to = out.data() + 2 * i;
            std::size_t k = 0;
            // While a ramp runs, the gain moves frame by frame ...
            for (; k < n && (gainRampLeft_ > 0 || fadeInLeft_ > 0); ++k) {
                if (gainRampLeft_ > 0) {
                    gainLeft_ += stepLeft_;
                    gainRight_ += stepRight_;
                    if (--gainRampLeft_ == 0) {
                        gainLeft_ = targetLeft;
                        gainRight_ = targetRight;
                    }
                }
                if (fadeInLeft_ > 0) {
                    fadeIn_ = --fadeInLeft_ == 0 ? 1.0F : fadeIn_ + 1.0F / ramp;
                }
                lastLeft_ = ready[2 * k] * gainLeft_ * fadeIn_;
                lastRight_ = ready[2 * k + 1] * gainRight_ * fadeIn_;
                to[2 * k] += lastLeft_;
                to[2 * k + 1] += lastRight_;
            }
            // ... afterwards it stands still, which is most of the time.
            if (k < n) {
                const float left = gainLeft_;
                const float right = gainRight_;
                for (std::size_t j = k; j < n; ++j) {
                    to[2 * j] += ready[2 * j] * left;
                    to[2 * j + 1] += ready[2 * j + 1] * right;
                }
                lastLeft_ = ready[2 * (n - 1)] * left;
                lastRight_ = ready[2 * (n - 1) + 1] * right;
            }
            ring_.commitRead(n);
            i += n;
            taken += static_cast<std::int64_t>(n);
        }
        taken_.store(taken, std::memory_order_relaxed);
        if (i < frames) {
            // The ring ran dry: at the end of the file, or the decoder is late.
            if (current && fed_.load(std::memory_order_acquire) && ring_.availableFrames() == 0) {
                ended_.store(true, std::memory_order_release);
            }
            if (sounding_) {
                startTail(out, i);
            }
        }
    } else if (sounding_) {
        startTail(out, 0);
    }

    if (running) {
        // Wake the decode thread once the ring is down to its mark; see decodeLoop() for the
        // order.
        if (sleeping_.fetch_or(0, std::memory_order_acq_rel) != 0 &&
            ring_.availableFrames() <= refillAt_.load(std::memory_order_relaxed)) {
            work_.notify();
        }
    }

    // After a stop the last frame sent dies away instead of jumping to silence.
    addTail(out, frames);
    return (running && !ended_.load(std::memory_order_relaxed)) || tailLeft_ > 0;
}

}  // namespace reduduz::audio
