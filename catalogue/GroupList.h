// The genre groups as sorted rows. A group is always chosen by its position in
// this list, never by its number, so the main screen and the control panel must
// read the very same rows.
#pragma once

#include <string>
#include <vector>

#include "settings/Settings.h"

namespace reduduz {

/// Group row of group k: the name padded with spaces to 50 characters, then FormatFiveDigits(k).
/// Characters are UTF-8 characters; a longer name is cut to 50, so every row has 55.
[[nodiscard]] std::string GroupRow(int groupNumber, const std::string& name);

class GroupList {
public:
    GroupList() = default;
    explicit GroupList(const GenreGroups& groups) { Build(groups); }

    /// Empties the list and inserts the rows of groups 1 .. GroupCount.
    void Build(const GenreGroups& groups);
    /// Inserts the row of a new group, keeping the order; returns the row's position.
    /// A removed group renumbers the groups after it: Build the list again instead.
    int Insert(int groupNumber, const std::string& name);

    [[nodiscard]] int Count() const noexcept { return static_cast<int>(rows_.size()); }
    /// Group number of the row at position p (0 .. Count() - 1); 0 (no group) for any other p.
    [[nodiscard]] int GroupAt(int p) const noexcept;
    /// First 30 characters of the row at position p, spaces removed at both ends; empty for a
    /// position without a row.
    [[nodiscard]] std::string GroupLabelText(int p) const;
    [[nodiscard]] const std::vector<std::string>& Rows() const noexcept { return rows_; }

private:
    std::vector<std::string> rows_;
};

}  // namespace reduduz
