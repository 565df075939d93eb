// Songs with a beat, as bars play them: noise hits over a held tone. The hits make a Vorbis
// encoder switch between its short and long blocks, and that is where FFmpeg's Ogg reader
// stamps a frame 448 samples ahead and the next one back again. Such songs decode here to
// exactly as many frames as the ffmpeg program decodes from them, and a seek into them lands
// on its sample; the other formats are held to the same.
#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Mp3Fixtures.h"
#include "SongFixtures.h"
#include "audio/Decoder.h"
#include "audio/FfmpegDecoder.h"

namespace reduduz::testing {
namespace {

constexpr int BeatSeconds = 12;
constexpr int ExtraSamples = 777;  // not a whole number of any codec's frames

/// The samples a beat song is made of, per channel.
std::int64_t SamplesOf(int rate)
{
    return std::int64_t{rate} * BeatSeconds + ExtraSamples;
}

/// What a song must decode to.
enum class Reference : std::uint8_t {
    Ffmpeg,   ///< what the ffmpeg program decodes from it
    Encoded,  ///< the samples it was made of: ffmpeg 5 ends an MP4 at its last packet, with
              ///< the encoder's padding, where its edit list says where the song ends
};

struct BeatCase {
    const char* name;
    const char* extension;
    /// The encoder's options, the first that this ffmpeg has: a library encoder where there
    /// is one, else FFmpeg's own.
    std::vector<std::vector<std::string>> encoders;
    int rate;
    int channels;
    Reference reference = Reference::Ffmpeg;
};

void PrintTo(const BeatCase& c, std::ostream* out)
{
    *out << c.name;
}

// Every beat song of the tests, made once: ffmpeg takes a while to encode them.
class BeatShelf {
public:
    const std::string& song(const BeatCase& c)
    {
        auto [it, made] = songs_.try_emplace(c.name);
        if (made) {
            it->second = dir_.file(std::string(c.name) + "." + c.extension);
            make(c, it->second);
        }
        return it->second;
    }

    /// Stereo frames that the ffmpeg program decodes from `path`.
    std::int64_t framesFfmpegDecodes(const std::string& path) const
    {
        const std::string raw = dir_.file("decoded.raw");
        if (!TryFfmpeg({"-i", path, "-ac", "2", "-f", "s16le", raw})) {
            ADD_FAILURE() << "ffmpeg cannot decode " << path;
            return -1;
        }
        return static_cast<std::int64_t>(std::filesystem::file_size(raw) / 4);
    }

private:
    void make(const BeatCase& c, const std::string& path) const
    {
        // A hit of noise for 60 ms every half second over a 220 Hz tone; each channel's noise
        // its own. The filter graph's commas inside an expression are escaped.
        std::string sound;
        for (int channel = 0; channel < c.channels; ++channel) {
            sound += (channel == 0 ? "" : "|") + std::string("0.25*sin(2*PI*220*t)+0.6*lt(mod(t\\,0.5)\\,0.06)*(2*random(") +
                     std::to_string(channel) + ")-1)";
        }
        const std::vector<std::string> source = {
            "-f", "lavfi", "-i", "aevalsrc=" + sound + ":s=" + std::to_string(c.rate),
            "-af", "atrim=end_sample=" + std::to_string(SamplesOf(c.rate))};
        for (const std::vector<std::string>& encoder : c.encoders) {
            std::vector<std::string> args = source;
            args.insert(args.end(), encoder.begin(), encoder.end());
            args.push_back(path);
            if (TryFfmpeg(args)) {
                return;
            }
        }
        ADD_FAILURE() << "ffmpeg cannot make " << path;
    }

