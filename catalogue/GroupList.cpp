#include "catalogue/GroupList.h"

#include <algorithm>

#include "base/Utf8.h"
#include "catalogue/Formats.h"
#include "catalogue/NameOrder.h"

namespace reduduz {

namespace {

constexpr std::size_t NameWidth = 50;
constexpr std::size_t LabelWidth = 30;

std::string_view TrimSpaces(std::string_view text) noexcept
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Rows in the name order of their names (the padding left out), names equal but for case by
// group number: group names are typed by people, like the names of the song list.
bool RowLess(std::string_view a, std::string_view b)
{
    const auto name = [](std::string_view row) {
        const std::string_view part = row.substr(0, PrefixBytes(row, NameWidth));
        return part.substr(0, part.find_last_not_of(' ') + 1);
    };
    const int order = CompareNamesIgnoringCase(name(a), name(b));
    return order != 0 ? order < 0 : TrailingNumber(a) < TrailingNumber(b);
}

}  // namespace

std::string GroupRow(int groupNumber, const std::string& name)
{
    // A name longer than the name part (only a hand-edited groups.dat holds one) is cut, so
    // that every row keeps the same width and equal names still order by number.
    std::string row;
    row.reserve(NameWidth + 5);
    AppendPadded(row, name, NameWidth);
    row += FormatFiveDigits(groupNumber);
    return row;
}

void GroupList::Build(const GenreGroups& groups)
{
    rows_.clear();
    rows_.reserve(groups.names.size());
    for (int k = 1; k <= groups.GroupCount(); ++k)
        rows_.push_back(GroupRow(k, groups.names[static_cast<std::size_t>(k - 1)]));
    // Each row ends in its unique number, so one sort gives the order of inserting the rows one
    // by one into a sorted list.
    std::sort(rows_.begin(), rows_.end(), RowLess);
}

int GroupList::Insert(int groupNumber, const std::string& name)
{
    std::string row = GroupRow(groupNumber, name);
    const auto position = std::upper_bound(rows_.begin(), rows_.end(), row, RowLess) -
                          rows_.begin();
    rows_.insert(rows_.begin() + position, std::move(row));
    return static_cast<int>(position);
}

int GroupList::GroupAt(int p) const noexcept
{
    if (p < 0 || p >= Count())
        return 0;
    return TrailingNumber(rows_[static_cast<std::size_t>(p)]);
}

std::string GroupList::GroupLabelText(int p) const
{
    if (p < 0 || p >= Count())
        return {};
    const std::string_view row = rows_[static_cast<std::size_t>(p)];
    return std::string(TrimSpaces(row.substr(0, PrefixBytes(row, LabelWidth))));
}

}  // namespace reduduz
