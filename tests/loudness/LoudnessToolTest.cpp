// reduduz-scan --loudness on a folder of songs: a line per song, measured once and then taken
// from the jukebox's cache in REDUDUZ_HOME.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <cstdio>
#include <sstream>
#include <string>

#include "Mp3Fixtures.h"
#include "SongFixtures.h"
#include "audio/Player.h"
#include "tests/settings/TestSupport.h"
#include "tools/scan/LoudnessLine.h"

namespace reduduz::loudness {
namespace {

using testing::encodeTone;
using testing::writeFile;

/// The song with an ID3v1 tag, which the scan asks for.
std::vector<std::uint8_t> Tagged(std::vector<std::uint8_t> song)
{
    // The ID3v1 tag is 128 bytes: "TAG" (3), a title padded to 30, an artist padded to 30, zeros
    // up to byte 127, then the genre byte.
    std::string tag = "TAG";
    tag += std::string("Title").append(25, '\0') + std::string("Artist").append(24, '\0');
    // After 63 bytes this adds 64 zeros, leaving room for the one genre byte.
    tag.append(128 - 1 - tag.size(), '\0');
    tag += '\x11';  // genre 17
    song.insert(song.end(), tag.begin(), tag.end());
    return song;
}

// status stays -1 unless pclose reports; pclose returns the wait status, so 0 means the tool
// exited normally with code 0.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the tool through the shell with REDUDUZ_HOME pointing at home, reads its stdout through the
// pipe and sends its stderr to a file that is read back afterwards.
ToolRun Scan(const std::filesystem::path& home, const std::filesystem::path& music)
{
    const std::string errFile = (home / "stderr.txt").string();
    const std::string command = "REDUDUZ_HOME='" + home.string() + "' " REDUDUZ_SCAN_TOOL " --loudness '" +
                                music.string() + "' 2>'" + errFile + "'";
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    // fgets reads up to 4095 characters at a time, and appending each chunk rebuilds lines of any
    // length.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        run.out += buffer;
    }
    run.status = ::pclose(pipe);
    run.err = test::ReadBytes(errFile);
    return run;
}

TEST(LoudnessTool, ListsEachSongAndMeasuresItOnlyOnce)
{
    const test::TemporaryDirectory home;
    const auto music = home.Path() / "music";
    std::filesystem::create_directories(music / "sub");
    writeFile(music / "quiet.mp3", Tagged(encodeTone({.frames = 44100, .amplitude = 0.05})));
    writeFile(music / "sub" / "loud.mp3", Tagged(encodeTone({.frames = 44100, .amplitude = 0.9})));
    writeFile(music / "silent.mp3", Tagged(encodeTone({.frames = 44100, .amplitude = 0.0})));

    const ToolRun first = Scan(home.Path(), music);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.err.find("3 songs, 3 measured"), std::string::npos) << first.err;
    // stderr is redirected to a file here, so no carriage return is expected.
    EXPECT_EQ(first.err.find('\r'), std::string::npos) << "no progress line when stderr is no terminal";
    std::istringstream lines(first.out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        std::istringstream fields(line);
        std::string kind;
        std::string lufs;
        std::string peak;
        std::string gain;
        std::string path;
        // The fields are split on whitespace, and the path is taken as the fifth field.
        fields >> kind >> lufs >> peak >> gain >> path;
        EXPECT_EQ(kind, "loudness") << line;
        // The 0.9 tone needs a cut of more than 5 dB, the 0.05 tone a lift of more than 5 dB, and
        // the silent file shows -inf loudness with gain 0.00.
        if (path.ends_with("loud.mp3")) {
            EXPECT_LT(std::stod(gain), -5.0) << line;
        } else if (path.ends_with("quiet.mp3")) {
            EXPECT_GT(std::stod(gain), 5.0) << line;
        } else {
            EXPECT_EQ(lufs, "-inf") << line;
            EXPECT_EQ(gain, "0.00") << line;
        }
        EXPECT_EQ(path.front(), '/') << line;
    }
    EXPECT_EQ(count, 3);

