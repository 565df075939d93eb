#include "audio/FfmpegDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <span>
#include <string_view>

#include "audio/FfmpegSamples.h"
#include "audio/Player.h"
#include "audio/StampedStart.h"

namespace reduduz::audio {

namespace {

// A seek starts decoding this long before its sample: the codecs that overlap frames (AAC,
// Vorbis, Opus) need a frame or two behind them to sound right at the sample.
constexpr int PrerollDivisor = 10;  // a tenth of a second
// Packets in a row that fail to decode before the rest of the file is given up.
constexpr int MaxFailures = 500;
// Frames decoded after an open or a seek to find two whose stamps agree; past these the first
// stamp is taken as it is.
constexpr std::size_t MaxLandingFrames = 8;

// Where a decoded frame lies in the stream's time base. The frame's own pts is moved past
// what the codec trimmed off its start; the best-effort guess is not.
std::int64_t StampOf(const AVFrame& frame)
{
    return frame.pts != AV_NOPTS_VALUE ? frame.pts : frame.best_effort_timestamp;
}

}  // namespace

FfmpegDecoder::FfmpegDecoder(SongFile& song) : song_(std::make_unique<SongFile>(std::move(song)))
{
    try {
        open();
    } catch (...) {
        // The caller keeps the open file, so that an interrupted open can be tried again.
        input_.reset();
        song = std::move(*song_);
        avcodec_free_context(&codec_);
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        throw;
    }
}

FfmpegDecoder::~FfmpegDecoder()
{
    avcodec_free_context(&codec_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
}

void FfmpegDecoder::open()
{
    const auto fail = [&](const char* why) { throw PlayerError("cannot play " + song_->path + ": " + why); };
    input_ = std::make_unique<FfmpegInput>(*song_);
    AVFormatContext* format = input_->format();
    const AVCodec* decoder = nullptr;
    stream_ = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream_ < 0 || decoder == nullptr) {
        fail("it holds no sound we can decode");
    }
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (static_cast<int>(i) != stream_) {
            format->streams[i]->discard = AVDISCARD_ALL;  // a cover picture is no sound
        }
    }
    const AVStream& stream = *format->streams[stream_];
    codec_ = avcodec_alloc_context3(decoder);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (codec_ == nullptr || packet_ == nullptr || frame_ == nullptr) {
        fail("out of memory");
    }
    if (avcodec_parameters_to_context(codec_, stream.codecpar) < 0) {
        fail("its stream cannot be read");
    }
    // With the packets' time base the codec moves a frame's timestamp past what it trims.
    codec_->pkt_timebase = stream.time_base;
    if (avcodec_open2(codec_, decoder, nullptr) < 0) {
        fail("its stream cannot be decoded");
    }
    rate_ = codec_->sample_rate;
    channels_ = codec_->ch_layout.nb_channels;
    if (rate_ <= 0 || channels_ <= 0) {
        fail("its stream cannot be decoded");
    }
    downmix_ = DownmixOf(codec_->ch_layout, channels_);

    // The first frames fix where sample 0 lies: behind whatever the codec trimmed.
    const AVRational base = stream.time_base;
    stampSlack_ = std::max<std::int64_t>(1, av_rescale_q_rnd(1, base, AVRational{1, rate_}, AV_ROUND_UP));
    const std::optional<std::int64_t> start = land();
    if (pending_.empty()) {
        fail("none of its sound can be decoded");
    }
    origin_ = start.value_or(stream.start_time != AV_NOPTS_VALUE ? av_rescale_q(stream.start_time, base, AVRational{1, rate_}) : 0);
    // A duration guessed from the bit rate is no sample count: the length is then found by scan().
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0 &&
        format->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
        std::int64_t first = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
        // Ogg counts an Opus stream's duration from its last granule, pre-skip included,
        // while the packets' timestamps begin behind the pre-skip.
        if (stream.codecpar->codec_id == AV_CODEC_ID_OPUS && std::string_view(format->iformat->name) == "ogg") {
            first -= stream.codecpar->initial_padding;
        }
        length_ = std::max<std::int64_t>(0, av_rescale_q(first + stream.duration, base, AVRational{1, rate_}) - origin_);
        lengthKnown_ = true;
    } else if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
        length_ = av_rescale_q(format->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, rate_});
    }
}

