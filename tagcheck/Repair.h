// The file repair: cuts an ID3v2 tag, or the extra data in front of the first audio frame, off
// the front of a music file, keeping the rest (the ID3v1 tag at the end too) byte for byte.
//
// A file is never rewritten in place: the repaired content goes to a new file beside it, which
// is flushed to disk and renamed over the old one, so the file is at every moment either whole
// and old or whole and repaired. A file that changed since the scan, or that cannot be repaired
// without losing data, is left untouched and reported. Plain C++; window thread only (the
// progress callbacks let the caller process window events between chunks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/FrameRun.h"
#include "catalogue/Probe.h"
#include "settings/MessageBox.h"

namespace reduduz {

enum class RepairKind {
    Id3v2Tag,   ///< "remove tags": RemoveId3v2Tags over Id3v2Files
    ExtraData,  ///< "remove data": RemoveExtraData over ExtraDataFiles
};

/// The copy reads and writes through one buffer of this size.
inline constexpr std::size_t RepairChunkSize = 100'000;
/// The data repair looks for the first frame in this many bytes from the start of the file.
inline constexpr std::size_t FrameSearchSize = 50'000;

enum class RepairStatus {
    Repaired,
    NotId3v2,       ///< tag repair: the file no longer begins with "ID3"
    BadId3v2Header, ///< tag repair: "ID3", but a version, flags or size no ID3v2 tag has
    NoExtraData,    ///< data repair: the scan would no longer put the file in ExtraDataFiles
    TagPastEnd,     ///< tag repair: the tag would reach into the ID3v1 tag or past the end
    NoFrameFound,   ///< data repair: no frame start in the first FrameSearchSize bytes
    OtherFormat,    ///< a FLAC, Ogg or MP4 file (by content): never cut, whatever list it is in
    Failed,         ///< reading or writing failed; the file is as it was
};

struct FileRepair {
    std::string path;
    RepairStatus status = RepairStatus::Failed;
    int error = 0;  ///< errno of the failed step, for Failed
};

/// Called while a list is repaired: before each file (k of n, k from 1), and after each chunk
/// copied. Either may be empty.
struct RepairProgress {
    std::function<void(int k, int n)> fileStarted;
    std::function<void()> chunkCopied;
};

/// Bytes past a candidate frame start that the data repair reads to see the next frame header.
inline constexpr std::size_t FrameCheckSize = audio::MaxFrameBytes + HeadSize;
/// The bytes the data repair reads from the start of a file.
inline constexpr std::size_t FrameReadSize = FrameSearchSize + FrameCheckSize;

/// The data repair's cut: the first offset from 1 below FrameSearchSize where a real audio frame
/// begins - a valid frame header followed by the next one of the same stream where its length
/// says, or by the end of the audio (the file's own ID3v1 `tag` or another trailing tag) - and
/// what remains from there would pass the scan as a song, the tag staying at its end. A 0xFF
/// byte that merely looks like the start of a header is passed over. `start` holds the first
/// FrameReadSize bytes of the file (fewer when the file is shorter); `length` is the whole file's
/// length.
[[nodiscard]] std::optional<std::uint64_t> FindFrameStart(std::span<const std::uint8_t> start,
                                                          std::uint64_t length,
                                                          std::span<const std::uint8_t, TagSize> tag);

/// Repairs one file. The tag repair cuts as many bytes as Id3v2TagLength counts (header, tag
/// and a v2.4 footer). Never throws for a file-system error; whatever happens, the file is
/// whole, old or repaired, and no temporary file is left behind, not even when the process is
/// killed while it copies. Copies that killed repairs left in the file's folder are removed
/// first. A symbolic link is followed and the file it points to is repaired.
/// A file without any write permission bit is left as it is, also for root.
[[nodiscard]] FileRepair RepairFile(const std::string& path, RepairKind kind,
                                    const std::function<void()>& chunkCopied = {});

/// Repairs every file of the list, in order; a failure on one file does not stop the others.
/// Each folder is cleaned of stale repair copies once.
[[nodiscard]] std::vector<FileRepair> RepairFiles(const std::vector<std::string>& paths,
                                                  RepairKind kind, const RepairProgress& progress = {});

/// The message box that ends a repair run.
struct ClosingMessage {
    std::string text;
    std::string title;
    MessageIcon icon = MessageIcon::Exclamation;
};

/// "Please restart the programm ..." when every file was repaired or skipped, the error box when
/// a file failed; either names every file that was left as it was, and why.
[[nodiscard]] ClosingMessage RepairClosingMessage(const std::vector<FileRepair>& results);

/// The question asked before a repair run: its text and title.
struct RepairQuestion {
    const char* text;
    const char* title;
};
[[nodiscard]] RepairQuestion RepairConfirmation(RepairKind kind) noexcept;

}  // namespace reduduz
