// The player's walk through an MP3 file: where the audio begins behind the tags, the first
// frame and its info frame, then every frame to the end, with the gaps between runs of frames
// skipped. The input is the whole file; a second walk takes it followed by 300 KB of zeros
// (more than the walk reads at once), as a download cut short that kept its full size.
#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/FrameIndex.h"
#include "audio/FrameRun.h"
#include "audio/MpegFrame.h"
#include "audio/Player.h"
#include "audio/SongFile.h"
#include "fuzz/FuzzSupport.h"

namespace {

using namespace reduduz;
using namespace reduduz::audio;

void CheckFrame(const MpegFrame& frame)
{
    fuzz::Check(frame.layer >= 1 && frame.layer <= 3, "a layer is I, II or III");
    fuzz::Check(frame.kbps == 0 || (frame.bytes > 4 && frame.bytes <= MaxFrameBytes), "a frame's size is in range");
    const int extension = Layer2ModeExtension(frame);
    fuzz::Check(extension >= 0 && extension <= 3, "a mode extension has two bits");
}

void Walk(const std::string& path)
{
    SongFile song = SongFile::open(path);
    try {
        song.readHead();
    } catch (const PlayerError&) {
        return;  // no MPEG audio: the player says so
    }
    CheckFrame(song.format);
    fuzz::Check(song.audioStart >= 0 && song.audioStart <= song.size, "the audio begins within the file");
    fuzz::Check(song.estimatedSamples >= 0, "an estimated length is never negative");

    FrameIndex index(song);
    // Each call reads on by at least the bytes asked; a file needs no more calls than this.
    for (int calls = 0; !index.scan(1 << 20); ++calls) {
        fuzz::Check(calls <= song.size / (1 << 20) + 1, "the walk comes to the end of the file");
    }
    std::int64_t end = song.audioStart;
    for (std::size_t i = 0; i < index.size(); ++i) {
        const IndexedFrame& frame = index[i];
        fuzz::Check(frame.offset >= end, "frames follow each other without overlapping");
        fuzz::Check(frame.bytes > 4 && frame.bytes <= MaxFrameBytes, "an indexed frame has a frame's size");
        end = frame.offset + frame.bytes;
        fuzz::Check(end <= song.size, "a frame lies within the file");
        fuzz::Check(index.mainDataBytes(frame) >= 0, "a frame's own data is never negative");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::MemoryFile file;
    file.Fill({data, size});
    Walk(file.Path());
    file.GrowTo(size + (std::uint64_t{300} << 10));
    Walk(file.Path());
    return 0;
}
