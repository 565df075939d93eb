#include "catalogue/Probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <optional>

#include "base/FileIo.h"
#include "base/Utf8.h"
#include "catalogue/BitrateTable.h"
#include "catalogue/EncoderHeader.h"
#include "catalogue/Formats.h"
#include "catalogue/Id3v2Text.h"
#include "catalogue/OtherFormatProbe.h"
#include "catalogue/ProbeRead.h"
#include "catalogue/SongFormat.h"
#include "catalogue/StorageWatch.h"

namespace reduduz {
namespace {

bool HasTextAt(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text) noexcept
{
    return at + text.size() <= bytes.size() && std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

// Closes the probed file on every way out; on a network share the close waits for an answer too.
struct ProbedFile {
    FileDescriptor descriptor;
    ~ProbedFile()
    {
        if (descriptor.Get() < 0)
            return;
        const scanning::StorageCall call;  // made even for a probe past its limit: the file is open
        (void)descriptor.Close();
    }
    [[nodiscard]] int Fd() const noexcept { return descriptor.Get(); }
};

// Opens the file to probe, O_NONBLOCK so that a FIFO or device that slipped in cannot stall the
// scan; -1 on failure, or when the probe on this thread may no longer make calls.
int OpenSong(int directoryFd, const char* name) noexcept
{
    const scanning::StorageCall call;
    return call.Allowed() ? ::openat(directoryFd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) : -1;
}

bool StatSong(int fd, struct stat& status) noexcept
{
    const scanning::StorageCall call;
    return call.Allowed() && ::fstat(fd, &status) == 0;
}

// The first audio frame at the start of `frame`: ExtraData when the bytes do not begin with a
// frame header, Damaged for bit-rate index 15, else Accepted, with the length from the encoder
// header (of which `audioBytes`, the audio without tags, are present) or estimated from the bit
// rate and `estimatedLength`.
ProbeOutcome ReadFirstFrame(std::span<const std::uint8_t> frame, std::uint64_t estimatedLength,
                            std::uint64_t audioBytes, int& lengthSeconds)
{
    if (frame.size() < HeadSize || frame[0] != 255 || HasTextAt(frame, 3, "WAVE"))
        return ProbeOutcome::ExtraData;
    const std::uint8_t b1 = frame[1];
    const std::uint8_t b2 = frame[2];
    const int version = BitTest(b1, 4) ? 1 : 2;
    // Layer bits 00 are reserved: no layer, so no bit rate and no length.
    int layer = 0;
    if (BitTest(b1, 3) && BitTest(b1, 2))
        layer = 1;
    else if (BitTest(b1, 3))
        layer = 2;
    else if (BitTest(b1, 2))
        layer = 3;
    const int index = BitPack(false, false, false, false, BitTest(b2, 8), BitTest(b2, 7),
                              BitTest(b2, 6), BitTest(b2, 5));
    if (index >= BitrateIndexCount)
        return ProbeOutcome::Damaged;
    std::optional<int> seconds;
    if (const std::optional<EncoderHeader> header = ReadEncoderHeader(frame.first(std::min(frame.size(), HeadReadSize))))
        seconds = EncoderHeaderSeconds(*header, audioBytes);
    lengthSeconds = seconds.value_or(LengthSeconds(estimatedLength, BitrateTable(index, version, layer)));
    return ProbeOutcome::Accepted;
}

void TakeId3v1Text(std::span<const std::uint8_t, TagSize> tag, ProbeResult& result)
{
    result.title = CleanTagText(tag.subspan(3, 30));
    result.artist = CleanTagText(tag.subspan(33, 30));
    result.genreCode = tag[TagSize - 1];
}

// A file that begins with an ID3v2 tag, with the option on: a song when an audio frame follows
// the tag and the file has an ID3v1 tag or the ID3v2 tag holds a title or an artist. Nothing
// when it is not such a song, so that it is judged as without the option.
//
// With an ID3v1 tag only the frame is read, with one read behind the tag. Otherwise the tag and
// the frame behind it come in one read from the start of the file; a tag larger than
// Id3v2ReadCap is read up to there, and the frame with one more read.
std::optional<ProbeResult> ProbeBehindId3v2(int fd, std::uint64_t length, std::span<const std::uint8_t, TagSize> tag,
                                            std::span<const std::uint8_t, HeadReadSize> head)
{
    const std::optional<std::uint64_t> tagLength = Id3v2TagLength(head);
    if (!tagLength || *tagLength >= length || length - *tagLength < HeadSize)
        return std::nullopt;
    const std::uint64_t audioStart = *tagLength;
    const std::size_t frameSize = static_cast<std::size_t>(std::min<std::uint64_t>(HeadReadSize, length - audioStart));
    const bool hasId3v1 = HasTextAt(tag, 0, "TAG");

    ProbeResult result;
    result.outcome = ProbeOutcome::Damaged;
    std::array<std::uint8_t, HeadReadSize> frame{};
    // The file is longer than the cap wherever the tag and the frame behind it are not within it.
    if (!hasId3v1 && audioStart + frameSize <= Id3v2ReadCap) {
        const std::span<std::uint8_t> bytes = Id3v2ReadBuffer(static_cast<std::size_t>(audioStart) + frameSize);
        if (!ReadSongBytesExactly(fd, bytes, 0))
            return result;
        std::copy(bytes.end() - static_cast<std::ptrdiff_t>(frameSize), bytes.end(), frame.begin());
    } else {
        if (!hasId3v1) {
            const std::span<std::uint8_t> bytes = Id3v2ReadBuffer(Id3v2ReadCap);
            if (!ReadSongBytesExactly(fd, bytes, 0))
                return result;
        }
        if (!ReadSongBytesExactly(fd, std::span(frame.data(), frameSize), audioStart))
            return result;
    }

    Id3v2Text text;
    if (!hasId3v1) {
        text = ReadBufferedId3v2Text(static_cast<std::size_t>(audioStart));
        if (text.title.empty() && text.artist.empty())
            return std::nullopt;  // untagged, as without the option
    }
    const std::uint64_t audioLength = length - audioStart;
    result.outcome = ReadFirstFrame(std::span(frame).first(frameSize), audioLength,
                                    hasId3v1 && audioLength > TagSize ? audioLength - TagSize : audioLength,
                                    result.lengthSeconds);
    if (result.outcome == ProbeOutcome::ExtraData)
        return std::nullopt;  // no frame right behind the tag
    if (result.outcome != ProbeOutcome::Accepted)
        return result;
    if (hasId3v1) {
        TakeId3v1Text(tag, result);
    } else {
        result.title = std::move(text.title);
        result.artist = std::move(text.artist);
        result.genreCode = text.genreCode;
    }
    return result;
}

}  // namespace

std::string CleanTagText(std::span<const std::uint8_t> field)
{
    std::size_t end = 0;
    while (end < field.size() && field[end] != 0)
        ++end;
    std::size_t begin = 0;
    while (begin < end && field[begin] == ' ')
        ++begin;
    while (end > begin && field[end - 1] == ' ')
        --end;

    std::size_t utf8Size = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const char32_t c = Windows1252CodePoint(field[i]);
        utf8Size += c < 0x80 ? 1 : (c < 0x800 ? 2 : 3);
    }
    std::string text;
    text.reserve(utf8Size);
    for (std::size_t i = begin; i < end; ++i)
        AppendUtf8(text, field[i] == '&' ? char32_t{'+'} : Windows1252CodePoint(field[i]));
    return text;
}

int LengthSeconds(std::uint64_t length, int kbitPerSecond) noexcept
{
    if (kbitPerSecond <= 0)
        return 0;
    // 8 L / (1000 r) = L / (125 r), which cannot overflow.
    const std::uint64_t seconds = length / (125U * static_cast<std::uint64_t>(kbitPerSecond));
    return seconds > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(seconds);
}

ProbeResult ProbeBytes(std::uint64_t length, std::span<const std::uint8_t, TagSize> tag,
                       std::span<const std::uint8_t> head)
{
    ProbeResult result;
    if (length < MinimumProbedLength || head.size() < HeadSize) {
        result.outcome = ProbeOutcome::Damaged;
        return result;
    }
    if (!HasTextAt(tag, 0, "TAG")) {
        result.outcome = ProbeOutcome::Untagged;
        return result;
    }
    if (HasTextAt(head, 0, "ID3")) {
        result.outcome = ProbeOutcome::Id3v2;
        return result;
    }
    result.outcome = ReadFirstFrame(head, length, length - TagSize, result.lengthSeconds);
    if (result.outcome == ProbeOutcome::Accepted)
        TakeId3v1Text(tag, result);
    return result;
}

ProbeResult ProbeFileAt(int directoryFd, const char* name, const ProbeOptions& options)
{
    ProbeResult result;
    result.outcome = ProbeOutcome::Damaged;
    const ProbedFile file{FileDescriptor(OpenSong(directoryFd, name))};
    if (file.Fd() < 0)
        return result;
    struct stat status {};
    if (!StatSong(file.Fd(), status))
        return result;
    if (!S_ISREG(status.st_mode)) {
        result.outcome = ProbeOutcome::NotAFile;
        return result;
    }
    const auto length = static_cast<std::uint64_t>(status.st_size);
    if (length < MinimumProbedLength)
        return result;

    std::array<std::uint8_t, HeadReadSize> head{};
    if (options.otherFormats) {
        // One read for the head of either kind: an MP3 file's first bytes, or the headers of another.
        std::array<std::uint8_t, OtherFormatHeadSize> start{};
        const std::size_t startSize = std::min<std::uint64_t>(start.size(), length);
        if (!ReadSongBytesExactly(file.Fd(), std::span(start.data(), startSize), 0))
            return result;
        std::copy_n(start.begin(), head.size(), head.begin());
        const FoundFormat found = FindSongFormat(std::span(start.data(), startSize), [&](std::uint64_t offset, std::span<std::uint8_t> bytes) {
            return offset + bytes.size() <= length && ReadSongBytesExactly(file.Fd(), bytes, offset)
                       ? bytes.size()
                       : 0;
        });
        if (found.format != SongFormat::Mp3)
            return ProbeOtherFormat(file.Fd(), length, found.format, found.start, std::span(start.data(), startSize));
    }
    std::array<std::uint8_t, TagSize> tag{};
    if (!ReadSongBytesExactly(file.Fd(), tag, length - TagSize))
        return result;
    // Without a tag the head is not needed, unless an ID3v2 tag may stand in for it.
    if (!options.otherFormats && (HasTextAt(tag, 0, "TAG") || options.readId3v2) &&
        !ReadSongBytesExactly(file.Fd(), head, 0))
        return result;
    if (options.readId3v2 && HasTextAt(head, 0, "ID3")) {
        if (std::optional<ProbeResult> song = ProbeBehindId3v2(file.Fd(), length, tag, head))
            return std::move(*song);
    }
    return ProbeBytes(length, tag, head);
}

}  // namespace reduduz
