// Changes to the genre groups as the group editor makes them, on the groups in memory.
#pragma once

#include <cstdint>
#include <string>

#include "settings/Settings.h"

namespace reduduz {

/// A new group's membership string: one "o" (not a member) per genre.
[[nodiscard]] std::string EmptyMembership();

/// Appends group GroupCount + 1 with the name as typed and no genres; returns its number.
int AddGroup(GenreGroups& groups, std::string name);

/// Removes group k; the groups after it move down by one number. Nothing for a k out of range.
void RemoveGroup(GenreGroups& groups, int k);

/// True when genre g (0 .. 147) belongs to group k: character g + 1 of its string is "O".
/// A position past the end of the string is not a member.
[[nodiscard]] bool IsGenreMember(const GenreGroups& groups, int k, int g) noexcept;

/// Makes genre g a member of group k or not. A string shorter than g + 1 characters (read from
/// an old groups.dat) is first lengthened with "o" to one character per genre.
void SetGenreMember(GenreGroups& groups, int k, int g, bool member);

/// What one edit did to the groups, so that the main screen can follow it.
struct GroupEdit {
    enum class Kind : std::uint8_t { Added, Removed, MembersChanged };
    Kind kind = Kind::MembersChanged;
    /// The group added or changed; for a removal its number before the removal.
    int group = 0;
};

}  // namespace reduduz
