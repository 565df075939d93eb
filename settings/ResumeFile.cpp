/*
 * Turns a ResumeState into the text of the resume file and back, and identifies song files on
 * disk. Serializing writes one keyword line per field, then the song lines, the restart count and
 * the recent songs, and SealText adds the end line. Parsing first has UnsealText check the first
 * line and the seal, then reads the remaining lines by keyword in any order and rejects the whole
 * text at the first line it cannot read. IdentifySongFile supplies the size and modification time
 * that make up a SongFileId.
 */
#include "settings/ResumeFile.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/SealedText.h"

namespace reduduz {

namespace {

constexpr std::string_view kFirstLine = "reduduz-resume 1";
// No song plays for a year; a place past this is damage, and up to it a place in milliseconds
// stays exact as seconds in a double.
constexpr long long kLastPlaceMilliseconds = 366LL * 24 * 60 * 60 * 1000;
// The end line SealText adds, and then some.
constexpr std::size_t kEndLineRoom = 64;

// The path comes last and is escaped to stay on one line, so it may contain spaces: "queue 4096 17
// /music/a b.mp3".
std::string SongLine(std::string_view key, const SongFileId& song)
{
    return std::string(key) + ' ' + std::to_string(song.size) + ' ' + std::to_string(song.modifiedNs) + ' ' +
           EscapeLineText(song.path) + '\n';
}

std::optional<SongFileId> ParseSong(std::string_view text)
{
    SongFileId song;
    if (!ReadNumber(text, song.size) || !ReadSpace(text) || !ReadNumber(text, song.modifiedNs) ||
        !ReadSpace(text)) {
        return std::nullopt;
    }
    auto path = UnescapeLineText(text);
    // An empty path is rejected: it names no song.
    if (!path || path->empty()) {
        return std::nullopt;
    }
    song.path = std::move(*path);
    return song;
}

}  // namespace

std::string SerializeResumeState(const ResumeState& state)
{
    std::string text(kFirstLine);
    text += '\n';
    text += state.end == RunEnd::Quit ? "ended quit\n" : "ended running\n";
    text += "volume " + std::to_string(state.volumeBarHeight) + '\n';
    text += "balance " + std::to_string(state.balanceKnobTop) + '\n';
    if (state.current) {
        // Whole milliseconds: finer than anyone hears, and a number that reads back exactly.
        const double milliseconds = state.placeSeconds * 1000.0 + 0.5;
        const long long place =
            milliseconds >= 0.0 ? static_cast<long long>(std::min(milliseconds, static_cast<double>(kLastPlaceMilliseconds))) : 0;
        text += "place " + std::to_string(place) + '\n';
        text += state.paused ? "paused 1\n" : "paused 0\n";
        text += SongLine("current", *state.current);
    }
    for (const SongFileId& song : state.queue) {
        text += SongLine("queue", song);
    }
    // Restarts are written only with a current song; the parser drops them otherwise anyway.
    if (state.current && state.restarts > 0) {
        text += "restarts " + std::to_string(state.restarts) + ' ' + std::to_string(state.firstRestartSeconds) + '\n';
    }
    // The newest recent songs that fit, written oldest first.
    std::size_t room = MaxResumeFileSize - std::min(MaxResumeFileSize, text.size() + kEndLineRoom);
    std::vector<std::string> recentLines;
    for (auto song = state.recent.rbegin(); song != state.recent.rend() && recentLines.size() < KeptRecentSongs;
         ++song) {
        if (song->empty()) {
            continue;  // names no song; it would not read back
        }
        std::string line = "played " + EscapeLineText(*song) + '\n';
        // Stopping at the first line that does not fit keeps only a continuous run of the newest
        // songs, with no gaps.
        if (line.size() > room) {
            break;
        }
        room -= line.size();
        recentLines.push_back(std::move(line));
    }
    // recentLines was filled newest first, so walking it backwards writes the oldest first.
    for (auto line = recentLines.rbegin(); line != recentLines.rend(); ++line) {
        text += *line;
    }
    return SealText(std::move(text));
}

std::optional<ResumeState> ParseResumeState(std::string_view text, std::string& problem)
{
    const auto fail = [&problem](std::string reason) -> std::optional<ResumeState> {
        problem = std::move(reason);
        return std::nullopt;
    };
    const auto lines = UnsealText(text, kFirstLine, "a resume state", problem);
    if (!lines) {
        return std::nullopt;
    }

    ResumeState state;
    bool ended = false;
    bool hasPlace = false;
    std::string_view rest = *lines;
    while (!rest.empty()) {
        const std::size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest.remove_prefix(newline + 1);
        const std::size_t space = line.find(' ');
        const std::string_view key = line.substr(0, space);
        std::string_view value = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        // A number must take up the whole value, so "volume 12x" is rejected.
        const auto number = [&value](auto& field) { return ReadNumber(value, field) && value.empty(); };
        bool good = true;
        if (key == "ended") {
            good = value == "quit" || value == "running";
            state.end = value == "quit" ? RunEnd::Quit : RunEnd::Running;
            ended = good;
        } else if (key == "volume") {
            good = number(state.volumeBarHeight);
        } else if (key == "balance") {
            good = number(state.balanceKnobTop);
        } else if (key == "place") {
            long long milliseconds = 0;
            good = number(milliseconds) && milliseconds >= 0 && milliseconds <= kLastPlaceMilliseconds;
            state.placeSeconds = static_cast<double>(milliseconds) / 1000.0;
            hasPlace = good;
        } else if (key == "paused") {
            good = value == "0" || value == "1";
            state.paused = value == "1";
        } else if (key == "restarts") {
            int restarts = 0;
            std::int64_t since = 0;
            // The count must be positive and be followed by a space and a time; a second restarts
            // line fails because state.restarts is no longer 0.
            good = ReadNumber(value, restarts) && restarts > 0 && ReadSpace(value) && number(since) &&
                   state.restarts == 0;
            state.restarts = restarts;
            state.firstRestartSeconds = since;
        } else if (key == "played") {
            auto path = UnescapeLineText(value);
            good = path.has_value() && !path->empty();
            if (good) {
                state.recent.push_back(std::move(*path));
            }
        } else if (key == "current" || key == "queue") {
            auto song = ParseSong(value);
            // A second current line is rejected, while queue lines add up in file order.
            good = song.has_value() && (key == "queue" || !state.current);
            if (good && key == "current") {
                state.current = std::move(*song);
            } else if (good) {
                state.queue.push_back(std::move(*song));
            }
        } else {
            good = false;
        }
        if (!good) {
            return fail("it has a line that cannot be read: \"" + std::string(line) + "\"");
        }
    }
    // The only lines a file must have are "ended" and, when there is a current song, "place".
    if (!ended) {
        return fail("it does not say how the run ended");
    }
    if (state.current && !hasPlace) {
        return fail("it names a song but not its place");
    }
    if (!state.current) {
        state.restarts = 0;  // they belong to a song
        state.firstRestartSeconds = 0;
    }
    // A file with more recent songs than are kept loses the oldest ones at the front.
    if (state.recent.size() > KeptRecentSongs) {
        state.recent.erase(state.recent.begin(),
                           state.recent.end() - static_cast<std::ptrdiff_t>(KeptRecentSongs));
    }
    return state;
}

std::optional<SongFileId> IdentifySongFile(const std::string& path)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a plain file is identified as that file; a
    // directory or a device gives nullopt.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    // The modification time is turned into nanoseconds from seconds and nanoseconds, the unit that
    // SongFileId compares.
    return SongFileId{path, static_cast<std::uintmax_t>(info.st_size),
                      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

}  // namespace reduduz
