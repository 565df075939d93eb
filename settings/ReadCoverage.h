// Which lines of a data file its reader took as they were written. The readers of dirs.dat and
// groups.dat take items as far as the file goes and stop at its count; this is how the start
// finds out what they left behind (lines past the count, a line cut at a comma, a blank line
// taken as an entry), so that the user hears of it before a save writes the file anew.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace reduduz {

class ReadCoverage {
public:
    /// Lines end with CR LF, a lone LF or a lone CR, as the item reader has them.
    explicit ReadCoverage(std::string_view text);

    /// The reader took the bytes [begin, end) as one item. `asWritten`: the item holds what those
    /// bytes say. A line is taken whole when one item as written covers it and nothing else.
    void Took(std::size_t begin, std::size_t end, bool asWritten);

    /// The bytes [begin, end) without the line end that closes them and without leading spaces:
    /// what an item taken from them should hold.
    [[nodiscard]] std::string_view ItemText(std::size_t begin, std::size_t end) const noexcept;

    /// One note in words for every line that was not taken whole ("line 3 was not read: ...");
    /// blank lines that nothing took hold nothing and are not noted.
    [[nodiscard]] std::vector<std::string> Notes() const;

private:
    enum class LineState { Untouched, Whole, Partly };

    [[nodiscard]] std::size_t LineOf(std::size_t offset) const noexcept;
    [[nodiscard]] std::size_t LineEnd(std::size_t line) const noexcept;  ///< offset of its line end

    std::string_view text_;
    std::vector<std::size_t> starts_;  ///< the offset where each line begins
    std::vector<LineState> states_;
};

}  // namespace reduduz
