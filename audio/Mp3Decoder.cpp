#include "audio/Mp3Decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <limits>
#include <mutex>

#include "audio/FrameRun.h"
#include "audio/Player.h"
#include "catalogue/EncoderHeader.h"

namespace reduduz::audio {

namespace {

// Frames the index must reach past the one being decoded: the encoder's padding, which
// the end of the song cuts off, spans at most this many.
constexpr std::size_t IndexLead = 16;
// Index reads made while decoding waits for it.
constexpr std::int64_t IndexStepBytes = 64 * 1024;
constexpr std::size_t WindowBytes = 64 * 1024;
// Decoding errors in a row after which the rest of the song is given up.
constexpr int MaxFailures = 64;
// A seek whose place lies this far past what the index has reached starts by estimate
// instead of waiting for the index: on slow storage every index window is a slow read.
constexpr std::int64_t EstimateBeyondBytes = 512 * 1024;
// Frames decoded before the target of an estimated seek, for the bit reservoir.
constexpr std::size_t EstimateLeadFrames = 4;

void initLibraryOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

}  // namespace

Mp3Decoder::Mp3Decoder(SongFile song)
    : song_(std::move(song)),
      index_(song_),
      rate_(song_.format.rate),
      samplesPerFrame_(song_.format.samples),
      startTrim_(StartTrimSamples(song_.encoder)),
      window_(WindowBytes)
{
    initLibraryOnce();
    int error = MPG123_OK;
    handle_ = mpg123_new(nullptr, &error);
    if (handle_ == nullptr) {
        throw PlayerError(std::string("cannot play ") + song_.path + ": " + mpg123_plain_strerror(error));
    }
    // Float stereo at the file's own rate: mono is doubled, resampling is ours. The frames
    // come checked and one by one: no searching, no looking ahead, no info frame, and no
    // messages on stderr. The delay and padding are cut here, not in the library.
    mpg123_param(handle_, MPG123_FLAGS,
                 MPG123_FORCE_STEREO | MPG123_QUIET | MPG123_NO_RESYNC | MPG123_NO_READAHEAD |
                     MPG123_IGNORE_INFOFRAME | MPG123_NO_PEEK_END,
                 0.0);
    mpg123_format_none(handle_);
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i) {
        mpg123_format(handle_, rates[i], MPG123_STEREO, MPG123_ENC_FLOAT_32);
    }
    // At the start without reading: the first frames decode whatever the delay is.
    wanted_ = startTrim_;
    restartAt(0);
}

namespace {

SongFile openWithHead(const std::string& path)
{
    SongFile song = SongFile::open(path);
    song.readHead();
    return song;
}

}  // namespace

Mp3Decoder::Mp3Decoder(const std::string& path) : Mp3Decoder(openWithHead(path)) {}

Mp3Decoder::~Mp3Decoder()
{
    mpg123_delete(handle_);
}

bool Mp3Decoder::scan(std::int64_t bytes)
{
    return index_.scan(bytes);
}

std::int64_t Mp3Decoder::endSample() const noexcept
{
    if (cutEnd_ >= 0) {
        return cutEnd_;
    }
    return EndRawSample(song_.encoder, static_cast<std::int64_t>(index_.size()), samplesPerFrame_);
}

std::int64_t Mp3Decoder::lengthFrames() const noexcept
{
    if (!lengthKnown()) {
        return song_.estimatedSamples;
    }
    return std::max<std::int64_t>(0, endSample() - startTrim_);
}

void Mp3Decoder::indexUpTo(std::size_t frame)
{
    while (!index_.complete() && index_.size() <= frame + IndexLead) {
        index_.scan(IndexStepBytes);
    }
}

void Mp3Decoder::restartAt(std::size_t frame)
{
    mpg123_open_feed(handle_);
    if (estimated_) {
        frame = runNumber_;  // where the run goes on
    }
    fed_ = frame;
    fedFrom_ = frame;
    failures_ = 0;
    pending_.clear();
    pendingAt_ = 0;
    pendingStart_ = static_cast<std::int64_t>(frame) * samplesPerFrame_;
}

void Mp3Decoder::seek(std::int64_t frame)
{
    wanted_ = std::max<std::int64_t>(0, frame) + startTrim_;
    ended_ = false;
    estimated_ = false;
    correction_ = 0;
    const auto target = static_cast<std::size_t>(wanted_ / samplesPerFrame_);
    if (!index_.complete() && target > index_.size() + IndexLead) {
        const std::int64_t reached = index_.size() == 0 ? song_.audioStart : index_[index_.size() - 1].offset;
        if (estimatedOffset(target) - reached > EstimateBeyondBytes && startEstimatedRun(target)) {
            return;
        }
    }
    indexUpTo(target);
    // The frame before the target must decode right, for its sound overlaps the target's;
    // a layer III frame draws on the data of the frames before it.
    std::size_t start = std::min(target, index_.size());
    if (start > 0) {
        --start;
    }
    if (song_.format.layer == 3) {
        int reservoir = 0;
        while (start > 0 && start < index_.size() && reservoir < song_.format.maxReservoirBytes() &&
               (index_[start].flags & IndexedFrame::AfterGap) == 0) {
            --start;
            reservoir += index_.mainDataBytes(index_[start]);
        }
    }
    restartAt(start);
}

