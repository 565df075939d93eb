// Libraries for the phone tests: songs whose paths tell a user name and folders, so that a test
// can look for them in every answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/Library.h"

namespace reduduz::phone::testing {

struct TestSong {
    std::string artist;
    std::string title;
    std::uint8_t genre = 255;
    int seconds = 200;
};

/// Words of the fixture's paths that must never reach a phone.
inline const std::vector<std::string> kPathWords{"alice", "Secret Folder", "/home", ".mp3", "Music"};

inline Library LibraryOf(const std::vector<TestSong>& songs)
{
    Library library;
    int n = 0;
    for (const TestSong& tag : songs) {
        Song song;
        song.artist = tag.artist;
        song.title = tag.title;
        song.genreCode = tag.genre;
        song.lengthSeconds = tag.seconds;
        song.filePath = "/home/alice/Music/Secret Folder/" + std::to_string(++n) + ".mp3";
        library.catalogue.songs.push_back(song);
    }
    return library;
}

}  // namespace reduduz::phone::testing
