/*
 * Keeps loudness measurements by path, each with the file identity it was measured from, and keeps
 * a running set of even-loudness gains in step with them. Put and Remove are the only ways in or
 * out, and each adds or takes away a song's gain, so MedianGain always matches songs_. Serialize
 * writes one line per song and seals the text. Parse unseals it and feeds every line back through
 * Put, which rebuilds the gains. Load turns a missing, older or damaged file into an empty cache.
 */
#include "loudness/LoudnessCache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <iterator>
#include <vector>

#include "base/AtomicFile.h"
#include "base/ErrorText.h"
#include "base/SealedText.h"
#include "loudness/GainRule.h"

namespace reduduz::loudness {

namespace {

// Version 2 measures a mono song as dual mono. The measurements of older versions are not
// this program's, but nothing is wrong with their files: their songs are simply measured again.
constexpr std::string_view kFirstLine = "reduduz-loudness 2";
// The newline is part of the match, so a later first line such as "reduduz-loudness 12" is not
// taken for version 1.
constexpr std::string_view kOlderFirstLines[] = {"reduduz-loudness 1\n"};

void AppendNumber(std::string& text, double value)
{
    // The shortest text that reads back as the same double, "-inf" for silence.
    char buffer[32];
    // 32 characters hold the shortest form of any double, so the result is not checked.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, result.ptr);
}

bool ReadDouble(std::string_view& text, double& value)
{
    // Infinities pass: a silent song's loudness is written as "-inf" and must read back.
    return ReadNumber(text, value) && !std::isnan(value);
}

std::optional<SongKey> ParseKey(std::string_view& text)
{
    SongKey key;
    // Every field, the last one included, must be followed by a space; the fields are consumed
    // from `text`, leaving the rest of the line to the caller.
    if (ReadNumber(text, key.device) && ReadSpace(text) && ReadNumber(text, key.inode) && ReadSpace(text) &&
        ReadNumber(text, key.size) && ReadSpace(text) && ReadNumber(text, key.modifiedNs) && ReadSpace(text)) {
        return key;
    }
    return std::nullopt;
}

/// The gain of a song with a loudness; silence and songs too short to measure say nothing of
/// the library's level.
std::optional<int> GainOf(const KnownSong& song)
{
    // Put and Forget both go through this, so a song's Add and its later Remove always use the
    // same gain.
    if (!song.measurement || !std::isfinite(song.measurement->loudnessLufs)) {
        return std::nullopt;
    }
    return EvenLoudnessGain(*song.measurement);
}

}  // namespace

std::optional<SongKey> KeyOfSong(const std::string& path)
{
    struct stat info {};
    // stat follows symbolic links, so the key is that of the file a link points to.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    // Example: 12 s and 500 ns after the epoch give 12000000500.
    return SongKey{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                   static_cast<std::int64_t>(info.st_size),
                   static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

const KnownSong* LoudnessCache::Find(const std::string& path, const SongKey& key) const
{
    const KnownSong* song = FindByPath(path);
    // A path kept under another key (a changed file) answers the same as an unknown one.
    return song != nullptr && song->key == key ? song : nullptr;
}

const KnownSong* LoudnessCache::FindByPath(const std::string& path) const
{
    const auto found = songs_.find(path);
    return found != songs_.end() ? &found->second : nullptr;
}

void LoudnessCache::Put(const std::string& path, KnownSong song)
{
    if (const std::optional<int> gain = GainOf(song)) {
        gains_.Add(*gain);
    }
    // Replacing a song takes its old gain away, so each path counts once in gains_.
    if (const auto found = songs_.find(path); found != songs_.end()) {
        Forget(found->second);
        found->second = std::move(song);
    } else {
        songs_.emplace(path, std::move(song));
    }
}

void LoudnessCache::Remove(const std::string& path)
{
    if (const auto found = songs_.find(path); found != songs_.end()) {
        Forget(found->second);
        songs_.erase(found);
    }
}

void LoudnessCache::Forget(const KnownSong& song)
{
    if (const std::optional<int> gain = GainOf(song)) {
        gains_.Remove(*gain);
    }
}

std::string LoudnessCache::Serialize() const
{
    std::string text(kFirstLine);
    text += '\n';
    // The map has no fixed order, so the lines come out in any order; Parse does not rely on it.
    for (const auto& [path, song] : songs_) {
        // "song KEY LUFS PEAK PATH" for a measured song, "broken KEY PATH" for one we cannot decode.
        text += song.measurement ? "song " : "broken ";
        const SongKey& key = song.key;
        text += std::to_string(key.device) + ' ' + std::to_string(key.inode) + ' ' + std::to_string(key.size) + ' ' +
                std::to_string(key.modifiedNs) + ' ';
        if (song.measurement) {
            AppendNumber(text, song.measurement->loudnessLufs);
            text += ' ';
            AppendNumber(text, song.measurement->samplePeak);
            text += ' ';
        }
        // Escaping keeps a path on one line.
        text += EscapeLineText(path);
        text += '\n';
    }
    return SealText(std::move(text));
}

std::optional<LoudnessCache> LoudnessCache::Parse(std::string_view text, std::string& problem)
{
    const auto lines = UnsealText(text, kFirstLine, "a loudness cache", problem);
    if (!lines) {
        return std::nullopt;
    }
    LoudnessCache cache;
    std::string_view rest = *lines;
    while (!rest.empty()) {
        const std::size_t newline = rest.find('\n');
        const std::string_view line = rest.substr(0, newline);
        rest.remove_prefix(newline + 1);
        std::string_view value = line;
        const bool measured = value.starts_with("song ");
        const bool broken = value.starts_with("broken ");
        // A line with neither prefix leaves `song` empty and is reported below as unreadable.
        value.remove_prefix(measured ? 5 : broken ? 7 : 0);
        std::optional<KnownSong> song;
        if (measured || broken) {
            if (auto key = ParseKey(value)) {
                song = KnownSong{*key, std::nullopt};
            }
        }
        if (song && measured) {
            Measurement m;
            if (ReadDouble(value, m.loudnessLufs) && ReadSpace(value) && ReadDouble(value, m.samplePeak) &&
                ReadSpace(value) && m.samplePeak >= 0.0 && m.loudnessLufs < HUGE_VAL) {
                song->measurement = m;
            } else {
                song.reset();
            }
        }
        std::optional<std::string> path = song ? UnescapeLineText(value) : std::nullopt;
        // An empty path is refused, like a malformed key or measurement.
        if (!path || path->empty()) {
            problem = "it has a line that cannot be read: \"" + std::string(line) + "\"";
            return std::nullopt;
        }
        // A path repeated in the file is replaced by its later line.
        cache.Put(*path, std::move(*song));
    }
    return cache;
}

bool LoudnessCache::IsOlderVersion(std::string_view text) noexcept
{
    return std::any_of(std::begin(kOlderFirstLines), std::end(kOlderFirstLines),
                       [text](std::string_view line) { return text.starts_with(line); });
}

LoudnessCache LoudnessCache::Load(const std::filesystem::path& file, std::ostream& diagnostics)
{
    std::string text;
    const int error = ReadWholeFile(file, text, MaxFileBytes);
    // No file yet is a normal first run: an empty cache, with nothing reported.
    if (error == ENOENT) {
        return {};
    }
    std::string problem;
    if (error != 0) {
        problem = ErrorText(error);
    } else if (IsOlderVersion(text)) {
        return {};
    } else if (auto cache = Parse(text, problem)) {
        return std::move(*cache);
    }
    diagnostics << "reduduz: the loudness cache " << file.string() << " is discarded, songs are measured again: "
                << problem << '\n';
    return {};
}

}  // namespace reduduz::loudness
