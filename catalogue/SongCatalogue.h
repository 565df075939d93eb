// The songs found at start-up and the four lists of files that cannot be played.
// Built once by the start-up scan; afterwards only PlayCount changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reduduz {

/// Songs are numbered 1 .. SongCount and shown with five digits, so this is the most a
/// catalogue holds; further files are counted in SongCatalogue::overflowCount.
inline constexpr int MaxSongCount = 99'999;

struct Song {
    std::string title;        ///< ID3v1 title, UTF-8, cleaned: at most 30 source characters
    std::string artist;       ///< ID3v1 artist, cleaned like the title
    std::uint8_t genreCode = 255;  ///< ID3v1 genre byte as found; 0 .. 147 name a genre
    std::string filePath;     ///< the path by which the file was probed
    int playCount = 0;        ///< plays during this run
    int lengthSeconds = 0;    ///< estimated from file length and first frame's bit rate
};

struct SongCatalogue {
    std::vector<Song> songs;  ///< song number n is songs[n - 1]
    int overflowCount = 0;    ///< acceptable files left out because MaxSongCount was reached

    [[nodiscard]] int SongCount() const noexcept { return static_cast<int>(songs.size()); }
    /// Song number 1 .. SongCount.
    [[nodiscard]] const Song& song(int number) const { return songs.at(static_cast<std::size_t>(number - 1)); }
    [[nodiscard]] Song& song(int number) { return songs.at(static_cast<std::size_t>(number - 1)); }
};

struct ProblemLists {
    std::vector<std::string> damagedFiles;    ///< shorter than 131 bytes, unreadable, bad header
    std::vector<std::string> untaggedFiles;   ///< no "TAG" 128 bytes before the end
    std::vector<std::string> id3v2Files;      ///< tagged, but begins with "ID3"
    std::vector<std::string> extraDataFiles;  ///< tagged, but data before the first frame
};

}  // namespace reduduz
