// The two player instances on a ManualOutput: exact lengths and ends, seeking, gains,
// two voices at once, and files that cannot be played.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "CaseNames.h"
#include "ManualRig.h"

namespace reduduz::testing {
namespace {

using PlayerFiles = ManualRig;

// ---- Lengths, speed and pitch -------------------------------------------------------

struct FrameFormat {
    // Used both by PrintTo and, through the lambda given to INSTANTIATE_TEST_SUITE_P, as the
    // test-name suffix, so each name must be a valid identifier and unique in the list.
    const char* name;
    // Four header bytes handed to silentFrames together with frameBytes; the values come per case
    // from the table below.
    std::array<std::uint8_t, 4> header;
    int frameBytes;
    // samplesPerFrame and rate give the expected length: 40 frames of 1152 at 44100 Hz make 46080
    // / 44100 ≈ 1.0449 s.
    int samplesPerFrame;
    int rate;
};

// gtest calls PrintTo when it prints a parameter in failure output, so a failing case shows its
// name instead of raw bytes.
void PrintTo(const FrameFormat& c, std::ostream* os) { *os << c.name; }

class SilentFormats : public ManualRig, public ::testing::WithParamInterface<FrameFormat> {};

// Frames built from bytes: every MPEG version and layer, at rates from 11.025 to 48 kHz.
TEST_P(SilentFormats, PlayExactlyTheirLengthAtTheOutputRate)
{
    const FrameFormat f = GetParam();
    constexpr int Count = 40;
    const std::string path = dir_.file("silent.mp3");
    writeFile(path, silentFrames(f.header, f.frameBytes, Count));

    Player& p = player(0);
    p.setFile(path);
    // The integer product is taken first and then divided as a double: for Mpeg25Layer3At11k, 40 *
    // 576 / 11025 ≈ 2.0898 s. EXPECT_EQ on doubles then demands exactly this quotient from the
    // player.
    const double expected = static_cast<double>(Count * f.samplesPerFrame) / f.rate;
    EXPECT_EQ(p.duration(), expected);
    EXPECT_EQ(p.position(), 0.0);

    p.play();
    // The second argument caps the render at ten seconds of output, far above the longest case of
    // about 2.09 s.
    const std::size_t rendered = renderToEnd(p, Rate * 10);
    EXPECT_EQ(p.position(), p.duration());
    // Right speed: the end comes after duration * 48000 frames, within one render step.
    EXPECT_GE(static_cast<double>(rendered), expected * Rate);
    // The + 480 + 1 admits one render step past the exact end: for the first case the window is
    // [50155.1, 50636.1) frames.
    EXPECT_LT(static_cast<double>(rendered), expected * Rate + 480 + 1);
}

INSTANTIATE_TEST_SUITE_P(
    AllVersionsAndLayers, SilentFormats,
    ::testing::Values(FrameFormat{"Mpeg1Layer3At44k", {0xFF, 0xFB, 0x90, 0x00}, 417, 1152, 44100},
                      FrameFormat{"Mpeg1Layer3At48kMono", {0xFF, 0xFB, 0x94, 0xC0}, 384, 1152, 48000},
                      FrameFormat{"Mpeg1Layer3At32k", {0xFF, 0xFB, 0x98, 0x00}, 576, 1152, 32000},
                      FrameFormat{"Mpeg1Layer2At44k", {0xFF, 0xFD, 0x80, 0x00}, 417, 1152, 44100},
                      FrameFormat{"Mpeg1Layer1At44k", {0xFF, 0xFF, 0x40, 0x00}, 136, 384, 44100},
                      FrameFormat{"Mpeg2Layer3At22k", {0xFF, 0xF3, 0x80, 0x00}, 208, 576, 22050},
                      FrameFormat{"Mpeg2Layer2At24kMono", {0xFF, 0xF5, 0x84, 0xC0}, 384, 1152, 24000},
                      FrameFormat{"Mpeg25Layer3At11k", {0xFF, 0xE3, 0x40, 0x00}, 208, 576, 11025}),
    [](const auto& info) { return std::string(info.param.name); });

struct ToneCase {
    const char* name;
    int rate;
    int channels;
    bool vbr;
    int kbps;
};

void PrintTo(const ToneCase& c, std::ostream* os) { *os << c.name; }

class EncodedTones : public ManualRig, public ::testing::WithParamInterface<ToneCase> {};

// Real sound from the encoder, whose LAME tag gives the delay and padding to remove.
TEST_P(EncodedTones, HaveTheirExactLengthAndPlayAtTheRightPitch)
{
    const ToneCase c = GetParam();
    // rate * 3 / 4 frames is 0.75 s at any rate, e.g. 36000 frames at 48000 Hz or 6000 at 8000 Hz;
    // the duration check expects exactly that back, so the encoder's delay and padding must be
    // removed to the frame.
    const ToneSpec tone{.rate = c.rate, .channels = c.channels, .frames = c.rate * 3 / 4,
                        .frequency = 1000.0, .amplitude = 0.5, .vbr = c.vbr, .kbps = c.kbps};
    Player& p = player(0);
    p.setFile(toneFile("tone.mp3", tone));
    EXPECT_EQ(p.duration(), static_cast<double>(tone.frames) / tone.rate);

    p.play();
    // Rate / 2 frames cover 0.5 s of the 0.75 s tone, so the counting window below lies wholly
    // inside the sound.
    const std::vector<float> sound = render(Rate / 2);
    // Count upward zero crossings of the left channel over 0.4 s after the start.
    int crossings = 0;
    // Starting at Rate / 20 skips the first 50 ms and keeps i - 1 in range; the window is Rate * 2
    // / 5 frames, so a pitch off by more than about half a percent leaves the ±2 band.
    for (std::size_t i = Rate / 20; i < Rate / 20 + Rate * 2 / 5; ++i) {
        if (at(sound, i - 1, 0) < 0.0F && at(sound, i, 0) >= 0.0F) {
            ++crossings;
        }
    }
    EXPECT_NEAR(crossings, 400, 2) << "1 kHz for 0.4 s";
    // The 0.05 tolerance leaves room for the decoded level to differ from the 0.5 asked of the
    // encoder.
    EXPECT_NEAR(peak(sound), 0.5, 0.05);

    // A cap of two seconds of output is over twice the 0.75 s tone.
    renderToEnd(p, Rate * 2);
    EXPECT_EQ(p.position(), p.duration());
}

INSTANTIATE_TEST_SUITE_P(RatesModesAndBitRates, EncodedTones,
                         ::testing::Values(ToneCase{"Cbr48kStereo", 48000, 2, false, 128},
                                           ToneCase{"Vbr44kMono", 44100, 1, true, 0},
                                           ToneCase{"Cbr44kStereo", 44100, 2, false, 192},
                                           ToneCase{"Vbr32kStereo", 32000, 2, true, 0},
                                           ToneCase{"Cbr24kMono", 24000, 1, false, 64},
                                           ToneCase{"Vbr22kStereo", 22050, 2, true, 0},
                                           ToneCase{"Cbr12kMono", 12000, 1, false, 32},
                                           ToneCase{"Cbr8kStereo", 8000, 2, false, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Position: pause, seek, stop, end -----------------------------------------------

class Seeking : public ManualRig, public ::testing::WithParamInterface<int> {};

// A seek while paused lands on the very frame: what plays next is what a straight play
// would have played there.
TEST_P(Seeking, WhilePausedContinuesExactlyThere)
{
    // The case names call 48000 the same rate and 44100 the other, so the second case seeks
    // through rate conversion.
    const int fileRate = GetParam();
    Player& p = player(0);
    // Two seconds of 440 Hz, so both 1.25 s and 1.35 s lie inside the file.
    p.setFile(toneFile("seek.mp3", {.rate = fileRate, .channels = 1, .frames = fileRate * 2, .frequency = 440.0}));

    p.play();
    render(Rate / 2);
    p.pause();
    const double pausedAt = p.position();
    // Rate / 2 frames were rendered before the pause, so the position must be 0.5 within one
    // output frame.
    EXPECT_NEAR(pausedAt, 0.5, 1.0 / Rate);
    render(Rate / 10);
    EXPECT_EQ(p.position(), pausedAt) << "the position stays while paused";

    // Seek while paused; the position must read back exactly, before any render.
    p.setPosition(1.25);
    EXPECT_EQ(p.position(), 1.25);
    p.play();
    // 4800 frames at 48000 Hz is 0.1 s, hence 1.25 + 0.1 = 1.35 below.
    const std::vector<float> afterSeek = render(4800);
    EXPECT_NEAR(p.position(), 1.35, 1.0 / Rate);

    // The straight run from 0 reaches 1.25 s after Rate * 5 / 4 frames, which is offset, and then
    // renders the 4800 frames the seek produced.
    p.setPosition(0.0);
    const std::vector<float> straight = render(Rate * 5 / 4 + 4800);
    const std::size_t offset = Rate * 5 / 4;
    double worst = 0.0;
    for (std::size_t i = 2 * rampFrames(); i < 4800; ++i) {  // past the start ramp
        // The largest sample difference over the compared frames; a seek that landed early or late
        // would shift the whole wave and show here.
        worst = std::max(worst, static_cast<double>(std::abs(at(afterSeek, i, 0) - at(straight, offset + i, 0))));
    }
    EXPECT_LT(worst, 2e-3) << "one frame off would differ by up to 0.029";
}

INSTANTIATE_TEST_SUITE_P(SameAndOtherRate, Seeking, ::testing::Values(48000, 44100),
                         testing::NamedAsPrinted{});

TEST_F(PlayerFiles, StopRewindsAndTheEndHolds)
{
    Player& p = player(1);
    // 24000 frames at 48000 Hz is exactly 0.5 s, the duration read back below.
    p.setFile(toneFile("short.mp3", {.rate = 48000, .channels = 2, .frames = 24000}));
    p.play();
    render(4800);
    p.stop();
    EXPECT_EQ(p.position(), 0.0);
    // A second stop must neither throw nor move the position.
    p.stop();  // again on a stopped instance
    EXPECT_EQ(p.duration(), 0.5);

    p.play();
    // A cap of Rate frames, one second, is twice the song.
    renderToEnd(p, Rate);
    EXPECT_EQ(p.position(), 0.5);
    p.play();  // at the end: stays there, silent
    const std::vector<float> after = render(4800);
    EXPECT_EQ(p.position(), 0.5);
    // Skips the first 2 * 480 values, 480 frames of two channels, which may still hold a tail;
    // every later value must be exact silence.
    EXPECT_EQ(peak(std::vector<float>(after.begin() + 2 * 480, after.end())), 0.0);

    // Seek targets outside [0, duration] are clamped, not refused.
    p.setPosition(99.0);
    EXPECT_EQ(p.position(), 0.5) << "clamped to the end";
    p.setPosition(-3.0);
    EXPECT_EQ(p.position(), 0.0) << "clamped to the start";
}

TEST_F(PlayerFiles, SeekWhilePlayingGoesOnPlaying)
{
    Player& p = player(0);
    p.setFile(toneFile("long.mp3", {.rate = 44100, .channels = 2, .frames = 44100 * 3}));
    p.play();
    render(4800);
    // No play() follows the seek, yet the position keeps moving: 2.0 plus 4800 frames of 0.1 s
    // gives 2.1.
    p.setPosition(2.0);
    render(4800);
    EXPECT_NEAR(p.position(), 2.1, 1.0 / Rate);
}

// A jump to another place in the sound, done between two output periods so that no mix
// pass ever sees the player halted, still dies away and fades in instead of clicking.
struct RestartCase {
    const char* name;
    // A captureless lambda per case; only NewFile uses the second file, the others ignore it.
    void (*restart)(Player& p, const std::string& other);
};

void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }

class RestartsBetweenPeriods : public ManualRig, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(RestartsBetweenPeriods, MakeNoClick)
{
    // 250 Hz at 0.5: a quarter period after a whole number of periods is the crest, three
    // quarters the trough, so a hard jump between the two would be a step of 1.0.
    const ToneSpec tone{.rate = 48000, .channels = 1, .frames = 48000 * 2, .frequency = 250.0};
    const std::string path = toneFile("tone.mp3", tone);
    // The same 250 Hz tone at amplitude -0.5, so at any given time it sits opposite the first
    // file.
    const std::string other = toneFile("other.mp3", {.rate = 48000, .channels = 1, .frames = 48000, .frequency = 250.0, .amplitude = -0.5});
    Player& p = player(0);
    p.setFile(path);
    p.play();
    // 24000 + 48 frames at 48 kHz: 125 whole periods of 192 frames plus a quarter period, so the
    // last frame is on the crest.
    std::vector<float> sound = render(Rate / 2 + Rate / 1000);  // stops on the crest
    // sound.size() / 2 - 1 is the last frame of a two-channel buffer; ASSERT ends the case if the
    // crest premise fails.
    ASSERT_GT(at(sound, sound.size() / 2 - 1, 0), 0.45F);

    // Every restart lands on a trough: 1.003 s is 250 periods plus 144 frames, three quarters of
    // 192; 0.003 s is the same; and 0.001 s in the other file is 48 frames, a quarter period of a
    // wave at -0.5.
    GetParam().restart(p, other);
    const std::vector<float> after = render(Rate / 10);
    EXPECT_GT(peak(after), 0.45) << "plays on";
    // Before and after are joined, so the loop below also sees the step across the restart.
    sound.insert(sound.end(), after.begin(), after.end());

    // The tone itself moves by at most 2 pi 250 / 48000 * 0.5 = 0.016 per frame.
    double worst = 0.0;
    // The 0.03 limit is about twice the tone's own largest step, so a jump anywhere near 1.0
    // fails.
    for (std::size_t i = 1; i < sound.size() / 2; ++i) {
        worst = std::max(worst, static_cast<double>(std::abs(at(sound, i, 0) - at(sound, i - 1, 0))));
    }
    EXPECT_LT(worst, 0.03);
}

INSTANTIATE_TEST_SUITE_P(
    SeekStopAndNewFile, RestartsBetweenPeriods,
    ::testing::Values(RestartCase{"SeekWhilePlaying", [](Player& p, const std::string&) { p.setPosition(1.003); }},
                      RestartCase{"PauseSeekPlay",
                                  [](Player& p, const std::string&) {
                                      // Pause, seek and play all happen between the same two
                                      // renders, so no mix pass sees the player halted.
                                      p.pause();
                                      p.setPosition(1.003);
                                      p.play();
                                  }},
                      RestartCase{"StopPlay",
                                  [](Player& p, const std::string&) {
                                      // Stop rewinds, so the seek then moves from 0 to 0.003.
                                      p.stop();
                                      p.setPosition(0.003);
                                      p.play();
                                  }},
                      RestartCase{"NewFile",
                                  [](Player& p, const std::string& other) {
                                      // A new file is set while the old one plays, then seeked
                                      // into and played.
                                      p.setFile(other);
                                      p.setPosition(0.001);
                                      p.play();
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Volume and balance ---------------------------------------------------------------

struct GainCase {
    // In hundredths of a decibel, as the table shows: -600 gives 10^(-6/20) = 0.501187.
    int volume;
    // In the same unit, taken off the side opposite its sign: -1200 leaves left at 1.0 and gives
    // right 10^(-12/20) = 0.251189; 2000 takes 20 dB off the left.
    int balance;
    // Expected factors on channels 0 and 1 against the full-volume run.
    double left;
    double right;
    // Adds to the volume: 500 with volume -600 and balance 2000 gives -2100 on the left, 0.089125,
    // and -100 on the right, 0.891251.
    int songGain = 0;  ///< the even-loudness gain, below volume and balance
};

void PrintTo(const GainCase& c, std::ostream* os)
{
    *os << "volume " << c.volume << ", balance " << c.balance << ", song gain " << c.songGain;
}

class Gains : public ManualRig, public ::testing::WithParamInterface<GainCase> {};

// The same stretch played at full volume and with the setting differs by exactly the
// factor the setting names, frame by frame.
TEST_P(Gains, ScaleTheRenderedSamples)
{
    const GainCase c = GetParam();
    Player& p = player(0);
    p.setFile(toneFile("gain.mp3", {.rate = 48000, .channels = 1, .frames = 24000, .frequency = 300.0}));
    p.play();
    const std::vector<float> full = render(12000);

    p.stop();
    // Stop rewinds to 0, so the scaled run replays the same frames as full; 480 frames let the
    // stop's tail out first.
    render(480);  // the stop's tail
    p.setVolume(c.volume);
    p.setBalance(c.balance);
    // All three are set before play(), so from its first frame the scaled run is expected at the
    // final gain.
    p.setSongGain(c.songGain);
    EXPECT_EQ(p.volume(), c.volume) << "read back as set";
    p.play();
    const std::vector<float> scaled = render(12000);

    for (std::size_t i = 0; i < 12000; ++i) {
        // Compared frame by frame from frame 0 within 1e-5, not just in overall level.
        ASSERT_NEAR(at(scaled, i, 0), at(full, i, 0) * c.left, 1e-5) << "frame " << i;
        ASSERT_NEAR(at(scaled, i, 1), at(full, i, 1) * c.right, 1e-5) << "frame " << i;
    }
}

// -6000 gives exact silence even with a song gain of 1200 on top, though -6000 + 1200 would
// otherwise be -48 dB.
INSTANTIATE_TEST_SUITE_P(VolumeAndBalance, Gains,
                         ::testing::Values(GainCase{-600, 0, 0.501187, 0.501187},
                                           GainCase{-1964, 0, 0.104232, 0.104232},
                                           GainCase{0, -1200, 1.0, 0.251189},
                                           GainCase{-600, 2000, 0.050119, 0.501187},
                                           GainCase{-6000, 0, 0.0, 0.0},
                                           GainCase{-7000, 0, 0.0, 0.0},
                                           GainCase{0, 0, 1.995262, 1.995262, 600},
                                           GainCase{-600, 0, 0.251189, 0.251189, -600},
                                           GainCase{-600, 2000, 0.089125, 0.891251, 500},
                                           GainCase{-6000, 0, 0.0, 0.0, 1200}),
                         testing::NamedAsPrinted{});

// A fade stepped every 100 ms, as the engine does, is spread over the ramp: between two
// frames the gain never moves by more than the whole change over the ramp length.
TEST_F(PlayerFiles, GainChangesAreRampedFrameByFrame)
{
    Player& p = player(0);
    p.setFile(toneFile("ramp.mp3", {.rate = 48000, .channels = 1, .frames = 48000, .frequency = 250.0}));
    p.play();
    // 0.6 s of reference at full volume, the same length as the six faded blocks.
    const std::vector<float> full = render(Rate * 6 / 10);

    p.stop();
    render(480);  // the stop's tail
    p.play();
    std::vector<float> faded;
    // Six blocks of 0.1 s; the step from 0 to -6000 takes the gain from 1.0 to 0, the whole range.
    for (int volume : {0, -6000, -2400, -1964, 0, -4000}) {  // the largest jumps the engine makes
        p.setVolume(volume);
        const std::vector<float> block = render(Rate / 10);
        faded.insert(faded.end(), block.begin(), block.end());
    }
    ASSERT_EQ(faded.size(), full.size());

    // A ramp moves at most the whole range 1.0 over rampFrames() frames, so at most 1 /
    // rampFrames() per frame; 1e-4 covers rounding.
    const double maxStep = 1.0 / static_cast<double>(rampFrames()) + 1e-4;
    double previousGain = 1.0;
    std::size_t previousFrame = 0;
    for (std::size_t i = 0; i < full.size() / 2; ++i) {
        const double reference = at(full, i, 0);
        // Near a zero crossing the ratio faded / reference is dominated by error, so such frames
        // are skipped; the bound below grows with the frames skipped, i - previousFrame.
        if (std::abs(reference) < 0.05) {  // too quiet to read the gain from
            continue;
        }
        const double gain = at(faded, i, 0) / reference;
        ASSERT_LE(std::abs(gain - previousGain), maxStep * static_cast<double>(i - previousFrame))
            << "frame " << i;
        previousGain = gain;
        previousFrame = i;
    }
    // Requires the last ramp to finish within the final 0.1 s block.
    EXPECT_NEAR(previousGain, 0.01, 1e-5) << "ends at -4000, that is -40 dB";
}

// ---- Two instances ------------------------------------------------------------------------

TEST_F(PlayerFiles, TwoInstancesPlayAtOnceEachWithItsOwnVolume)
{
    const std::string low = toneFile("low.mp3", {.rate = 44100, .channels = 2, .frames = 44100, .frequency = 200.0});
    // Different rates and channel counts, so each instance converts on its own.
    const std::string high = toneFile("high.mp3", {.rate = 32000, .channels = 1, .frames = 32000, .frequency = 1500.0});
    Player& a = player(0);
    Player& b = player(1);
    a.setFile(low);
    b.setFile(high);
    // Only b is lowered, so the sum below also shows a is unaffected by b's setting.
    b.setVolume(-600);

    a.play();
    const std::vector<float> aloneA = render(9600);
    // Each plays alone from 0 and is stopped; stop rewinds, so the joint run replays the same
    // frames.
    a.stop();
    render(480);  // let the stop's tail pass
    b.play();
    const std::vector<float> aloneB = render(9600);
    b.stop();
    render(480);

    a.play();
    b.play();
    const std::vector<float> both = render(9600);
    // 9600 frames at 48 kHz is 0.2 s for both, whatever their file rates.
    EXPECT_NEAR(a.position(), 0.2, 1e-9);
    EXPECT_NEAR(b.position(), 0.2, 1e-9);
    for (std::size_t i = 0; i < both.size(); ++i) {
        // The mix must be a plain sum: each value within 1e-5 of the two solo renders added.
        ASSERT_NEAR(both[i], aloneA[i] + aloneB[i], 1e-5) << "sample " << i;
    }
}

// ---- Files that cannot be played ------------------------------------------------------

struct BadFile {
    const char* name;
    std::vector<std::uint8_t> bytes;
    // When false no file is written, so setFile gets a path that does not exist.
    bool create;
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

std::vector<std::uint8_t> repeatText(const std::string& text, int times)
{
    std::vector<std::uint8_t> out;
    for (int i = 0; i < times; ++i) {
        // The Text case is 2000 copies of a 24-byte line, 48000 bytes.
        out.insert(out.end(), text.begin(), text.end());
    }
    return out;
}

std::vector<std::uint8_t> onlyTag()
{
    // 128 bytes starting with "TAG" and padded with spaces, the layout of an ID3v1 tag, with no
    // audio around it.
    std::vector<std::uint8_t> tag(128, ' ');
    tag[0] = 'T';
    tag[1] = 'A';
    tag[2] = 'G';
    return tag;
}

// The old song stops at setFile() all the same.
class BadFiles : public ManualRig, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFiles, AreAPlayerErrorAndLeaveNoFileLoaded)
{
    const BadFile& bad = GetParam();
    const std::string path = dir_.file("bad.mp3");
    if (bad.create) {
        writeFile(path, bad.bytes);
    }
    Player& p = player(0);
    // A good file plays first, so the case also shows that the bad setFile stops it.
    p.setFile(toneFile("good.mp3", {.rate = 44100, .channels = 2, .frames = 4410}));
    p.play();

    // Found out on the decoding side: the next call that needs the file refuses it.
    EXPECT_NO_THROW(p.setFile(path));
    // Calls that need the file throw; stop and pause below do not.
    EXPECT_THROW(p.play(), PlayerError);
    EXPECT_THROW((void)p.duration(), PlayerError);
    EXPECT_THROW((void)p.position(), PlayerError);
    EXPECT_THROW(p.setPosition(1.0), PlayerError);
    EXPECT_NO_THROW(p.stop());
    EXPECT_NO_THROW(p.pause());
    const std::vector<float> after = render(4800);
    // After the first 480 frames the output must be exact silence.
    EXPECT_EQ(peak(std::vector<float>(after.begin() + 2 * 480, after.end())), 0.0) << "the old song stopped";
}

INSTANTIATE_TEST_SUITE_P(
    MissingAndGarbage, BadFiles,
    ::testing::Values(BadFile{"Missing", {}, false}, BadFile{"Empty", {}, true},
                      BadFile{"Text", repeatText("this is no sound at all\n", 2000), true},
                      BadFile{"OnlyATag", onlyTag(), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerFiles, ADirectoryIsAPlayerError)
{
    // setFile takes the path without throwing; the error shows at the first call that needs the
    // file.
    player(1).setFile(dir_.file(""));
    EXPECT_THROW((void)player(1).duration(), PlayerError);
}

TEST_F(PlayerFiles, AnInstanceWithoutAFileCannotBeReadOrPlayed)
{
    // No setFile was ever made on either instance.
    EXPECT_THROW(player(0).play(), PlayerError);
    EXPECT_THROW((void)player(1).position(), PlayerError);
    // Volume is kept without a file and reads back as set.
    EXPECT_NO_THROW(player(1).setVolume(-1964));
    EXPECT_EQ(player(1).volume(), -1964);
    // Only indexes 0 and 1 exist.
    EXPECT_THROW((void)system_->player(2), std::out_of_range);
}

// Damaged data in the middle: the decoder skips it and the file still plays to its end.
TEST_F(PlayerFiles, DamagedFilePlaysToItsEnd)
{
    const std::vector<std::uint8_t> good = encodeTone({.rate = 44100, .channels = 2, .frames = 44100});
    // The first half of one second of stereo, then 3000 bytes of a fixed pattern, then the second
    // half: nothing of the good data is removed.
    std::vector<std::uint8_t> damaged(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    for (int i = 0; i < 3000; ++i) {
        damaged.push_back(static_cast<std::uint8_t>((i * 7919) & 0xFF));
    }
    damaged.insert(damaged.end(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2), good.end());
    const std::string path = dir_.file("damaged.mp3");
    writeFile(path, damaged);

    Player& p = player(0);
    p.setFile(path);
    // Only more than half a second is demanded; how much the damage costs is left open.
    EXPECT_GT(p.duration(), 0.5);
    p.play();
    const std::size_t rendered = renderToEnd(p, Rate * 5);
    // A count below the five-second cap means the end was reached.
    EXPECT_LT(rendered, static_cast<std::size_t>(Rate * 5)) << "never reached the end";
    EXPECT_EQ(p.position(), p.duration());
}

// Files cut short, garbage behind a good first header, ID3v2 tags large or lying: each is
// either refused with a PlayerError or plays to its end, never a crash or a hang.
enum class Outcome { Refused, PlaysToItsEnd };

struct DamagedCase {
    const char* name;
    // Builds the file from the good encoding; the two noise cases ignore it.
    std::vector<std::uint8_t> (*make)(const std::vector<std::uint8_t>& good);
    Outcome outcome;
    double duration = 0.0;  ///< checked when not 0
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

// "ID3", version 3.0, no flags, then the size in four 7-bit bytes, highest first: 3000000 becomes
// 1, 55, 13, 64, since 2^21 + 55 * 2^14 + 13 * 2^7 + 64 = 3000000, and 0x0FFFFFFF gives 0x7F in
// all four, 268435455 bytes.
std::vector<std::uint8_t> id3v2Header(std::uint32_t size)
{
    return {'I', 'D', '3', 3, 0, 0, static_cast<std::uint8_t>((size >> 21) & 0x7F),
            static_cast<std::uint8_t>((size >> 14) & 0x7F), static_cast<std::uint8_t>((size >> 7) & 0x7F),
            static_cast<std::uint8_t>(size & 0x7F)};
}

std::vector<std::uint8_t> noiseAfterGoodFrames(int frames, std::size_t bytes)
{
    // The same header and 417-byte frame as the Mpeg1Layer3At44k case.
    std::vector<std::uint8_t> out = silentFrames({0xFF, 0xFB, 0x90, 0x00}, 417, frames);
    // A fixed seed, so every run writes the same noise.
    std::uint32_t x = 2463534242U;
    // Fills until the whole file, frames included, reaches `bytes`.
    while (out.size() < bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out.push_back(static_cast<std::uint8_t>(x));
    }
    return out;
}

class Damaged : public ManualRig, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(Damaged, IsRefusedOrPlaysToItsEnd)
{
    const std::vector<std::uint8_t> good = encodeTone({.rate = 44100, .channels = 2, .frames = 44100});
    const std::string path = dir_.file("damaged.mp3");
    writeFile(path, GetParam().make(good));
    Player& p = player(0);
    p.setFile(path);
    // Refused cases end once play() throws; the later checks apply only to files that load.
    if (GetParam().outcome == Outcome::Refused) {
        EXPECT_THROW(p.play(), PlayerError);
        return;
    }
    EXPECT_GT(p.duration(), 0.0);
    if (GetParam().duration != 0.0) {
        EXPECT_EQ(p.duration(), GetParam().duration);
    }
    p.play();
    // Duration in output frames plus one spare second.
    const std::size_t limit = static_cast<std::size_t>(p.duration() * Rate) + Rate;
    EXPECT_LT(renderToEnd(p, limit), limit) << "never reached the end";
    EXPECT_EQ(p.position(), p.duration());
}

// One good frame before the noise is refused, three are enough to play; only LargeId3v2Tag states
// an exact duration.
INSTANTIATE_TEST_SUITE_P(
    CutGarbledAndTagged, Damaged,
    ::testing::Values(
        DamagedCase{"CutInsideTheFirstFrames",
                    [](const std::vector<std::uint8_t>& good) {
                        // Only the first 300 bytes of the encoding are kept.
                        return std::vector<std::uint8_t>(good.begin(), good.begin() + 300);
                    },
                    Outcome::Refused},
        DamagedCase{"CutInTheMiddleOfAFrame",
                    [](const std::vector<std::uint8_t>& good) {
                        // The cut at size / 2 + 101 bytes; what precedes it must still play to its
                        // end.
                        return std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2 + 101));
                    },
                    Outcome::PlaysToItsEnd},
        DamagedCase{"NoiseAfterAGoodHeader",
                    [](const std::vector<std::uint8_t>&) { return noiseAfterGoodFrames(1, 200000); },
                    Outcome::Refused},
        DamagedCase{"NoiseAfterThreeGoodFrames",
                    [](const std::vector<std::uint8_t>&) { return noiseAfterGoodFrames(3, 200000); },
                    Outcome::PlaysToItsEnd},
        DamagedCase{"Id3v2TagLongerThanTheFile",
                    [](const std::vector<std::uint8_t>& good) {
                        // The size claims 268435455 bytes, far more than the file holds.
                        std::vector<std::uint8_t> out = id3v2Header(0x0FFFFFFF);
                        out.insert(out.end(), good.begin(), good.end());
                        return out;
                    },
                    Outcome::Refused},
        DamagedCase{"LargeId3v2Tag",
                    [](const std::vector<std::uint8_t>& good) {
                        std::vector<std::uint8_t> out = id3v2Header(3000000);
                        // 3000000 zero bytes fill the tag exactly as its header states; the
                        // expected 1.0 s is good's 44100 frames at 44100 Hz.
                        out.resize(out.size() + 3000000, 0);
                        out.insert(out.end(), good.begin(), good.end());
                        return out;
                    },
                    Outcome::PlaysToItsEnd, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reduduz::testing
