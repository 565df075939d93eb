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

struct Voice::DecodeThread {
    explicit DecodeThread(FileSource& files) : watch(files) {}
    ReadWatch watch;
    // What a thread left behind was working on: it may still be inside them.
    std::unique_ptr<Decoder> leftDecoder;
    std::unique_ptr<SongFile> leftOpening;
};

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
    startDecodeThread();
}

void Voice::startDecodeThread()
{
    thread_ = std::make_shared<DecodeThread>(files_);
    watch_ = &thread_->watch;
    sleeping_.store(0);
    decodeEnded_.store(false);
    if (mode_ != FeedMode::Thread) {
        return;
    }
    decodeThread_ = std::thread([this, self = thread_] {
        try {
            decodeLoop();
        } catch (const ReadAbandoned&) {
            // Left behind in a call to the storage: the voice has another thread now, and
            // what this one worked on goes with `self`.
        }
    });
}

bool Voice::leaveDecodeThread(std::chrono::steady_clock::duration limit)
{
    if (mode_ != FeedMode::Thread || !thread_->watch.abandon(limit)) {
        return false;
    }
    // The old thread is inside a call it leaves only by throwing ReadAbandoned, which touches
    // nothing of the voice: its decode side is ours to hand over and start afresh.
    thread_->leftDecoder = std::move(decoder_);
    thread_->leftOpening = std::move(opening_);
    seekPending_ = -1.0;
    staged_.clear();
    stagedAt_ = 0;
    decoderDone_ = true;
    decodeThread_.detach();
    startDecodeThread();
    return true;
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

namespace {

constexpr const char* StalledText = "cannot play this file: its storage has not answered for 10 seconds";

}  // namespace

void Voice::requireFile() const
{
    if (!loaded_) {
        throw PlayerError("no file is loaded on this player");
    }
    {
        const std::lock_guard lock(lengthMutex_);
        if (length_.song == song_ && length_.failed) {
            throw PlayerError(length_.why.empty() ? "cannot play this file: out of memory" : length_.why);
        }
    }
    if (thread_->watch.stalledFor() >= StalledReadLimit) {
        throw PlayerError(StalledText);
    }
}

void Voice::halt()
{
    state_.store(State::Halted);
    epoch_.waitUntilOutside();
}

void Voice::post(Request request)
{
    if (request.newSong) {
        // The old file's read is of no more use, and the new file must not wait behind it.
        leaveDecodeThread(LeaveBehindAfter);
    } else if (leaveDecodeThread(StalledReadLimit)) {
        // The song stays where its storage left it: it fails from now on.
        const std::lock_guard lock(lengthMutex_);
        length_ = Length{.song = song_, .failed = true, .why = StalledText};
    }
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