bool FfmpegDecoder::sendNext()
{
    AVFormatContext* format = input_->format();
    int failures = 0;
    while (true) {
        // A read interrupted inside av_read_frame can leave a packet behind it; a packet not
        // emptied before the next read is lost to it.
        av_packet_unref(packet_);
        if (input_->call([&] { return av_read_frame(format, packet_); }) < 0) {
            return false;
        }
        const bool ours = packet_->stream_index == stream_;
        const int sent = ours ? avcodec_send_packet(codec_, packet_) : 0;
        av_packet_unref(packet_);
        if (!ours) {
            continue;
        }
        if (sent >= 0) {
            return true;
        }
        // A damaged packet is dropped; a file of nothing else is given up.
        if (++failures >= MaxFailures) {
            return false;
        }
    }
}

bool FfmpegDecoder::decodeNext()
{
    int failures = 0;
    while (true) {
        const int received = avcodec_receive_frame(codec_, frame_);
        if (received >= 0) {
            takeFrame();
            av_frame_unref(frame_);
            return true;
        }
        if (received == AVERROR_EOF) {
            return false;
        }
        if (received != AVERROR(EAGAIN) && ++failures >= MaxFailures) {
            return false;
        }
        if (draining_) {
            if (received == AVERROR(EAGAIN)) {
                return false;
            }
            continue;
        }
        if (!sendNext()) {
            draining_ = true;
            avcodec_send_packet(codec_, nullptr);
        }
    }
}

void FfmpegDecoder::takeFrame()
{
    const int samples = frame_->nb_samples;
    if (!landed_) {
        const std::int64_t stamp = StampOf(*frame_);
        const AVRational base = input_->format()->streams[stream_]->time_base;
        landingFrames_.push_back({stamp != AV_NOPTS_VALUE ? av_rescale_q(stamp, base, AVRational{1, rate_}) : NoStamp, samples});
    } else if (const std::size_t before = pending_.size() / 2; pendingAt_ >= before) {
        // Follows on from the frame before, whatever its stamp says.
        pendingStart_ += static_cast<std::int64_t>(before);
        pending_.clear();
        pendingAt_ = 0;
    }
    const std::size_t at = pending_.size();
    pending_.resize(at + static_cast<std::size_t>(samples) * 2, 0.0F);
    AddFrame(*frame_, downmix_, std::span<float>(pending_.data() + at, static_cast<std::size_t>(samples) * 2));
}

std::optional<std::int64_t> FfmpegDecoder::land()
{
    // An interrupted landing goes on with the frames it kept.
    std::optional<std::int64_t> start;
    while (!(start = AgreedStart(landingFrames_, stampSlack_)) && landingFrames_.size() < MaxLandingFrames && !ended_ &&
           decodeNext()) {
    }
    if (!start) {
        start = FirstStampedStart(landingFrames_);
    }
    landed_ = true;
    landingFrames_.clear();
    return start;
}

void FfmpegDecoder::endHere()
{
    ended_ = true;
    if (!lengthKnown_ || wanted_ < length_) {
        length_ = wanted_;
        lengthKnown_ = true;
        scanInput_.reset();
    }
}

