#include "audio/FfmpegInput.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <mutex>
#include <span>
#include <utility>

#include "audio/Player.h"

namespace reduduz::audio {

namespace {

// libavformat's read size. On a share that takes a few tenths of a second per read, each read
// must bring well over that much sound: FLAC runs at up to about 100 KB a second, so 32 KB
// reads could not even keep up. A read this big costs no more wait than a small one on such
// storage, and little more before a song starts.
constexpr int IoBufferBytes = 128 * 1024;

}  // namespace

void QuietFfmpeg() noexcept
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

int FfmpegInput::Read(void* opaque, std::uint8_t* data, int size) noexcept
{
    auto* self = static_cast<FfmpegInput*>(opaque);
    try {
        const std::size_t got = self->song_->readAt(self->position_, std::span(data, static_cast<std::size_t>(size)));
        if (got == 0) {
            return AVERROR_EOF;
        }
        self->position_ += static_cast<std::int64_t>(got);
        return static_cast<int>(got);
    } catch (...) {
        self->failure_ = std::current_exception();
        return AVERROR_EXIT;
    }
}

std::int64_t FfmpegInput::Seek(void* opaque, std::int64_t offset, int whence) noexcept
{
    auto* self = static_cast<FfmpegInput*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return self->song_->size;
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += self->position_;
        break;
    case SEEK_END:
        offset += self->song_->size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (offset < 0) {
        return AVERROR(EINVAL);
    }
    self->position_ = offset;
    return offset;
}

void FfmpegInput::rethrow()
{
    if (failure_) {
        std::rethrow_exception(std::exchange(failure_, nullptr));
    }
}

FfmpegInput::FfmpegInput(const SongFile& song) : song_(&song)
{
    try {
        open();
    } catch (...) {
        release();
        throw;
    }
}

void FfmpegInput::open()
{
    const SongFile& song = *song_;
    QuietFfmpeg();
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(IoBufferBytes));
    io_ = buffer != nullptr ? avio_alloc_context(buffer, IoBufferBytes, 0, this, &Read, nullptr, &Seek) : nullptr;
    if (io_ == nullptr) {
        av_free(buffer);
        throw PlayerError("cannot play " + song.path + ": out of memory");
    }
    format_ = avformat_alloc_context();
    if (format_ == nullptr) {
        throw PlayerError("cannot play " + song.path + ": out of memory");
    }
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // On failure avformat_open_input frees the context itself.
    const int opened = avformat_open_input(&format_, nullptr, nullptr, nullptr);
    rethrow();
    if (opened < 0) {
        throw PlayerError("cannot play " + song.path + ": no sound FFmpeg can read");
    }
    const int found = call([&] { return avformat_find_stream_info(format_, nullptr); });
    if (found < 0) {
        throw PlayerError("cannot play " + song.path + ": its stream cannot be read");
    }
}

FfmpegInput::~FfmpegInput()
{
    release();
}

void FfmpegInput::release() noexcept
{
    avformat_close_input(&format_);
    if (io_ != nullptr) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

}  // namespace reduduz::audio
