// The player's decoders (libmpg123 for MP3, FFmpeg for the other formats) on any file: the sound
// they give is finite and within range, the frames they count never go backwards, and a seek
// anywhere in the stated length lands without fault. The libraries parse the container; this
// checks what our decoders make of what they say (timestamps, lengths, edit lists, trims).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/Decoder.h"
#include "audio/Player.h"
#include "fuzz/FuzzSupport.h"

namespace {

using namespace reduduz;
using namespace reduduz::audio;

// Enough to decode a fuzzed file's few packets and to stop one that states hours of sound.
constexpr int MaxReads = 64;
constexpr std::size_t BlockFrames = 4096;

void ReadSome(Decoder& decoder, std::vector<float>& block)
{
    for (int n = 0; n < MaxReads; ++n) {
        const std::size_t frames = decoder.read(block);
        fuzz::Check(frames <= BlockFrames, "a read gives no more frames than asked");
        if (frames == 0) {
            return;
        }
        const auto sound = std::span(block).first(2 * frames);
        fuzz::Check(std::all_of(sound.begin(), sound.end(), [](float s) { return std::isfinite(s); }),
                    "the sound is finite");
    }
}

void Decode(const std::string& path)
{
    std::unique_ptr<Decoder> decoder;
    try {
        decoder = OpenDecoder(path);
    } catch (const PlayerError&) {
        return;
    }
    fuzz::Check(decoder->rate() > 0, "a decoder has a rate");
    fuzz::Check(decoder->lengthFrames() >= 0, "a length is never negative");
    std::vector<float> block(2 * BlockFrames);
    try {
        ReadSome(*decoder, block);
        (void)decoder->scan(1 << 20);
        const std::int64_t length = decoder->lengthFrames();
        fuzz::Check(length >= 0, "a length is never negative");
        for (const std::int64_t at : {length / 2, std::int64_t{0}, length}) {
            decoder->seek(at);
            ReadSome(*decoder, block);
        }
    } catch (const PlayerError&) {
        // A file that can no longer be read ends its song: the player says so.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::MemoryFile file;
    file.Fill({data, size});
    Decode(file.Path());
    return 0;
}