std::size_t FfmpegDecoder::read(std::span<float> out)
{
    const std::size_t capacity = out.size() / 2;
    std::size_t written = 0;
    while (written < capacity) {
        if (lengthKnown_ && wanted_ >= length_) {
            break;
        }
        if (!landed_) {
            // Where a seek landed; without a stamp, on the sample asked for.
            const std::optional<std::int64_t> start = land();
            pendingStart_ = start ? *start - origin_ : wanted_;
            continue;
        }
        const std::size_t held = pending_.size() / 2;
        if (pendingAt_ >= held) {
            if (ended_ || !decodeNext()) {
                endHere();
                break;
            }
            continue;
        }
        const std::int64_t sample = pendingStart_ + static_cast<std::int64_t>(pendingAt_);
        if (sample < wanted_) {
            // Decoded from before the sample a seek asked for.
            pendingAt_ += static_cast<std::size_t>(std::min<std::int64_t>(wanted_ - sample, static_cast<std::int64_t>(held - pendingAt_)));
            continue;
        }
        wanted_ = sample;  // a seek that landed past its sample goes on from where it landed
        if (lengthKnown_ && wanted_ >= length_) {
            continue;  // landed past the end the song states: nothing of it is left
        }
        std::size_t n = std::min(held - pendingAt_, capacity - written);
        if (lengthKnown_) {
            n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), length_ - wanted_));
        }
        std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(pendingAt_ * 2), n * 2,
                    out.begin() + static_cast<std::ptrdiff_t>(written * 2));
        pendingAt_ += n;
        written += n;
        wanted_ += static_cast<std::int64_t>(n);
    }
    return written;
}

void FfmpegDecoder::seek(std::int64_t frame)
{
    frame = std::clamp<std::int64_t>(frame, 0, std::max<std::int64_t>(length_, 0));
    AVFormatContext* format = input_->format();
    const AVRational base = format->streams[stream_]->time_base;
    // Also before sample 0: the packets that an MP4 edit list trims still prime the codec.
    const std::int64_t from = frame - rate_ / PrerollDivisor;
    const std::int64_t stamp = av_rescale_q(origin_ + from, AVRational{1, rate_}, base);
    if (input_->call([&] { return av_seek_frame(format, stream_, stamp, AVSEEK_FLAG_BACKWARD); }) < 0 &&
        input_->call([&] { return av_seek_frame(format, -1, 0, AVSEEK_FLAG_BYTE); }) < 0) {
        throw PlayerError("cannot play " + song_->path + ": cannot move in its stream");
    }
    avcodec_flush_buffers(codec_);
    pending_.clear();
    pendingAt_ = 0;
    pendingStart_ = 0;
    landed_ = false;
    landingFrames_.clear();
    draining_ = false;
    ended_ = false;
    wanted_ = frame;
}

bool FfmpegDecoder::scan(std::int64_t bytes)
{
    if (lengthKnown_) {
        return true;
    }
    try {
        if (!scanInput_) {
            scanInput_ = std::make_unique<FfmpegInput>(*song_);
        }
        AVFormatContext* format = scanInput_->format();
        const AVRational base = format->streams[stream_]->time_base;
        const std::int64_t until = scanBytes_ + bytes;
        while (scanBytes_ < until) {
            av_packet_unref(packet_);
            if (scanInput_->call([&] { return av_read_frame(format, packet_); }) < 0) {
                length_ = std::max<std::int64_t>(0, av_rescale_q(scanEnd_, base, AVRational{1, rate_}) - origin_);
                lengthKnown_ = true;
                scanInput_.reset();
                return true;
            }
            scanBytes_ += packet_->size;
            if (packet_->stream_index == stream_ && packet_->pts != AV_NOPTS_VALUE) {
                scanEnd_ = std::max(scanEnd_, packet_->pts + packet_->duration);
            }
            av_packet_unref(packet_);
        }
    } catch (const PlayerError&) {
        lengthKnown_ = true;  // it cannot be read ahead: the estimate stands, until the end is played
        scanInput_.reset();
    } catch (const ReadInterrupted&) {
        // A packet may have been cut in two: the next scan starts afresh rather than miscount.
        scanInput_.reset();
        scanEnd_ = 0;
        scanBytes_ = 0;
        throw;
    }
    return lengthKnown_;
}

}  // namespace reduduz::audio
