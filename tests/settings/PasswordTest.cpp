/*
 * Checks the password helpers on a Settings object: SetPassword stores a salted hash in
 * configPassstring, or clears it for a blank password, and PasswordMatches compares typed text
 * with whatever is stored, whether hash or plain text.
 */
#include "settings/Password.h"

#include <gtest/gtest.h>

namespace reduduz {
namespace {

TEST(Password, MatchesThroughTheHash)
{
    Settings settings;
    ASSERT_TRUE(SetPassword(settings, "secret"));
    EXPECT_TRUE(IsPasswordHash(settings.configPassstring));
    // The stored form must not contain the plain password anywhere.
    EXPECT_EQ(settings.configPassstring.find("secret"), std::string::npos);

    // Each pair is typed text and whether it should match "secret": only whitespace around it is
    // forgiven, while case and length must match.
    const std::pair<const char*, bool> attempts[] = {
        {"secret", true},
        {"  secret ", true},  // spaces around never count
        {"Secret", false},
        {"secre", false},
        {"secrets", false},
        {"", false},
    };
    for (const auto& [typed, matches] : attempts) {
        EXPECT_EQ(PasswordMatches(settings, typed), matches) << '"' << typed << '"';
    }
}

TEST(Password, TheSamePasswordHashesDifferentlyEachTime)
{
    Settings first;
    Settings second;
    ASSERT_TRUE(SetPassword(first, "abc"));
    ASSERT_TRUE(SetPassword(second, "abc"));
    // Two hashes of "abc" differ, so each carries its own random part, yet either one still
    // verifies.
    EXPECT_NE(first.configPassstring, second.configPassstring);
    EXPECT_TRUE(PasswordMatches(second, "abc"));
}

TEST(Password, AnEmptyPasswordMeansNoneIsSet)
{
    Settings settings;
    ASSERT_TRUE(SetPassword(settings, "abc"));
    // A password of only spaces trims to empty and clears the stored value. After that any blank
    // input matches and real text does not.
    ASSERT_TRUE(SetPassword(settings, "   "));
    EXPECT_EQ(settings.configPassstring, "");
    EXPECT_TRUE(PasswordMatches(settings, ""));
    EXPECT_TRUE(PasswordMatches(settings, "  "));
    EXPECT_FALSE(PasswordMatches(settings, "abc"));
}

TEST(Password, StoredValuesThatAreNotHashesCompareAsText)
{
    // Stored values are set directly, not through SetPassword, to cover settings that hold plain
    // text or a malformed hash.
    const struct {
        const char* stored;
        const char* typed;
        bool matches;
    } cases[] = {
        {"abc", "abc", true},
        {" abc ", "abc", true},
        {"abc", "abcd", false},
        {"abc", "", false},
        // Looks like a hash but is broken: nothing matches it.
        {"$argon2id$v=19$broken", "$argon2id$v=19$broken", false},
    };
    for (const auto& c : cases) {
        Settings settings;
        settings.configPassstring = c.stored;
        EXPECT_EQ(PasswordMatches(settings, c.typed), c.matches) << c.stored << " / " << c.typed;
    }
}

}  // namespace
}  // namespace reduduz
