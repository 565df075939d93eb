// Songs made by ffmpeg in the containers and codecs that the player decodes beyond the usual
// ones (AC-3, E-AC-3, FLAC and Opus in MP4, FLAC in Ogg, an Ogg whose video stream comes first),
// Ogg songs with a cover picture larger than the tags the probe reads, and files the probe must
// not list because nothing plays them (an Ogg page that fails its checksum, an M4A whose track
// holds no sample) or must not read through (a chained Ogg).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "SongFixtures.h"
#include "audio/Decoder.h"
#include "catalogue/Probe.h"
#include "tests/catalogue/Mp3Fixture.h"

namespace reduduz {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs ffmpeg with `args` (no shell) and a tone or noise of `seconds` as its first input.
void Ffmpeg(const std::vector<std::string>& args)
{
    ASSERT_TRUE(testing::TryFfmpeg(args)) << "ffmpeg failed making " << args.back();
}

std::vector<std::string> Tone(int seconds)
{
    return {"-f", "lavfi", "-i", "sine=f=440:r=48000:d=" + std::to_string(seconds)};
}

// Bytes this process has read from files so far.
std::uint64_t BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

struct Probed {
    ProbeResult result;
    std::uint64_t bytesRead = 0;
};

Probed Probe(const testing::TempDir& dir, const char* name)
{
    const int directory = ::open(dir.str().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ProbeOptions options;
    options.otherFormats = true;
    const std::uint64_t before = BytesRead();
    Probed probed{ProbeFileAt(directory, name, options), 0};
    probed.bytesRead = BytesRead() - before;
    ::close(directory);
    return probed;
}

// Frames the player decodes of the song at `path`.
std::int64_t DecodedFrames(const std::string& path)
{
    const std::unique_ptr<audio::Decoder> decoder = audio::OpenDecoder(path);
    std::vector<float> block(2 * 4096);
    std::int64_t frames = 0;
    while (const std::size_t got = decoder->read(block))
        frames += static_cast<std::int64_t>(got);
    return frames;
}

struct PlayedCase {
    const char* name;
    std::vector<std::string> encode;  ///< ffmpeg's arguments after the tone's input
};

void PrintTo(const PlayedCase& c, std::ostream* os) { *os << c.name; }

class PlayedFormats : public ::testing::TestWithParam<PlayedCase> {};

// Listed with their title and length, and the player really decodes them.
TEST_P(PlayedFormats, AreListedAsSongsThatPlay)
{
    const PlayedCase& c = GetParam();
    testing::TempDir dir;
    const std::string path = dir / "song";
    std::vector<std::string> args = Tone(2);
    args.insert(args.end(), c.encode.begin(), c.encode.end());
    args.insert(args.end(), {"-metadata", "title=Song", "-metadata", "artist=Band", path});
    Ffmpeg(args);
    const Probed probed = Probe(dir, "song");
    ASSERT_EQ(probed.result.outcome, ProbeOutcome::Accepted);
    EXPECT_EQ(probed.result.title, "Song");
    EXPECT_EQ(probed.result.artist, "Band");
    EXPECT_EQ(probed.result.lengthSeconds, 2);
    EXPECT_GE(DecodedFrames(path), 2 * 44100);
}

INSTANTIATE_TEST_SUITE_P(
    FfmpegDecodes, PlayedFormats,
    ::testing::Values(PlayedCase{"Ac3InMp4", {"-c:a", "ac3", "-f", "mp4"}},
                      PlayedCase{"EnhancedAc3InMp4", {"-c:a", "eac3", "-f", "mp4"}},
                      PlayedCase{"FlacInMp4", {"-c:a", "flac", "-strict", "-2", "-f", "mp4"}},
                      PlayedCase{"OpusInMp4", {"-c:a", "libopus", "-strict", "-2", "-f", "mp4"}},
                      PlayedCase{"FlacInOgg", {"-c:a", "flac", "-f", "ogg"}},
                      PlayedCase{"OggWithItsVideoStreamFirst",
                                 {"-f", "lavfi", "-i", "testsrc=size=64x64:rate=5:d=2", "-map", "1:v", "-map", "0:a", "-c:v",
                                  "libtheora", "-c:a", "libvorbis", "-f", "ogg"}}),
    [](const auto& info) { return std::string(info.param.name); });

// An ffmetadata file of the fields, the picture first: ffmpeg takes tags of any size from it,
// where its command line stops at 128 KB.
void WriteTags(const std::string& path, std::size_t pictureBytes)
{
    // A FLAC picture block (front cover, "image/png", no description) in base64; its picture
    // is no real PNG, as the probe never looks at it.
    std::string block = std::string("\0\0\0\3\0\0\0\11image/png\0\0\0\0", 21);
    block += std::string(16, '\0');
    for (int shift = 24; shift >= 0; shift -= 8)
        block += static_cast<char>(pictureBytes >> shift);
    for (std::size_t i = 0; i < pictureBytes; ++i)
        block += static_cast<char>(i * 2654435761U >> 11);
    static constexpr char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string base64;
    for (std::size_t i = 0; i < block.size(); i += 3) {
        const auto byte = [&](std::size_t at) { return at < block.size() ? static_cast<std::uint8_t>(block[at]) : 0U; };
        const std::uint32_t n = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        base64 += Digits[(n >> 18) & 63];
        base64 += Digits[(n >> 12) & 63];
        base64 += i + 1 < block.size() ? Digits[(n >> 6) & 63] : '=';
        base64 += i + 2 < block.size() ? Digits[n & 63] : '=';
    }
    std::string escaped;
    for (const char ch : base64) {
        if (ch == '=')
            escaped += '\\';
        escaped += ch;
    }
    std::ofstream out(path);
    out << ";FFMETADATA1\nMETADATA_BLOCK_PICTURE=" << escaped << "\ntitle=Pictured\nartist=Band\n";
}

class BigCovers : public ::testing::TestWithParam<const char*> {};

// A 3 MB picture (4 MB of base64), before the title: the song is listed with its title, and
// the picture's bytes are stepped over, not read.
TEST_P(BigCovers, AreSteppedOverAndTheSongListed)
{
    testing::TempDir dir;
    WriteTags(dir / "tags.txt", 3 * 1024 * 1024);
    std::vector<std::string> args = Tone(2);
    args.insert(args.end(), {"-i", dir / "tags.txt", "-map_metadata", "1", "-c:a", GetParam(), "-f", "ogg", dir / "song"});
    Ffmpeg(args);
    const Probed probed = Probe(dir, "song");
    ASSERT_EQ(probed.result.outcome, ProbeOutcome::Accepted);
    EXPECT_EQ(probed.result.title, "Pictured");
    EXPECT_EQ(probed.result.lengthSeconds, 2);
    EXPECT_LT(probed.bytesRead, 2U * 1024 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Ogg, BigCovers, ::testing::Values("libvorbis", "libopus"),
                         [](const auto& info) { return std::string(info.param).substr(3); });

// Ogg pages: where each begins, and its granule.
struct OggPage {
    std::size_t at;
    std::size_t size;
    std::uint64_t granule;
};

std::vector<OggPage> OggPages(const Bytes& file)
{
    std::vector<OggPage> pages;
    for (std::size_t at = 0; at + 27 <= file.size();) {
        std::size_t size = 27 + file[at + 26];
        for (std::size_t i = 0; i < file[at + 26]; ++i)
            size += file[at + 27 + i];
        std::uint64_t granule = 0;
        for (int i = 7; i >= 0; --i)
            granule = (granule << 8) | file[at + 6 + static_cast<std::size_t>(i)];
        pages.push_back({at, size, granule});
        at += size;
    }
    return pages;
}

struct SpoiledCase {
    const char* name;
    testing::Codec codec;
    void (*spoil)(Bytes& file);
};

void PrintTo(const SpoiledCase& c, std::ostream* os) { *os << c.name; }

class SpoiledSongs : public ::testing::TestWithParam<SpoiledCase> {};

TEST_P(SpoiledSongs, AreDamaged)
{
    const SpoiledCase& c = GetParam();
    testing::TempDir dir;
    const std::string path = dir / "song";
    testing::MakeSong({.codec = c.codec, .rate = 48000, .samples = 48000, .title = "Song"}, path);
    ASSERT_EQ(Probe(dir, "song").result.outcome, ProbeOutcome::Accepted) << "made whole";
    Bytes file = testing::FileBytes(path);
    c.spoil(file);
    testing::WriteBytes(path, file);
    EXPECT_EQ(Probe(dir, "song").result.outcome, ProbeOutcome::Damaged);
}

// A byte of the first page of sound changed: it fails its checksum.
void SpoilFirstSoundPage(Bytes& file)
{
    for (const OggPage& page : OggPages(file)) {
        if (page.granule != 0) {
            file[page.at + page.size - 1] ^= 0x40;
            return;
        }
    }
    FAIL() << "no page of sound";
}

// A byte of the comments changed: their page fails its checksum.
void SpoilCommentPage(Bytes& file)
{
    const std::vector<OggPage> pages = OggPages(file);
    ASSERT_GE(pages.size(), 2U);
    file[pages[1].at + pages[1].size / 2] ^= 0x01;
}

// The sample table's count set to 0.
void EmptySampleTable(Bytes& file)
{
    const auto found = std::search(file.begin(), file.end(), std::begin("stsz"), std::end("stsz") - 1);
    ASSERT_NE(found, file.end());
    std::fill_n(found + 12, 4, 0);
}

INSTANTIATE_TEST_SUITE_P(
    NothingPlays, SpoiledSongs,
    ::testing::Values(SpoiledCase{"VorbisWithABadFirstSoundPage", testing::Codec::Vorbis, SpoilFirstSoundPage},
                      SpoiledCase{"OpusWithABadFirstSoundPage", testing::Codec::Opus, SpoilFirstSoundPage},
                      SpoiledCase{"OpusWithBadComments", testing::Codec::Opus, SpoilCommentPage},
                      SpoiledCase{"AacWithoutSamples", testing::Codec::Aac, EmptySampleTable}),
    [](const auto& info) { return std::string(info.param.name); });

// Two Ogg songs one after the other, the second of over 4 MB: the first stream's last page is
// not near the end, where the second stream's pages are, so the probe gives up after reading
// the end, instead of reading megabytes back.
TEST(ChainedOgg, IsDamagedWithoutReadingTheSecondSong)
{
    testing::TempDir dir;
    testing::MakeSong({.codec = testing::Codec::Opus, .rate = 48000, .samples = 48000, .title = "First"}, dir / "first");
    std::vector<std::string> second = {"-f", "lavfi", "-i", "anoisesrc=d=34:c=white:r=44100", "-ac", "2", "-c:a", "flac", "-f", "ogg", dir / "second"};
    Ffmpeg(second);
    Bytes file = testing::FileBytes(dir / "first");
    const Bytes more = testing::FileBytes(dir / "second");
    ASSERT_GT(more.size(), 4U * 1024 * 1024);
    file.insert(file.end(), more.begin(), more.end());
    testing::WriteBytes(dir / "chained", file);
    const Probed probed = Probe(dir, "chained");
    EXPECT_EQ(probed.result.outcome, ProbeOutcome::Damaged);
    EXPECT_LT(probed.bytesRead, 256U * 1024);
}

}  // namespace
}  // namespace reduduz
