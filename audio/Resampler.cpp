/*
 * Wraps a libsoxr stereo float resampler. The constructor creates it only when the rates differ;
 * process() appends converted frames, finish() drains what the filter still holds, and reset()
 * clears it for a new stream. With equal rates the handle stays null, and process() copies the
 * input unchanged.
 */
#include "audio/Resampler.h"

#include <soxr.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace reduduz::audio {

namespace {

// Output frames produced per call at least, so that a flush needs few rounds.
constexpr std::size_t MinOutputFrames = 4096;

}  // namespace

Resampler::Resampler(int inRate, int outRate) : ratio_(static_cast<double>(outRate) / inRate)
{
    if (inRate == outRate) {
        return;
    }
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);  // no threads of its own
    soxr_error_t error = nullptr;
    resampler_ = soxr_create(inRate, outRate, 2, &error, &io, &quality, &runtime);
    if (error != nullptr) {
        throw std::runtime_error(std::string("cannot resample: ") + error);
    }
}

Resampler::~Resampler()
{
    soxr_delete(resampler_);
}

void Resampler::reset()
{
    if (resampler_ != nullptr) {
        soxr_clear(resampler_);
    }
}

void Resampler::run(const float* in, std::size_t frames, std::vector<float>& out)
{
    // Room per round is the expected frames plus 64, at least 4096: 1000 frames from 44100 to
    // 48000 give ceil(1088.4) + 64 = 1153, so 4096.
    const std::size_t room = std::max(MinOutputFrames, static_cast<std::size_t>(std::ceil(frames * ratio_)) + 64);
    std::size_t used = 0;
    do {
        const std::size_t before = out.size();
        // out grows before each call and shrinks to what soxr made, so it ends holding only
        // converted frames.
        out.resize(before + room * 2);
        std::size_t taken = 0;
        std::size_t made = 0;
        soxr_process(resampler_, in == nullptr ? nullptr : in + 2 * used, frames - used, &taken, out.data() + before,
                     room, &made);
        out.resize(before + made * 2);
        used += taken;
        // A flush (null input) goes on until a round makes nothing; otherwise the loop stops once
        // soxr neither takes nor makes anything.
        if (in == nullptr ? made == 0 : (taken == 0 && made == 0)) {
            break;
        }
    } while (in == nullptr || used < frames);
}

void Resampler::process(std::span<const float> in, std::vector<float>& out)
{
    if (passThrough()) {
        out.insert(out.end(), in.begin(), in.end());
        return;
    }
    if (!in.empty()) {
        run(in.data(), in.size() / 2, out);
    }
}

void Resampler::finish(std::vector<float>& out)
{
    if (!passThrough()) {
        run(nullptr, 0, out);
    }
}

}  // namespace reduduz::audio
