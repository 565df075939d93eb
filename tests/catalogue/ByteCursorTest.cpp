// The bounds-checked cursor that every FLAC, Ogg and MP4 head is read through: a read that
// finds too few bytes fails without moving, and the failure sticks.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

#include "catalogue/ByteCursor.h"

namespace reduduz {
namespace {

constexpr std::array<std::uint8_t, 8> Bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

TEST(ByteCursor, ReadsNumbersOfBothByteOrders)
{
    ByteCursor big(Bytes);
    EXPECT_EQ(big.U8(), 0x01);
    EXPECT_EQ(big.U24BE(), 0x020304U);
    EXPECT_EQ(big.U32BE(), 0x05060708U);
    EXPECT_EQ(big.remaining(), 0U);
    EXPECT_FALSE(big.failed());

    ByteCursor little(Bytes);
    EXPECT_EQ(little.U16LE(), 0x0201);
    EXPECT_EQ(little.U16BE(), 0x0304);
    EXPECT_EQ(little.U32LE(), 0x08070605U);
    EXPECT_EQ(ByteCursor(Bytes).U64BE(), 0x0102030405060708ULL);
    EXPECT_EQ(ByteCursor(Bytes).U64LE(), 0x0807060504030201ULL);
}

struct ShortCase {
    const char* name;
    std::uint64_t skipFirst;  ///< moved past before the read
    std::uint64_t size;       ///< bytes the read asks for
};

void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }

class ByteCursorShortReads : public ::testing::TestWithParam<ShortCase> {};

// Whatever the size asked for, even one that wraps when added to the position, a read beyond
// the end fails, gives nothing and leaves the position.
TEST_P(ByteCursorShortReads, FailWithoutMoving)
{
    const ShortCase c = GetParam();
    for (int kind = 0; kind < 3; ++kind) {
        ByteCursor cursor(Bytes);
        ASSERT_TRUE(cursor.Skip(c.skipFirst));
        const std::size_t before = cursor.remaining();
        if (kind == 0)
            EXPECT_FALSE(cursor.Skip(c.size));
        else if (kind == 1)
            EXPECT_TRUE(cursor.Take(c.size).empty());
        else
            EXPECT_TRUE(cursor.Sub(c.size).failed());
        EXPECT_TRUE(cursor.failed());
        EXPECT_EQ(cursor.remaining(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ByteCursorShortReads,
    ::testing::Values(ShortCase{"OneTooMany", 0, 9}, ShortCase{"OneTooManyFromTheMiddle", 5, 4},
                      ShortCase{"AtTheEnd", 8, 1},
                      ShortCase{"NearTwoToThe64", 4, std::numeric_limits<std::uint64_t>::max() - 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ByteCursor, ANumberCutOffByTheEndReadsAsZero)
{
    ByteCursor cursor{std::span(Bytes).first(3)};
    EXPECT_EQ(cursor.U32BE(), 0U);
    EXPECT_TRUE(cursor.failed());
    EXPECT_EQ(cursor.remaining(), 3U);
}

TEST(ByteCursor, ASubCursorEndsWhereItsBytesEnd)
{
    ByteCursor cursor(Bytes);
    ByteCursor sub = cursor.Sub(3);
    EXPECT_EQ(cursor.remaining(), 5U);
    EXPECT_EQ(sub.U16BE(), 0x0102);
    EXPECT_EQ(sub.U16BE(), 0);
    EXPECT_TRUE(sub.failed());
    EXPECT_FALSE(cursor.failed());
    EXPECT_EQ(cursor.U8(), 0x04);
}

}  // namespace
}  // namespace reduduz
