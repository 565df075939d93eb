// The whole probe of one file in a music directory, as the scan calls it, with each setting
// that changes what it reads (Read-ID3v2, Other-Formats). The input is the file. With neither
// setting the probe must decide as it does from the bytes alone (ProbeBytes), which the tag
// checker's repair relies on.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "catalogue/Probe.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ProbeChecks.h"

namespace {

using namespace reduduz;

constexpr const char* kName = "song.mp3";

void CheckSameResult(const ProbeResult& a, const ProbeResult& b)
{
    fuzz::Check(a.outcome == b.outcome && a.title == b.title && a.artist == b.artist && a.genreCode == b.genreCode &&
                    a.lengthSeconds == b.lengthSeconds,
                "the probe of the file decides as the probe of its bytes");
}

void ProbeEveryWay(const fuzz::ScratchDirectory& directory, std::span<const std::uint8_t> file, std::uint64_t length)
{
    for (const bool readId3v2 : {false, true}) {
        for (const bool otherFormats : {false, true}) {
            const ProbeResult result = ProbeFileAt(directory.Fd(), kName, ProbeOptions{readId3v2, otherFormats});
            fuzz::CheckProbeResult(result);
            fuzz::Check(result.outcome != ProbeOutcome::NotAFile, "a plain file is a file");
            if (length < MinimumProbedLength) {
                fuzz::Check(result.outcome == ProbeOutcome::Damaged, "a file of fewer than 131 bytes is damaged");
            } else if (!readId3v2 && !otherFormats && file.size() == length) {
                const auto tag = file.last<TagSize>();
                CheckSameResult(result, ProbeBytes(length, tag, file.first(std::min<std::size_t>(file.size(), HeadReadSize))));
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzz::ScratchDirectory directory;
    const std::span<const std::uint8_t> file(data, size);
    directory.Write(kName, file);
    ProbeEveryWay(directory, file, size);
    // The same head in a file of 64 MB, its tag then all zeros.
    const std::uint64_t grown = std::uint64_t{64} << 20;
    directory.Resize(kName, grown);
    ProbeEveryWay(directory, file, grown);
    return 0;
}