    TempDir dir_;
    std::map<std::string, std::string> songs_;
};

BeatShelf& Shelf()
{
    static BeatShelf shelf;
    return shelf;
}

std::vector<float> DecodeAll(audio::Decoder& decoder)
{
    std::vector<float> sound;
    std::vector<float> block(2 * 1000);
    while (const std::size_t frames = decoder.read(block)) {
        sound.insert(sound.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(2 * frames));
    }
    return sound;
}

class BeatSongs : public ::testing::TestWithParam<BeatCase> {};

TEST_P(BeatSongs, DecodeToExactlyWhatFfmpegDecodes)
{
    const BeatCase& c = GetParam();
    const std::string& path = Shelf().song(c);
    const std::int64_t ffmpeg = Shelf().framesFfmpegDecodes(path);
    ASSERT_GT(ffmpeg, 0);
    const std::int64_t expected = c.reference == Reference::Ffmpeg ? ffmpeg : SamplesOf(c.rate);
    if (c.reference == Reference::Encoded) {
        EXPECT_GE(ffmpeg, expected) << "ffmpeg plays it all, and maybe the padding";
    }
    const std::unique_ptr<audio::Decoder> decoder = audio::OpenDecoder(path);
    ASSERT_NE(dynamic_cast<audio::FfmpegDecoder*>(decoder.get()), nullptr);
    EXPECT_EQ(decoder->lengthFrames(), expected) << "the length stated before playing";
    const std::vector<float> sound = DecodeAll(*decoder);
    EXPECT_EQ(static_cast<std::int64_t>(sound.size() / 2), expected) << "every frame plays, none twice";
    EXPECT_EQ(decoder->lengthFrames(), expected) << "the length after playing";
}

// A seek starts decoding at a frame whose stamp may be one of the stray ones; it must land on
// the asked sample all the same, and the sound must go on from there without a jump.
TEST_P(BeatSongs, SeeksLandOnTheirSampleAndPlayOnWithoutAJump)
{
    const BeatCase& c = GetParam();
    const std::string& path = Shelf().song(c);
    const std::vector<float> whole = DecodeAll(*audio::OpenDecoder(path));
    const auto length = static_cast<std::int64_t>(whole.size() / 2);
    ASSERT_GT(length, std::int64_t{c.rate} * (BeatSeconds - 1));
    const std::unique_ptr<audio::Decoder> decoder = audio::OpenDecoder(path);
    // A lossy codec decodes nearly the same once it has decoded a little before the place
    // (AAC's noise substitution would not: the songs are made without it); one sample off
    // would differ by far more in the noise of a hit.
    constexpr double Tolerance = 3e-3;
    // Every 37 ms through the first four seconds, so that some seeks start at a stray stamp.
    std::vector<std::int64_t> targets;
    for (std::int64_t target = 0; target < 4 * c.rate; target += c.rate * 37 / 1000) {
        targets.push_back(target);
    }
    targets.push_back(length - 3000);
    std::vector<float> block(2 * 2048);
    for (const std::int64_t target : targets) {
        decoder->seek(target);
        ASSERT_EQ(decoder->read(block), 2048U) << "at " << target;
        double worst = 0.0;
        for (std::size_t i = 0; i < block.size(); ++i) {
            worst = std::max(worst, static_cast<double>(std::abs(block[i] - whole[2 * static_cast<std::size_t>(target) + i])));
        }
        EXPECT_LT(worst, Tolerance) << "at " << target;
    }
    decoder->seek(length - 3000);
    EXPECT_EQ(static_cast<std::int64_t>(DecodeAll(*decoder).size() / 2), 3000) << "it ends where the whole song ends";
}

const std::vector<std::string> Vorbis = {"-c:a", "libvorbis"};
const std::vector<std::string> NativeVorbis = {"-c:a", "vorbis", "-strict", "-2"};
// An MP4 whose movie time scale is the sample rate: its edit list can state the exact length.
std::vector<std::string> Aac(const char* rate)
{
    return {"-c:a", "aac", "-aac_pns", "0", "-movie_timescale", rate};
}

INSTANTIATE_TEST_SUITE_P(
    Formats, BeatSongs,
    ::testing::Values(BeatCase{"VorbisStereo44k", "ogg", {Vorbis, NativeVorbis}, 44100, 2},
                      BeatCase{"VorbisStereo22k", "ogg", {Vorbis, NativeVorbis}, 22050, 2},
                      BeatCase{"VorbisMono48k", "ogg", {Vorbis}, 48000, 1},
                      BeatCase{"Flac", "flac", {{"-c:a", "flac"}}, 44100, 2},
                      BeatCase{"Opus", "opus", {{"-c:a", "libopus"}, {"-c:a", "opus", "-strict", "-2"}}, 48000, 2},
                      BeatCase{"AacInM4a", "m4a", {Aac("44100")}, 44100, 2, Reference::Encoded},
                      BeatCase{"AacMonoInM4a", "m4a", {Aac("32000")}, 32000, 1, Reference::Encoded},
                      BeatCase{"Alac", "m4a", {{"-c:a", "alac", "-movie_timescale", "44100"}}, 44100, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reduduz::testing
