#include "audio/Gain.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>

#include "audio/Player.h"

namespace reduduz::audio {

float decibelFactor(int hundredthsDb) noexcept
{
    return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

float volumeFactor(int hundredthsDb) noexcept
{
    if (hundredthsDb <= SilentVolume) {
        return 0.0F;
    }
    // Positive values would amplify and clip; the loudest setting is 0.
    return hundredthsDb >= LoudestVolume ? 1.0F : decibelFactor(hundredthsDb);
}

StereoGain channelGains(int volume, int balance) noexcept
{
    const float level = volumeFactor(volume);
    // Beyond 100 dB the side is gone anyway; the bound keeps pow() well away from denormals.
    const float opposite = level * decibelFactor(-std::min(std::abs(balance), 10000));
    if (balance < 0) {
        return {level, opposite};
    }
    if (balance > 0) {
        return {opposite, level};
    }
    return {level, level};
}

}  // namespace reduduz::audio
