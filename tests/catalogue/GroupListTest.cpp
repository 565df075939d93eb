/*
 * Tests GroupList, the sorted list of genre-group rows. Each row is the group name, padded or cut
 * to fifty characters, then the five-digit group number. Rows are ordered by name, ignoring case
 * and placing accented letters with their base letters, then by number. GroupAt reads a group's
 * number back from the end of its row, and GroupLabelText gives the trimmed name for a position.
 * Insert places one new group, and Build remakes every row after a removal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Utf8.h"
#include "catalogue/GroupList.h"

namespace reduduz {
namespace {

// Group k is names[k - 1]. Each name gets a members string of 148 'o' characters, so members and
// names stay the same length.
GenreGroups GroupsNamed(const std::vector<std::string>& names)
{
    GenreGroups groups;
    groups.names = names;
    groups.members.assign(names.size(), std::string(148, 'o'));
    return groups;
}

std::vector<int> NumbersInOrder(const GroupList& list)
{
    std::vector<int> numbers;
    for (int p = 0; p < list.Count(); ++p)
        numbers.push_back(list.GroupAt(p));
    return numbers;
}

std::vector<std::string> LabelsInOrder(const GroupList& list)
{
    std::vector<std::string> labels;
    for (int p = 0; p < list.Count(); ++p)
        labels.push_back(list.GroupLabelText(p));
    return labels;
}

TEST(GroupRow, NamePaddedToFiftyCharactersThenNumber)
{
    struct Case {
        const char* what;
        int number;
        std::string name;
        std::string row;
    };
    // Sixty characters, so cutting to fifty drops all the digits.
    const std::string sixty = std::string(50, 'x') + "0123456789";
    // The last case is 49 ASCII characters and then two two-byte characters. The cut keeps one
    // whole character, fifty in all, and never half of the second.
    const Case cases[] = {
        {"plain name", 3, "Party", "Party" + std::string(45, ' ') + "00003"},
        {"trailing space kept", 1, "Jazz ", "Jazz" + std::string(46, ' ') + "00001"},
        {"leading space kept", 12, " Pop", " Pop" + std::string(46, ' ') + "00012"},
        {"empty name", 7, "", std::string(50, ' ') + "00007"},
        {"exactly fifty", 2, std::string(50, 'y'), std::string(50, 'y') + "00002"},
        {"longer name cut to fifty", 4, sixty, std::string(50, 'x') + "00004"},
        {"umlauts count as one character", 5, "M\xC3\xBCsli",
         "M\xC3\xBCsli" + std::string(45, ' ') + "00005"},
        {"cut never splits a character", 6, std::string(49, 'z') + "\xC3\xA4\xC3\xA4",
         std::string(49, 'z') + "\xC3\xA4" + "00006"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string row = GroupRow(c.number, c.name);
        EXPECT_EQ(row, c.row);
        // Every row is 55 characters, counted as UTF-8 characters rather than bytes: fifty for the
        // name and five for the number.
        EXPECT_EQ(CharacterCount(row), 55U);
    }
}

TEST(GroupList, OrdersByNameInTheNameOrderIgnoringCaseThenByNumber)
{
    struct Case {
        const char* what;
        std::vector<std::string> names;  // group k is names[k - 1]
        std::vector<int> numbers;        // GroupAt(0), GroupAt(1), ...
        std::vector<std::string> labels;
    };
    // A trailing space sorts like padding, so "Jazz" and "Jazz " tie and order by number. A
    // leading space puts " Pop" first. Labels are trimmed, and a hyphen makes no difference, as
    // the Hip-Hop case shows.
    const Case cases[] = {
        {"no groups", {}, {}, {}},
        {"case ignored", {"rock", "Party"}, {2, 1}, {"Party", "rock"}},
        {"equal names by number",
         {"Zed", "Oldies", "Abc", "Def", "Oldies"},
         {3, 4, 2, 5, 1},
         {"Abc", "Def", "Oldies", "Oldies", "Zed"}},
        {"equal names differing in case", {"OLDIES", "oldies"}, {1, 2}, {"OLDIES", "oldies"}},
        {"trailing space pads like the plain name", {"Jazz", "Jazz "}, {1, 2}, {"Jazz", "Jazz"}},
        {"trailing space pads like the plain name, reversed", {"Jazz ", "Jazz"}, {1, 2},
         {"Jazz", "Jazz"}},
        {"leading space sorts first, label trimmed", {"Pop", " Pop"}, {2, 1}, {"Pop", "Pop"}},
        {"a prefix sorts before the longer name", {"Rock Classics", "Rock"}, {2, 1},
         {"Rock", "Rock Classics"}},
        {"accented names with their base letters",
         {"\xC3\x96lsardinen", "Zebra", "\xC3\xB6" "de", "Oldies"}, {3, 4, 1, 2},
         {"\xC3\xB6" "de", "Oldies", "\xC3\x96lsardinen", "Zebra"}},  // öde, Oldies, Ölsardinen, Zebra
        {"equal but for case or a hyphen, by number", {"Hip-Hop", "HIPHOP", "hiphop"}, {1, 2, 3},
         {"Hip-Hop", "HIPHOP", "hiphop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GroupList list(GroupsNamed(c.names));
        EXPECT_EQ(list.Count(), static_cast<int>(c.names.size()));
        EXPECT_EQ(NumbersInOrder(list), c.numbers);
        EXPECT_EQ(LabelsInOrder(list), c.labels);
    }
}

TEST(GroupList, LongNamesKeepTheirNumberAndShowThirtyCharacters)
{
    // Two names that agree in their first 50 characters: the rows are cut alike and so
    // order by number, and GroupAt still reads the number from the row's end.
    const std::string common = "Best of the Seventies, Eighties and Nineties, Vol";
    ASSERT_EQ(common.size(), 49U);
    // Groups 2 and 3 agree in their first fifty characters (the 49 common ones plus "s"). Their
    // cut rows tie and sort by number, 2 before 3, both ahead of "zzz" (1).
    const GroupList list(GroupsNamed({"zzz", common + "s. 2 and more", common + "s. 1 and more"}));
    EXPECT_EQ(NumbersInOrder(list), (std::vector<int>{2, 3, 1}));
    // The label shows only the first 30 characters of the name.
    EXPECT_EQ(list.GroupLabelText(0), "Best of the Seventies, Eightie");
}

TEST(GroupList, InsertKeepsTheOrderOfAFullBuild)
{
    GenreGroups groups = GroupsNamed({"Oldies", "rock", "Party"});
    GroupList list(groups);
    struct Step {
        std::string name;
        int expectedPosition;
    };
    for (const Step& step : {Step{"Blues", 0}, Step{"Oldies", 2}, Step{"zz top", 5},
                             Step{"ROCK", 5}}) {
        SCOPED_TRACE(step.name);
        groups.names.push_back(step.name);
        groups.members.emplace_back(148, 'o');
        // The new group's number is GroupCount() after the push. Oldies (5) lands after Oldies (1)
        // at position 2, and ROCK (7) after rock (2) at position 5, ahead of zz top (6).
        EXPECT_EQ(list.Insert(groups.GroupCount(), step.name), step.expectedPosition);
        EXPECT_EQ(list.Rows(), GroupList(groups).Rows());
    }
    EXPECT_EQ(NumbersInOrder(list), (std::vector<int>{4, 1, 5, 3, 2, 7, 6}));
}

TEST(GroupList, RebuildAfterRemovalRenumbers)
{
    GenreGroups groups = GroupsNamed({"Alpha", "Beta", "Gamma"});
    GroupList list(groups);
    groups.names.erase(groups.names.begin() + 1);
    groups.members.erase(groups.members.begin() + 1);
    // Removing Beta shifts Gamma from number 3 to 2. Build remakes the rows, so the number in
    // Gamma's row changes with it.
    list.Build(groups);

    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Rows()[1], "Gamma" + std::string(45, ' ') + "00002");
    EXPECT_EQ(list.GroupAt(1), 2);
    EXPECT_EQ(list.GroupLabelText(1), "Gamma");
}

TEST(GroupList, PositionsWithoutARowGiveNoGroup)
{
    const GroupList list(GroupsNamed({"Party"}));
    // A negative position, or one past the end, gives group 0 and an empty label; an empty list
    // does the same for position 0.
    for (const int p : {-1, 1, 55}) {
        EXPECT_EQ(list.GroupAt(p), 0) << p;
        EXPECT_EQ(list.GroupLabelText(p), "") << p;
    }
    EXPECT_EQ(GroupList().GroupAt(0), 0);
}

}  // namespace
}  // namespace reduduz
