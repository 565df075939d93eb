/*
 * Checks ReadMpegFrame against four-byte headers: each valid case must give the expected layer,
 * rate, channels, bit rate, frame size and samples per frame, and headers with reserved values
 * must give no frame. It also checks that ContinuesStream accepts only frames of the same kind,
 * and that Layer2ModeExtension clamps the stereo bound to the sub-bands a layer II frame codes.
 */
#include "audio/MpegFrame.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "CaseNames.h"

namespace reduduz::audio {
namespace {

// One header and what it must decode to; name also becomes the case's test name.
struct HeaderCase {
    const char* name;
    std::array<std::uint8_t, 4> bytes;
    int layer;
    int rate;
    int channels;
    int kbps;
    int frameBytes;
    int samples;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class Headers : public ::testing::TestWithParam<HeaderCase> {};

// ASSERT ends the case before the dereferences below when the header is not read.
TEST_P(Headers, GiveKindAndSize)
{
    const HeaderCase c = GetParam();
    const std::optional<MpegFrame> f = ReadMpegFrame(c.bytes);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->layer, c.layer);
    EXPECT_EQ(f->rate, c.rate);
    EXPECT_EQ(f->channels, c.channels);
    EXPECT_EQ(f->kbps, c.kbps);
    EXPECT_EQ(f->bytes, c.frameBytes);
    EXPECT_EQ(f->samples, c.samples);
}

// Cases are named by their name field, which gtest limits to letters, digits and underscores; the
// free-format case expects bit rate and frame size 0, as its header gives no size.
INSTANTIATE_TEST_SUITE_P(
    VersionsLayersRates, Headers,
    ::testing::Values(HeaderCase{"Mpeg1Layer3", {0xFF, 0xFB, 0x90, 0x00}, 3, 44100, 2, 128, 417, 1152},
                      HeaderCase{"Mpeg1Layer3Padded", {0xFF, 0xFB, 0x92, 0x00}, 3, 44100, 2, 128, 418, 1152},
                      HeaderCase{"Mpeg1Layer3Mono48k", {0xFF, 0xFB, 0x94, 0xC0}, 3, 48000, 1, 128, 384, 1152},
                      HeaderCase{"Mpeg1Layer2", {0xFF, 0xFD, 0x80, 0x00}, 2, 44100, 2, 128, 417, 1152},
                      HeaderCase{"Mpeg1Layer1", {0xFF, 0xFF, 0x40, 0x00}, 1, 44100, 2, 128, 136, 384},
                      HeaderCase{"Mpeg2Layer3", {0xFF, 0xF3, 0x80, 0x00}, 3, 22050, 2, 64, 208, 576},
                      HeaderCase{"Mpeg25Layer3", {0xFF, 0xE3, 0x40, 0x00}, 3, 11025, 2, 32, 208, 576},
                      HeaderCase{"FreeFormat", {0xFF, 0xFB, 0x00, 0x00}, 3, 44100, 2, 0, 0, 1152}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Headers, ReservedValuesAreNoHeader)
{
    const std::array<std::array<std::uint8_t, 4>, 6> bad{{
        {0xFF, 0xEB, 0x90, 0x00},  // reserved version
        {0xFF, 0xF9, 0x90, 0x00},  // reserved layer
        {0xFF, 0xFB, 0xF0, 0x00},  // bit-rate index 15
        {0xFF, 0xFB, 0x9C, 0x00},  // reserved rate
        {0xFE, 0xFB, 0x90, 0x00},  // broken sync
        {0xFF, 0x1B, 0x90, 0x00},
    }};
    for (const auto& bytes : bad) {
        // The second and third bytes are printed so that a failure shows which header was read.
        EXPECT_FALSE(ReadMpegFrame(bytes).has_value()) << int(bytes[1]) << " " << int(bytes[2]);
    }
}

// A stream goes on only with frames of its own kind; the bit rate and stereo mode may vary.
TEST(Headers, ContinueOnlyTheirOwnStream)
{
    // The first frame is the header of the Mpeg1Layer3 case above: layer III, 44.1 kHz, stereo.
    const MpegFrame first = *ReadMpegFrame(std::array<std::uint8_t, 4>{0xFF, 0xFB, 0x90, 0x00});
    // Each candidate is dereferenced, so every header passed in must itself be valid.
    const auto continues = [&](std::array<std::uint8_t, 4> next) { return ContinuesStream(first, *ReadMpegFrame(next)); };
    EXPECT_TRUE(continues({0xFF, 0xFB, 0xB2, 0x40}));   // another bit rate, padded, joint stereo
    EXPECT_FALSE(continues({0xFF, 0xFB, 0x94, 0x00}));  // 48 kHz
    EXPECT_FALSE(continues({0xFF, 0xFB, 0x90, 0xC0}));  // mono
    EXPECT_FALSE(continues({0xFF, 0xFD, 0x90, 0x00}));  // layer II
    EXPECT_FALSE(continues({0xFF, 0xF3, 0x90, 0x00}));  // MPEG-2
    EXPECT_FALSE(continues({0xFF, 0xFB, 0x00, 0x00}));  // free format
}

// A layer II header and the mode extension expected once its bound is clamped.
struct BoundCase {
    std::array<std::uint8_t, 4> bytes;
    int extension;
};

void PrintTo(const BoundCase& c, std::ostream* os)
{
    // Eight hex digits and the terminating zero.
    char hex[9];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]);
    *os << "header " << hex << ", extension " << c.extension;
}

class Layer2Bounds : public ::testing::TestWithParam<BoundCase> {};

// The stereo bound (extension + 1) * 4 is clamped to the sub-bands the frame codes.
TEST_P(Layer2Bounds, FitTheCodedSubBands)
{
    // From the cases: at 8 sub-bands, extension 2 would give bound 12, so 1 (bound 8) is expected,
    // while at 30 sub-bands extension 3 gives 16 and stays.
    EXPECT_EQ(Layer2ModeExtension(*ReadMpegFrame(GetParam().bytes)), GetParam().extension);
}

INSTANTIATE_TEST_SUITE_P(
    RatesAndBitRates, Layer2Bounds,
    ::testing::Values(BoundCase{{0xFF, 0xFD, 0x40, 0x70}, 1},    // 44.1 kHz, 64 kbit/s: 8 sub-bands
                      BoundCase{{0xFF, 0xFD, 0x40, 0x50}, 1},    // bound 12 > 8
                      BoundCase{{0xFF, 0xFD, 0x40, 0x10}, 1},    // bound 8 fits
                      BoundCase{{0xFF, 0xFD, 0x48, 0x70}, 2},    // 32 kHz, 64 kbit/s: 12 sub-bands
                      BoundCase{{0xFF, 0xFD, 0xB0, 0x70}, 3},    // 44.1 kHz, 192 kbit/s: 30 sub-bands
                      BoundCase{{0xFF, 0xFD, 0x40, 0x30}, 3}),  // plain stereo: untouched
    testing::NamedAsPrinted{});

}  // namespace
}  // namespace reduduz::audio
