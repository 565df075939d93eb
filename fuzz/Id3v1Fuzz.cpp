// The MP3 probe's decision from the bytes it reads: the ID3v1 tag at the end of a file and the
// head at its start (the frame header and an encoder header behind it). The input is the file:
// its last 128 bytes are the tag, its first 64 the head, as the probe reads them; a second
// reading takes the file as far longer, as a song of many megabytes is.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "catalogue/Probe.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ProbeChecks.h"

namespace {

using namespace reduduz;

void CheckDecision(std::uint64_t length, std::span<const std::uint8_t, TagSize> tag, std::span<const std::uint8_t> head)
{
    const ProbeResult result = ProbeBytes(length, tag, head);
    fuzz::CheckProbeResult(result);
    const bool tagged = std::memcmp(tag.data(), "TAG", 3) == 0;
    if (length < MinimumProbedLength || head.size() < HeadSize) {
        fuzz::Check(result.outcome == ProbeOutcome::Damaged, "a short file is damaged");
        return;
    }
    fuzz::Check(tagged || result.outcome == ProbeOutcome::Untagged, "a file without TAG is untagged");
    if (result.outcome == ProbeOutcome::Accepted) {
        fuzz::Check(head[0] == 0xFF, "a song begins with a frame header");
        fuzz::Check(result.genreCode == tag[TagSize - 1], "the genre is the tag's last byte");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < TagSize) {
        return 0;
    }
    const std::span<const std::uint8_t> file(data, size);
    const std::span<const std::uint8_t, TagSize> tag = file.last<TagSize>();
    const std::span<const std::uint8_t> head = file.first(std::min(size, HeadReadSize));
    CheckDecision(size, tag, head);
    // The same tag and head in a file of 16 GB and in the longest a file can be.
    CheckDecision(std::uint64_t{16} << 30, tag, head);
    CheckDecision(UINT64_MAX, tag, head);
    return 0;
}
