// Songs besides MP3 through OpenDecoder: exact lengths, gapless ends, seeks that land on their
// sample, the player's position at the end, and damaged files that play what is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cmath>
#include <map>
#include <random>

#include "ManualRig.h"
#include "SongFixtures.h"
#include "audio/Decoder.h"
#include "audio/FfmpegDecoder.h"
#include "audio/Player.h"
#include "audio/SongFile.h"

namespace reduduz::testing {
namespace {

// Every song of the tests, made once: ffmpeg takes a while to start.
class SongShelf {
public:
    const std::string& song(const SongRecipe& recipe)
    {
        // The key takes in the extension, the codec's number, the rate, the channels and the
        // sample count, so recipes that differ in any of these get files of their own, and the
        // same recipe asked for by several tests is encoded only once.
        const std::string key = ExtensionOf(recipe.codec) + std::to_string(static_cast<int>(recipe.codec)) + "-" +
                                std::to_string(recipe.rate) + "-" + std::to_string(recipe.channels) + "-" +
                                std::to_string(recipe.samples);
        // try_emplace puts in an empty path only when the key is new; `made` then says the song
        // still has to be encoded into that path.
        auto [it, made] = songs_.try_emplace(key);
        if (made) {
            it->second = dir_.file(key + "." + ExtensionOf(recipe.codec));
            MakeSong(recipe, it->second);
        }
        // The reference stays good for as long as the shelf lives, because a std::map never moves
        // its elements when others are inserted.
        return it->second;
    }
    // Gives a path in the same temporary directory, for files the tests write themselves, such as
    // the damaged copies.
    std::string file(const std::string& name) const { return dir_.file(name); }

private:
    TempDir dir_;
    std::map<std::string, std::string> songs_;
};

SongShelf& Shelf()
{
    // A function-local static is built on first use and shared by every test in the process, so
    // each song is encoded once per run.
    static SongShelf shelf;
    return shelf;
}

std::vector<float> DecodeAll(audio::Decoder& decoder)
{
    std::vector<float> sound;
    std::vector<float> block(2 * 1000);
    // The loop ends when read returns 0 frames. Each pass copies only 2 * frames floats, because
    // the output is interleaved stereo: two floats per frame, so the block holds at most 1000
    // frames.
    while (const std::size_t frames = decoder.read(block)) {
        sound.insert(sound.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(2 * frames));
    }
    return sound;
}

// Root mean square of one channel over `frames` frames from `from`. With frames 0 it divides 0 by
// 0 and gives NaN.
double Rms(const std::vector<float>& sound, std::size_t from, std::size_t frames, int channel)
{
    double sum = 0.0;
    for (std::size_t i = from; i < from + frames; ++i) {
        sum += static_cast<double>(at(sound, i, channel)) * at(sound, i, channel);
    }
    return std::sqrt(sum / static_cast<double>(frames));
}

struct FormatCase {
    const char* name;
    Codec codec;
    int rate;
    int channels;
    int outputRate;  ///< what the codec decodes to (Opus always 48 kHz)
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class Formats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Formats, DecodeTheirExactSampleCountWithNothingAddedAtEitherEnd)
{
    const FormatCase c = GetParam();
    const std::int64_t samples = c.rate + 1234;  // not a whole number of codec frames
    const std::string& path = Shelf().song({.codec = c.codec, .rate = c.rate, .channels = c.channels, .samples = samples});
    const std::unique_ptr<audio::Decoder> decoder = audio::OpenDecoder(path);
    ASSERT_NE(dynamic_cast<audio::FfmpegDecoder*>(decoder.get()), nullptr);
    EXPECT_EQ(decoder->rate(), c.outputRate);
    EXPECT_EQ(decoder->channels(), c.channels);
    // Scales the sample count from the song's rate to the decoder's. Every case here has
    // outputRate equal to rate, so expected is just samples: 44100 + 1234 = 45334 at 44.1 kHz.
    const std::int64_t expected = samples * c.outputRate / c.rate;
    ASSERT_TRUE(decoder->lengthKnown()) << "the container states the length";
    EXPECT_EQ(decoder->lengthFrames(), expected);

    const std::vector<float> sound = DecodeAll(*decoder);
    ASSERT_EQ(static_cast<std::int64_t>(sound.size() / 2), expected) << "gapless: no delay or padding left";
    // The tone reaches both ends: nothing trimmed off the music, no silence put in.
    const std::size_t edge = static_cast<std::size_t>(c.outputRate / 100);
    const std::size_t frames = sound.size() / 2;
    // The first channel's tone is at 0.5 peak, 0.35 RMS; mixed with the others in the downmix.
    EXPECT_GT(Rms(sound, edge / 4, edge, 0), 0.1);
    EXPECT_GT(Rms(sound, frames - edge, edge, 0), 0.1);
    EXPECT_LE(peak(sound), 1.0);
    if (c.channels == 1) {
        // Mono comes out on both sides, so the two channels must match exactly at the start, the
        // middle and the last frame.
        for (const std::size_t i : {edge, frames / 2, frames - 1}) {
            EXPECT_EQ(at(sound, i, 0), at(sound, i, 1)) << "mono on both sides";
        }
    } else {
        EXPECT_GT(Rms(sound, edge, edge * 10, 1), 0.05);
        EXPECT_NE(Rms(sound, edge, edge * 10, 0), Rms(sound, edge, edge * 10, 1)) << "the sides stay apart";
    }
    // Decoding to the end must not change the length that was stated beforehand.
    EXPECT_EQ(decoder->lengthFrames(), expected);
}

TEST_P(Formats, SeeksLandOnTheirSample)
{
    const FormatCase c = GetParam();
    const std::int64_t samples = c.rate * 2;
    const std::string& path = Shelf().song({.codec = c.codec, .rate = c.rate, .channels = c.channels, .samples = samples});
    // The reference comes from a separate decoder read straight through, so every seek is compared
    // against sound that no seek touched.
    const std::vector<float> whole = DecodeAll(*audio::OpenDecoder(path));
    const std::unique_ptr<audio::Decoder> decoder = audio::OpenDecoder(path);
    const auto length = static_cast<std::int64_t>(whole.size() / 2);
    // Lossless decodes the same whichever way it gets there; a lossy codec nearly so once it
    // has decoded a little before the place. One sample off would differ by 0.03 at 440 Hz.
    const double tolerance = c.codec == Codec::Flac || c.codec == Codec::Alac ? 1e-6 : 3e-3;
    // The targets go forward and back in turn: the middle, then near the start, near the end, past
    // the first 4096, and 0. length - 300 still leaves the 256 frames the read asks for.
    for (const std::int64_t target : {length / 2 + 17, std::int64_t{1}, length - 300, std::int64_t{4097}, std::int64_t{0}}) {
        decoder->seek(target);
        std::vector<float> block(2 * 256);
        ASSERT_EQ(decoder->read(block), 256U) << "at " << target;
        double worst = 0.0;
        for (std::size_t i = 0; i < block.size(); ++i) {
            // Both buffers are interleaved stereo, so the frame at `target` starts at float 2 *
            // target of the whole song.
            worst = std::max(worst, static_cast<double>(std::abs(block[i] - whole[2 * static_cast<std::size_t>(target) + i])));
        }
        EXPECT_LT(worst, tolerance) << "at " << target;
    }
    // A seek to exactly the length is the end: the read after it must give nothing.
    decoder->seek(length);
    std::vector<float> block(2 * 256);
    EXPECT_EQ(decoder->read(block), 0U) << "the end";
}

INSTANTIATE_TEST_SUITE_P(
    CodecsChannelsAndRates, Formats,
    ::testing::Values(FormatCase{"FlacStereo44k", Codec::Flac, 44100, 2, 44100}, FormatCase{"FlacMono96k", Codec::Flac, 96000, 1, 96000},
                      FormatCase{"Flac51", Codec::Flac, 48000, 6, 48000}, FormatCase{"VorbisStereo44k", Codec::Vorbis, 44100, 2, 44100},
                      FormatCase{"VorbisMono22k", Codec::Vorbis, 22050, 1, 22050}, FormatCase{"OpusStereo", Codec::Opus, 48000, 2, 48000},
                      FormatCase{"OpusMono", Codec::Opus, 48000, 1, 48000}, FormatCase{"AacStereo44k", Codec::Aac, 44100, 2, 44100},
                      FormatCase{"AacMono32k", Codec::Aac, 32000, 1, 32000}, FormatCase{"Aac51", Codec::Aac, 48000, 6, 48000},
                      FormatCase{"AlacStereo", Codec::Alac, 44100, 2, 44100}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reduduz::testing

namespace reduduz::testing {
namespace {

// Noise from a damaged stream would go far above the tone's own peak.
constexpr double NoiseMargin = 0.1;
constexpr int DamagedSeconds = 6;  // long enough that a cut leaves some sound behind the headers

struct DamageCase {
    const char* name;
    Codec codec;
    int rate;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedSongs : public ::testing::TestWithParam<DamageCase> {
protected:
    // Builds the clean six-second stereo song, measures its peak on the first call only, copies
    // its bytes, lets `damage` change them, and writes them under the case's name plus `name`. For
    // example, "Flac" and "-cut" give "Flac-cut".
    std::string damaged(const std::string& name, const std::function<void(std::vector<std::uint8_t>&)>& damage)
    {
        const DamageCase c = GetParam();
        const std::string& song = Shelf().song({.codec = c.codec, .rate = c.rate, .channels = 2, .samples = c.rate * DamagedSeconds});
        // cleanPeak_ belongs to the fixture, and gtest makes a new fixture for each test, so the
        // clean song is decoded at most once per test.
        if (cleanPeak_ == 0.0) {
            cleanPeak_ = peak(DecodeAll(*audio::OpenDecoder(song)));
        }
        std::vector<std::uint8_t> bytes = FileBytes(song);
        damage(bytes);
        const std::string path = Shelf().file(std::string(c.name) + name);
        WriteBytes(path, bytes);
        return path;
    }
    double cleanPeak_ = 0.0;
};

TEST_P(DamagedSongs, CutShortPlayWhatIsLeftAndEndThere)
{
    // Keeps the first 60 percent of the bytes and drops the rest.
    const std::string path = damaged("-cut", [](auto& bytes) { bytes.resize(bytes.size() * 6 / 10); });
    std::unique_ptr<audio::Decoder> decoder;
    try {
        decoder = audio::OpenDecoder(path);
    } catch (const PlayerError&) {
        // An MP4 whose index stood at the end has nothing left to play: refused, not played.
        EXPECT_EQ(GetParam().codec, Codec::Aac);
        return;
    }
    const std::vector<float> sound = DecodeAll(*decoder);
    const auto frames = static_cast<std::int64_t>(sound.size() / 2);
    // More than half a second must remain, and less than the whole six seconds.
    EXPECT_GT(frames, GetParam().rate / 2);
    EXPECT_LT(frames, GetParam().rate * DamagedSeconds);
    // Once the cut is reached, the stated length must shrink to the frames that were actually
    // played.
    EXPECT_EQ(decoder->lengthFrames(), frames) << "the length becomes what was played";
    EXPECT_LE(peak(sound), cleanPeak_ + NoiseMargin);
}

TEST_P(DamagedSongs, GarbageInTheMiddleIsSkippedNotPlayed)
{
    const std::string path = damaged("-garbage", [](auto& bytes) {
        // One eighth of the file turns to noise from its middle on: for a six-second song, roughly
        // the stretch from 50 to 62.5 percent of the bytes.
        const std::vector<std::uint8_t> noise = randomBytes(bytes.size() / 8);
        std::copy(noise.begin(), noise.end(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
    });
    const std::unique_ptr<audio::Decoder> decoder = audio::OpenDecoder(path);
    const std::vector<float> sound = DecodeAll(*decoder);
    // More than half of the six seconds must still play, so the skipped stretch may cost little
    // more than the garbage itself.
    EXPECT_GT(sound.size() / 2, static_cast<std::size_t>(GetParam().rate * DamagedSeconds / 2)) << "the sound around it plays";
    EXPECT_LE(peak(sound), cleanPeak_ + NoiseMargin);
}

TEST_P(DamagedSongs, ASignatureWithNothingBehindItIsRefused)
{
    const std::string path = damaged("-empty", [](auto& bytes) {
        const std::vector<std::uint8_t> noise = randomBytes(bytes.size());
        // The first 64 bytes are kept, with the signature and the start of the headers, and
        // everything behind them is noise. The noise is made at full size and copied from offset
        // 64, so it fits exactly.
        std::copy(noise.begin() + 64, noise.end(), bytes.begin() + 64);
    });
    EXPECT_THROW((void)audio::OpenDecoder(path), PlayerError);
}

INSTANTIATE_TEST_SUITE_P(Codecs, DamagedSongs,
                         ::testing::Values(DamageCase{"Flac", Codec::Flac, 44100}, DamageCase{"Vorbis", Codec::Vorbis, 44100},
                                           DamageCase{"Opus", Codec::Opus, 48000}, DamageCase{"Aac", Codec::Aac, 44100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FfmpegOpen, InterruptedKeepsTheFileOpenForTheNextTry)
{
    const std::string& path = Shelf().song({.codec = Codec::Flac, .samples = 4410});
    // stop is set before opening, so the opening is interrupted at once.
    std::atomic<bool> stop{true};
    audio::SongFile song = audio::SongFile::open(path);
    song.interrupt = &stop;
    EXPECT_THROW((void)audio::FfmpegDecoder(song), audio::ReadInterrupted);
    // A failed construction must leave the descriptor in the caller's SongFile, so the same song
    // can be handed over again.
    ASSERT_GE(song.file.Get(), 0) << "the open file stays with the caller";
    stop = false;
    const audio::FfmpegDecoder decoder(song);
    EXPECT_EQ(decoder.lengthFrames(), 4410);
}

TEST(FfmpegLength, UnstatedIsFoundByReadingAheadAndMatchesWhatPlays)
{
    // 132300 + 5 = 132305 frames: three seconds and five samples.
    constexpr std::int64_t Samples = 44100 * 3 + 5;
    std::vector<std::uint8_t> bytes = FileBytes(Shelf().song({.codec = Codec::Flac, .samples = Samples}));
    // STREAMINFO's total sample count (36 bits from byte 21 of the file) 0: not stated.
    bytes[21] &= 0xF0;
    std::fill(bytes.begin() + 22, bytes.begin() + 26, std::uint8_t{0});
    const std::string path = Shelf().file("unstated.flac");
    WriteBytes(path, bytes);

    const std::unique_ptr<audio::Decoder> decoder = audio::OpenDecoder(path);
    EXPECT_FALSE(decoder->lengthKnown());
    int steps = 0;
    // scan returns true once the length is found. Stopping after 1000 steps of 16 KiB (about 16
    // MB) turns a scan that never ends into a failed assertion rather than a hang.
    while (!decoder->scan(16 * 1024) && ++steps < 1000) {
    }
    ASSERT_TRUE(decoder->lengthKnown());
    EXPECT_EQ(decoder->lengthFrames(), Samples);
    EXPECT_EQ(static_cast<std::int64_t>(DecodeAll(*decoder).size() / 2), Samples);
}

// An interrupted read leaves FFmpeg in a state that the seek of the next request puts right.
TEST(FfmpegOpen, AReadInterruptedMidSongGoesOnAfterTheNextSeek)
{
    const std::string& path = Shelf().song({.codec = Codec::Flac, .samples = 44100 * 4});  // more than FFmpeg buffers
    const std::vector<float> whole = DecodeAll(*audio::OpenDecoder(path));
    std::atomic<bool> stop{false};
    audio::SongFile song = audio::SongFile::open(path);
    song.interrupt = &stop;
    const std::unique_ptr<audio::Decoder> decoder = audio::OpenDecoder(song);
    std::vector<float> block(2 * 1000);
    // This first read must succeed, so the interruption falls in the middle of the song, not
    // during the opening.
    ASSERT_EQ(decoder->read(block), 1000U);
    stop = true;
    // With stop set, reading on must throw before it reaches the end of the song.
    EXPECT_THROW(
        {
            while (decoder->read(block) != 0) {
            }
        },
        audio::ReadInterrupted);
    stop = false;
    constexpr std::int64_t Target = 44100 * 3;
    decoder->seek(Target);
    ASSERT_EQ(decoder->read(block), 1000U);
    for (std::size_t i = 0; i < block.size(); ++i) {
        ASSERT_NEAR(block[i], whole[2 * Target + i], 3e-3) << i;
    }
    // The rest of the song after the seek and the 1000-frame read: 176400 - 132300 - 1000 = 43100
    // frames.
    EXPECT_EQ(static_cast<std::int64_t>(DecodeAll(*decoder).size() / 2), 44100 * 4 - Target - 1000);
}

class OtherFormatPlayers : public ManualRig, public ::testing::WithParamInterface<DamageCase> {};

// Through the player: the exact duration at once, and the position stops on it.
TEST_P(OtherFormatPlayers, EndExactlyOnTheirDuration)
{
    const DamageCase c = GetParam();
    // Not a whole number of codec frames: 33082 samples at 44.1 kHz, 36007 at 48 kHz.
    const std::int64_t samples = c.rate * 3 / 4 + 7;
    Player& p = player(0);
    p.setFile(Shelf().song({.codec = c.codec, .rate = c.rate, .channels = 2, .samples = samples}));
    // An exact comparison: the duration must be the sample count divided by the rate, with nothing
    // added for delay or padding.
    EXPECT_EQ(p.duration(), static_cast<double>(samples) / c.rate);
    p.play();
    EXPECT_GT(peak(render(Rate / 4)), 0.4);
    renderToEnd(p, Rate * 2);
    // The position must stop exactly on the duration, neither short of it nor past it.
    EXPECT_EQ(p.position(), p.duration());
}

INSTANTIATE_TEST_SUITE_P(Codecs, OtherFormatPlayers,
                         ::testing::Values(DamageCase{"Flac", Codec::Flac, 44100}, DamageCase{"Opus", Codec::Opus, 48000},
                                           DamageCase{"Aac", Codec::Aac, 44100}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reduduz::testing
