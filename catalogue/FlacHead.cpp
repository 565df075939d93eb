// The probe of a FLAC stream: its length from STREAMINFO and its text from the Vorbis comment
// block, reading the metadata block headers and stepping over a cover picture.
#include <algorithm>
#include <vector>

#include "catalogue/OtherFormatHeads.h"
#include "catalogue/OtherFormatText.h"

namespace reduduz::heads {

// FLAC: "fLaC", then metadata blocks of a 4-byte header each: STREAMINFO first, the Vorbis
// comment somewhere after it.
ProbeResult ProbeFlac(int fd, std::uint64_t length, std::uint64_t start, std::span<const std::uint8_t> head)
{
    ProbeResult result;
    std::vector<std::uint8_t> bytes;
    std::uint64_t bytesAt = start;
    if (!FirstBytes(fd, head, start, bytes) || bytes.size() < 8 + 34)
        return result;
    std::uint64_t at = start + 4;
    bool last = false;
    bool haveInfo = false;
    bool haveComment = false;
    std::vector<std::uint8_t> block;
    while (!last && !(haveInfo && haveComment)) {
        // The block header, from the bytes read or with a read of its own.
        if (at + 4 > bytesAt + bytes.size()) {
            bytesAt = at;
            if (!ReadAt(fd, bytes, FirstReadBytes, at) || bytes.size() < 4)
                return result;
        }
        const std::uint8_t* header = bytes.data() + (at - bytesAt);
        last = (header[0] & 0x80) != 0;
        const int type = header[0] & 0x7F;
        const std::uint32_t size = BigEndian(header + 1, 3);
        const std::uint64_t body = at + 4;
        if (body + size > length || (!haveInfo && (type != 0 || size < 34)))
            return result;  // the first block must be the stream information
        if (type == 0 || type == 4) {
            const std::uint8_t* data = nullptr;
            if (body + size <= bytesAt + bytes.size()) {
                data = bytes.data() + (body - bytesAt);
            } else {
                if (!ReadAt(fd, block, std::min<std::size_t>(size, TagReadCap), body))
                    return result;
                data = block.data();
            }
            if (type == 0) {
                const std::uint32_t rate = BigEndian(data + 10, 3) >> 4;
                const std::uint64_t samples = (std::uint64_t{data[13] & 0x0Fu} << 32) | BigEndian(data + 14, 4);
                if (rate == 0)
                    return result;
                result.lengthSeconds = WholeSeconds(samples, rate);
                haveInfo = true;
            } else {
                const int lengthSeconds = result.lengthSeconds;
                TakeVorbisComment(result, data, std::min<std::size_t>(size, TagReadCap));
                result.lengthSeconds = lengthSeconds;
                haveComment = true;
            }
        }
        at = body + size;
    }
    if (!haveInfo || at >= length)
        return ProbeResult{};  // no audio behind the headers
    if (!haveComment)
        TakeText(result, {}, {}, {});
    return result;
}

}  // namespace reduduz::heads
