/*
 * Records which lines of a data file a reader consumed as written. The constructor splits the text
 * into lines and keeps each start offset. The reader reports every consumed byte span through
 * Took, which marks the lines it covers Whole or Partly, and Notes then turns every line that is
 * not Whole into a sentence. The text is not owned and must outlive this object.
 */
#include "settings/ReadCoverage.h"

#include <algorithm>

namespace reduduz {

ReadCoverage::ReadCoverage(std::string_view text) : text_(text)
{
    // A final line end opens no empty last line: "a\n" has one line starting at 0, "a\n\nb" has
    // starts 0, 2 and 3, and empty text has none.
    for (std::size_t i = 0; i < text.size();) {
        starts_.push_back(i);
        while (i < text.size() && text[i] != '\r' && text[i] != '\n') {
            ++i;
        }
        if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        }
        if (i < text.size()) {
            ++i;
        }
    }
    states_.assign(starts_.size(), LineState::Untouched);
}

std::size_t ReadCoverage::LineOf(std::size_t offset) const noexcept
{
    return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin()) - 1;
}

std::size_t ReadCoverage::LineEnd(std::size_t line) const noexcept
{
    // This is the first CR or LF from the line's start, or the text's size on a last line without
    // one.
    return std::min(text_.find_first_of("\r\n", starts_[line]), text_.size());
}

void ReadCoverage::Took(std::size_t begin, std::size_t end, bool asWritten)
{
    if (end <= begin || begin >= text_.size()) {
        return;
    }
    const std::size_t first = LineOf(begin);
    const std::size_t last = LineOf(end - 1);
    const bool endsAtLineEnd = last + 1 < starts_.size() ? end == starts_[last + 1] : end == text_.size();
    const bool whole = asWritten && begin == starts_[first] && endsAtLineEnd;
    for (std::size_t line = first; line <= last; ++line) {
        // A line already taken once becomes Partly, so two items on one line, or one item that is
        // not as written, leave it noted; an item spanning lines marks every one of them.
        states_[line] = whole && states_[line] == LineState::Untouched ? LineState::Whole : LineState::Partly;
    }
}

std::string_view ReadCoverage::ItemText(std::size_t begin, std::size_t end) const noexcept
{
    std::string_view item = text_.substr(begin, end - begin);
    if (item.ends_with("\r\n")) {
        item.remove_suffix(2);
    } else if (item.ends_with('\n') || item.ends_with('\r')) {
        item.remove_suffix(1);
    }
    // Only one line end and the leading spaces go; trailing spaces stay in the item.
    item.remove_prefix(std::min(item.find_first_not_of(' '), item.size()));
    return item;
}

std::vector<std::string> ReadCoverage::Notes() const
{
    std::vector<std::string> notes;
    for (std::size_t line = 0; line < starts_.size(); ++line) {
        std::string_view content = text_.substr(starts_[line], LineEnd(line) - starts_[line]);
        content.remove_prefix(std::min(content.find_first_not_of(' '), content.size()));
        // On an all-space line the prefix removal already left content empty, and
        // find_last_not_of's npos plus one wraps to 0, so nothing more is removed.
        content.remove_suffix(content.size() - (content.find_last_not_of(' ') + 1));
        const std::string number = "line " + std::to_string(line + 1);
        switch (states_[line]) {
        case LineState::Whole:
            break;
        case LineState::Untouched:
            if (!content.empty()) {
                notes.push_back(number + " was not read: " + std::string(content));
            }
            break;
        case LineState::Partly:
            // A blank line that a reader took as an entry lands here.
            notes.push_back(content.empty() ? number + " is blank"
                                             : number + " was not read as written: " + std::string(content));
            break;
        }
    }
    return notes;
}

}  // namespace reduduz
