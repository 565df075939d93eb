#include "settings/DataFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "base/AtomicFile.h"
#include "base/ErrorText.h"

namespace reduduz {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
/// The data files hold a few kilobytes; anything far larger is not one of them.

void AppendCountLine(std::string& out, std::size_t count)
{
    out += ' ';
    out += std::to_string(count);
    out += ' ';
    out += kLineEnd;
}

/// A text item ends at a comma or a line end and loses its leading spaces unless it is quoted;
/// one that begins with a quote is read as quoted.
bool NeedsQuotes(std::string_view text) noexcept
{
    return text.find_first_of(",\r\n") != std::string_view::npos || text.starts_with(' ') || text.starts_with('"');
}

void AppendTextItem(std::string& out, std::string_view text)
{
    if (NeedsQuotes(text)) {
        out += '"';
        out += text;
        out += '"';
    } else {
        out += text;
    }
    out += kLineEnd;
}

bool GroupFileCanHold(std::string_view name, std::string_view members) noexcept
{
    return name.find_first_of("\r\n") == std::string_view::npos && TextItemCanHold(members);
}

/// Reads a data file. Returns 0, ENOENT when there is none (or its name is hidden), or what
/// ReadWholeFile returned: kNotAPlainFile for a pipe, folder or device in its place, which is
/// kept at the next save rather than replaced unseen.
int ReadDataFile(const std::filesystem::path& file, std::string& text)
{
    const std::string name = file.filename().string();
    if (name.empty() || name.front() == '.') {
        return ENOENT;
    }
    const int error = ReadWholeFile(file, text, DataFileLimit);
    // A file where its folder should be: the folder is missing, so is the file.
    return error == ENOTDIR ? ENOENT : error;
}

std::string UnreadNote(int error)
{
    return error == kNotAPlainFile ? "it is not a plain file (a folder, a named pipe or a device), so it was not read"
                                   : "it could not be read (" + ErrorText(error) + ")";
}

/// What the start says of a damaged data file: that the save will keep it.
FileDamage DataFileDamage(const std::filesystem::path& file, std::vector<std::string> notes)
{
    return {file, std::move(notes),
            "Its old contents will be kept as " + KeptCopyPath(file).filename().string() + " when it is next saved."};
}

/// Reads one data file into its list (empty when the file is missing or cannot be read) and
/// adds it to `damage` when it was not read whole.
template <typename List>
void ReadOneDataFile(const std::filesystem::path& file, DataFileRead<List> (*read)(std::string_view), List& list,
                     std::vector<FileDamage>& damage)
{
    std::string text;
    const int error = ReadDataFile(file, text);
    if (error == ENOENT) {
        list = {};
        return;
    }
    DataFileRead<List> result = read(error == 0 ? std::string_view(text) : std::string_view());
    if (error != 0) {
        result.notes.push_back(UnreadNote(error));
    }
    list = std::move(result.list);
    if (!result.notes.empty()) {
        damage.push_back(DataFileDamage(file, std::move(result.notes)));
    }
}

/// Replaces the file by `contents`; when its reader would not read the old file whole, the old
/// file is first kept (moved there whole when it cannot be read at all) as KeptCopyPath says.
/// Returns 0 or the errno of the failing step.
template <typename Read>
int ReplaceDataFile(const std::filesystem::path& file, const std::string& contents, Read read)
{
    std::string old;
    const int readError = ReadDataFile(file, old);
    if (readError == 0 && !read(old).notes.empty()) {
        if (int error = WriteFileAtomically(KeptCopyPath(file), old, FileAccess::AsBefore, AtLink::WriteTarget); error != 0) {
            return error;
        }
    } else if (readError != 0 && readError != ENOENT && ::rename(file.c_str(), KeptCopyPath(file).c_str()) != 0) {
        return errno;
    }
    return WriteFileAtomically(file, contents, FileAccess::AsBefore, AtLink::WriteTarget);
}

}  // namespace

bool TextItemCanHold(std::string_view text) noexcept
{
    return !NeedsQuotes(text) || text.find('"') == std::string_view::npos;
}

std::filesystem::path BackupPath(const std::filesystem::path& file)
{
    std::filesystem::path backup = file;
    backup += ".bak";
    return backup;
}

std::filesystem::path KeptCopyPath(const std::filesystem::path& file)
{
    const std::filesystem::path first = BackupPath(file);
    struct stat info {};
    if (::lstat(first.c_str(), &info) != 0 && errno == ENOENT) {
        return first;
    }
    std::filesystem::path newer = first;
    newer += ".2";
    return newer;
}

std::string FormatDirectoryFile(const DirectoryList& directories)
{
    const auto& entries = directories.entries;
    std::string out;
    // An empty entry names no folder, and a blank line would read back as damage.
    const auto saved = [](const std::string& entry) { return !entry.empty() && TextItemCanHold(entry); };
    AppendCountLine(out, static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), saved)));
    for (const auto& entry : entries) {
        if (saved(entry)) {
            AppendTextItem(out, entry);
        }
    }
    return out;
}

std::string FormatGroupFile(const GenreGroups& groups)
{
    const std::size_t count = std::min(groups.names.size(), groups.members.size());
    std::size_t kept = 0;
    std::string lines;
    for (std::size_t k = 0; k < count; ++k) {
        if (GroupFileCanHold(groups.names[k], groups.members[k])) {
            lines += groups.names[k];
            lines += kLineEnd;
            AppendTextItem(lines, groups.members[k]);
            ++kept;
        }
    }
    std::string out;
    AppendCountLine(out, kept);
    return out + lines;
}

std::string LeftOutOfDataFilesText(const DirectoryList& directories, const GenreGroups& groups)
{
    std::string list;
    for (const auto& entry : directories.entries) {
        if (!TextItemCanHold(entry)) {
            list += "\nmusic directory: " + entry;
        }
    }
    const std::size_t count = std::min(groups.names.size(), groups.members.size());
    for (std::size_t k = 0; k < count; ++k) {
        if (!GroupFileCanHold(groups.names[k], groups.members[k])) {
            list += "\ngenre group: " + groups.names[k];
        }
    }
    if (list.empty()) {
        return {};
    }
    return "These were not saved, as dirs.dat and groups.dat cannot store them (a double quote together "
           "with a comma or a line break, or a group name of two lines). They stay until the program ends.\n" + list;
}

std::vector<FileDamage> ReadDataFiles(DirectoryList& directories, GenreGroups& groups, const DataLocation& location)
{
    std::vector<FileDamage> damage;
    ReadOneDataFile(location.dirsFile, ReadDirectoryText, directories, damage);
    ReadOneDataFile(location.groupsFile, ReadGroupText, groups, damage);
    return damage;
}

std::optional<DataFileError> WriteDataFiles(const DirectoryList& directories, const GenreGroups& groups,
                                            const DataLocation& location)
{
    if (int error = ReplaceDataFile(location.dirsFile, FormatDirectoryFile(directories), ReadDirectoryText);
        error != 0) {
        return DataFileError{location.dirsFile, error};
    }
    if (int error = ReplaceDataFile(location.groupsFile, FormatGroupFile(groups), ReadGroupText); error != 0) {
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
