#include "audio/Mp3Decoder.h"

#include <mpg123.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "audio/Player.h"

namespace reduduz::audio {

namespace {

// How often a failing read is retried before the rest of a damaged file is given up.
constexpr int ReadRetries = 8;

void initLibraryOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

// Room for a few dozen frames per system call.
constexpr std::size_t ReadBufferBytes = 64 * 1024;

[[noreturn]] void fail(const std::string& path, const std::string& why)
{
    throw PlayerError("cannot play " + path + ": " + why);
}

mpg123_ssize_t readFile(void* file, void* buffer, std::size_t bytes)
{
    auto* stream = static_cast<std::FILE*>(file);
    const std::size_t got = std::fread(buffer, 1, bytes, stream);
    if (got == 0 && std::ferror(stream) != 0) {
        return -1;
    }
    return static_cast<mpg123_ssize_t>(got);
}

off_t seekFile(void* file, off_t offset, int whence)
{
    auto* stream = static_cast<std::FILE*>(file);
    if (fseeko(stream, offset, whence) != 0) {
        return -1;
    }
    return ftello(stream);
}

}  // namespace

Mp3Decoder::Mp3Decoder(const std::string& path)
{
    initLibraryOnce();
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) {
        fail(path, std::strerror(errno));
    }
    std::setvbuf(file_, nullptr, _IOFBF, ReadBufferBytes);
    int error = MPG123_OK;
    handle_ = mpg123_new(nullptr, &error);
    if (handle_ == nullptr) {
        std::fclose(file_);
        fail(path, mpg123_plain_strerror(error));
    }
    try {
        // Float stereo at the file's own rate: mono is doubled, resampling is ours.
        mpg123_param(handle_, MPG123_ADD_FLAGS,
                     MPG123_GAPLESS | MPG123_FORCE_STEREO | MPG123_QUIET | MPG123_SKIP_ID3V2, 0.0);
        // A damaged file: look as far as needed for the next good frame.
        mpg123_param(handle_, MPG123_RESYNC_LIMIT, -1, 0.0);
        mpg123_format_none(handle_);
        const long* rates = nullptr;
        std::size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (std::size_t i = 0; i < rateCount; ++i) {
            mpg123_format(handle_, rates[i], MPG123_STEREO, MPG123_ENC_FLOAT_32);
        }

        if (mpg123_replace_reader_handle(handle_, &readFile, &seekFile, nullptr) != MPG123_OK ||
            mpg123_open_handle(handle_, file_) != MPG123_OK) {
            fail(path, mpg123_strerror(handle_));
        }
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK) {
            fail(path, "no MPEG audio found");
        }
        // The scan counts every frame, so the length is exact and seeking has a full index.
        if (mpg123_scan(handle_) != MPG123_OK) {
            fail(path, mpg123_strerror(handle_));
        }
        const off_t length = mpg123_length(handle_);
        if (length <= 0) {
            fail(path, "no MPEG audio found");
        }
        rate_ = static_cast<int>(rate);
        length_ = length;
        seek(0);
    } catch (...) {
        mpg123_delete(handle_);
        std::fclose(file_);
        throw;
    }
}

Mp3Decoder::~Mp3Decoder()
{
    mpg123_delete(handle_);
    std::fclose(file_);
}

std::size_t Mp3Decoder::read(std::span<float> out)
{
    const std::size_t frameBytes = 2 * sizeof(float);
    for (int attempt = 0; attempt <= ReadRetries; ++attempt) {
        std::size_t done = 0;
        const int result = mpg123_read(handle_, out.data(), (out.size() / 2) * frameBytes, &done);
        if (done > 0) {
            return done / frameBytes;
        }
        if (result == MPG123_DONE) {
            return 0;
        }
        // MPG123_NEW_FORMAT only repeats what was negotiated; errors may clear after a resync.
    }
    return 0;
}

void Mp3Decoder::seek(std::int64_t frame)
{
    // A failed seek leaves the decoder where it was; the voice then plays on from there.
    mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET);
}

}  // namespace reduduz::audio
