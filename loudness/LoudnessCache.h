// The measured songs, kept from one run to the next in a file of our own (loudness.dat beside
// the other data files). Each song is kept with what identifies its file: path, device, inode,
// size and modification time to the nanosecond. A file changed in place, moved to another path
// or replaced by another file under the same path no longer matches, so it is measured again;
// an unchanged one never is.
//
// The text: a version line, one line per song, and a sealed end line (see SealedText.h), so
// that a damaged file is recognised and discarded instead of trusted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>

#include "loudness/GainMedian.h"
#include "loudness/Meter.h"

namespace reduduz::loudness {

/// A song file as the file system has it now.
struct SongKey {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;

    bool operator==(const SongKey&) const = default;
};

/// The key of the plain file at `path`; nullopt when it is not there or not a plain file.
/// May wait for the storage.
[[nodiscard]] std::optional<SongKey> KeyOfSong(const std::string& path);

/// What is known of one song: its measurement, or none when it holds nothing we can decode
/// (kept too, so that a broken file is not decoded again at every start).
struct KnownSong {
    SongKey key;
    std::optional<Measurement> measurement;

    bool operator==(const KnownSong&) const = default;
};

/// Not thread-safe: the owner guards it.
class LoudnessCache {
public:
    /// The biggest file read: about 150 bytes a song leaves room for a hundred thousand.
    static constexpr std::size_t MaxFileBytes = 16 * 1024 * 1024;

    /// The song at `path` when it is kept with exactly `key`.
    [[nodiscard]] const KnownSong* Find(const std::string& path, const SongKey& key) const;
    /// The song at `path` with whatever key it was kept.
    [[nodiscard]] const KnownSong* FindByPath(const std::string& path) const;
    /// Forgets the song at `path`.
    void Remove(const std::string& path);
    /// Keeps (or replaces) what is known of the song at `path`.
    void Put(const std::string& path, KnownSong song);
    [[nodiscard]] std::size_t Size() const noexcept { return songs_.size(); }
    /// The median even-loudness gain of the songs kept with a loudness (see GainMedian); 0
    /// when there are none.
    [[nodiscard]] int MedianGain() const noexcept { return gains_.Median(); }

    [[nodiscard]] std::string Serialize() const;
    /// The cache of a file's text; nullopt with the reason in `problem` when it is damaged.
    [[nodiscard]] static std::optional<LoudnessCache> Parse(std::string_view text, std::string& problem);

    /// True when the text is a cache written by an older version of the program, whose
    /// measurements this one does not take.
    [[nodiscard]] static bool IsOlderVersion(std::string_view text) noexcept;

    /// Reads the cache file. A missing file, or one of an older version, is an empty cache
    /// (its songs are measured again); a damaged or unreadable one is discarded with one line
    /// on `diagnostics`, and an empty cache is returned.
    [[nodiscard]] static LoudnessCache Load(const std::filesystem::path& file, std::ostream& diagnostics);

private:
    void Forget(const KnownSong& song);

    std::unordered_map<std::string, KnownSong> songs_;
    GainMedian gains_;  ///< of the songs in songs_ that have a loudness
};

}  // namespace reduduz::loudness