    const ToolRun second = Scan(home.Path(), music);
    // The second run takes every value from loudness.dat in home, so its stdout matches the first
    // byte for byte and it measures nothing.
    EXPECT_EQ(second.out, first.out);
    EXPECT_NE(second.err.find("3 songs, 0 measured"), std::string::npos) << second.err;
    EXPECT_TRUE(std::filesystem::exists(home.Path() / "loudness.dat"));
}

// The jukebox lists FLAC, Ogg and M4A songs when asked: the tool measures them all, each
// through its own decoder, and the same tone measures the same in every format.
TEST(LoudnessTool, MeasuresTheOtherFormatsToo)
{
    const test::TemporaryDirectory home;
    const auto music = home.Path() / "music";
    std::filesystem::create_directories(music);
    // Three seconds of the same 48 kHz tone in each of the three codecs, each file named with that
    // codec's extension.
    for (const testing::Codec codec : {testing::Codec::Flac, testing::Codec::Opus, testing::Codec::Aac}) {
        testing::MakeSong({.codec = codec, .rate = 48000, .samples = 48000 * 3, .title = "Tone"},
                          (music / ("tone." + testing::ExtensionOf(codec))).string());
    }
    const ToolRun run = Scan(home.Path(), music);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("3 songs, 3 measured"), std::string::npos) << run.err;
    std::istringstream lines(run.out);
    std::string kind;
    std::string lufs;
    std::string rest;
    std::vector<double> levels;
    // Only the kind and loudness fields are kept; the rest of each line is read and dropped.
    while (lines >> kind >> lufs && std::getline(lines, rest)) {
        levels.push_back(std::stod(lufs));
    }
    ASSERT_EQ(levels.size(), 3U) << run.out;
    // The loudest and quietest readings may differ by less than 0.2 LU.
    EXPECT_LT(*std::max_element(levels.begin(), levels.end()) - *std::min_element(levels.begin(), levels.end()), 0.2)
        << run.out;
}

// Whatever one song's decoder throws, that song is listed as unmeasurable and the tool goes
// on with the next: it once ended on anything but a PlayerError (std::bad_alloc from a huge
// file, for one).
TEST(LoudnessTool, ASongWhoseMeasuringFailsInAnyWayIsListedUnmeasurable)
{
    using Measure = std::function<std::optional<Measurement>()>;
    // Each case pairs a measuring function, which returns a value, returns nothing or throws, with
    // the exact line LoudnessLine must produce.
    struct Case {
        const char* name;
        Measure measure;
        std::string line;
    };
    // Peak 0.5 prints as 20·log10(0.5) = -6.02, and a gain of -4.00 takes -14 LUFS to -18; a zero
    // peak prints as -inf.
    const Case cases[] = {
        {"measured", [] { return std::optional<Measurement>(Measurement{-14.0, 0.5}); },
         "loudness\t-14.00\t-6.02\t-4.00\t/m/a.mp3\n"},
        {"silent", [] { return std::optional<Measurement>(Measurement{-HUGE_VAL, 0.0}); },
         "loudness\t-inf\t-inf\t0.00\t/m/a.mp3\n"},
        {"undecodable", [] { return std::optional<Measurement>(); }, "unmeasurable\t/m/a.mp3\n"},
        {"player error", []() -> std::optional<Measurement> { throw reduduz::PlayerError("cannot play"); },
         "unmeasurable\t/m/a.mp3\n"},
        {"out of memory", []() -> std::optional<Measurement> { throw std::bad_alloc(); }, "unmeasurable\t/m/a.mp3\n"},
        {"length error", []() -> std::optional<Measurement> { throw std::length_error("vector"); },
         "unmeasurable\t/m/a.mp3\n"},
    };
    // append just concatenates, so any tabs and the newline in the expected text come from
    // LoudnessLine itself.
    const AppendField append = [](std::string& out, std::string_view field) { out += field; };
    for (const Case& c : cases) {
        std::string line;
        // No exception may escape LoudnessLine; each throwing case must give the unmeasurable
        // line.
        EXPECT_NO_THROW(line = LoudnessLine(c.measure, "/m/a.mp3", append)) << c.name;
        EXPECT_EQ(line, c.line) << c.name;
    }
}

}  // namespace
}  // namespace reduduz::loudness
