#include "audio/Mixer.h"

#include <algorithm>
#include <stdexcept>

#include "audio/FloatMode.h"

namespace reduduz::audio {

Mixer::Mixer(int outputRate, FeedMode mode, FileSource& files) : rate_(outputRate), mode_(mode)
{
    for (auto& voice : voices_) {
        voice = std::make_unique<Voice>(outputRate, mode, epoch_, started_, files);
    }
}

void Mixer::beginClose() noexcept
{
    for (auto& voice : voices_) {
        if (voice) {
            voice->beginClose();
        }
    }
}

Mixer::~Mixer()
{
    close(std::chrono::steady_clock::now() + CloseWaitLimit);
}

void Mixer::close(std::chrono::steady_clock::time_point deadline) noexcept
{
    beginClose();
    for (auto& voice : voices_) {
        if (voice && !voice->finishClose(deadline)) {
            // Its thread still waits for the storage and will touch the voice when the
            // answer comes: the voice stays, and goes with the program.
            static_cast<void>(voice.release());
        }
    }
}

Voice& Mixer::voice(int index)
{
    if (index < 0 || index >= VoiceCount) {
        throw std::out_of_range("there are two player instances, 0 and 1");
    }
    return *voices_[static_cast<std::size_t>(index)];
}

bool Mixer::mix(std::span<float> out) noexcept
{
    const FlushDenormals flush;  // the output's thread is not ours to keep in that mode
    epoch_.enter();
    std::fill(out.begin(), out.end(), 0.0F);
    bool active = false;
    for (auto& voice : voices_) {
        active = voice->mixInto(out) || active;
    }
    // Two loud songs at once may add up beyond full scale.
    for (float& sample : out) {
        sample = std::clamp(sample, -1.0F, 1.0F);
    }
    epoch_.leave();
    return active;
}

void Mixer::feedFor(std::size_t frames)
{
    for (auto& voice : voices_) {
        voice->feedFor(frames);
    }
}

}  // namespace reduduz::audio
