// Reading dirs.dat and groups.dat, and noting what of them was not read.
#include <algorithm>

#include "settings/DataFiles.h"
#include "settings/ItemReader.h"
#include "settings/ReadCoverage.h"

namespace reduduz {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

std::string_view WithoutByteOrderMark(std::string_view text) noexcept
{
    if (text.starts_with(kUtf8Mark)) {
        text.remove_prefix(kUtf8Mark.size());
    }
    return text;
}

/// Reads the count item; counts it as written when its line holds that number and nothing else.
std::size_t ReadCount(ItemReader& reader, ReadCoverage& coverage)
{
    const std::size_t begin = reader.Position();
    const auto count = reader.NumberItem();
    if (!count) {
        return 0;
    }
    std::string_view written = coverage.ItemText(begin, reader.Position());
    written.remove_suffix(written.size() - std::min(written.find_last_not_of(' ') + 1, written.size()));
    coverage.Took(begin, reader.Position(), written == std::to_string(*count));
    return static_cast<std::size_t>(std::max<int>(0, *count));
}

enum class BlankItem { AsWritten, Damage };

/// A text item, noted in the coverage: as written when its bytes are the text, bare or quoted.
std::optional<std::string> ReadTextItem(ItemReader& reader, ReadCoverage& coverage, BlankItem blank)
{
    const std::size_t begin = reader.Position();
    auto item = reader.TextItem();
    if (item) {
        const std::string_view written = coverage.ItemText(begin, reader.Position());
        const bool blankOk = !item->empty() || blank == BlankItem::AsWritten;
        coverage.Took(begin, reader.Position(), blankOk && (written == *item || written == '"' + *item + '"'));
    }
    return item;
}

std::string FewerThanCounted(std::size_t read, std::size_t count, const char* what)
{
    return "the file ends after " + std::to_string(read) + " of the " + std::to_string(count) + " " + what +
           " that its first line counts";
}

}  // namespace

DirectoryFileRead ReadDirectoryText(std::string_view text)
{
    text = WithoutByteOrderMark(text);
    ItemReader reader(text);
    ReadCoverage coverage(text);
    DirectoryFileRead read;
    auto& entries = read.list.entries;
    const std::size_t count = ReadCount(reader, coverage);
    while (entries.size() < count) {
        // A blank line taken as an entry names no directory and pushes the last one out.
        auto entry = ReadTextItem(reader, coverage, BlankItem::Damage);
        if (!entry) {
            break;
        }
        entries.push_back(std::move(*entry));
    }
    read.notes = coverage.Notes();
    if (entries.size() < count) {
        read.notes.push_back(FewerThanCounted(entries.size(), count, "entries"));
    }
    return read;
}

GroupFileRead ReadGroupText(std::string_view text)
{
    text = WithoutByteOrderMark(text);
    ItemReader reader(text);
    ReadCoverage coverage(text);
    GroupFileRead read;
    auto& groups = read.list;
    const std::size_t count = ReadCount(reader, coverage);
    std::size_t complete = 0;
    while (groups.names.size() < count) {
        const std::size_t begin = reader.Position();
        auto name = reader.WholeLine();
        if (!name) {
            break;
        }
        coverage.Took(begin, reader.Position(), true);
        // A group whose membership line is missing keeps its name and has no genres.
        auto members = ReadTextItem(reader, coverage, BlankItem::AsWritten);
        complete += members.has_value();
        groups.names.push_back(std::move(*name));
        groups.members.push_back(std::move(members).value_or(std::string{}));
    }
    read.notes = coverage.Notes();
    if (complete < count) {
        read.notes.push_back(FewerThanCounted(complete, count, "groups"));
    }
    return read;
}

DirectoryList ParseDirectoryFile(std::string_view text) { return ReadDirectoryText(text).list; }

GenreGroups ParseGroupFile(std::string_view text) { return ReadGroupText(text).list; }

}  // namespace reduduz
