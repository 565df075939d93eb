// Voice: the decode thread (or, in FeedMode::Inline, the caller standing in for it):
// requests, decoding into the ring, and the reading of the whole file for its length.
#include <algorithm>
#include <cmath>

#include "audio/Decoder.h"
#include "audio/FileSource.h"
#include "audio/FloatMode.h"
#include "audio/Resampler.h"
#include "audio/SongFile.h"
#include "audio/Voice.h"

namespace reduduz::audio {

bool Voice::takeRequest()
{
    Request request;
    {
        const std::lock_guard lock(requestMutex_);
        if (!request_.pending) {
            return false;
        }
        std::swap(request, request_);
        requested_.store(quit_.load());
    }
    if (request.newSong) {
        decoder_.reset();  // the old file closes first
        opening_.reset();
        decoderSong_ = request.songSerial;
        scanStepBytes_ = MinScanStepBytes;
        scanPaused_ = false;
        try {
            opening_ = std::make_unique<SongFile>();
            opening_->path = std::move(request.path);
        } catch (const std::exception& error) {
            fail(error.what());  // no memory: this song cannot be played, the next may
        }
    }
    if (request.seekSeconds >= 0.0) {
        seekPending_ = request.seekSeconds;
    }
    if (resampler_) {
        resampler_->reset();
    }
    staged_.clear();
    stagedAt_ = 0;
    decoderDone_ = !decoder_ && !opening_;
    ring_.reset();
    fed_.store(decoderDone_);
    ringHolds_.store(request.generation, std::memory_order_release);
    return true;
}

void Voice::prepare()
{
    try {
        if (opening_) {
            if (opening_->file.Get() < 0) {
                *opening_ = SongFile::open(opening_->path, files_, watch_);
                opening_->interrupt = &requested_;
            }
            decoder_ = OpenDecoder(*opening_);
            opening_.reset();
            if (!resampler_ || decoderRate_ != decoder_->rate()) {
                decoderRate_ = decoder_->rate();
                resampler_ = std::make_unique<Resampler>(decoderRate_, outputRate_);
            }
            publishLength();
        }
    } catch (const ReadInterrupted&) {
        return;  // the request that came is taken up first; the file stays open
    } catch (const std::exception& error) {
        fail(error.what());
        return;
    }
    try {
        if (decoder_ && seekPending_ >= 0.0) {
            decoder_->seek(std::llround(seekPending_ * decoder_->rate()));
        }
        seekPending_ = -1.0;
    } catch (const ReadInterrupted&) {
        return;  // tried again after the request that came, unless that is a new place
    } catch (const std::exception&) {
        seekPending_ = -1.0;
        decoder_.reset();  // nothing more can be read: the song ends here
        decoderDone_ = true;
        fed_.store(true, std::memory_order_release);
    }
}

void Voice::fail(const char* why) noexcept
{
    decoder_.reset();
    opening_.reset();
    seekPending_ = -1.0;
    decoderDone_ = true;
    fed_.store(true, std::memory_order_release);
    const std::lock_guard lock(lengthMutex_);
    length_ = Length{.song = decoderSong_, .failed = true, .why = {}};
    try {
        length_.why = why;
    } catch (const std::exception&) {
        // Memory ran out once more: the song fails all the same, and requireFile() says
        // so without this text.
    }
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

void Voice::publishShift()
{
    const std::int64_t samples = decoder_->takeCorrection();
    if (samples == 0) {
        return;
    }
    const std::uint32_t generation = ringHolds_.load(std::memory_order_relaxed);
    const std::lock_guard lock(lengthMutex_);
    if (shift_.generation != generation) {
        shift_ = Shift{generation, 0.0};
    }
    shift_.seconds += static_cast<double>(samples) / decoder_->rate();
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
        } catch (const ReadInterrupted&) {
            return;  // a new place or file follows: what was read here is not wanted
        } catch (const std::exception&) {
            frames = 0;  // a read error: the song ends here
        }
        publishShift();
        try {
            if (frames == 0) {
                decoderDone_ = true;
                resampler_->finish(staged_);
            } else {
                resampler_->process(std::span<const float>(decodeBuffer_.data(), frames * 2), staged_);
            }
        } catch (const std::exception&) {
            // No memory for the sound: the song ends here, as on a read error, with what
            // was staged before.
            decoderDone_ = true;
        }
        if (decoderDone_) {
            publishLength();
        }
    }
    flushStaged();
    if (decoderDone_ && stagedAt_ == staged_.size()) {
        fed_.store(true, std::memory_order_release);
    }
}

bool Voice::needsRefill() const noexcept
{
    return !fed_.load(std::memory_order_relaxed) &&
           RingFrames - ring_.freeFrames() <= refillAt_.load(std::memory_order_relaxed);
}

