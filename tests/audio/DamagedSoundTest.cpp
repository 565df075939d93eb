// Damaged and odd files as they come from downloads and old disks: what plays is the
// music or silence, never the junk; lengths and seeks stay exact; stderr stays ours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "ManualRig.h"

namespace reduduz::testing {
namespace {

// The largest step between two frames of the left or right channel.
double largestStep(const std::vector<float>& sound)
{
    double step = 0.0;
    for (std::size_t i = 2; i < sound.size(); ++i) {
        step = std::max(step, static_cast<double>(std::abs(sound[i] - sound[i - 2])));
    }
    return step;
}

std::vector<std::uint8_t> joined(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b, std::size_t at)
{
    a.insert(a.begin() + static_cast<std::ptrdiff_t>(std::min(at, a.size())), b.begin(), b.end());
    return a;
}

// A 440 Hz tone at 0.3: its peak is 0.3 and it moves by at most 0.02 between two frames
// at 48 kHz. Noise decoded as sound reaches full scale and jumps by up to 2.
const ToneSpec Music{.rate = 44100, .channels = 2, .frames = 44100 * 3, .frequency = 440.0, .amplitude = 0.3};

struct JunkCase {
    const char* name;
    std::vector<std::uint8_t> (*make)(const std::vector<std::uint8_t>& music);
    double shortest;  ///< the duration lies between these, in seconds
    double longest;
};

void PrintTo(const JunkCase& c, std::ostream* os) { *os << c.name; }

class Junk : public ManualRig, public ::testing::WithParamInterface<JunkCase> {};

TEST_P(Junk, PlaysAsSilenceAndTheSongEndsWithItsMusic)
{
    const JunkCase& c = GetParam();
    const std::string path = dir_.file("junk.mp3");
    writeFile(path, c.make(encodeTone(Music)));
    Player& p = player(0);
    p.setFile(path);
    EXPECT_GE(p.duration(), c.shortest);
    EXPECT_LE(p.duration(), c.longest);

    p.play();
    std::vector<float> sound;
    const std::size_t limit = static_cast<std::size_t>(c.longest * Rate) + Rate;
    while (sound.size() / 2 < limit && p.position() != p.duration()) {
        const std::vector<float> block = render(4800);
        sound.insert(sound.end(), block.begin(), block.end());
    }
    EXPECT_EQ(p.position(), p.duration()) << "played to its end";
    EXPECT_LT(peak(sound), 0.35) << "nothing louder than the music";
    // A frame muted next to the junk may cut the tone off: a step of at most its peak.
    EXPECT_LT(largestStep(sound), 0.35) << "no noise";
}

INSTANTIATE_TEST_SUITE_P(
    AfterInsideAndAround, Junk,
    ::testing::Values(
        JunkCase{"RandomBytesAfterTheMusic",
                 [](const std::vector<std::uint8_t>& music) { return joined(music, randomBytes(2'000'000), music.size()); },
                 2.95, 3.0},
        JunkCase{"RandomBytesInsideTheSong",
                 [](const std::vector<std::uint8_t>& music) { return joined(music, randomBytes(20'000), music.size() / 2 + 77); },
                 2.85, 3.0},
        JunkCase{"ZerosAfterTheMusic",
                 [](const std::vector<std::uint8_t>& music) {
                     return joined(music, std::vector<std::uint8_t>(3'000'000, 0), music.size());
                 },
                 2.95, 3.0},
        JunkCase{"LoudFramesOfAnotherRateAndChannelCountInside",
                 [](const std::vector<std::uint8_t>& music) {
                     const std::vector<std::uint8_t> loud =
                         encodeTone({.rate = 48000, .channels = 1, .frames = 48000, .frequency = 3000.0, .amplitude = 0.5, .noise = 0.45});
                     return joined(music, loud, music.size() / 3);
                 },
                 2.85, 3.0},
        JunkCase{"LoudFramesOfAnotherLayerInside",
                 [](const std::vector<std::uint8_t>& music) {
                     // Layer II headers in front of random bodies: each decodes to noise.
                     std::vector<std::uint8_t> frames;
                     const std::vector<std::uint8_t> body = randomBytes(417 * 60, 99);
                     for (int i = 0; i < 60; ++i) {
                         frames.insert(frames.end(), {0xFF, 0xFD, 0x90, 0x00});
                         frames.insert(frames.end(), body.begin() + i * 417 + 4, body.begin() + (i + 1) * 417);
                     }
                     return joined(music, frames, music.size() / 2);
                 },
                 2.85, 3.0}),
    [](const auto& info) { return std::string(info.param.name); });

using DamagedFiles = ManualRig;

// A recording of another kind behind a frame or two (a renamed WAV file) is no song.
TEST_F(DamagedFiles, PcmWithAFrameHeaderAtItsHeadIsRefused)
{
    // Two silent frames, then ten seconds of a loud, noisy 16-bit stereo recording.
    std::vector<std::uint8_t> bytes = silentFrames({0xFF, 0xFB, 0x90, 0x00}, 417, 2);
    const std::vector<std::uint8_t> noise = randomBytes(44100 * 4 * 10, 7);
    bytes.insert(bytes.end(), noise.begin(), noise.end());
    const std::string path = dir_.file("recording.mp3");
    writeFile(path, bytes);
    player(0).setFile(path);
    EXPECT_THROW(player(0).play(), PlayerError);
}

// A file whose encoder header counts more frames than it holds (a cut-short download)
// still starts where the encoder's delay ends: its sound and seeks are those of the whole
// file, and it ends where its last whole frame ends.
TEST_F(DamagedFiles, CutShortFileKeepsItsStartTrimmed)
{
    const ToneSpec tone{.rate = 44100, .channels = 2, .frames = 44100 * 2, .frequency = 330.0, .amplitude = 0.4};
    const std::vector<std::uint8_t> whole = encodeTone(tone);
    const std::string wholePath = dir_.file("whole.mp3");
    const std::string cutPath = dir_.file("cut.mp3");
    writeFile(wholePath, whole);
    writeFile(cutPath, std::vector<std::uint8_t>(whole.begin(), whole.end() - 20 * 417 - 100));

    Player& p = player(0);
    p.setFile(cutPath);
    const double cutLength = p.duration();
    p.play();
    const std::vector<float> cutStart = render(Rate);
    p.setPosition(1.2);
    const std::vector<float> cutSeek = render(Rate / 5);

    p.setFile(wholePath);
    EXPECT_EQ(p.duration(), 2.0);
    // 21 frames of 1152 samples are gone, the last one only in part.
    EXPECT_NEAR(cutLength, 2.0 - 21.0 * 1152 / 44100, 1152.0 / 44100);
    p.play();
    const std::vector<float> wholeStart = render(Rate);
    p.setPosition(1.2);
    const std::vector<float> wholeSeek = render(Rate / 5);

    // Past the first ramp, where the sound before each jump dies away.
    for (std::size_t i = 2 * rampFrames(); i < cutStart.size(); ++i) {
        ASSERT_NEAR(cutStart[i], wholeStart[i], 1e-6) << "sample " << i;
    }
    for (std::size_t i = 2 * rampFrames(); i < cutSeek.size(); ++i) {
        ASSERT_NEAR(cutSeek[i], wholeSeek[i], 1e-6) << "after the seek, sample " << i;
    }
}

// The decoder's own complaints about odd frames stay off stderr: here layer II joint
// stereo frames whose stereo bound lies above their last coded sub-band.
TEST_F(DamagedFiles, DecodingOddFramesLeavesStderrAlone)
{
    const std::string path = dir_.file("bound.mp3");
    // MPEG-1 layer II, 64 kbit/s at 44.1 kHz (8 sub-bands), joint stereo with bound 16.
    writeFile(path, silentFrames({0xFF, 0xFD, 0x40, 0x70}, 208, 100));
    Player& p = player(0);
    ::testing::internal::CaptureStderr();
    p.setFile(path);
    p.play();
    renderToEnd(p, Rate * 5);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.position(), p.duration());
    EXPECT_EQ(said, "");
}

}  // namespace
}  // namespace reduduz::testing
