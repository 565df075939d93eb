/*
 * Renders on request: each slice of at most SliceFrames frames is decoded, then mixed straight
 * into the caller's buffer.
 */
#include "audio/ManualOutput.h"

#include <algorithm>
#include <span>
#include <stdexcept>

#include "audio/Mixer.h"

namespace reduduz::audio {

namespace {

// Rendered in slices that fit well within a voice's ring.
constexpr std::size_t SliceFrames = 4096;

}  // namespace

std::vector<float> ManualOutput::render(std::size_t frames)
{
    std::vector<float> out;
    renderInto(out, frames);
    return out;
}

void ManualOutput::renderInto(std::vector<float>& out, std::size_t frames)
{
    if (mixer_ == nullptr) {
        throw std::logic_error("ManualOutput::render before start");
    }
    out.resize(frames * 2);
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(SliceFrames, frames - done);
        // Feeding first means the mix of this slice finds the n frames it takes already decoded.
        mixer_->feedFor(n);
        mixer_->mix(std::span<float>(out).subspan(done * 2, n * 2));
        done += n;
    }
}

}  // namespace reduduz::audio
