// FLAC, Ogg and MP4 songs are never cut by either repair, even where an appended ID3v1 tag (or
// an ID3v2 tag before a FLAC stream) put them in one of the repairs' lists.
#include <gtest/gtest.h>

#include "SongFixtures.h"
#include "tagcheck/Repair.h"
#include "tests/tagcheck/RepairFixture.h"

namespace reduduz {
namespace {

using testing::Codec;

struct Case {
    const char* name;
    Codec codec;
    bool id3v2InFront;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class OtherFormatRepair : public ::testing::TestWithParam<Case> {};

TEST_P(OtherFormatRepair, LeavesTheFileByteForByte)
{
    const Case c = GetParam();
    testing::RepairDir dir;
    const std::string made = dir.path() / "made";
    testing::MakeSong({.codec = c.codec, .rate = 48000, .samples = 4800, .title = "Song"}, made);
    testing::Bytes whole = testing::FileBytes(made);
    if (c.id3v2InFront) {
        const testing::Bytes tag = testing::Id3v2({0, 0, 0, 20}, 20);
        whole.insert(whole.begin(), tag.begin(), tag.end());
    }
    const testing::Bytes id3v1 = testing::Id3v1();
    whole.insert(whole.end(), id3v1.begin(), id3v1.end());
    const std::string path = dir.Write("song.mp3", whole);

    for (const RepairKind kind : {RepairKind::Id3v2Tag, RepairKind::ExtraData}) {
        EXPECT_EQ(RepairFile(path, kind).status, RepairStatus::OtherFormat);
        EXPECT_EQ(testing::ReadBytes(path), whole);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, OtherFormatRepair,
                         ::testing::Values(Case{"Flac", Codec::Flac, false}, Case{"FlacBehindId3v2", Codec::Flac, true},
                                           Case{"Vorbis", Codec::Vorbis, false}, Case{"Opus", Codec::Opus, false},
                                           Case{"M4a", Codec::Aac, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reduduz
