// The meter against ffmpeg's ebur128 filter on the same files: within 0.1 LU, and the same
// sample peak.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "Mp3Fixtures.h"
#include "audio/Player.h"
#include "loudness/GainRule.h"
#include "loudness/Meter.h"

namespace reduduz::loudness {
namespace {

using testing::encodeTone;
using testing::randomBytes;
using testing::TempDir;
using testing::ToneSpec;
using testing::writeFile;

struct Reference {
    double loudnessLufs = 0;
    double peakDbfs = 0;
};

/// ffmpeg's integrated loudness and sample peak of the file, from the summary it prints; a mono
/// file measured as dual mono, as it plays on two speakers.
Reference MeasuredByFfmpeg(const std::string& path)
{
    const std::string command = "ffmpeg -hide_banner -nostats -i '" + path +
                                "' -af ebur128=framelog=verbose:peak=sample:dualmono=true -f null - 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    if (pipe != nullptr) {
        EXPECT_EQ(::pclose(pipe), 0) << output;
    }
    const std::size_t summary = output.rfind("Summary:");
    EXPECT_NE(summary, std::string::npos) << output;
    const std::string tail = output.substr(summary == std::string::npos ? 0 : summary);
    std::smatch loudness;
    std::smatch peak;
    EXPECT_TRUE(std::regex_search(tail, loudness, std::regex(R"(I:\s+(-?[0-9.]+) LUFS)"))) << tail;
    EXPECT_TRUE(std::regex_search(tail, peak, std::regex(R"(Peak:\s+(-?[0-9.]+|-inf) dBFS)"))) << tail;
    Reference reference;
    reference.loudnessLufs = loudness.empty() ? NAN : std::stod(loudness[1]);
    reference.peakDbfs = peak.empty() ? NAN : (peak[1] == "-inf" ? -HUGE_VAL : std::stod(peak[1]));
    return reference;
}

std::vector<std::uint8_t> WithJunkInside(std::vector<std::uint8_t> song)
{
    const std::vector<std::uint8_t> junk = randomBytes(3000);
    song.insert(song.begin() + static_cast<std::ptrdiff_t>(song.size() / 2), junk.begin(), junk.end());
    return song;
}

TEST(Meter, AgreesWithFfmpegWithinATenthOfALoudnessUnit)
{
    struct Case {
        const char* what;
        ToneSpec tone;
        bool junk = false;
    };
    const Case cases[] = {
        {"stereo 44.1 kHz", {.rate = 44100, .frames = 3 * 44100, .frequency = 440, .amplitude = 0.3, .noise = 0.1}},
        {"mono 48 kHz", {.rate = 48000, .channels = 1, .frames = 3 * 48000, .amplitude = 0.2, .noise = 0.05}},
        {"stereo 48 kHz loud", {.rate = 48000, .frames = 2 * 48000, .frequency = 100, .amplitude = 0.9}},
        {"stereo 32 kHz quiet", {.rate = 32000, .frames = 3 * 32000, .amplitude = 0.01, .noise = 0.01}},
        {"mono 32 kHz", {.rate = 32000, .channels = 1, .frames = 2 * 32000, .frequency = 3000, .amplitude = 0.4}},
        {"junk inside", {.rate = 44100, .frames = 4 * 44100, .amplitude = 0.25, .noise = 0.2}, true},
    };
    const TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file(std::string(c.what) + ".mp3");
        const auto song = encodeTone(c.tone);
        writeFile(path, c.junk ? WithJunkInside(song) : song);
        const Reference reference = MeasuredByFfmpeg(path);
        const Measurement ours = MeasureSong(path, std::atomic<bool>{false});
        EXPECT_NEAR(ours.loudnessLufs, reference.loudnessLufs, 0.1) << c.what;
        if (!c.junk) {
            // ffmpeg's decoder makes a loud burst of the junk, which ours turns into silence.
            EXPECT_NEAR(20 * std::log10(ours.samplePeak), reference.peakDbfs, 0.1) << c.what;
        }
    }
}

/// Writes `seconds` of the sound `expression` (of t, in ffmpeg's terms) to `path` with ffmpeg,
/// on each of `channels` channels, in the format its extension names.
void MakeSound(const std::string& path, const std::string& expression, int channels, int seconds)
{
    std::string all = expression;
    for (int c = 1; c < channels; ++c) {
        all += "|" + expression;
    }
    const std::string command = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i 'aevalsrc=" + all +
                                ":s=44100:d=" + std::to_string(seconds) + "' '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(Meter, AMonoSongGetsTheGainOfTheSameSoundInStereo)
{
    // A mono song plays on both speakers: it must come out exactly as loud as a stereo song
    // with the same sound on both sides, whatever its format.
    const TempDir dir;
    const std::string sound = "0.1*sin(2*PI*1000*t)";  // as encodeTone makes it for MP3
    for (const char* format : {"mp3", "flac", "ogg", "m4a"}) {
        std::int32_t gains[2] = {};
        for (const int channels : {1, 2}) {
            const std::string path = dir.file(std::to_string(channels) + "." + format);
            if (std::string_view(format) == "mp3") {
                writeFile(path, encodeTone({.rate = 44100, .channels = channels, .frames = 3 * 44100,
                                            .frequency = 1000, .amplitude = 0.1}));
            } else {
                ASSERT_NO_FATAL_FAILURE(MakeSound(path, sound, channels, 3));
            }
            gains[channels - 1] = EvenLoudnessGain(MeasureSong(path, std::atomic<bool>{false}));
        }
        EXPECT_GT(gains[1], 0) << format << ": a quiet sound, lifted, below the ceiling and the largest lift";
        EXPECT_LT(gains[1], 1000) << format;
        EXPECT_NEAR(gains[0], gains[1], 10) << format << ": mono and stereo, in hundredths of a decibel";
    }
}

TEST(Meter, GivesNoLoudnessWhereFfmpegFindsNothingAboveTheGate)
{
    // ffmpeg reports its floor of -70 LUFS for what has no gated block; ours says so plainly.
    struct Case {
        const char* what;
        ToneSpec tone;
    };
    const Case cases[] = {
        {"silence", {.rate = 44100, .frames = 2 * 44100, .amplitude = 0.0}},
        {"0.3 s", {.rate = 48000, .frames = 48000 * 3 / 10, .amplitude = 0.5}},
    };
    const TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file(std::string(c.what) + ".mp3");
        writeFile(path, encodeTone(c.tone));
        EXPECT_NEAR(MeasuredByFfmpeg(path).loudnessLufs, -70.0, 0.05) << c.what;
        const Measurement ours = MeasureSong(path, std::atomic<bool>{false});
        EXPECT_TRUE(std::isinf(ours.loudnessLufs) && ours.loudnessLufs < 0) << c.what << ": " << ours.loudnessLufs;
    }
}

TEST(Meter, RefusesWhatIsNoSongAndStopsWhenCut)
{
    const TempDir dir;
    writeFile(dir.file("junk.mp3"), randomBytes(20000));
    EXPECT_THROW((void)MeasureSong(dir.file("junk.mp3"), std::atomic<bool>{false}), PlayerError);
    EXPECT_THROW((void)MeasureSong(dir.file("missing.mp3"), std::atomic<bool>{false}), PlayerError);

    writeFile(dir.file("song.mp3"), encodeTone({.frames = 44100}));
    EXPECT_THROW((void)MeasureSong(dir.file("song.mp3"), std::atomic<bool>{true}), MeasureCut);
}

}  // namespace
}  // namespace reduduz::loudness
