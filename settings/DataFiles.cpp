#include "settings/DataFiles.h"

#include <sys/stat.h>

#include <algorithm>

#include "settings/AtomicFile.h"
#include "settings/ItemReader.h"

namespace reduduz {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
/// The data files hold a few kilobytes; anything far larger is not one of them.
constexpr std::size_t kDataFileLimit = 64 << 20;

void AppendCountLine(std::string& out, std::size_t count)
{
    out += ' ';
    out += std::to_string(count);
    out += ' ';
    out += kLineEnd;
}

/// The text of a file that FileExists accepts; nullopt when there is none or it cannot be read.
std::optional<std::string> ReadDataFile(const std::filesystem::path& file)
{
    std::string text;
    if (!FileExists(file) || ReadWholeFile(file, text, kDataFileLimit) != 0) {
        return std::nullopt;
    }
    return text;
}

/// A count item as the number of entries to look for.
std::size_t CountToRead(ItemReader& reader)
{
    return static_cast<std::size_t>(std::max<int>(0, reader.NumberItem().value_or(0)));
}

}  // namespace

std::string FormatDirectoryFile(const DirectoryList& directories)
{
    std::string out;
    AppendCountLine(out, directories.entries.size());
    for (const auto& entry : directories.entries) {
        // An entry is read back as a text item, which ends at a comma or a line end unless it is
        // quoted.
        const bool needsQuotes =
            entry.find_first_of(",\r\n") != std::string::npos && entry.find('"') == std::string::npos;
        if (needsQuotes) {
            out += '"';
            out += entry;
            out += '"';
        } else {
            out += entry;
        }
        out += kLineEnd;
    }
    return out;
}

std::string FormatGroupFile(const GenreGroups& groups)
{
    std::string out;
    const std::size_t count = std::min(groups.names.size(), groups.members.size());
    AppendCountLine(out, count);
    for (std::size_t k = 0; k < count; ++k) {
        out += groups.names[k];
        out += kLineEnd;
        out += groups.members[k];
        out += kLineEnd;
    }
    return out;
}

DirectoryList ParseDirectoryFile(std::string_view text)
{
    ItemReader reader(text);
    DirectoryList directories;
    const std::size_t count = CountToRead(reader);
    while (directories.entries.size() < count) {
        auto entry = reader.TextItem();
        if (!entry) {
            break;
        }
        directories.entries.push_back(std::move(*entry));
    }
    return directories;
}

GenreGroups ParseGroupFile(std::string_view text)
{
    ItemReader reader(text);
    GenreGroups groups;
    const std::size_t count = CountToRead(reader);
    while (groups.names.size() < count) {
        auto name = reader.WholeLine();
        if (!name) {
            break;
        }
        // A group whose membership line is missing keeps its name and has no genres.
        groups.names.push_back(std::move(*name));
        groups.members.push_back(reader.TextItem().value_or(std::string{}));
    }
    return groups;
}

void ReadDataFiles(DirectoryList& directories, GenreGroups& groups, const DataLocation& location)
{
    const auto dirsText = ReadDataFile(location.dirsFile);
    directories = dirsText ? ParseDirectoryFile(*dirsText) : DirectoryList{};
    const auto groupsText = ReadDataFile(location.groupsFile);
    groups = groupsText ? ParseGroupFile(*groupsText) : GenreGroups{};
}

std::optional<DataFileError> WriteDataFiles(const DirectoryList& directories, const GenreGroups& groups,
                                            const DataLocation& location)
{
    if (int error = WriteFileAtomically(location.dirsFile, FormatDirectoryFile(directories), FileAccess::AsBefore);
        error != 0) {
        return DataFileError{location.dirsFile, error};
    }
    if (int error = WriteFileAtomically(location.groupsFile, FormatGroupFile(groups), FileAccess::AsBefore);
        error != 0) {
        return DataFileError{location.groupsFile, error};
    }
    return std::nullopt;
}

bool FileExists(const std::filesystem::path& path) noexcept
{
    try {
        const std::string name = path.filename().string();
        if (name.empty() || name.front() == '.') {
            return false;
        }
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    } catch (...) {
        return false;
    }
}

}  // namespace reduduz
