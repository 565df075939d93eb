#include "catalogue/Scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/Probe.h"
#include "catalogue/ProbePool.h"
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
        path_ = path;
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

// The path of a directory list entry: from its fifth character on.
std::string EntryPath(const std::string& entry)
{
    return entry.size() > 4 ? entry.substr(4) : std::string();
}

void JoinPath(std::string& out, std::string_view directory, std::string_view name)
{
    out.assign(directory);
    if (out.empty() || out.back() != '/')
        out.push_back('/');
    out.append(name);
}

// Lists directories in walk order and hands their files to the probe pool, recording the results
// in the same order. A directory stays open until the result of its last file is recorded, since
// the helpers open its files relative to it.
class Scanner {
public:
    // With its own choice of helpers the scan starts them only when the files come from the
    // storage; a count that is given is started as files wait, warm cache or not.
    Scanner(ScanTarget& target, int helperThreads)
        : target_(target),
          pool_(helperThreads, target.probeOptions,
                target.probeThreads ? HelperStart::WhenFilesWait : HelperStart::WhenStorageWaits)
    {
    }

    // Lists `directory` and hands its files to the pool; false when it cannot be entered. With
    // `subdirectories`, that gets the names of its subdirectories.
    bool ScanFiles(const std::string& directory, std::vector<std::string>* subdirectories)
    {
        std::unique_ptr<DirectoryListing> listing = SpareListing();
        if (!listing->Open(directory)) {
            Recycle(std::move(listing));
            return false;
        }
        if (subdirectories != nullptr)
            *subdirectories = listing->Subdirectories();
        if (listing->FileCount() == 0) {
            Recycle(std::move(listing));
            return true;
        }
        const DirectoryListing& files = *listing;
        probing_.push_back(std::move(listing));
        for (std::size_t i = 0; i < files.FileCount(); ++i) {
            while (pool_.Full())
                RecordOldest();
            pool_.Submit(files.Fd(), files.File(i));
        }
        return true;
    }

    // Records every file handed in so far.
    void Finish()
    {
        while (!pool_.Empty())
            RecordOldest();
    }

private:
    std::unique_ptr<DirectoryListing> SpareListing()
    {
        if (spare_.empty())
            return std::make_unique<DirectoryListing>();
        std::unique_ptr<DirectoryListing> listing = std::move(spare_.back());
        spare_.pop_back();
        return listing;
    }

    void RecordOldest()
    {
        ProbeResult probed = pool_.TakeOldest();
        DirectoryListing& listing = *probing_.front();
        JoinPath(path_, listing.Path(), listing.FileName(recorded_));
        Record(std::move(probed));
        if (++recorded_ == listing.FileCount()) {
            recorded_ = 0;
            Recycle(std::move(probing_.front()));
            probing_.pop_front();
        }
    }

    // Closes the listing and keeps it for its buffers, unless enough are kept already: a run of
    // small directories can have many listings open at once.
    void Recycle(std::unique_ptr<DirectoryListing> listing)
    {
        constexpr std::size_t kSpares = 4;
        listing->Close();
        if (spare_.size() < kSpares)
            spare_.push_back(std::move(listing));
    }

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
    // Directories with files in the pool, in walk order; the first holds the oldest file, of
    // which `recorded_` files are recorded.
    std::deque<std::unique_ptr<DirectoryListing>> probing_;
    std::size_t recorded_ = 0;
    std::vector<std::unique_ptr<DirectoryListing>> spare_;  // closed, see Recycle
    std::string path_;
    ProbePool pool_;  // last: its helpers stop before the listings they read go
};

// How many helpers probe files below `path`. On a cold cache each probe waits on the storage, so
// the more requests are on the way at once, the better the storage can order and overlap them:
// a local disk gains up to a few dozen; a network share answers each one late, so there more are
// worth sending. The threads only wait, so their number is not bound to the processors.
int ChosenProbeThreads(const std::string& path) noexcept
{
    constexpr int kLocal = 32;
    constexpr int kNetwork = 64;
    struct statfs status {};
    if (::statfs(path.c_str(), &status) != 0)
        return kLocal;
    switch (static_cast<unsigned long>(status.f_type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x65735546UL:  // FUSE (sshfs and the like)
    case 0x01021997UL:  // 9P
    case 0x00C36400UL:  // Ceph
        return kNetwork;
    default:
        return kLocal;
    }
}

int ProbeThreadsFor(const ScanTarget& target, const std::string& path) noexcept
{
    return target.probeThreads ? std::max(*target.probeThreads, 0) : ChosenProbeThreads(path);
}

void Walk(Scanner& scanner, const std::string& root)
{
    struct Level {
        std::string path;
        std::vector<std::string> subdirectories;
        std::size_t next = 0;
    };
    std::vector<std::string> subdirectories;
    if (!scanner.ScanFiles(root, &subdirectories))
        return;
    std::vector<Level> levels;
    levels.push_back(Level{root, std::move(subdirectories)});
    std::string child;
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.subdirectories.size()) {
            levels.pop_back();
            continue;
        }
        JoinPath(child, level.path, level.subdirectories[level.next++]);
        if (scanner.ScanFiles(child, &subdirectories))
            levels.push_back(Level{child, std::move(subdirectories)});  // `level` dangles now
    }
}

void ScanEntry(Scanner& scanner, const std::string& entry)
{
    const std::string path = EntryPath(entry);
    if (entry.compare(0, 3, "(S)") == 0)
        scanner.ScanFiles(path, nullptr);
    else
        Walk(scanner, path);
}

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
    Scanner scanner(target, ProbeThreadsFor(target, directory));
    scanner.ScanFiles(directory, nullptr);
    scanner.Finish();
}

void WalkDirectoryTree(const std::string& root, ScanTarget& target)
{
    Scanner scanner(target, ProbeThreadsFor(target, root));
    Walk(scanner, root);
    scanner.Finish();
}

void ScanDirectoryListEntry(const std::string& entry, ScanTarget& target)
{
    Scanner scanner(target, ProbeThreadsFor(target, EntryPath(entry)));
    ScanEntry(scanner, entry);
    scanner.Finish();
}

void ScanDirectoryList(const DirectoryList& directories, ScanTarget& target)
{
    // One pool for the whole list, as large as the slowest storage on it asks for.
    int threads = 0;
    for (const std::string& entry : directories.entries)
        threads = std::max(threads, ProbeThreadsFor(target, EntryPath(entry)));
    Scanner scanner(target, threads);
    for (const std::string& entry : directories.entries)
        ScanEntry(scanner, entry);
    scanner.Finish();
}

}  // namespace reduduz
