// The panel's rules without a window: fading box numbers, the password keys, directory entries
// and group membership edits.
#include <gtest/gtest.h>

#include "panel/GroupEdits.h"
#include "panel/PanelRules.h"

namespace reduduz {
namespace {

TEST(FadingValue, ReadsWholeNumbersAndRefusesTheRest)
{
    struct Case {
        const char* text;
        std::optional<std::int16_t> value;
    };
    // Surrounding spaces and a single sign are allowed, and the range is that of int16. Comma
    // works as a decimal mark too. Fractions round half to even: 2.5 gives 2, 3.5 gives 4, and
    // 32767.5 gives 32768, which is out of range.
    const Case cases[] = {
        {"12", 12},           {" 7 ", 7},          {"-3", -3},          {"+4", 4},
        {"0", 0},             {"32767", 32767},    {"-32768", -32768},  {"32768", std::nullopt},
        {"-32769", std::nullopt}, {"99999999999999", std::nullopt}, {"", std::nullopt},
        {"   ", std::nullopt}, {"abc", std::nullopt}, {"1a", std::nullopt}, {"1 2", std::nullopt},
        {"-", std::nullopt},  {".", std::nullopt}, {"--1", std::nullopt},
        // fractions round to the nearest, halves to the even neighbour
        {"2.5", 2},           {"3.5", 4},          {"2.51", 3},         {"2,6", 3},
        {"-2.5", -2},         {".7", 1},           {"7.", 7},           {"32767.4", 32767},
        {"32767.5", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FadingValue(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(PasswordKeys, OnlyLowercaseLettersAndControlCharactersPass)
{
    // Every lowercase ASCII letter passes.
    for (char32_t c = 'a'; c <= 'z'; ++c) {
        EXPECT_TRUE(PasswordKeyPasses(c));
    }
    // Backspace, 0x16 and DEL pass as control characters.
    for (const char32_t c : {U'\b', U'\x16', U'\x7f'}) {
        EXPECT_TRUE(PasswordKeyPasses(c)) << static_cast<int>(c);
    }
    // The characters next to the a–z range ('`' and '{') fail, as do digits, capitals, space and
    // non-ASCII letters.
    for (const char32_t c : {U' ', U'0', U'9', U'A', U'Z', U'`', U'{', U'~', U'\u00e4', U'\u00df'}) {
        EXPECT_FALSE(PasswordKeyPasses(c)) << static_cast<int>(c);
    }
}

TEST(DirectoryEntries, KindSwitchKeepsThePath)
{
    // A new entry is marked "(S) ". WithDirectoryKind swaps only that marker and leaves an entry
    // unchanged if it already has the requested kind.
    EXPECT_EQ(DirectoryEntry("/music/rock"), "(S) /music/rock");
    EXPECT_EQ(WithDirectoryKind("(S) /music/rock", DirectoryKind::WithSubfolders), "(R) /music/rock");
    EXPECT_EQ(WithDirectoryKind("(R) /music/rock", DirectoryKind::Single), "(S) /music/rock");
    EXPECT_EQ(WithDirectoryKind("(R) /a", DirectoryKind::WithSubfolders), "(R) /a");
}

TEST(DirectoryEntries, RefusesOnlyPathsTheDirectoryFileCannotGiveBack)
{
    struct Case {
        const char* path;
        bool held;
    };
    // A quote, a comma or a line break is held on its own. A quote directly followed by a comma,
    // line feed or carriage return is refused in these cases.
    const Case cases[] = {
        {"/music", true},           {"/music/a,b", true},      {"/music/\"live\"", true},
        {"/music/line\nbreak", true}, {"/music/\"a\",b", false}, {"/music/\"a\"\nb", false},
        {"/music/\"a\"\rb", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DirectoryFileCanHold(c.path), c.held) << c.path;
    }
}

TEST(GroupEdits, NewGroupHasNoGenresAndRemovalRenumbers)
{
    GenreGroups groups;
    // AddGroup returns the new group's 1-based number.
    EXPECT_EQ(AddGroup(groups, "Rock"), 1);
    EXPECT_EQ(AddGroup(groups, "Jazz"), 2);
    EXPECT_EQ(AddGroup(groups, "Pop"), 3);
    EXPECT_EQ(groups.members[0], std::string(148, 'o'));
    SetGenreMember(groups, 3, 13, true);

    // After group 2 is removed, Pop becomes group 2 and keeps genre 13. Removing a group number
    // that does not exist changes nothing.
    RemoveGroup(groups, 2);
    ASSERT_EQ(groups.GroupCount(), 2);
    EXPECT_EQ(groups.names[1], "Pop");
    EXPECT_TRUE(IsGenreMember(groups, 2, 13));
    RemoveGroup(groups, 5);  // no such group
    EXPECT_EQ(groups.GroupCount(), 2);
}

TEST(GroupEdits, ShortMembershipStringIsLengthenedWhenAGenrePastItsEndIsSet)
{
    GenreGroups groups{{"Old"}, {"OoO"}};
    // A genre past the end of a short string reads as not a member.
    EXPECT_FALSE(IsGenreMember(groups, 1, 147));
    SetGenreMember(groups, 1, 147, true);
    EXPECT_EQ(groups.members[0].size(), 148U);
    EXPECT_EQ(groups.members[0].substr(0, 4), "OoOo");
    EXPECT_TRUE(IsGenreMember(groups, 1, 147));
    // Clearing genre 0 leaves the other characters of the original string as they were, so genre 2
    // stays set.
    SetGenreMember(groups, 1, 0, false);
    EXPECT_FALSE(IsGenreMember(groups, 1, 0));
    EXPECT_TRUE(IsGenreMember(groups, 1, 2));
}

}  // namespace
}  // namespace reduduz
