// What the jukebox keeps between runs: the ten settings, the music directories
// and the genre groups.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reduduz {

/// The values of the settings key. Numbers are signed 16-bit; flags are 1 on, 0 off.
struct Settings {
    std::string versionText = "1.0";
    std::int16_t fading = 0;
    std::int16_t fadingStart = 15;
    std::int16_t fadingLength = 10;
    std::int16_t inFadingLength = 5;
    std::int16_t outFadingLength = 5;
    std::int16_t cancel = 0;
    std::int16_t extendedMode = 0;
    std::int16_t configPassword = 0;
    /// `Config-Passstring`. Never the password itself: a salted hash of it (see Password.h),
    /// or empty when no password has been set.
    std::string configPassstring;
    /// `Read-ID3v2`: songs are also listed by their ID3v2 tags. Not one of the ten values of
    /// the original key: an older key without it reads as 0.
    std::int16_t readId3v2 = 0;
    /// `Auto-Play`: when the queue runs out, the jukebox picks the next song itself. Also new:
    /// an older key without it reads as 0.
    std::int16_t autoPlay = 0;
    /// `Resume`: the song, its place and the queue come back at the next start. New as well:
    /// an older key without it reads as 0.
    std::int16_t resume = 0;
    /// `Even-Loudness`: each song plays with a gain that brings it to one loudness. New as
    /// well: an older key without it reads as 0.
    std::int16_t evenLoudness = 0;
    /// `Other-Formats`: FLAC, Ogg Vorbis, Opus and MP4 (AAC) songs are listed too. New: an
    /// older key without it reads as 0.
    std::int16_t otherFormats = 0;

    // Requests from guests' phones. New as well: an older key without them reads as the
    // defaults here, as does a value out of its range.
    /// `Phone-Requests`: the page for phones is served and the main screen shows how to join.
    std::int32_t phoneRequests = 0;
    /// `Phone-Port`: the TCP port of the page, 1 to 65535.
    std::int32_t phonePort = 8080;
    /// `Phone-Wait`: minutes one phone waits between two requests, 0 to 1440.
    std::int32_t phoneWait = 10;
    /// `Phone-Slots`: how many of the six queue places requests from phones may hold at once.
    std::int32_t phoneSlots = 4;
    /// `Phone-Repeat`: minutes in which a song that started or is queued cannot be requested
    /// again, 0 to 1440.
    std::int32_t phoneRepeat = 60;
    /// `Phone-Address`: the name phones use to reach this PC (as a DNS name the bar's router
    /// gives it); empty: its address on the network. Read without the terminating zero.
    std::string phoneAddress;
    /// `Phone-Any-Address`: phones from any address are answered, not only from the private,
    /// link-local and loopback ones.
    std::int32_t phoneAnyAddress = 0;
    /// `Search-Button`: the main screen has a button that opens the search keyboard. New as
    /// well: an older key without it reads as 0.
    std::int32_t searchButton = 0;
};

/// `dirs.dat`: entries "(S) path" (that directory only) or "(R) path" (with subdirectories).
struct DirectoryList {
    std::vector<std::string> entries;  ///< entry k is entries[k - 1]
};

/// `groups.dat`: group k has name names[k - 1] and membership string members[k - 1], whose
/// character g + 1 is 'O' when genre g belongs to the group.
struct GenreGroups {
    std::vector<std::string> names;
    std::vector<std::string> members;

    [[nodiscard]] int GroupCount() const noexcept { return static_cast<int>(names.size()); }
};

}  // namespace reduduz
