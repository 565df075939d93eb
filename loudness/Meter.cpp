#include "loudness/Meter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "audio/Decoder.h"
#include "audio/FloatMode.h"
#include "audio/Player.h"

namespace reduduz::loudness {

namespace {

struct StateFree {
    void operator()(ebur128_state* state) const noexcept { ebur128_destroy(&state); }
};
using MeterState = std::unique_ptr<ebur128_state, StateFree>;

// Frames decoded per read: big enough that the per-call costs vanish, small enough that a cut
// is noticed quickly.
constexpr std::size_t ChunkFrames = 8192;

}  // namespace

Measurement MeasureSong(const std::string& path, const std::atomic<bool>& cut, audio::FileSource& files)
{
    if (cut.load(std::memory_order_relaxed)) {
        throw MeasureCut();
    }
    const audio::FlushDenormals flush;  // decodes as the players do, at the same speed
    const std::unique_ptr<audio::Decoder> decoder = audio::OpenDecoder(path, files);
    const unsigned channels = decoder->channels() == 1 ? 1U : 2U;
    MeterState state(ebur128_init(channels, static_cast<unsigned long>(decoder->rate()),
                                  EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK));
    if (!state) {
        throw PlayerError("the loudness meter cannot measure at " + std::to_string(decoder->rate()) + " Hz");
    }
    // A mono song plays on both speakers, so it is as loud as a stereo song with the same sound
    // on both sides: measured as one plain channel it would come out 3 LU quieter, and be lifted
    // 3 dB too far.
    if (channels == 1 && ebur128_set_channel(state.get(), 0, EBUR128_DUAL_MONO) != EBUR128_SUCCESS) {
        throw PlayerError("the loudness meter cannot measure a mono song");
    }
    std::vector<float> buffer(ChunkFrames * 2);
    for (;;) {
        if (cut.load(std::memory_order_relaxed)) {
            throw MeasureCut();
        }
        const std::size_t frames = decoder->read(buffer);
        if (frames == 0) {
            break;
        }
        if (channels == 1) {
            // read() gives a mono song on both sides; the meter hears it once, as dual mono.
            for (std::size_t i = 0; i < frames; ++i) {
                buffer[i] = buffer[2 * i];
            }
        }
        ebur128_add_frames_float(state.get(), buffer.data(), frames);
    }

    Measurement result;
    if (ebur128_loudness_global(state.get(), &result.loudnessLufs) != EBUR128_SUCCESS) {
        result.loudnessLufs = -HUGE_VAL;
    }
    for (unsigned c = 0; c < channels; ++c) {
        double peak = 0.0;
        if (ebur128_sample_peak(state.get(), c, &peak) == EBUR128_SUCCESS) {
            result.samplePeak = std::max(result.samplePeak, peak);
        }
    }
    return result;
}

}  // namespace reduduz::loudness
