#include "catalogue/Scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/Probe.h"
#include "catalogue/TextOrder.h"

namespace reduduz {
namespace {

enum class EntryKind : std::uint8_t { Skip, File, Directory };

bool IsHidden(const char* name) noexcept { return name[0] == '.'; }

// What a directory entry is, at the price of a stat only where readdir did not say. A link to
// an ordinary file is a file; a dangling link is listed too (it fails to open and so lands among
// the damaged files); links to directories are not followed.
EntryKind KindOf(int directoryFd, const dirent& entry) noexcept
{
    struct stat status {};
    switch (entry.d_type) {
    case DT_REG:
        return EntryKind::File;
    case DT_DIR:
        return EntryKind::Directory;
    case DT_LNK:
        if (::fstatat(directoryFd, entry.d_name, &status, 0) != 0)
            return EntryKind::File;
        return S_ISREG(status.st_mode) ? EntryKind::File : EntryKind::Skip;
    case DT_UNKNOWN:
        if (::fstatat(directoryFd, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            return EntryKind::Skip;  // gone since the listing
        if (S_ISREG(status.st_mode))
            return EntryKind::File;
        if (S_ISDIR(status.st_mode))
            return EntryKind::Directory;
        if (S_ISLNK(status.st_mode)) {
            if (::fstatat(directoryFd, entry.d_name, &status, 0) != 0)
                return EntryKind::File;
            return S_ISREG(status.st_mode) ? EntryKind::File : EntryKind::Skip;
        }
        return EntryKind::Skip;
    default:
        return EntryKind::Skip;  // FIFOs, sockets, devices
    }
}

// One listing of one directory: its files and subdirectories, each in name order ignoring case
// (byte order between names that differ only in case). The names share one buffer, so a
// directory of thousands of files costs a handful of allocations, not one per file.
class DirectoryListing {
public:
    DirectoryListing() = default;
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;
    ~DirectoryListing() { Close(); }

    // False when the path cannot be opened as a directory.
    bool Open(const std::string& path)
    {
        Close();
        names_.clear();
        files_.clear();
        subdirectories_.clear();
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        directory_ = ::fdopendir(fd);
        if (directory_ == nullptr) {
            ::close(fd);
            return false;
        }
        while (const dirent* entry = ::readdir(directory_)) {
            if (IsHidden(entry->d_name))
                continue;
            const EntryKind kind = KindOf(::dirfd(directory_), *entry);
            if (kind == EntryKind::Skip)
                continue;
            const Name name{static_cast<std::uint32_t>(names_.size()),
                            static_cast<std::uint32_t>(std::strlen(entry->d_name))};
            names_.append(entry->d_name, name.size + 1);  // keeps the zero for openat
            (kind == EntryKind::File ? files_ : subdirectories_).push_back(name);
        }
        Sort(files_);
        Sort(subdirectories_);
        return true;
    }

    void Close() noexcept
    {
        if (directory_ != nullptr)
            ::closedir(directory_);
        directory_ = nullptr;
    }

    [[nodiscard]] int Fd() const noexcept { return ::dirfd(directory_); }
    [[nodiscard]] std::size_t FileCount() const noexcept { return files_.size(); }
    [[nodiscard]] const char* File(std::size_t i) const noexcept { return names_.data() + files_[i].offset; }
    [[nodiscard]] std::string_view FileName(std::size_t i) const noexcept { return View(files_[i]); }

    [[nodiscard]] std::vector<std::string> Subdirectories() const
    {
        std::vector<std::string> names;
        names.reserve(subdirectories_.size());
        for (const Name& name : subdirectories_)
            names.emplace_back(View(name));
        return names;
    }

private:
    struct Name {
        std::uint32_t offset;
        std::uint32_t size;
    };

    [[nodiscard]] std::string_view View(const Name& name) const noexcept
    {
        return {names_.data() + name.offset, name.size};
    }

    void Sort(std::vector<Name>& names) const
    {
        std::sort(names.begin(), names.end(), [this](const Name& a, const Name& b) {
            const std::string_view x = View(a);
            const std::string_view y = View(b);
            const int order = CompareIgnoringCase(x, y);
            return order != 0 ? order < 0 : x < y;
        });
    }

    DIR* directory_ = nullptr;
    std::string names_;
    std::vector<Name> files_;
    std::vector<Name> subdirectories_;
};

void JoinPath(std::string& out, std::string_view directory, std::string_view name)
{
    out.assign(directory);
    if (out.empty() || out.back() != '/')
        out.push_back('/');
    out.append(name);
}

// Probes the listed files of one directory. Keeps its buffers from one directory to the next.
class Scanner {
public:
    explicit Scanner(ScanTarget& target) : target_(target) {}

    // Lists and probes `directory`; false when it cannot be entered.
    bool ScanFiles(const std::string& directory)
    {
        if (!listing_.Open(directory))
            return false;
        for (std::size_t i = 0; i < listing_.FileCount(); ++i) {
            JoinPath(path_, directory, listing_.FileName(i));
            Record(ProbeFileAt(listing_.Fd(), listing_.File(i)));
        }
        return true;
    }

    // The subdirectories of the directory listed last; the listing is closed.
    std::vector<std::string> TakeSubdirectories()
    {
        listing_.Close();
        return listing_.Subdirectories();
    }

private:
    void Record(ProbeResult&& probed)
    {
        ProblemLists& problems = target_.problems;
        switch (probed.outcome) {
        case ProbeOutcome::Accepted:
            Accept(std::move(probed));
            break;
        case ProbeOutcome::Damaged:
            problems.damagedFiles.push_back(path_);
            break;
        case ProbeOutcome::Untagged:
            problems.untaggedFiles.push_back(path_);
            break;
        case ProbeOutcome::Id3v2:
            problems.id3v2Files.push_back(path_);
            break;
        case ProbeOutcome::ExtraData:
            problems.extraDataFiles.push_back(path_);
            break;
        case ProbeOutcome::NotAFile:
            break;
        }
    }

    void Accept(ProbeResult&& probed)
    {
        SongCatalogue& catalogue = target_.catalogue;
        if (catalogue.SongCount() >= MaxSongCount) {
            ++catalogue.overflowCount;
            return;
        }
        catalogue.songs.push_back(Song{std::move(probed.title), std::move(probed.artist),
                                       probed.genreCode, path_, 0, probed.lengthSeconds});
        if (target_.songAccepted)
            target_.songAccepted(catalogue.SongCount());
    }

    ScanTarget& target_;
    DirectoryListing listing_;
    std::string path_;
};

}  // namespace

std::string ScanningProgressText(int songCount)
{
    // The count is written with one leading space, where a minus sign would stand.
    return "                 scanning songs...please wait... ( " + std::to_string(songCount) + " )";
}

bool PathExists(const std::string& path) noexcept
{
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

void ScanDirectory(const std::string& directory, ScanTarget& target)
{
    Scanner scanner(target);
    scanner.ScanFiles(directory);
}

void WalkDirectoryTree(const std::string& root, ScanTarget& target)
{
    struct Level {
        std::string path;
        std::vector<std::string> subdirectories;
        std::size_t next = 0;
    };
    Scanner scanner(target);
    if (!scanner.ScanFiles(root))
        return;
    std::vector<Level> levels;
    levels.push_back(Level{root, scanner.TakeSubdirectories()});
    std::string child;
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.subdirectories.size()) {
            levels.pop_back();
            continue;
        }
        JoinPath(child, level.path, level.subdirectories[level.next++]);
        if (scanner.ScanFiles(child))
            levels.push_back(Level{child, scanner.TakeSubdirectories()});  // `level` dangles now
    }
}

void ScanDirectoryListEntry(const std::string& entry, ScanTarget& target)
{
    const std::string path = entry.size() > 4 ? entry.substr(4) : std::string();
    if (entry.compare(0, 3, "(S)") == 0)
        ScanDirectory(path, target);
    else
        WalkDirectoryTree(path, target);
}

void ScanDirectoryList(const DirectoryList& directories, ScanTarget& target)
{
    for (const std::string& entry : directories.entries)
        ScanDirectoryListEntry(entry, target);
}

}  // namespace reduduz
