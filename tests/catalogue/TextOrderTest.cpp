/*
 * Checks CompareIgnoringCase, the comparison of UTF-8 tag text that ignores case. The first test
 * builds every Windows-1252 capital and small pair, converts both through Windows1252ToUtf8 so
 * they reach the comparison as UTF-8, and requires them to compare equal. The second test runs a
 * table of fixed pairs, including malformed UTF-8 and raw Latin-1 bytes, in both argument orders.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Utf8.h"
#include "catalogue/Probe.h"
#include "catalogue/TextOrder.h"

namespace reduduz {
namespace {

// Reduces a comparison to -1, 0 or 1, since only its sign is specified; Sign(-7) is -1.
int Sign(int n) { return (n > 0) - (n < 0); }

// Tags are Windows-1252: each of its capitals must meet its small letter, whatever follows.
TEST(TextOrder, EveryWindows1252CapitalEqualsItsSmallLetter)
{
    // These four pairs lie outside the regular run below and are not 0x20 apart (0x9F and 0xFF
    // differ by 0x60), so they are listed by hand.
    std::vector<std::pair<unsigned char, unsigned char>> pairs{
        {0x8A, 0x9A} /* Š š */, {0x8C, 0x9C} /* Œ œ */, {0x8E, 0x9E} /* Ž ž */, {0x9F, 0xFF} /* Ÿ ÿ */};
    // In this run each small letter sits exactly 0x20 above its capital, so 0xC0 pairs with 0xE0
    // and 0xDE with 0xFE.
    for (unsigned c = 0xC0; c <= 0xDE; ++c) {
        if (c != 0xD7)  // the multiplication sign has no case
            pairs.emplace_back(static_cast<unsigned char>(c), static_cast<unsigned char>(c + 0x20));
    }
    for (const auto& [capital, small] : pairs) {
        // The ASCII neighbours are cased oppositely on the two sides, so equality also needs ASCII
        // folding, and the letter is tested mid-string rather than only at the end.
        const std::string upper = Windows1252ToUtf8(std::string{'x', static_cast<char>(capital), 'Y'});
        const std::string lower = Windows1252ToUtf8(std::string{'X', static_cast<char>(small), 'y'});
        EXPECT_EQ(CompareIgnoringCase(upper, lower), 0) << upper << " / " << lower;
        // With an extra letter the small form becomes a proper extension, which must sort after
        // the shorter text.
        EXPECT_LT(CompareIgnoringCase(upper, lower + "a"), 0) << upper;
    }
}

TEST(TextOrder, ComparesFoldedTexts)
{
    struct Case {
        const char* what;
        std::string a;
        std::string b;
        int order;  // sign of CompareIgnoringCase(a, b)
    };
    const std::vector<Case> cases{
        {"ASCII case", "ABBA", "abba", 0},
        {"ASCII order", "Abba", "beatles", -1},
        {"shorter first", "Abb", "abba", -1},
        {"accented capital and small", "\xC3\x84rzte", "\xC3\xA4rzte", 0},  // Ärzte ärzte
        {"accented letters by code point", "\xC3\xA4rzte", "\xC3\x89mile", -1},  // ärzte Émile
        {"capital folded before comparing", "\xC3\x89mile", "\xC3\xA9lan", 1},  // Émile élan
        {"after every ASCII letter", "Zappa", "\xC3\x89mile", -1},
        {"Y with diaeresis meets its small letter", "\xC5\xB8", "\xC3\xBF", 0},  // Ÿ ÿ
        {"Greek", "\xCE\xA9mega", "\xCF\x89MEGA", 0},  // Ωmega ωMEGA
        {"Cyrillic", "\xD0\x96", "\xD0\xB6", 0},  // Ж ж
        {"no case: multiplication and division signs", "\xC3\x97", "\xC3\xB7", -1},
        {"sharp s has no capital here", "\xC3\x9F", "ss", 1},
        {"three-byte characters as they are", "\xE2\x82\xAC", "\xE2\x82\xAC", 0},
        {"a lead byte without its second byte", "\xC3", "\xC3\x83", -1},
        {"Latin-1 file-name bytes as they are", "caf\xE9", "caf\xC9", 1},
        {"lead byte followed by ASCII", "\xC3" "A", "\xC3" "a", 0},
    };
    for (const Case& c : cases) {
        // Testing both argument orders makes the comparison antisymmetric: swapping the texts must
        // flip the sign and keep 0 at 0.
        EXPECT_EQ(Sign(CompareIgnoringCase(c.a, c.b)), c.order) << c.what;
        EXPECT_EQ(Sign(CompareIgnoringCase(c.b, c.a)), -c.order) << c.what;
    }
}

}  // namespace
}  // namespace reduduz
