// The two players on a ManualOutput at 48 kHz, with a temporary directory for the files.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "Mp3Fixtures.h"
#include "audio/AudioSystem.h"
#include "audio/ManualOutput.h"

namespace reduduz::testing {

class ManualRig : public ::testing::Test {
protected:
    static constexpr int Rate = 48000;

    ManualRig()
    {
        auto output = std::make_unique<audio::ManualOutput>(Rate);
        output_ = output.get();
        system_ = std::make_unique<audio::AudioSystem>(std::move(output));
    }

    Player& player(int index) { return system_->player(index); }
    std::vector<float> render(std::size_t frames) { return output_->render(frames); }
    /// Frames over which starts, stops and gain changes are spread.
    static std::size_t rampFrames() { return static_cast<std::size_t>(std::lround(Rate * audio::Voice::RampSeconds)); }

    /// Writes the tone to a file of that name and returns the path.
    std::string toneFile(const std::string& name, const ToneSpec& tone)
    {
        const std::string path = dir_.file(name);
        writeFile(path, encodeTone(tone));
        return path;
    }

    /// Renders in small steps until the player stands at its end; returns the frames
    /// rendered, or `limit` when it never got there.
    std::size_t renderToEnd(Player& p, std::size_t limit)
    {
        std::size_t done = 0;
        while (done < limit && p.position() != p.duration()) {
            render(480);
            done += 480;
        }
        return done;
    }

    TempDir dir_;
    audio::ManualOutput* output_ = nullptr;
    std::unique_ptr<audio::AudioSystem> system_;
};

/// Sample `frame` of channel `channel` (0 left, 1 right).
inline float at(const std::vector<float>& sound, std::size_t frame, int channel)
{
    return sound[2 * frame + static_cast<std::size_t>(channel)];
}

inline double peak(const std::vector<float>& sound)
{
    double p = 0.0;
    for (float s : sound) {
        p = std::max(p, static_cast<double>(std::abs(s)));
    }
    return p;
}

}  // namespace reduduz::testing