bool Mp3Decoder::windowHolds(std::int64_t offset, std::size_t bytes)
{
    const std::int64_t windowEnd = windowStart_ + static_cast<std::int64_t>(windowFill_);
    if (offset < windowStart_ || offset + static_cast<std::int64_t>(bytes) > windowEnd) {
        windowFill_ = 0;  // a read that throws leaves nothing stale behind
        windowStart_ = offset;
        windowFill_ = song_.readAt(offset, window_);
    }
    return offset + static_cast<std::int64_t>(bytes) <= windowStart_ + static_cast<std::int64_t>(windowFill_);
}

std::int64_t Mp3Decoder::estimatedOffset(std::size_t frame) const
{
    const std::int64_t total = song_.encoder.frames > 0 ? song_.encoder.frames
                                                        : std::max<std::int64_t>(1, song_.estimatedSamples / samplesPerFrame_);
    const double share = static_cast<double>(frame) / static_cast<double>(total);
    const std::int64_t audioBytes = song_.size - song_.audioStart;
    // A VBR file's frames differ in size: its seek table knows better than the mean.
    if (song_.encoder.seekTable) {
        if (const std::optional<double> byteShare = SeekTableByteShare(*song_.encoder.seekTable, share)) {
            const std::int64_t stream = song_.encoder.bytes > 0 ? std::min(song_.encoder.bytes, audioBytes) : audioBytes;
            return song_.audioStart + static_cast<std::int64_t>(*byteShare * static_cast<double>(stream));
        }
    }
    return song_.audioStart + static_cast<std::int64_t>(share * static_cast<double>(audioBytes));
}

bool Mp3Decoder::startEstimatedRun(std::size_t target)
{
    const std::size_t first = target > EstimateLeadFrames ? target - EstimateLeadFrames : 0;
    const std::int64_t at = estimatedOffset(first);
    windowHolds(at, RunCheckBytes);
    const std::span<const std::uint8_t> bytes(window_.data() + (at - windowStart_),
                                              windowFill_ - static_cast<std::size_t>(at - windowStart_));
    const bool reachesEnd = windowStart_ + static_cast<std::int64_t>(windowFill_) >= song_.size;
    for (std::size_t i = 0; i + 4 <= bytes.size() && i < static_cast<std::size_t>(MaxFrameBytes) * 4; ++i) {
        if (bytes[i] == 0xFF && BeginsRun(bytes.subspan(i), reachesEnd, song_.format, song_.freeFormatBytes, ResyncRun)) {
            estimated_ = true;
            runOffset_ = at + static_cast<std::int64_t>(i);
            runNumber_ = first;
            restartAt(first);
            return true;
        }
    }
    return false;
}

void Mp3Decoder::joinIndex()
{
    if (index_.size() == 0 || index_[index_.size() - 1].offset < runOffset_) {
        return;  // not there yet
    }
    std::size_t low = 0;
    std::size_t high = index_.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (index_[middle].offset < runOffset_) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (low == index_.size() || index_[low].offset != runOffset_) {
        if (index_.complete()) {
            estimated_ = false;  // the run found frames the index does not hold: it ends
            fed_ = index_.size();
        }
        return;
    }
    const auto shift = static_cast<std::int64_t>(low) - static_cast<std::int64_t>(runNumber_);
    const std::int64_t samples = shift * samplesPerFrame_;
    fedFrom_ = static_cast<std::size_t>(static_cast<std::int64_t>(fedFrom_) + shift);
    wanted_ += samples;
    pendingStart_ += samples;
    correction_ += samples;
    fed_ = low;
    estimated_ = false;
}

bool Mp3Decoder::feedEstimated()
{
    if (!windowHolds(runOffset_, 4)) {
        return false;
    }
    const std::optional<MpegFrame> header =
        ReadMpegFrame(std::span<const std::uint8_t>(window_.data() + (runOffset_ - windowStart_), 4));
    if (!header || !ContinuesStream(song_.format, *header)) {
        return false;  // the run ends here; the index takes over once it gets this far
    }
    const int bytes = FrameBytes(*header, song_.freeFormatBytes);
    if (bytes <= 4 || !windowHolds(runOffset_, static_cast<std::size_t>(bytes))) {
        return false;
    }
    std::uint8_t* frame = window_.data() + (runOffset_ - windowStart_);
    const int extension = Layer2ModeExtension(*header);
    frame[3] = static_cast<std::uint8_t>((frame[3] & 0xCF) | (extension << 4));
    mpg123_feed(handle_, frame, static_cast<std::size_t>(bytes));
    runOffset_ += bytes;
    ++runNumber_;
    return true;
}

