// The listing of one directory for the scan. Internal to the scan (Scan.cpp); one thread at a
// time. Each call that asks the storage is a StorageCall, noted with the thread's StorageWatch.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/Scan.h"
#include "catalogue/StorageWatch.h"
#include "catalogue/TextOrder.h"

namespace reduduz::scanning {

enum class EntryKind : std::uint8_t { Skip, File, Directory };

inline bool IsHidden(const char* name) noexcept { return name[0] == '.'; }

inline int OpenDirectory(const OpenDirectoryCall& open, const std::string& path)
{
    const StorageCall call;
    return open ? open(path) : ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

inline int StatAt(int directoryFd, const char* name, struct stat& status, int flags) noexcept
{
    const StorageCall call;
    return ::fstatat(directoryFd, name, &status, flags);
}

// What a directory entry is, at the price of a stat only where readdir did not say. A link to
// an ordinary file is a file; a dangling link is listed too (it fails to open and so lands among
// the damaged files); links to directories are not followed.
inline EntryKind KindOf(int directoryFd, const dirent& entry) noexcept
{
    struct stat status {};
    switch (entry.d_type) {
    case DT_REG:
        return EntryKind::File;
    case DT_DIR:
        return EntryKind::Directory;
    case DT_LNK:
        if (StatAt(directoryFd, entry.d_name, status, 0) != 0)
            return EntryKind::File;
        return S_ISREG(status.st_mode) ? EntryKind::File : EntryKind::Skip;
    case DT_UNKNOWN:
        if (StatAt(directoryFd, entry.d_name, status, AT_SYMLINK_NOFOLLOW) != 0)
            return EntryKind::Skip;  // gone since the listing
        if (S_ISREG(status.st_mode))
            return EntryKind::File;
        if (S_ISDIR(status.st_mode))
            return EntryKind::Directory;
        if (S_ISLNK(status.st_mode)) {
            if (StatAt(directoryFd, entry.d_name, status, 0) != 0)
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
    bool Open(const std::string& path, const OpenDirectoryCall& open)
    {
        Close();
        path_ = path;
        names_.clear();
        files_.clear();
        subdirectories_.clear();
        const int fd = OpenDirectory(open, path);
        if (fd < 0)
            return false;
        directory_ = ::fdopendir(fd);
        if (directory_ == nullptr) {
            ::close(fd);
            return false;
        }
        while (const dirent* entry = ReadEntry()) {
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
        if (directory_ != nullptr) {
            const StorageCall call;
            ::closedir(directory_);
        }
        directory_ = nullptr;
    }

    [[nodiscard]] const std::string& Path() const noexcept { return path_; }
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
    // The next entry; it asks the storage whenever the entries read at once are used up.
    const dirent* ReadEntry() noexcept
    {
        const StorageCall call;
        return ::readdir(directory_);
    }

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
    std::string path_;
    std::string names_;
    std::vector<Name> files_;
    std::vector<Name> subdirectories_;
};


}  // namespace reduduz::scanning
