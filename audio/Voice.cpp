#include "audio/Voice.h"

#include <algorithm>
#include <cmath>

#include "audio/Gain.h"
#include "audio/Mp3Decoder.h"
#include "audio/Resampler.h"
#include "audio/SongFile.h"

namespace reduduz::audio {

namespace {

// About a third of a second at 48 kHz: room for the decode thread to be late.
constexpr std::size_t RingFrames = 16384;
// The mixer wakes the decode thread once this much of the ring is free: each wake-up
// decodes a good part of it, and a late one still has a sixth of a second.
constexpr std::size_t RefillFrames = RingFrames / 2;
// Frames decoded and resampled per step.
constexpr std::size_t DecodeChunkFrames = 4 * 1152;
// File bytes indexed per step while the decode thread has nothing else to do.
constexpr std::int64_t ScanStepBytes = 1024 * 1024;

}  // namespace

Voice::Voice(int outputRate, FeedMode mode, MixEpoch& epoch, Wake& started)
    : outputRate_(outputRate),
      rampFrames_(std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(outputRate * RampSeconds)))),
      mode_(mode),
      epoch_(epoch),
      started_(started),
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
        quit_.store(true);
        work_.notify();
        decodeThread_.join();
    }
}

// ---- Window thread ----------------------------------------------------------------------

void Voice::requireFile() const
{
    if (!loaded_) {
        throw PlayerError("no file is loaded on this player");
    }
    const std::lock_guard lock(lengthMutex_);
    if (length_.song == song_ && length_.failed) {
        throw PlayerError(length_.why);
    }
}

void Voice::halt()
{
    state_.store(State::Halted);
    epoch_.waitUntilOutside();
}

void Voice::post(Request request)
{
    request.generation = ++generation_;
    request.pending = true;
    wanted_.store(request.generation, std::memory_order_relaxed);
    {
        const std::lock_guard lock(requestMutex_);
        // A new file not yet taken up stays wanted when only a seek follows it.
        if (!request.song && !request.unload && request_.pending) {
            request.song = std::move(request_.song);
            request.songSerial = request_.songSerial;
            request.unload = request_.unload;
        }
        std::swap(request_, request);
        requested_.store(true);
    }
    // `request` now holds what was replaced: a file never taken up is closed here.
    restarts_.fetch_add(1);
    if (mode_ == FeedMode::Thread) {
        work_.notify();
    } else {
        takeRequest();
    }
}

void Voice::unload()
{
    halt();
    taken_.store(0);
    ended_.store(false);
    loaded_ = false;
    Request request;
    request.unload = true;
    post(std::move(request));
}

void Voice::setFile(const std::string& path)
{
    std::unique_ptr<SongFile> song;
    try {
        song = std::make_unique<SongFile>(SongFile::open(path));
        // Without a decode thread the caller may wait; else only a head in memory is read.
        song->readHead(mode_ == FeedMode::Inline ? HeadRead::Wait : HeadRead::FromMemory);
    } catch (const PlayerError&) {
        unload();
        throw;
    }
    halt();
    estimatedSeconds_ = song->headRead ? static_cast<double>(song->estimatedSamples) / song->format.rate
                                       : song->guessedSeconds();
    ++song_;
    startSeconds_ = 0.0;
    taken_.store(0);
    ended_.store(false);
    loaded_ = true;
    Request request;
    request.song = std::move(song);
    request.songSerial = song_;
    request.seekSeconds = 0.0;
    post(std::move(request));
    if (mode_ == FeedMode::Inline) {
        // Tests and benchmarks see the exact length at once.
        while (decoder_ && !decoder_->scan(ScanStepBytes)) {
        }
        publishLength();
    }
}

void Voice::play()
{
    requireFile();
    if (state_.load() == State::Playing || ended_.load()) {
        return;
    }
    state_.store(State::Playing);
    started_.notify();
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
    seekTo(0.0);
}

double Voice::duration() const
{
    requireFile();
    const std::lock_guard lock(lengthMutex_);
    return length_.song == song_ && length_.known ? length_.seconds : estimatedSeconds_;
}

double Voice::position() const
{
    const double length = duration();  // refuses a missing or failed file, as every call does
    if (ended_.load()) {
        return length;
    }
    const std::int64_t taken = taken_.load(std::memory_order_relaxed);
    return std::min(startSeconds_ + static_cast<double>(taken) / outputRate_, length);
}

void Voice::setPosition(double seconds)
{
    requireFile();
    const bool wasPlaying = state_.load() == State::Playing;
    if (!(seconds > 0.0)) {  // also NaN
        seconds = 0.0;
    }
    seconds = std::min(seconds, duration());
    halt();
    seekTo(seconds);
    if (wasPlaying) {
        play();
    }
}