bool Mp3Decoder::feedNext()
{
    if (estimated_) {
        joinIndex();
    }
    if (estimated_) {
        return feedEstimated();
    }
    indexUpTo(fed_);
    if (fed_ >= index_.size()) {
        return false;
    }
    const IndexedFrame& frame = index_[fed_];
    const std::int64_t windowEnd = windowStart_ + static_cast<std::int64_t>(windowFill_);
    if (frame.offset < windowStart_ || frame.offset + frame.bytes > windowEnd) {
        windowFill_ = 0;  // a read that throws leaves nothing stale behind
        windowStart_ = frame.offset;
        windowFill_ = song_.readAt(frame.offset, window_);
        if (windowFill_ < frame.bytes) {
            cutShort_ = true;  // the file got shorter since it was indexed
            return false;
        }
    }
    std::uint8_t* bytes = window_.data() + (frame.offset - windowStart_);
    if (const std::optional<MpegFrame> header = ReadMpegFrame(std::span<const std::uint8_t>(bytes, 4))) {
        const int extension = Layer2ModeExtension(*header);
        bytes[3] = static_cast<std::uint8_t>((bytes[3] & 0xCF) | (extension << 4));
    }
    mpg123_feed(handle_, bytes, frame.bytes);
    ++fed_;
    return true;
}

bool Mp3Decoder::decodeNext()
{
    while (failures_ < MaxFailures) {
        off_t number = 0;
        unsigned char* audio = nullptr;
        std::size_t bytes = 0;
        const int result = mpg123_decode_frame(handle_, &number, &audio, &bytes);
        if (result == MPG123_NEW_FORMAT) {
            continue;
        }
        if (result == MPG123_OK && bytes > 0) {
            failures_ = 0;
            const std::size_t frame = fedFrom_ + static_cast<std::size_t>(number);
            const std::size_t floats = bytes / sizeof(float);
            pending_.resize(floats);
            if (!estimated_ && frame < index_.size() && (index_[frame].flags & IndexedFrame::Muted) != 0) {
                std::fill(pending_.begin(), pending_.end(), 0.0F);
            } else {
                std::copy_n(reinterpret_cast<const float*>(audio), floats, pending_.begin());
            }
            pendingAt_ = 0;
            pendingStart_ = static_cast<std::int64_t>(frame) * samplesPerFrame_;
            return true;
        }
        if (result == MPG123_NEED_MORE || result == MPG123_OK) {
            if (!feedNext()) {
                return false;
            }
            continue;
        }
        if (result == MPG123_DONE) {
            return false;
        }
        // A frame that does not decode: start afresh after it; its time stays silent.
        ++failures_;
        restartAt(fed_);
    }
    return false;
}

std::size_t Mp3Decoder::read(std::span<float> out)
{
    if (estimated_) {
        joinIndex();  // before the end is judged by the index's numbering
    }
    const std::size_t wantedFrames = out.size() / 2;
    std::size_t done = 0;
    while (done < wantedFrames && !ended_) {
        const std::size_t pendingFrames = pending_.size() / 2;
        if (pendingAt_ >= pendingFrames) {
            if (!decodeNext()) {
                ended_ = true;
                if (cutShort_ && cutEnd_ < 0) {
                    // The file ends here now: so does the song, not where it used to end.
                    cutEnd_ = std::max<std::int64_t>(wanted_, startTrim_);
                }
                break;
            }
            continue;
        }
        const std::int64_t end = lengthKnown() ? endSample() : std::numeric_limits<std::int64_t>::max();
        if (wanted_ >= end) {
            ended_ = true;
            break;
        }
        const std::int64_t at = pendingStart_ + static_cast<std::int64_t>(pendingAt_);
        if (at < wanted_) {  // before the place asked for: dropped
            pendingAt_ = std::min(pendingFrames, pendingAt_ + static_cast<std::size_t>(wanted_ - at));
            continue;
        }
        const std::int64_t room = std::min<std::int64_t>(static_cast<std::int64_t>(wantedFrames - done), end - wanted_);
        if (at > wanted_) {  // frames that did not decode: silence in their place
            const auto n = static_cast<std::size_t>(std::min(room, at - wanted_));
            std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(2 * done), 2 * n, 0.0F);
            done += n;
            wanted_ += static_cast<std::int64_t>(n);
            continue;
        }
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(room, static_cast<std::int64_t>(pendingFrames - pendingAt_)));
        std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(2 * pendingAt_), 2 * n,
                    out.begin() + static_cast<std::ptrdiff_t>(2 * done));
        pendingAt_ += n;
        done += n;
        wanted_ += static_cast<std::int64_t>(n);
    }
    if (ended_ && lengthKnown()) {
        // Frames missing at the very end (undecodable) still count: silence up to the end.
        const std::int64_t end = endSample();
        const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(end - wanted_, 0, static_cast<std::int64_t>(wantedFrames - done)));
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(2 * done), 2 * n, 0.0F);
        done += n;
        wanted_ += static_cast<std::int64_t>(n);
        if (wanted_ < end) {
            ended_ = false;  // more silence on the next read
        }
    }
    return done;
}

}  // namespace reduduz::audio
