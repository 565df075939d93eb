// An output that renders only when asked, decoding on the caller's thread first, so that
// positions, fades and song ends are exact and take no wall time. For tests and benchmarks.
//
// Threading: render() is called on the same thread as the Player operations.
#pragma once

#include <cstddef>
#include <vector>

#include "audio/Output.h"

namespace reduduz::audio {

class ManualOutput final : public Output {
public:
    explicit ManualOutput(int rate = 48000) : rate_(rate) {}

    [[nodiscard]] int rate() const noexcept override { return rate_; }
    [[nodiscard]] FeedMode feedMode() const noexcept override { return FeedMode::Inline; }
    void start(Mixer& mixer) override { mixer_ = &mixer; }
    void stop() noexcept override { mixer_ = nullptr; }

    /// The next `frames` frames of sound, interleaved stereo. Throws std::logic_error
    /// before start().
    std::vector<float> render(std::size_t frames);
    /// The same into `out` (2 floats per frame), without allocating.
    void renderInto(std::vector<float>& out, std::size_t frames);

private:
    int rate_;
    Mixer* mixer_ = nullptr;
};

}  // namespace reduduz::audio
