// The song information shown for a song: for the list line under the pointer, and for the
// current and queued songs.
#pragma once

#include <string>

#include "catalogue/SongCatalogue.h"

namespace reduduz {

struct SongInfoTexts {
    std::string genre;      ///< the genre's name, or " - unknown -" for a code above 147
    std::string length;     ///< m:ss
    std::string playCount;  ///< decimal, no padding
};

/// The three texts for song number `song` (1 .. SongCount); throws std::out_of_range for a
/// number the catalogue does not hold.
[[nodiscard]] SongInfoTexts SongInfo(const SongCatalogue& catalogue, int song);

}  // namespace reduduz
