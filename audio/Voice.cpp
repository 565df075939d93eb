// Voice: construction, and the Player operations on the window thread (see Voice.h).
#include "audio/Voice.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "audio/Gain.h"
#include "audio/Decoder.h"
#include "audio/Resampler.h"
#include "audio/SongFile.h"

namespace reduduz::audio {

Voice::Voice(int outputRate, FeedMode mode, MixEpoch& epoch, Wake& started, FileSource& files)
    : outputRate_(outputRate),
      rampFrames_(std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(outputRate * RampSeconds)))),
      mode_(mode),
      epoch_(epoch),
      started_(started),
      ring_(RingFrames),
      files_(files),
      decodeBuffer_(DecodeChunkFrames * 2)
{
    if (mode_ == FeedMode::Thread) {
        decodeThread_ = std::thread([this] { decodeLoop(); });
    }
}

Voice::~Voice()
{
    beginClose();
    finishClose(std::chrono::steady_clock::time_point::max());
}

void Voice::beginClose() noexcept
{
    quit_.store(true);
    requested_.store(true);  // cuts off the reads under way
    work_.notify();
}

bool Voice::finishClose(std::chrono::steady_clock::time_point deadline)
{
    if (!decodeThread_.joinable()) {
        return true;
    }
    // Only at the end of the program: a short poll is simpler than one more wake-up call.
    while (!decodeEnded_.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!decodeEnded_.load()) {
        decodeThread_.detach();
        return false;
    }
    decodeThread_.join();
    return true;
}

// ---- Window thread ----------------------------------------------------------------------

void Voice::requireFile() const
{
    if (!loaded_) {
        throw PlayerError("no file is loaded on this player");
    }
    const std::lock_guard lock(lengthMutex_);
    if (length_.song == song_ && length_.failed) {
        throw PlayerError(length_.why.empty() ? "cannot play this file: out of memory" : length_.why);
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
        if (!request.newSong && request_.pending) {
            request.path = std::move(request_.path);
            request.newSong = request_.newSong;
            request.songSerial = request_.songSerial;
        }
        request_ = std::move(request);
        requested_.store(true);
    }
    restarts_.fetch_add(1);
    if (mode_ == FeedMode::Thread) {
        work_.notify();
    } else {
        takeRequest();
        prepare();
    }
}

void Voice::setFile(const std::string& path)
{
    halt();
    ++song_;
    startSeconds_ = 0.0;
    taken_.store(0);
    ended_.store(false);
    loaded_ = true;
    Request request;
    request.path = path;
    request.newSong = true;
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
    return length_.song == song_ && length_.known ? length_.seconds : UnknownLengthSeconds;
}

double Voice::position() const
{
    const double length = duration();  // refuses a missing or failed file, as every call does
    if (ended_.load()) {
        return length;
    }
    const std::int64_t taken = taken_.load(std::memory_order_relaxed);
    double start = startSeconds_;
    {
        const std::lock_guard lock(lengthMutex_);
        if (shift_.generation == generation_) {
            start += shift_.seconds;
        }
    }
    return std::clamp(start + static_cast<double>(taken) / outputRate_, 0.0, length);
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

void Voice::setSongGain(int hundredthsDb)
{
    songGain_ = hundredthsDb;
    publishGains();
}

void Voice::publishGains()
{
    const StereoGain gains = channelGains(volume_, balance_);
    const float song = decibelFactor(songGain_);
    targetLeft_.store(gains.left * song, std::memory_order_relaxed);
    targetRight_.store(gains.right * song, std::memory_order_relaxed);
}

}  // namespace reduduz::audio
