// The two trios of song information labels: the list line under the pointer, and the
// current or queued song under the pointer.
#include "screen/SongInfo.h"

#include <string>

#include "catalogue/Formats.h"
#include "catalogue/Genres.h"
#include "screen/MusicBox.h"

namespace reduduz {

SongInfoTexts SongInfo(const SongCatalogue& catalogue, int song)
{
    const Song& s = catalogue.song(song);
    return {s.genreCode < GenreCount ? std::string(GenreNames()[s.genreCode])
                                     : std::string(" - unknown -"),
            FormatMinutesSeconds(s.lengthSeconds), std::to_string(s.playCount)};
}

void MusicBox::ResetSongInfo()
{
    if (screen_("anzeige_laenge").Caption() != "-") {
        screen_("anzeige_laenge").SetCaption("-");
        screen_("anzeige_genre").SetCaption("-");
        screen_("anzeige_counter").SetCaption("-");
    }
    if (screen_("anzeige_laenge2").Caption() != "-") {
        screen_("anzeige_laenge2").SetCaption("-");
        screen_("anzeige_genre2").SetCaption("-");
        screen_("anzeige_counter2").SetCaption("-");
    }
}

}  // namespace reduduz
