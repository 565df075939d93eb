#include "audio/Voice.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "audio/Gain.h"
#include "audio/Mp3Decoder.h"
#include "audio/Resampler.h"

namespace reduduz::audio {

namespace {

// About a third of a second at 48 kHz: room for the decode thread to be late.
constexpr std::size_t RingFrames = 16384;
// The decode thread tops the ring up once this much of it is free.
constexpr std::size_t RefillFrames = RingFrames / 4;
// play() decodes this much itself when the ring is emptier, so sound starts at once.
constexpr std::size_t PrefillFrames = 2048;
// Frames decoded per step; one step is what the feed mutex is held for.
constexpr std::size_t DecodeChunkFrames = 1152;
// The decode thread looks at the ring this often when nobody wakes it.
constexpr auto DecodePoll = std::chrono::milliseconds(5);

}  // namespace

Voice::Voice(int outputRate, FeedMode mode, MixEpoch& epoch)
    : outputRate_(outputRate),
      rampFrames_(std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(outputRate * RampSeconds)))),
      mode_(mode),
      epoch_(epoch),
      ring_(RingFrames),
      decodeBuffer_(DecodeChunkFrames * 2)
{
    if (mode_ == FeedMode::Thread) {
        decodeThread_ = std::thread([this] { decodeLoop(); });
    }
}

Voice::~Voice()
{
    if (decodeThread_.joinable()) {
        {
            const std::lock_guard lock(feedMutex_);
            quit_ = true;
        }
        feedWake_.notify_one();
        decodeThread_.join();
    }
}

void Voice::requireFile() const
{
    if (!loaded_) {
        throw PlayerError("no file is loaded on this player");
    }
}

void Voice::halt()
{
    state_.store(State::Halted);
    epoch_.waitUntilOutside();
}

void Voice::unload()
{
    halt();
    std::unique_ptr<Mp3Decoder> old;
    {
        const std::lock_guard lock(feedMutex_);
        old = std::move(decoder_);
        emptyRing();
    }
    loaded_ = false;
}

void Voice::setFile(const std::string& path)
{
    std::unique_ptr<Mp3Decoder> decoder;
    try {
        decoder = std::make_unique<Mp3Decoder>(path);
    } catch (const PlayerError&) {
        unload();
        throw;
    }
    halt();
    std::unique_ptr<Mp3Decoder> old;  // closed after the mutex is released
    {
        const std::lock_guard lock(feedMutex_);
        old = std::move(decoder_);
        decoder_ = std::move(decoder);
        fileRate_ = decoder_->rate();
        lengthFrames_ = decoder_->lengthFrames();
        resampler_ = std::make_unique<Resampler>(fileRate_, outputRate_);
        emptyRing();
        fed_.store(false);
        ended_.store(false);
        taken_.store(0);
        startFrame_ = 0;
    }
    duration_ = static_cast<double>(lengthFrames_) / fileRate_;
    loaded_ = true;
    feedWake_.notify_one();
}

void Voice::play()
{
    requireFile();
    if (state_.load() == State::Playing || ended_.load()) {
        return;
    }
    {
        const std::lock_guard lock(feedMutex_);
        while (ring_.availableFrames() < PrefillFrames && feedChunk()) {
        }
        if (fed_.load() && ring_.availableFrames() == 0 && startFrame_ == 0 && taken_.load() == 0) {
            throw PlayerError("the file holds no audio that can be decoded");
        }
    }
    state_.store(State::Playing);
}

void Voice::pause()
{
    if (state_.load() == State::Playing) {
        halt();
    }
}

void Voice::stop()
{
    if (!loaded_) {
        return;
    }
    halt();
    seekTo(0);
}

double Voice::duration() const
{
    requireFile();
    return duration_;
}

double Voice::position() const
{
    requireFile();
    if (ended_.load()) {
        return duration_;
    }
    const std::int64_t taken = taken_.load(std::memory_order_relaxed);
    const double seconds = fileRate_ == outputRate_
                               ? static_cast<double>(startFrame_ + taken) / fileRate_
                               : static_cast<double>(startFrame_) / fileRate_ + static_cast<double>(taken) / outputRate_;
    return std::min(seconds, duration_);
}

void Voice::setPosition(double seconds)
{
    requireFile();
    const bool wasPlaying = state_.load() == State::Playing;
    if (!(seconds > 0.0)) {  // also NaN
        seconds = 0.0;
    }
    const auto frame = static_cast<std::int64_t>(std::llround(std::min(seconds, duration_) * fileRate_));
    halt();
    seekTo(std::min(frame, lengthFrames_));
    if (wasPlaying) {
        play();
    }
}

void Voice::seekTo(std::int64_t frame)
{
    {
        const std::lock_guard lock(feedMutex_);
        decoder_->seek(frame);
        resampler_->reset();
        emptyRing();
        fed_.store(false);
        ended_.store(false);
        taken_.store(0);
        startFrame_ = frame;
    }
    feedWake_.notify_one();
}

void Voice::setVolume(int hundredthsDb)
{
    volume_ = hundredthsDb;
    publishGains();
}

void Voice::setBalance(int hundredthsDb)
{
    balance_ = hundredthsDb;
    publishGains();
}

void Voice::publishGains()
{
    const StereoGain gains = channelGains(volume_, balance_);
    targetLeft_.store(gains.left, std::memory_order_relaxed);
    targetRight_.store(gains.right, std::memory_order_relaxed);
}

bool Voice::feedChunk()
{
    if (!decoder_ || fed_.load(std::memory_order_relaxed)) {
        return false;
    }
    const std::span<float> space = ring_.writable();
    if (space.empty()) {
        return false;
    }
    if (resampler_->needsInput()) {
        const std::size_t frames = decoder_->read(decodeBuffer_);
        if (frames == 0) {
            resampler_->finish();
        } else {
            resampler_->push(std::span<const float>(decodeBuffer_.data(), frames * 2));
        }
    }
    ring_.commitWrite(resampler_->pull(space));
    if (resampler_->drained()) {
        fed_.store(true, std::memory_order_release);
    }
    return true;
}

void Voice::feedFor(std::size_t frames)
{
    const std::lock_guard lock(feedMutex_);
    while (ring_.availableFrames() < frames && feedChunk()) {
    }
}

void Voice::decodeLoop()
{
    std::unique_lock lock(feedMutex_);
    while (!quit_) {
        if (ring_.freeFrames() >= RefillFrames && feedChunk()) {
            // Keep going, but let a waiting window thread in between chunks.
            lock.unlock();
            std::this_thread::yield();
            lock.lock();
            continue;
        }
        feedWake_.wait_for(lock, DecodePoll);
    }
}

void Voice::emptyRing() noexcept
{
    ring_.reset();
    restarts_.fetch_add(1);
}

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

void Voice::mixInto(std::span<float> out) noexcept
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
    if (playing && !ended_.load(std::memory_order_relaxed)) {
        std::int64_t taken = taken_.load(std::memory_order_relaxed);
        while (i < frames) {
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
            if (fed_.load(std::memory_order_acquire) && ring_.availableFrames() == 0) {
                ended_.store(true, std::memory_order_release);
            }
            if (sounding_) {
                startTail(out, i);
            }
        }
    } else if (sounding_) {
        startTail(out, 0);
    }

    // After a stop the last frame sent dies away instead of jumping to silence.
    addTail(out, frames);
}

}  // namespace reduduz::audio
