// The resume state file: what was playing, where, and what was queued, so that a restart
// (wanted or not) comes back there. A text file of our own with a version line and an end
// line carrying a checksum of everything before it, so that a torn or damaged file is told
// apart from a whole one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reduduz {

/// A song file as it was when the state was kept: "the same file, unchanged" has the same
/// path, size and modification time.
struct SongFileId {
    std::string path;
    std::uintmax_t size = 0;
    std::int64_t modifiedNs = 0;  ///< modification time in nanoseconds since the epoch

    bool operator==(const SongFileId&) const = default;
};

/// How the run that kept the state ended.
enum class RunEnd {
    Running,  ///< it did not end on purpose: a crash, a kill or a power cut
    Quit,     ///< "Quit Zozadodo" or the system ending the program
};

struct ResumeState {
    RunEnd end = RunEnd::Running;
    std::optional<SongFileId> current;  ///< none when nothing played
    double placeSeconds = 0;            ///< the current song's position
    bool paused = false;
    std::vector<SongFileId> queue;  ///< slot 0 first
    int volumeBarHeight = 0;        ///< the height of `lautstaerke2`, in twips
    int balanceKnobTop = 0;         ///< the top of `balance2`, in twips
    /// How many restarts after runs that did not end on purpose the current song was carried
    /// on over in a row, and when the first of them was (seconds since the epoch): a song
    /// that ends the jukebox each time must not be carried on for ever. 0 with the time 0
    /// when it was not, and always without a current song.
    int restarts = 0;
    std::int64_t firstRestartSeconds = 0;
    /// The songs started last, the oldest first, by path: what `Auto-Play` avoids picking
    /// again. At most KeptRecentSongs; files of an older version have none.
    std::vector<std::string> recent;

    bool operator==(const ResumeState&) const = default;
};

/// The file's text for the state.
[[nodiscard]] std::string SerializeResumeState(const ResumeState& state);

/// The state of a file's text; nullopt with the reason in `problem` when the text is not a
/// whole state file of a version we read.
[[nodiscard]] std::optional<ResumeState> ParseResumeState(std::string_view text, std::string& problem);

/// The path with its size and modification time as the file system has them now; nullopt
/// when it is not there (or not a plain file).
[[nodiscard]] std::optional<SongFileId> IdentifySongFile(const std::string& path);

/// How a song file is identified: IdentifySongFile in the program, a table in tests.
using SongFileIdentifier = std::function<std::optional<SongFileId>(const std::string& path)>;

/// The longest state file read: six queued paths, one playing and the recent songs make a
/// few kilobytes, or a few dozen with long paths. The writer leaves out the oldest recent
/// songs rather than write more.
inline constexpr std::size_t MaxResumeFileSize = 256 * 1024;

/// The recent songs kept: as many as `Auto-Play` avoids.
inline constexpr std::size_t KeptRecentSongs = 50;

}  // namespace reduduz