void Voice::seekTo(double seconds)
{
    startSeconds_ = seconds;
    taken_.store(0);
    ended_.store(false);
    Request request;
    request.seekSeconds = seconds;
    post(std::move(request));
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

// ---- Decode thread ------------------------------------------------------------------------

bool Voice::takeRequest()
{
    Request request;
    {
        const std::lock_guard lock(requestMutex_);
        if (!request_.pending) {
            return false;
        }
        std::swap(request, request_);
        requested_.store(false);
    }
    try {
        if (request.unload) {
            decoder_.reset();
        }
        if (request.song) {
            decoder_.reset();  // the old file closes first
            decoderSong_ = request.songSerial;
            if (!request.song->headRead) {
                request.song->readHead(HeadRead::Wait);
            }
            decoder_ = std::make_unique<Mp3Decoder>(std::move(*request.song));
            if (!resampler_ || decoderRate_ != decoder_->rate()) {
                decoderRate_ = decoder_->rate();
                resampler_ = std::make_unique<Resampler>(decoderRate_, outputRate_);
            }
            publishLength();
        }
        if (decoder_ && request.seekSeconds >= 0.0) {
            decoder_->seek(std::llround(request.seekSeconds * decoder_->rate()));
        }
    } catch (const PlayerError& error) {
        decoder_.reset();
        if (request.song) {
            const std::lock_guard lock(lengthMutex_);
            length_ = Length{.song = decoderSong_, .failed = true, .why = error.what()};
        }
    } catch (const std::exception&) {
        decoder_.reset();  // nothing more can be read: the song ends here
    }
    if (resampler_) {
        resampler_->reset();
    }
    staged_.clear();
    stagedAt_ = 0;
    decoderDone_ = !decoder_;
    ring_.reset();
    fed_.store(!decoder_);
    ringHolds_.store(request.generation, std::memory_order_release);
    return true;
}

void Voice::publishLength()
{
    if (!decoder_) {
        return;
    }
    const double seconds = static_cast<double>(decoder_->lengthFrames()) / decoder_->rate();
    const std::lock_guard lock(lengthMutex_);
    length_ = Length{.song = decoderSong_, .seconds = seconds, .known = true, .exact = decoder_->lengthKnown(), .failed = false, .why = {}};
}

void Voice::flushStaged() noexcept
{
    while (stagedAt_ < staged_.size()) {
        const std::span<float> space = ring_.writable();
        if (space.empty()) {
            return;
        }
        const std::size_t n = std::min(space.size(), staged_.size() - stagedAt_);
        std::copy_n(staged_.begin() + static_cast<std::ptrdiff_t>(stagedAt_), n, space.begin());
        ring_.commitWrite(n / 2);
        stagedAt_ += n;
    }
}

void Voice::feedChunk()
{
    flushStaged();
    if (stagedAt_ < staged_.size() || fed_.load(std::memory_order_relaxed)) {
        return;
    }
    staged_.clear();
    stagedAt_ = 0;
    if (!decoderDone_) {
        std::size_t frames = 0;
        try {
            frames = decoder_->read(decodeBuffer_);
        } catch (const std::exception&) {
            frames = 0;  // a read error: the song ends here
        }
        if (frames == 0) {
            decoderDone_ = true;
            resampler_->finish(staged_);
            publishLength();
        } else {
            resampler_->process(std::span<const float>(decodeBuffer_.data(), frames * 2), staged_);
        }
    }
    flushStaged();
    if (decoderDone_ && stagedAt_ == staged_.size()) {
        fed_.store(true, std::memory_order_release);
    }
}

bool Voice::workStep()
{
    if (takeRequest()) {
        return true;
    }
    if (!decoder_) {
        return false;
    }
    if (!fed_.load(std::memory_order_relaxed) && ring_.freeFrames() >= RefillFrames) {
        // Fill the ring up, not just past the mark: decode on while all of it fits.
        do {
            feedChunk();
        } while (!fed_.load(std::memory_order_relaxed) && stagedAt_ == staged_.size() && !requested_.load());
        return true;
    }
    if (!decoder_->lengthKnown()) {
        try {
            decoder_->scan(ScanStepBytes);
        } catch (const std::exception&) {
        }
        publishLength();
        return true;
    }
    return false;
}

bool Voice::hasWork() noexcept
{
    if (requested_.load()) {
        return true;
    }
    return decoder_ && ((!fed_.load(std::memory_order_relaxed) && ring_.freeFrames() >= RefillFrames) ||
                        !decoder_->lengthKnown());
}

void Voice::decodeLoop()
{
    while (!quit_.load()) {
        const std::uint32_t seen = work_.seen();
        if (workStep()) {
            continue;
        }
        // Tell the mixer before the last look, so that either it sees us asleep and wakes
        // us, or we see the room it made.
        sleeping_.store(true);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (!hasWork() && !quit_.load()) {
            work_.wait(seen);
        }
        sleeping_.store(false);
    }
}

void Voice::feedFor(std::size_t frames)
{
    takeRequest();
    while (decoder_ && !fed_.load(std::memory_order_relaxed) && ring_.availableFrames() < frames) {
        feedChunk();
    }
}

// ---- Mixer thread ---------------------------------------------------------------------------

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
        // Wake the decode thread once the ring has room; see decodeLoop() for the order.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (sleeping_.load(std::memory_order_relaxed) && ring_.freeFrames() >= RefillFrames) {
            work_.notify();
        }
    }

    // After a stop the last frame sent dies away instead of jumping to silence.
    addTail(out, frames);
    return (running && !ended_.load(std::memory_order_relaxed)) || tailLeft_ > 0;
}

}  // namespace reduduz::audio
