// A real song behind an ID3v2 tag (v2.3, or v2.4 with a footer) or junk: after the repair the
// file is the song byte for byte, ID3v1 tag and all, the scan accepts it and it decodes to exactly
// the samples that were encoded.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "audio/Mp3Decoder.h"
#include "catalogue/Probe.h"
#include "tagcheck/Repair.h"
#include "tests/tagcheck/RepairFixture.h"
#include "Mp3Fixtures.h"

namespace reduduz {
namespace {

using testing::Bytes;
using testing::Id3v1;
using testing::Id3v2;
using testing::Id3v24WithFooter;
using testing::Join;
using testing::Pattern;
using testing::ReadBytes;
using testing::RepairDir;

ProbeOutcome Probe(const std::filesystem::path& path)
{
    const int directory = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const ProbeOutcome outcome = ProbeFileAt(directory, path.filename().c_str(), ProbeOptions{}).outcome;
    ::close(directory);
    return outcome;
}

std::int64_t DecodedFrames(const std::string& path)
{
    audio::Mp3Decoder decoder(path);
    std::vector<float> buffer(2 * 4096);
    std::int64_t frames = 0;
    while (const std::size_t got = decoder.read(buffer)) {
        frames += static_cast<std::int64_t>(got);
    }
    EXPECT_EQ(frames, decoder.lengthFrames());
    return frames;
}

struct Damage {
    const char* what;
    RepairKind kind;
    ProbeOutcome before;
    Bytes front;
};

void PrintTo(const Damage& c, std::ostream* os) { *os << c.what; }

class RepairedSong : public ::testing::TestWithParam<Damage> {};

TEST_P(RepairedSong, IsAcceptedByTheScanAndPlaysToItsExactLength)
{
    constexpr std::int64_t kFrames = 3 * 44'100 + 123;
    const Bytes song = Join({testing::encodeTone({.frames = kFrames}), Id3v1()});
    RepairDir dir;
    const std::string path = dir.Write("song.mp3", Join({GetParam().front, song}));
    ASSERT_EQ(Probe(path), GetParam().before);

    ASSERT_EQ(RepairFile(path, GetParam().kind).status, RepairStatus::Repaired);

    EXPECT_EQ(ReadBytes(path), song);
    EXPECT_EQ(Probe(path), ProbeOutcome::Accepted);
    EXPECT_EQ(DecodedFrames(path), kFrames);
}

INSTANTIATE_TEST_SUITE_P(
    Damages, RepairedSong,
    ::testing::Values(Damage{"Id3v2", RepairKind::Id3v2Tag, ProbeOutcome::Id3v2, Id3v2({0, 0, 8, 0}, 1'024)},
                      // The footer behind a v2.4 tag goes with it: left in front, it is extra data.
                      Damage{"Id3v24WithFooter", RepairKind::Id3v2Tag, ProbeOutcome::Id3v2, Id3v24WithFooter()},
                      Damage{"Junk", RepairKind::ExtraData, ProbeOutcome::ExtraData, Pattern(417, 21, true)}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace reduduz
