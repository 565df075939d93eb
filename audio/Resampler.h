// Sample-rate conversion of interleaved stereo float by a windowed-sinc polyphase filter.
//
// Output frame k is the band-limited value of the input at time k * inRate / outRate exactly
// (no delay), so positions can be counted in output frames and converted back. The input
// is taken to be silent before its first frame and after its last. When the two rates are
// equal the frames pass through unchanged.
//
// Threading: not thread-safe; used by whichever thread feeds a voice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace reduduz::audio {

class Resampler {
public:
    Resampler(int inRate, int outRate);

    /// Forgets all input: the next frame pushed is input frame 0 again.
    void reset();

    /// Appends input frames (2 floats each).
    void push(std::span<const float> frames);
    /// No more input will come; the remaining output can then be pulled.
    void finish();

    /// Writes up to out.size() / 2 output frames; returns how many.
    std::size_t pull(std::span<float> out);

    /// True once finish() was called and every output frame has been pulled.
    [[nodiscard]] bool drained() const noexcept;
    /// True when pull() would produce nothing until more input is pushed.
    [[nodiscard]] bool needsInput() const noexcept;

    /// Output frames that `inputFrames` input frames make in all.
    [[nodiscard]] std::int64_t outputFramesFor(std::int64_t inputFrames) const noexcept;

private:
    [[nodiscard]] bool passThrough() const noexcept { return step_ == phases_ && step_ == 1; }
    [[nodiscard]] std::size_t bufferedFrames() const noexcept { return buffer_.size() / 2 - start_; }
    void compact();

    int taps_ = 0;                 // filter length in input frames (a multiple of 16)
    std::int64_t phases_ = 1;      // L: output frames per `step_` input frames
    std::int64_t step_ = 1;        // M
    std::int64_t tablePhases_ = 1; // phases held in the table (L, or fewer for odd rates)
    std::vector<float> table_;     // tablePhases_ rows of taps_ coefficients

    std::vector<float> buffer_;    // interleaved input; frame start_ is input frame base_
    std::size_t start_ = 0;
    std::int64_t base_ = 0;
    std::int64_t pushed_ = 0;      // real input frames pushed since reset()
    bool finished_ = false;

    std::int64_t index_ = 0;       // integer part of the next output's input time
    std::int64_t phase_ = 0;       // fractional part, in 1/L
};

}  // namespace reduduz::audio
