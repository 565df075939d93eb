// The heads of FLAC, Ogg (Vorbis, Opus) and MP4 (AAC, ALAC) files as the Other-Formats probe
// reads them: the format told from the first bytes (FLAC also behind an ID3v2 tag), then the
// container's own headers and tags. The input is the file; a second probe takes it followed by
// 16 MB of zeros, so that sizes and offsets beyond the head read first lead somewhere.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "catalogue/OtherFormatProbe.h"
#include "catalogue/SongFormat.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ProbeChecks.h"

namespace {

using namespace reduduz;

void ProbeHead(const fuzz::MemoryFile& file, std::uint64_t length, std::span<const std::uint8_t> head)
{
    const FoundFormat found = FindSongFormat(head, [&](std::uint64_t offset, std::span<std::uint8_t> bytes) {
        const ssize_t got = ::pread(file.Fd(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
        return got < 0 ? std::size_t{0} : static_cast<std::size_t>(got);
    });
    if (found.format == SongFormat::Mp3) {
        return;
    }
    fuzz::Check(found.start < length, "a stream begins within the file");
    const ProbeResult result = ProbeOtherFormat(file.Fd(), length, found.format, found.start, head);
    fuzz::CheckProbeResult(result);
    fuzz::Check(result.outcome == ProbeOutcome::Accepted || result.outcome == ProbeOutcome::Untagged ||
                    result.outcome == ProbeOutcome::Damaged,
                "another format is a song, untagged or damaged");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::MemoryFile file;
    const std::span<const std::uint8_t> bytes(data, size);
    const std::span<const std::uint8_t> head = bytes.first(std::min(size, OtherFormatHeadSize));
    file.Fill(bytes);
    ProbeHead(file, size, head);
    const std::uint64_t grown = size + (std::uint64_t{16} << 20);
    file.GrowTo(grown);
    ProbeHead(file, grown, head);
    return 0;
}
