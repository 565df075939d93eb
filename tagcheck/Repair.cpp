#include "tagcheck/Repair.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>
#include <variant>

#include "audio/MpegFrame.h"
#include "base/FileIo.h"
#include "catalogue/Id3v2Text.h"
#include "catalogue/SongFormat.h"
#include "tagcheck/TailCopy.h"

namespace reduduz {

namespace {

/// The file and its directory, open for one repair and closed on every way out.
class RepairTarget {
public:
    RepairTarget() = default;
    RepairTarget(const RepairTarget&) = delete;
    RepairTarget& operator=(const RepairTarget&) = delete;

    /// Opens the file behind `path` (where a symbolic link points) and its directory. Returns 0
    /// or an errno; a file that may not be written is refused here, before anything is read.
    int Open(const std::string& path)
    {
        namespace fs = std::filesystem;
        std::error_code error;
        fs::path target(path);
        if (fs::is_symlink(fs::symlink_status(target, error))) {
            target = fs::weakly_canonical(target, error);
            if (error) {
                return error.value();
            }
        }
        const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
        file.name = target.filename().string();
        directory_ = FileDescriptor(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        file.directoryFd = directory_.Get();
        if (file.directoryFd < 0) {
            return errno;
        }
        // O_NONBLOCK: a FIFO put in the file's place must not stall the window thread.
        song_ = FileDescriptor(::openat(file.directoryFd, file.name.c_str(),
                                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        file.fd = song_.Get();
        if (file.fd < 0) {
            return errno;
        }
        if (::fstat(file.fd, &file.status) != 0) {
            return errno;
        }
        if (!S_ISREG(file.status.st_mode)) {
            return EINVAL;
        }
        // The rename needs only the directory; a file its owner made read-only stays as it is,
        // also for root, whom the access check below lets write anything.
        if ((file.status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            return EACCES;
        }
        if (::faccessat(file.directoryFd, file.name.c_str(), W_OK, AT_EACCESS) != 0) {
            return errno;
        }
        return 0;
    }

    [[nodiscard]] std::uint64_t Length() const noexcept
    {
        return static_cast<std::uint64_t>(file.status.st_size);
    }

    /// Reads up to bytes.size() bytes at offset; returns how many, or -1 with errno.
    ssize_t ReadAt(std::span<std::uint8_t> bytes, std::uint64_t offset) const noexcept
    {
        return ReadFullyAt(file.fd, bytes.data(), bytes.size(), offset);
    }

    OpenedFile file;

private:
    FileDescriptor directory_;
    FileDescriptor song_;  // closed before its directory
};

FileRepair Failed(const std::string& path, int error)
{
    return {path, RepairStatus::Failed, error};
}

/// The tag repair's cut, or why the file is left as it is.
std::variant<std::uint64_t, RepairStatus> TagRepairStart(const RepairTarget& target, int& error)
{
    std::array<std::uint8_t, HeadSize> head{};
    const ssize_t got = target.ReadAt(head, 0);
    if (got < 0) {
        error = errno;
        return RepairStatus::Failed;
    }
    if (got < 3 || std::memcmp(head.data(), "ID3", 3) != 0) {
        return RepairStatus::NotId3v2;
    }
    if (got < static_cast<ssize_t>(HeadSize)) {
        return RepairStatus::TagPastEnd;
    }
    // A header that no ID3v2 tag has gives no trustworthy length: a guessed cut could take audio
    // or leave part of the tag, so the file stays as it is.
    const std::optional<std::uint64_t> start = Id3v2TagLength(head);
    if (!start) {
        return RepairStatus::BadId3v2Header;
    }
    // What stays must hold at least the ID3v1 tag, or the cut would take it too.
    if (*start + TagSize > target.Length()) {
        return RepairStatus::TagPastEnd;
    }
    return *start;
}

/// The data repair's cut, or why the file is left as it is.
std::variant<std::uint64_t, RepairStatus> DataRepairStart(const RepairTarget& target, int& error)
{
    const std::uint64_t length = target.Length();
    if (length < MinimumProbedLength) {
        return RepairStatus::NoExtraData;
    }
    std::array<std::uint8_t, TagSize> tag{};
    std::vector<std::uint8_t> start(std::min<std::uint64_t>(length, FrameReadSize));
    if (target.ReadAt(tag, length - TagSize) != static_cast<ssize_t>(TagSize) ||
        target.ReadAt(start, 0) != static_cast<ssize_t>(start.size())) {
        error = errno != 0 ? errno : ESTALE;
        return RepairStatus::Failed;
    }
    const std::span<const std::uint8_t, HeadSize> head(start.data(), HeadSize);
    if (ProbeBytes(length, tag, head).outcome != ProbeOutcome::ExtraData) {
        return RepairStatus::NoExtraData;
    }
    if (const auto cut = FindFrameStart(start, length, tag)) {
        return *cut;
    }
    return RepairStatus::NoFrameFound;
}

/// A song of a format besides MP3: the cuts of both repairs would destroy it, even where an
/// appended ID3v1 tag put it in a list of theirs.
bool IsOtherFormat(const RepairTarget& target)
{
    std::array<std::uint8_t, SongFormatHeadSize> head{};
    const ssize_t got = target.ReadAt(head, 0);
    const auto readAt = [&](std::uint64_t offset, std::span<std::uint8_t> bytes) {
        const ssize_t read = target.ReadAt(bytes, offset);
        return read > 0 ? static_cast<std::size_t>(read) : std::size_t{0};
    };
    return got > 0 && FindSongFormat(std::span(head.data(), static_cast<std::size_t>(got)), readAt).format != SongFormat::Mp3;
}

/// The folders whose stale repair copies were removed in this run, by device and inode.
using CleanedFolders = std::set<std::pair<dev_t, ino_t>>;

/// Removes the copies that an earlier, killed repair left beside the file, once per folder.
void CleanFolderOnce(int directoryFd, CleanedFolders& cleaned)
{
    struct stat folder {};
    if (::fstat(directoryFd, &folder) == 0 && cleaned.emplace(folder.st_dev, folder.st_ino).second) {
        RemoveStaleRepairCopies(directoryFd);
    }
}

FileRepair RepairOne(const std::string& path, RepairKind kind, const std::function<void()>& chunkCopied,
                     CleanedFolders& cleaned)
{
    RepairTarget target;
    const int opened = target.Open(path);
    if (target.file.directoryFd >= 0) {
        CleanFolderOnce(target.file.directoryFd, cleaned);
    }
    if (opened != 0) {
        return Failed(path, opened);
    }
    if (IsOtherFormat(target)) {
        return {path, RepairStatus::OtherFormat, 0};
    }
    int error = 0;
    errno = 0;
    const auto start = kind == RepairKind::Id3v2Tag ? TagRepairStart(target, error)
                                                    : DataRepairStart(target, error);
    if (const auto* status = std::get_if<RepairStatus>(&start)) {
        return {path, *status, error};
    }
    if (int failure = ReplaceWithTail(target.file, std::get<std::uint64_t>(start), chunkCopied);
        failure != 0) {
        return Failed(path, failure);
    }
    return {path, RepairStatus::Repaired, 0};
}

std::string ReasonText(const FileRepair& result)
{
    switch (result.status) {
    case RepairStatus::Repaired: return "repaired";
    case RepairStatus::NotId3v2: return "it no longer begins with an ID3v2 tag";
    case RepairStatus::BadId3v2Header: return "its ID3v2 tag header is damaged";
    case RepairStatus::NoExtraData: return "it has changed since the scan";
    case RepairStatus::TagPastEnd: return "its ID3v2 tag would reach past the end of the audio";
    case RepairStatus::NoFrameFound: return "no audio frame was found in its first 50,000 bytes";
    case RepairStatus::OtherFormat: return "it is a FLAC, Ogg or MP4 song, which is never cut";
    case RepairStatus::Failed: break;
    }
    switch (result.error) {
    case EACCES:
    case EPERM:
    case EROFS: return "it is write-protected";
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case ESTALE: return "it changed while it was being repaired";
    case ENOENT: return "it no longer exists";
    case EINVAL: return "it is not an ordinary file";
    default: return std::strerror(result.error);
    }
}

/// True when `bytes` begin with a real audio frame: a valid header, and the next header of the same
/// stream where the frame's length says, or the end of the audio right there (`reachesEnd`: the
/// bytes run to the end of the audio) or a trailing tag.
bool BeginsFrames(std::span<const std::uint8_t> bytes, bool reachesEnd)
{
    const std::optional<audio::MpegFrame> frame = audio::ReadMpegFrame(bytes);
    if (!frame) {
        return false;
    }
    // Free format: the header has no length; the distance to the next header of the stream is it.
    const int freeFormatBytes = frame->kbps == 0 ? audio::FindFreeFormatBytes(*frame, bytes) : 0;
    if (frame->kbps == 0 && freeFormatBytes == 0) {
        return false;
    }
    return audio::BeginsRun(bytes, reachesEnd, *frame, freeFormatBytes, audio::SteadyRun);
}

/// The most files a closing message names one by one; the rest are counted.
constexpr std::size_t kNamedFiles = 20;

}  // namespace

std::optional<std::uint64_t> FindFrameStart(std::span<const std::uint8_t> start, std::uint64_t length,
                                            std::span<const std::uint8_t, TagSize> tag)
{
    if (length < MinimumProbedLength) {
        return std::nullopt;
    }
    // The audio ends where the ID3v1 tag begins; a frame may reach up to there and no further.
    const std::uint64_t audioEnd = length - TagSize;
    const std::span<const std::uint8_t> audio = start.first(std::min<std::uint64_t>(start.size(), audioEnd));
    const bool holdsAllAudio = audio.size() == audioEnd;
    // The first byte is never a candidate: it already failed the scan.
    for (std::size_t offset = 1; offset < FrameSearchSize && offset < audio.size(); ++offset) {
        if (audio[offset] != 0xFF) {
            continue;
        }
        // What would remain must still be long enough for the scan, with the tag whole.
        if (length - offset < MinimumProbedLength || offset + HeadSize > start.size()) {
            break;
        }
        const std::span<const std::uint8_t, HeadSize> head(start.data() + offset, HeadSize);
        if (ProbeBytes(length - offset, tag, head).outcome == ProbeOutcome::Accepted &&
            BeginsFrames(audio.subspan(offset), holdsAllAudio)) {
            return offset;
        }
    }
    return std::nullopt;
}

FileRepair RepairFile(const std::string& path, RepairKind kind, const std::function<void()>& chunkCopied)
{
    CleanedFolders cleaned;
    return RepairOne(path, kind, chunkCopied, cleaned);
}

std::vector<FileRepair> RepairFiles(const std::vector<std::string>& paths, RepairKind kind,
                                    const RepairProgress& progress)
{
    std::vector<FileRepair> results;
    results.reserve(paths.size());
    CleanedFolders cleaned;
    const int n = static_cast<int>(paths.size());
    for (int k = 1; k <= n; ++k) {
        if (progress.fileStarted) {
            progress.fileStarted(k, n);
        }
        results.push_back(RepairOne(paths[static_cast<std::size_t>(k - 1)], kind, progress.chunkCopied, cleaned));
    }
    return results;
}

ClosingMessage RepairClosingMessage(const std::vector<FileRepair>& results)
{
    const bool anyFailed = std::any_of(results.begin(), results.end(),
                                       [](const FileRepair& r) { return r.status == RepairStatus::Failed; });
    ClosingMessage message;
    if (anyFailed) {
        message = {"Error editing files. Maybe some files are write-protected !?", "Error!", MessageIcon::Stop};
    } else {
        message = {"Please restart the programm to check the edited files.",
                   "Finished removing - exiting programm !", MessageIcon::Exclamation};
    }

    std::size_t left = 0;
    std::string names;
    for (const FileRepair& result : results) {
        if (result.status == RepairStatus::Repaired) {
            continue;
        }
        if (++left <= kNamedFiles) {
            names += "\n" + result.path + ": " + ReasonText(result);
        }
    }
    if (left == 0) {
        return message;
    }
    message.text += left == 1 ? "\n\nThis file was left as it was:" : "\n\nThese files were left as they were:";
    message.text += names;
    if (left > kNamedFiles) {
        message.text += "\n... and " + std::to_string(left - kNamedFiles) + " more.";
    }
    return message;
}

RepairQuestion RepairConfirmation(RepairKind kind) noexcept
{
    if (kind == RepairKind::Id3v2Tag) {
        return {"Do you really want to remove the ID3v2-tags from the files?", "Remove ID3v2 Tags"};
    }
    return {"Do you really want to remove the data from the files?", "Remove additional data"};
}

}  // namespace reduduz
