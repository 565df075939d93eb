/*
 * Checks the small helpers behind catalogue text and bits: zero-padded numbers, minutes:seconds,
 * testing one bit, and packing eight flags into a byte. It also checks reading the five-digit
 * number at the end of a list row, and the alphabetical genre list, whose rows end in their genre
 * index.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "catalogue/Formats.h"
#include "catalogue/Genres.h"

namespace reduduz {
namespace {

TEST(Formats, NumberTexts)
{
    struct Case {
        int n;
        const char* two;
        const char* five;
    };
    // A number wider than its field is written in full and never cut: 147 keeps three digits in
    // the two-digit form.
    for (const Case& c : {Case{0, "00", "00000"}, Case{7, "07", "00007"}, Case{9, "09", "00009"},
                          Case{10, "10", "00010"}, Case{147, "147", "00147"},
                          Case{12345, "12345", "12345"}, Case{99999, "99999", "99999"}}) {
        EXPECT_EQ(FormatTwoDigits(c.n), c.two) << c.n;
        EXPECT_EQ(FormatFiveDigits(c.n), c.five) << c.n;
    }
}

TEST(Formats, MinutesSecondsRoundsMinutesDown)
{
    struct Case {
        long s;
        const char* text;
    };
    // Minutes round toward minus infinity while the seconds stay in 0..59, so -61 is -2 minutes
    // plus 59 seconds, and -10 is -1:50.
    for (const Case& c : {Case{0, "0:00"}, Case{5, "0:05"}, Case{59, "0:59"}, Case{60, "1:00"},
                          Case{200, "3:20"}, Case{720, "12:00"}, Case{-10, "-1:50"},
                          Case{-60, "-1:00"}, Case{-61, "-2:59"}})
        EXPECT_EQ(FormatMinutesSeconds(c.s), c.text) << c.s;
}

TEST(Formats, BitTestAndBitPack)
{
    // Bits are numbered 1 to 8 from the lowest bit, so bit 8 is 0x80 and bit 0 reads false even in
    // 0xFF.
    EXPECT_FALSE(BitTest(0xFF, 0));
    EXPECT_TRUE(BitTest(0x01, 1));
    EXPECT_FALSE(BitTest(0x01, 2));
    EXPECT_TRUE(BitTest(0x80, 8));
    EXPECT_FALSE(BitTest(0x7F, 8));
    // The first flag is the highest bit. True first gives 128, and flags five, seven and eight
    // give 8 + 2 + 1 = 11.
    EXPECT_EQ(BitPack(true, false, false, false, false, false, false, false), 128);
    EXPECT_EQ(BitPack(false, false, false, false, true, false, true, true), 11);
    // The probe's bit-rate index: the upper four bits of the byte.
    const std::uint8_t b2 = 0x9A;
    // The upper bits of 0x9A are 1001, which land in the low four bits as 9.
    EXPECT_EQ(BitPack(false, false, false, false, BitTest(b2, 8), BitTest(b2, 7), BitTest(b2, 6),
                      BitTest(b2, 5)),
              9);
}

TEST(Formats, TrailingNumberReadsTheLastFiveDigits)
{
    EXPECT_EQ(TrailingNumber("Rock                          00017"), 17);
    EXPECT_EQ(TrailingNumber("x99999"), 99999);
    // Fewer than five characters, or five that are not digits, give 0.
    EXPECT_EQ(TrailingNumber("1234"), 0);
    EXPECT_EQ(TrailingNumber("abcde"), 0);
}

TEST(Genres, ListIsAlphabeticalAndMapsBackToTheIndex)
{
    const auto& list = GenreList();
    ASSERT_EQ(list.size(), 148U);
    // A genre row is its name padded to 30 characters, then its five-digit index.
    EXPECT_EQ(GenreListItem(17), std::string("Rock") + std::string(26, ' ') + "00017");
    EXPECT_EQ(list.front(), GenreListItem(123));  // "A Capella" comes first
    EXPECT_EQ(TrailingNumber(list.front()), 123);
    EXPECT_EQ(TrailingNumber(list.back()), 28);  // "Vocal" comes last
    EXPECT_EQ(GenreNames()[0], std::string("Blues"));
    EXPECT_EQ(GenreNames()[147], std::string("Synthpop"));
    // "Rock" sorts before "Rock + Roll": the padding space is below '+'.
    const auto pos = [&](int g) {
        return std::find(list.begin(), list.end(), GenreListItem(g)) - list.begin();
    };
    EXPECT_LT(pos(17), pos(78));
}

}  // namespace
}  // namespace reduduz
