#include "audio/Resampler.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <numbers>
#include <numeric>

namespace reduduz::audio {

namespace {

// Filter length at 1:1 or when raising the rate; lowering the rate widens it in proportion.
constexpr int BaseTaps = 32;
// Passband edge as a share of the lower of the two Nyquist frequencies.
constexpr double Passband = 0.90;
// Kaiser window shape: about 70 dB of stopband attenuation.
constexpr double KaiserBeta = 7.0;
// The filter loop takes 32 samples (16 taps of two channels) per round.
constexpr int TapStep = 16;

// Eight floats handled as one; the compiler maps it to what the processor has.
using Vec8 = float __attribute__((vector_size(32)));

// Always inlined, so no vector ever crosses a call (see -Wno-psabi in CMakeLists.txt).
[[gnu::always_inline]] inline Vec8 load8(const float* p)
{
    Vec8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Odd rate pairs would need huge tables; their phase is rounded to one of this many.
constexpr std::int64_t MaxTablePhases = 4096;
// Consumed input is dropped from the front of the buffer in steps of this many frames.
constexpr std::size_t CompactFrames = 8192;

double besselI0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 30; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

double kaiser(double x)  // x in -1 .. 1
{
    const double r = std::max(0.0, 1.0 - x * x);
    return besselI0(KaiserBeta * std::sqrt(r)) / besselI0(KaiserBeta);
}

double sinc(double x)
{
    if (std::abs(x) < 1e-12) {
        return 1.0;
    }
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

}  // namespace

Resampler::Resampler(int inRate, int outRate)
{
    assert(inRate > 0 && outRate > 0);
    const std::int64_t g = std::gcd(inRate, outRate);
    phases_ = outRate / g;
    step_ = inRate / g;
    if (!passThrough()) {
        // Cutoff in cycles per input frame: below the input's Nyquist when raising the
        // rate, below the output's when lowering it.
        const double shrink = std::min(1.0, static_cast<double>(outRate) / inRate);
        const double cutoff = 0.5 * Passband * shrink;
        taps_ = static_cast<int>(std::ceil(BaseTaps / shrink / TapStep)) * TapStep;
        tablePhases_ = std::min(phases_, MaxTablePhases);
        table_.resize(static_cast<std::size_t>(tablePhases_ * taps_ * 2));
        const int half = taps_ / 2;
        for (std::int64_t p = 0; p < tablePhases_; ++p) {
            const double frac = static_cast<double>(p) / tablePhases_;
            std::vector<double> row(static_cast<std::size_t>(taps_));
            double sum = 0.0;
            for (int j = 0; j < taps_; ++j) {
                const double d = (j - half + 1) - frac;
                row[static_cast<std::size_t>(j)] = 2.0 * cutoff * sinc(2.0 * cutoff * d) * kaiser(d / half);
                sum += row[static_cast<std::size_t>(j)];
            }
            // Each coefficient is stored twice, once per channel, so that the inner loop
            // is one straight dot product over interleaved frames. Rows sum to 1: a
            // constant signal stays constant at every phase.
            float* out = &table_[static_cast<std::size_t>(p * taps_ * 2)];
            for (int j = 0; j < taps_; ++j) {
                const auto c = static_cast<float>(row[static_cast<std::size_t>(j)] / sum);
                out[2 * j] = c;
                out[2 * j + 1] = c;
            }
        }
    }
    reset();
}

void Resampler::reset()
{
    buffer_.clear();
    start_ = 0;
    pushed_ = 0;
    finished_ = false;
    index_ = 0;
    phase_ = 0;
    base_ = 0;
    if (!passThrough()) {
        // Silence before the first frame, so that output 0 sits on input 0.
        const int history = taps_ / 2 - 1;
        buffer_.assign(static_cast<std::size_t>(history) * 2, 0.0F);
        base_ = -history;
    }
}

void Resampler::push(std::span<const float> frames)
{
    assert(!finished_);
    compact();
    buffer_.insert(buffer_.end(), frames.begin(), frames.end());
    pushed_ += static_cast<std::int64_t>(frames.size() / 2);
}

void Resampler::finish()
{
    if (finished_) {
        return;
    }
    finished_ = true;
    if (!passThrough()) {
        buffer_.resize(buffer_.size() + static_cast<std::size_t>(taps_ / 2) * 2, 0.0F);
    }
}

bool Resampler::drained() const noexcept
{
    if (!finished_) {
        return false;
    }
    return passThrough() ? bufferedFrames() == 0 : index_ >= pushed_;
}

bool Resampler::needsInput() const noexcept
{
    if (finished_) {
        return false;
    }
    if (passThrough()) {
        return bufferedFrames() == 0;
    }
    return index_ + taps_ / 2 >= base_ + static_cast<std::int64_t>(bufferedFrames());
}

std::int64_t Resampler::outputFramesFor(std::int64_t inputFrames) const noexcept
{
    return (inputFrames * phases_ + step_ - 1) / step_;
}

// The filter loop is most of the cost of playing a file at another rate; on processors
// with AVX2 and FMA a wider version of it is picked at load time.
__attribute__((target_clones("arch=x86-64-v3", "default")))
std::size_t Resampler::pull(std::span<float> out)
{
    const std::size_t wanted = out.size() / 2;
    if (passThrough()) {
        const std::size_t n = std::min(wanted, bufferedFrames());
        std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(start_ * 2), n * 2, out.begin());
        start_ += n;
        base_ += static_cast<std::int64_t>(n);
        return n;
    }
    const int half = taps_ / 2;
    const std::size_t width = static_cast<std::size_t>(taps_) * 2;
    const std::int64_t end = base_ + static_cast<std::int64_t>(bufferedFrames());
    const std::int64_t wholeStep = step_ / phases_;
    const std::int64_t fractionStep = step_ % phases_;
    std::size_t n = 0;
    while (n < wanted && index_ + half < end && !(finished_ && index_ >= pushed_)) {
        const std::int64_t row = tablePhases_ == phases_ ? phase_ : phase_ * tablePhases_ / phases_;
        const float* h = &table_[static_cast<std::size_t>(row) * width];
        const float* x = &buffer_[(start_ + static_cast<std::size_t>(index_ - half + 1 - base_)) * 2];
        // Four independent vector sums (even lanes left, odd lanes right), so that the
        // multiply-adds do not wait for each other.
        Vec8 sum0{};
        Vec8 sum1{};
        Vec8 sum2{};
        Vec8 sum3{};
        for (std::size_t i = 0; i < width; i += 32) {
            sum0 += load8(h + i) * load8(x + i);
            sum1 += load8(h + i + 8) * load8(x + i + 8);
            sum2 += load8(h + i + 16) * load8(x + i + 16);
            sum3 += load8(h + i + 24) * load8(x + i + 24);
        }
        const Vec8 sum = (sum0 + sum1) + (sum2 + sum3);
        out[2 * n] = (sum[0] + sum[2]) + (sum[4] + sum[6]);
        out[2 * n + 1] = (sum[1] + sum[3]) + (sum[5] + sum[7]);
        ++n;
        // Advance by step_ / phases_ input frames without a division per frame.
        index_ += wholeStep;
        phase_ += fractionStep;
        if (phase_ >= phases_) {
            phase_ -= phases_;
            ++index_;
        }
    }
    return n;
}

void Resampler::compact()
{
    const std::int64_t firstNeeded =
        passThrough() ? base_ : index_ - taps_ / 2 + 1;
    if (firstNeeded > base_) {
        const auto drop = std::min(static_cast<std::size_t>(firstNeeded - base_), bufferedFrames());
        start_ += drop;
        base_ += static_cast<std::int64_t>(drop);
    }
    if (start_ >= CompactFrames) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_ * 2));
        start_ = 0;
    }
}

}  // namespace reduduz::audio
