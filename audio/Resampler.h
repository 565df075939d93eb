// Sample-rate conversion of interleaved stereo float with libsoxr at its high-quality
// setting. The output is aligned with the input (the filter's delay is taken out), so
// positions can be counted in output frames. When the two rates are equal the frames pass
// through unchanged.
//
// Threading: not thread-safe; used by whichever thread feeds a voice (never the output's).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

struct soxr;

namespace reduduz::audio {

class Resampler {
public:
    /// Throws std::runtime_error when libsoxr refuses the rates.
    Resampler(int inRate, int outRate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    /// Forgets all input: the next frame given is the first of a new stream.
    void reset();

    /// Converts `in` (2 floats per frame) and appends what comes out to `out`.
    void process(std::span<const float> in, std::vector<float>& out);
    /// The stream has ended: appends the rest of the output to `out`.
    void finish(std::vector<float>& out);

    [[nodiscard]] bool passThrough() const noexcept { return resampler_ == nullptr; }

private:
    void run(const float* in, std::size_t frames, std::vector<float>& out);

    double ratio_ = 1.0;
    soxr* resampler_ = nullptr;
};

}  // namespace reduduz::audio
