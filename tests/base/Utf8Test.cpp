/*
 * Checks the conversions to UTF-8. Bytes that already form valid UTF-8 are kept as they are, and
 * every other byte is read on its own as a Windows-1252 character. UTF-16LE input becomes UTF-8,
 * with surrogate pairs joined.
 */
#include "base/Utf8.h"

#include <gtest/gtest.h>

namespace reduduz {
namespace {

// Sequences that are cut short, overlong or surrogates are not UTF-8, so each of their bytes
// becomes a character of its own.
TEST(Utf8OrWindows1252, KeepsUtf8AndReadsEveryOtherByteAsWindows1252)
{
    const struct {
        const char* what;
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"plain ASCII", "/music/a b.mp3", "/music/a b.mp3"},
        {"UTF-8 kept", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"four-byte UTF-8 kept", "\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"},
        {"Latin-1 letter", "caf\xE9", "caf\xC3\xA9"},
        {"Windows-1252 euro and dash", "\x80 \x96", "\xE2\x82\xAC \xE2\x80\x93"},
        {"undefined byte keeps its Latin-1 value", "\x81", "\xC2\x81"},
        {"sequence cut short", "b\xE2\x82", "b\xC3\xA2\xE2\x80\x9A"},
        {"overlong slash", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"UTF-8 and stray byte together", "\xC3\xA9\xE9", "\xC3\xA9\xC3\xA9"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8OrWindows1252(c.bytes), c.shown) << c.what;
    }
}

TEST(Utf8Decoding, Windows1252AndUtf16BecomeUtf8)
{
    EXPECT_EQ(Windows1252ToUtf8("\x80\x8A\x9F\xE4"), "\xE2\x82\xAC\xC5\xA0\xC5\xB8\xC3\xA4");
    // The length is passed so that the zero bytes stay in the string; each unit is two bytes, low
    // byte first.
    EXPECT_EQ(Utf16LeToUtf8(std::string("A\0\xE4\0\xAC\x20", 6)), "A\xC3\xA4\xE2\x82\xAC");
    EXPECT_EQ(Utf16LeToUtf8(std::string("\x3C\xD8\xB5\xDF", 4)), "\xF0\x9F\x8E\xB5");  // a pair
    // A lone surrogate becomes one replacement character, and decoding goes on with the next unit.
    EXPECT_EQ(Utf16LeToUtf8(std::string("\x00\xD8x\0", 4)), "\xEF\xBF\xBDx");         // lone surrogate
}

}  // namespace
}  // namespace reduduz
