/*
 * Stores each group's membership as a string of one character per genre, 'O' for a member and 'o'
 * for not, in `members`, which runs parallel to `names`; group k sits at index k - 1 in both.
 * Every lookup and change first checks k through IsGroup and does nothing, or returns false, for a
 * number that is not a group.
 */
#include "panel/GroupEdits.h"

#include <algorithm>

#include "catalogue/Genres.h"

namespace reduduz {

namespace {

bool IsGroup(const GenreGroups& groups, int k) noexcept
{
    // When the two vectors differ in length, every k counts as no group, so no function reads or
    // writes either vector through an index.
    return k >= 1 && k <= groups.GroupCount() &&
           groups.members.size() == groups.names.size();
}

}  // namespace

std::string EmptyMembership()
{
    return std::string(GenreCount, 'o');
}

int AddGroup(GenreGroups& groups, std::string name)
{
    groups.names.push_back(std::move(name));
    groups.members.push_back(EmptyMembership());
    return groups.GroupCount();
}

void RemoveGroup(GenreGroups& groups, int k)
{
    if (!IsGroup(groups, k)) {
        return;
    }
    const auto at = static_cast<std::ptrdiff_t>(k - 1);
    groups.names.erase(groups.names.begin() + at);
    groups.members.erase(groups.members.begin() + at);
}

bool IsGenreMember(const GenreGroups& groups, int k, int g) noexcept
{
    if (!IsGroup(groups, k) || g < 0) {
        return false;
    }
    const std::string& members = groups.members[static_cast<std::size_t>(k - 1)];
    // A string shorter than g reads as not a member.
    return static_cast<std::size_t>(g) < members.size() && members[static_cast<std::size_t>(g)] == 'O';
}

void SetGenreMember(GenreGroups& groups, int k, int g, bool member)
{
    if (!IsGroup(groups, k) || g < 0 || g >= GenreCount) {
        return;
    }
    std::string& members = groups.members[static_cast<std::size_t>(k - 1)];
    // A short string is padded with 'o' before the write; since g < GenreCount, it grows exactly
    // to GenreCount. Example: for a 100-character string and g = 120, the string is resized to
    // GenreCount, then position 120 is set.
    if (members.size() <= static_cast<std::size_t>(g)) {
        members.resize(std::max<std::size_t>(GenreCount, static_cast<std::size_t>(g) + 1), 'o');
    }
    members[static_cast<std::size_t>(g)] = member ? 'O' : 'o';
}

}  // namespace reduduz
