// The sound device through SDL2 (PipeWire, PulseAudio or ALSA, whichever SDL finds).
//
// Threading: constructed, started and stopped on the window thread; SDL calls the mixer
// from its audio thread. While nothing sounds, that thread sleeps in the callback until a
// player starts (SDL's loop would otherwise wake it every period to fetch silence).
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/Output.h"

namespace reduduz::audio {

class SdlOutput final : public Output {
public:
    /// Opens the default device, asking for 48000 Hz float stereo; the device may choose
    /// another rate. Throws std::runtime_error with SDL's reason when none opens.
    SdlOutput();
    ~SdlOutput() override;

    [[nodiscard]] int rate() const noexcept override { return rate_; }
    void start(Mixer& mixer) override;
    void stop() noexcept override;

private:
    static void callback(void* userdata, std::uint8_t* stream, int length) noexcept;

    std::uint32_t device_ = 0;
    int rate_ = 0;
    Mixer* mixer_ = nullptr;
    std::atomic<bool> running_{false};
    // SDL's audio thread only.
    bool silent_ = false;             // the last pass had nothing to sound
    std::uint32_t startsSeen_ = 0;    // Mixer::starts() before that pass
};

}  // namespace reduduz::audio
