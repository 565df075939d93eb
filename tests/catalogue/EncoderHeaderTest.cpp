// The encoder header's seek table: read from a real LAME VBR song, and turned into the share
// of the stream's bytes where a share of the playing time begins.
#include <gtest/gtest.h>

#include "VbrFixture.h"
#include "catalogue/EncoderHeader.h"

namespace reduduz {
namespace {

TEST(EncoderHeaderSeekTable, ReadFromALameVbrSong)
{
    for (const auto checkWords : {testing::CheckWords::Without, testing::CheckWords::With}) {
        const std::vector<std::uint8_t> song = testing::EncodeVbrSong(4.0, checkWords);
        const std::optional<EncoderHeader> header = ReadEncoderHeader(song);
        ASSERT_TRUE(header);
        ASSERT_TRUE(header->seekTable);
        const auto& table = *header->seekTable;
        EXPECT_EQ(table.front(), 0);
        EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
        EXPECT_GT(table.back(), 200);  // the last percent begins near the end
    }
    // Cut before the table ends, the frame gives the counts but no table.
    std::vector<std::uint8_t> cut = testing::EncodeVbrSong(4.0);
    cut.resize(4 + 32 + 8 + 4 + 4 + 50);
    const std::optional<EncoderHeader> header = ReadEncoderHeader(cut);
    ASSERT_TRUE(header);
    EXPECT_FALSE(header->seekTable);
    EXPECT_GT(header->frames, 0u);
}

TEST(EncoderHeaderSeekTable, ByteShareOfAPlayingTimeShare)
{
    // A song whose first half is small frames: a fifth of the bytes, then the rest.
    std::array<std::uint8_t, 100> table{};
    for (int i = 0; i < 100; ++i) {
        table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i < 50 ? i : 50 + (i - 50) * 4);
    }
    const struct {
        double time;
        double bytes;
    } cases[] = {
        {0.0, 0.0},
        {0.25, 25.0 / 256},
        {0.5, 50.0 / 256},
        {0.755, 152.0 / 256},  // between two entries, in proportion
        {0.995, (246.0 + 5.0) / 256},  // after the last entry, towards the end of the stream
        {1.0, 1.0},
        {-1.0, 0.0},  // outside the song: its ends
        {2.0, 1.0},
    };
    for (const auto& c : cases) {
        const std::optional<double> share = SeekTableByteShare(table, c.time);
        ASSERT_TRUE(share) << c.time;
        EXPECT_NEAR(*share, c.bytes, 1e-6) << c.time;
    }
    table[60] = 10;  // a table that runs backwards
    EXPECT_FALSE(SeekTableByteShare(table, 0.595));
}

}  // namespace
}  // namespace reduduz
