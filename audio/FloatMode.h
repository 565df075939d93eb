// Denormal floats - the values below about 1e-38 that a decoder's transforms and a filter's
// taps leave behind where a band of the sound is empty - take the processor's slow path, many
// times slower per operation. An AAC song, whose top band the encoder cut off, spends about a
// third of the resampler's time there. They lie far below anything audible, so the sound
// threads treat them as zero.
#pragma once

#include <cstdint>

namespace reduduz::audio {

/// While it lives, floating-point operations of the calling thread flush denormal inputs and
/// results to zero; the thread's previous mode comes back when it goes. Where the processor
/// has no such mode, it changes nothing.
class FlushDenormals {
public:
    FlushDenormals() noexcept;
    ~FlushDenormals();
    FlushDenormals(const FlushDenormals&) = delete;
    FlushDenormals& operator=(const FlushDenormals&) = delete;

private:
    std::uint64_t saved_ = 0;
};

}  // namespace reduduz::audio
