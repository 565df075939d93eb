#include "audio/SongFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "audio/FrameRun.h"
#include "audio/Player.h"
#include "audio/ReadWatch.h"
#include "catalogue/EncoderHeader.h"
#include "catalogue/Id3v2Text.h"

namespace reduduz::audio {

namespace {

// The first audio frame must begin within this many bytes after the ID3v2 tags: further
// in, a file is more likely something else with a stray frame header in it.
constexpr std::int64_t SearchBytes = 64 * 1024;
// Tags in a row at the start that are skipped (some files carry more than one).
constexpr int MaxLeadingTags = 4;
// The samples that the decoder's filter bank adds before the encoder's delay.
constexpr int DecoderDelay = 529;

[[noreturn]] void fail(const std::string& path, const std::string& why)
{
    throw PlayerError("cannot play " + path + ": " + why);
}

}  // namespace

std::size_t SongFile::readAt(std::int64_t offset, std::span<std::uint8_t> bytes) const
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A thread given up touches not even the interrupt flag: its voice may be gone.
        if (watch != nullptr) {
            watch->check();
        }
        if (interrupt != nullptr && interrupt->load(std::memory_order_relaxed)) {
            throw ReadInterrupted{};
        }
        if (watch != nullptr) {
            watch->begin();
        }
        const ssize_t got = source->readAt(file.Get(), bytes.data() + done, bytes.size() - done,
                                           static_cast<off_t>(offset) + static_cast<off_t>(done), 0);
        const int error = errno;
        if (watch != nullptr) {
            watch->end();
        }
        errno = error;
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw PlayerError(std::string("cannot read the file: ") + std::strerror(errno));
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool StartsTrailingTag(std::span<const std::uint8_t> bytes) noexcept
{
    const auto startsWith = [&](std::string_view marker) {
        return bytes.size() >= marker.size() && std::memcmp(bytes.data(), marker.data(), marker.size()) == 0;
    };
    return startsWith("TAG") || startsWith("APETAGEX") || startsWith("LYRICSBEGIN") || startsWith("ID3");
}

std::optional<EncoderInfo> ReadEncoderInfo(std::span<const std::uint8_t> frame) noexcept
{
    // A VBRI frame is not taken for one: the decoder plays it as an ordinary frame.
    const std::optional<EncoderHeader> header = ReadEncoderHeader(frame);
    if (!header || header->kind != EncoderHeader::Kind::Xing) {
        return std::nullopt;
    }
    EncoderInfo info;
    info.frames = header->frames != 0 ? std::int64_t{header->frames} : -1;
    info.delay = header->delay;
    info.padding = header->padding;
    info.bytes = header->bytes;
    info.seekTable = header->seekTable;
    return info;
}

SongFile SongFile::open(const std::string& path, FileSource& source, ReadWatch* watch)
{
    SongFile song;
    song.path = path;
    song.source = &source;
    song.watch = watch;
    // A share that stopped answering holds the open and the type's look-up as it holds a read.
    if (watch != nullptr) {
        watch->check();
        watch->begin();
    }
    // Non-blocking, so that opening a named pipe returns at once; the type is then read
    // from the open file itself, so nothing can be swapped in between.
    const int fd = source.open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    int error = errno;
    if (fd >= 0) {
        song.file = FileDescriptor(fd);
    }
    struct stat info {};
    const bool known = fd >= 0 && ::fstat(fd, &info) == 0;
    if (fd >= 0 && !known) {
        error = errno;
    }
    if (watch != nullptr) {
        watch->end();
    }
    if (!known) {
        fail(path, std::strerror(error));
    }
    if (!S_ISREG(info.st_mode)) {
        fail(path, "not a regular file");
    }
    song.size = info.st_size;
    return song;
}

void SongFile::readHead()
{
    std::vector<std::uint8_t> head(static_cast<std::size_t>(SearchBytes + RunCheckBytes));
    std::int64_t offset = 0;
    std::size_t got = 0;
    for (int tags = 0; tags <= MaxLeadingTags; ++tags) {
        got = readAt(offset, head);
        const std::optional<std::uint64_t> tag = Id3v2TagLength(std::span<const std::uint8_t>(head.data(), got));
        if (!tag) {
            break;
        }
        offset += static_cast<std::int64_t>(*tag);
    }
    const std::span<const std::uint8_t> bytes(head.data(), got);
    const bool reachesEnd = offset + static_cast<std::int64_t>(got) >= size;
    const std::size_t searchEnd = std::min<std::size_t>(got, SearchBytes);
    for (std::size_t at = 0; at < searchEnd; ++at) {
        if (bytes[at] != 0xFF) {
            continue;
        }
        const std::optional<MpegFrame> first = ReadMpegFrame(bytes.subspan(at));
        if (!first) {
            continue;
        }
        const std::span<const std::uint8_t> rest = bytes.subspan(at);
        const int freeBytes = first->kbps == 0 ? FindFreeFormatBytes(*first, rest) : 0;
        if (first->kbps == 0 && freeBytes == 0) {
            continue;
        }
        if (!BeginsRun(rest, reachesEnd, *first, freeBytes, ResyncRun)) {
            continue;
        }
        format = *first;
        freeFormatBytes = freeBytes;
        audioStart = offset + static_cast<std::int64_t>(at);
        const int firstBytes = FrameBytes(*first, freeBytes);
        if (const std::optional<EncoderInfo> info = ReadEncoderInfo(rest.subspan(0, static_cast<std::size_t>(firstBytes)))) {
            encoder = *info;
            audioStart += firstBytes;
        }
        std::int64_t frames = encoder.frames;
        if (frames < 0) {
            frames = (size - audioStart) / std::max(1, firstBytes);
        }
        estimatedSamples = std::max<std::int64_t>(
            0, frames * first->samples - (encoder.delay >= 0 ? encoder.delay + encoder.padding : 0));
        headRead = true;
        return;
    }
    fail(path, "no MPEG audio found");
}

int StartTrimSamples(const EncoderInfo& encoder) noexcept
{
    return encoder.delay >= 0 ? encoder.delay + DecoderDelay : 0;
}

std::int64_t EndRawSample(const EncoderInfo& encoder, std::int64_t frames, int samplesPerFrame) noexcept
{
    const std::int64_t total = frames * samplesPerFrame;
    // The padding lies at the end of the stream the info frame counted: trimmed only when
    // the file still holds exactly that stream, not when it was cut short or added to.
    if (encoder.delay < 0 || encoder.frames != frames) {
        return total;
    }
    // A delay longer than the whole stream leaves nothing to play, not an end before the start.
    const std::int64_t start = std::min<std::int64_t>(StartTrimSamples(encoder), total);
    return std::clamp<std::int64_t>(total - encoder.padding + DecoderDelay, start, total);
}

}  // namespace reduduz::audio
