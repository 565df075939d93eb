#include "settings/ResumeFile.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdio>

namespace reduduz {

namespace {

constexpr std::string_view kFirstLine = "reduduz-resume 1";
constexpr std::string_view kEndKey = "end ";

/// FNV-1a, 64 bits: enough to tell a torn or damaged file from a whole one (not a defence
/// against anyone forging the file, who could as well write a valid one).
std::uint64_t Checksum(std::string_view text)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::string Hex(std::uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

/// Paths may hold any byte but NUL; a line break or backslash in one is escaped so that each
/// song stays one line.
std::string EscapePath(std::string_view path)
{
    std::string out;
    for (const char c : path) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> UnescapePath(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) {
            return std::nullopt;
        }
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

std::string SongLine(std::string_view key, const SongFileId& song)
{
    return std::string(key) + ' ' + std::to_string(song.size) + ' ' + std::to_string(song.modifiedNs) + ' ' +
           EscapePath(song.path) + '\n';
}

template <typename Number>
bool ReadNumber(std::string_view& text, Number& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) {
        return false;
    }
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

bool ReadSpace(std::string_view& text)
{
    if (text.empty() || text.front() != ' ') {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

std::optional<SongFileId> ParseSong(std::string_view text)
{
    SongFileId song;
    if (!ReadNumber(text, song.size) || !ReadSpace(text) || !ReadNumber(text, song.modifiedNs) ||
        !ReadSpace(text)) {
        return std::nullopt;
    }
    auto path = UnescapePath(text);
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
        const long long place = static_cast<long long>(state.placeSeconds * 1000.0 + 0.5);
        text += "place " + std::to_string(place < 0 ? 0 : place) + '\n';
        text += state.paused ? "paused 1\n" : "paused 0\n";
        text += SongLine("current", *state.current);
    }
    for (const SongFileId& song : state.queue) {
        text += SongLine("queue", song);
    }
    text += std::string(kEndKey) + Hex(Checksum(text)) + '\n';
    return text;
}

std::optional<ResumeState> ParseResumeState(std::string_view text, std::string& problem)
{
    const auto fail = [&problem](std::string reason) -> std::optional<ResumeState> {
        problem = std::move(reason);
        return std::nullopt;
    };
    // The end line first: without it whole, nothing above it can be trusted.
    if (text.empty() || text.back() != '\n') {
        return fail("it ends in the middle of a line");
    }
    const std::size_t endLine = text.rfind('\n', text.size() - 2);
    const std::string_view body = endLine == std::string_view::npos ? std::string_view() : text.substr(0, endLine + 1);
    const std::string_view last = text.substr(body.size(), text.size() - body.size() - 1);
    if (!last.starts_with(kEndKey)) {
        return fail("its end line is missing");
    }
    if (last.substr(kEndKey.size()) != Hex(Checksum(body))) {
        return fail("its checksum does not match");
    }
    if (!body.starts_with(std::string(kFirstLine) + '\n')) {
        return fail("it is not a resume state of a version this program reads");
    }

    ResumeState state;
    bool ended = false;
    bool hasPlace = false;
    std::string_view rest = body.substr(kFirstLine.size() + 1);
    while (!rest.empty()) {
        const std::size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest.remove_prefix(newline + 1);
        const std::size_t space = line.find(' ');
        const std::string_view key = line.substr(0, space);
        std::string_view value = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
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
            good = number(milliseconds) && milliseconds >= 0;
            state.placeSeconds = static_cast<double>(milliseconds) / 1000.0;
            hasPlace = good;
        } else if (key == "paused") {
            good = value == "0" || value == "1";
            state.paused = value == "1";
        } else if (key == "current" || key == "queue") {
            auto song = ParseSong(value);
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
    if (!ended) {
        return fail("it does not say how the run ended");
    }
    if (state.current && !hasPlace) {
        return fail("it names a song but not its place");
    }
    return state;
}

std::optional<SongFileId> IdentifySongFile(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return SongFileId{path, static_cast<std::uintmax_t>(info.st_size),
                      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

}  // namespace reduduz
