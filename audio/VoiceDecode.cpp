// Voice: the decode thread (or, in FeedMode::Inline, the caller standing in for it):
// requests, decoding into the ring, and the reading of the whole file for its length.
#include <algorithm>
#include <cmath>

#include "audio/Mp3Decoder.h"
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

}  // namespace reduduz::audio