bool Voice::ringFull() const noexcept
{
    // Full as far as it gets: the sound decoded last does not fit into it.
    return fed_.load(std::memory_order_relaxed) ||
           (stagedAt_ < staged_.size() && ring_.freeFrames() * 2 < staged_.size() - stagedAt_);
}

double Voice::scanBudgetSeconds() const noexcept
{
    // A step begins with the ring full; what it leaves must still cover the slowest read of
    // the refill that may follow at once.
    const double full = static_cast<double>(RingFrames - FullSlackFrames) / outputRate_;
    return full - slowReadSeconds_ - MarkMarginSeconds;
}

bool Voice::scanWanted() const noexcept
{
    // No step is shorter than one read: on storage that slow the length waits for the end.
    return decoder_ && !scanPaused_ && !decoder_->lengthKnown() && slowReadSeconds_ <= scanBudgetSeconds();
}

void Voice::noteDecodeReads() noexcept
{
    const double longest = std::chrono::duration<double>(watch_->takeLongest()).count();
    if (longest <= 0.0) {
        return;  // nothing was read: nothing new is known of the storage
    }
    slowReadSeconds_ = std::max(longest, slowReadSeconds_ * ReadMemory);
    const double seconds = ReadMarkFactor * slowReadSeconds_ + MarkMarginSeconds;
    const auto frames = static_cast<std::size_t>(std::min(seconds * outputRate_, static_cast<double>(RingFrames)));
    refillAt_.store(std::clamp(frames, MinRefillFrames, RingFrames - FullSlackFrames), std::memory_order_relaxed);
}

void Voice::fillRing()
{
    // Fill the ring up, not just past the mark: decode on while all of it fits.
    do {
        feedChunk();
    } while (!fed_.load(std::memory_order_relaxed) && stagedAt_ == staged_.size() && !requested_.load());
    noteDecodeReads();
}

void Voice::scanStep()
{
    const auto began = files_.now();
    try {
        decoder_->scan(scanStepBytes_);
    } catch (const ReadInterrupted&) {
        static_cast<void>(watch_->takeLongest());
        return;
    } catch (const std::exception&) {
    }
    const double took = std::chrono::duration<double>(files_.now() - began).count();
    static_cast<void>(watch_->takeLongest());  // the scan's reads are not the refill's
    publishLength();
    // A step twice as long (on storage that answers by the byte) must fit too before the
    // steps grow.
    const double budget = scanBudgetSeconds();
    if (took > budget) {
        if (scanStepBytes_ <= MinScanStepBytes) {
            scanPaused_ = true;  // the length is then known at the end of the song
        } else {
            scanStepBytes_ /= 2;
        }
    } else if (2 * took <= budget && scanStepBytes_ < ScanStepBytes) {
        scanStepBytes_ *= 2;
    }
}

bool Voice::workStep()
{
    if (takeRequest()) {
        return true;
    }
    if (preparing()) {
        prepare();
        noteDecodeReads();
        return true;
    }
    if (!decoder_) {
        return false;
    }
    // Playing comes first: the length is read on only while the ring is full.
    if (needsRefill() || (scanWanted() && !ringFull())) {
        fillRing();
        return true;
    }
    if (scanWanted()) {
        scanStep();
        return true;
    }
    return false;
}

bool Voice::hasWork() noexcept
{
    if (requested_.load() || preparing()) {
        return true;
    }
    return decoder_ && (needsRefill() || scanWanted());
}

void Voice::decodeLoop()
{
    const FlushDenormals flush;
    while (!quit_.load()) {
        const std::uint32_t seen = work_.seen();
        bool worked = true;
        try {
            worked = workStep();
        } catch (const std::exception& error) {
            // Each step handles what a song's file or sound can throw; should anything
            // still come through, it ends that song, not the program.
            fail(error.what());
        }
        if (worked) {
            continue;
        }
        // Tell the mixer before the last look. Its read of sleeping_ is a read-modify-write
        // too, so the two are ordered one way or the other: either it sees us asleep and
        // wakes us, or our exchange reads from its operation and we see the room it made.
        sleeping_.exchange(1, std::memory_order_acq_rel);
        if (!hasWork() && !quit_.load()) {
            work_.wait(seen);
        }
        sleeping_.exchange(0, std::memory_order_acq_rel);
    }
    decodeEnded_.store(true);
}

void Voice::feedFor(std::size_t frames)
{
    const FlushDenormals flush;  // as on the decode thread, so both ways give the same sound
    takeRequest();
    prepare();
    while (decoder_ && !fed_.load(std::memory_order_relaxed) && ring_.availableFrames() < frames) {
        feedChunk();
    }
}

}  // namespace reduduz::audio
