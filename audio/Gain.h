// Volume and balance in hundredths of a decibel, turned into per-channel amplitude factors.
#pragma once

namespace reduduz::audio {

struct StereoGain {
    float left = 1.0F;
    float right = 1.0F;
};

/// Amplitude factor of an attenuation in hundredths of a decibel; 0 at -6000 and below,
/// so that a song started "silent" is silent.
[[nodiscard]] float volumeFactor(int hundredthsDb) noexcept;

/// Amplitude factor of a gain in hundredths of a decibel, without bounds (a song's
/// even-loudness gain may raise it).
[[nodiscard]] float decibelFactor(int hundredthsDb) noexcept;

/// Per-channel factors for a volume and a balance; a negative balance attenuates the
/// right channel by |balance| hundredths of a decibel, a positive one the left.
[[nodiscard]] StereoGain channelGains(int volume, int balance) noexcept;

}  // namespace reduduz::audio
