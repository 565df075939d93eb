/*
 * Holds the ID3v1 genre names, makes each genre's fixed-width list item, and builds the sorted
 * genre list once, whose positions map back to genre indices.
 */
#include "catalogue/Genres.h"

#include <algorithm>

#include "catalogue/Formats.h"
#include "catalogue/TextOrder.h"

namespace reduduz {

const std::array<const char*, GenreCount>& GenreNames() noexcept
{
    // The position in this table is the genre byte. Reordering or inserting a name would change
    // the meaning of every stored genre number after it.
    static constexpr std::array<const char*, GenreCount> names = {
        "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz",
        "Metal", "New Age", "Oldies", "Other", "Pop", "R + B", "Rap", "Reggae", "Rock", "Techno",
        "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno",
        "Ambient", "Trip-Hop", "Vocal", "Jazz Funk", "Fusion", "Trance", "Classical", "Instrumental",
        "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise", "Alternative Rock", "Bass", "Soul",
        "Punk", "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic",
        "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream",
        "Southern Rock", "Comedy", "Cult", "Gangsta Rap", "Top 40", "Christian Rap", "Pop/Funk",
        "Jungle", "Native American", "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes",
        "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical",
        "Rock + Roll", "Hard Rock", "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion",
        "Bebob", "Latin", "Revival", "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock",
        "Progressive Rock", "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus",
        "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera", "Chamber Music",
        "Sonata", "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam", "Club",
        "Tango", "Samba", "Folklore", "Ballad", "Power Ballad", "Rhytmic Soul", "Freestyle", "Duet",
        "Punk Rock", "Drum Solo", "A Capella", "Euro-House", "Dance Hall", "Goa", "Drum + Bass",
        "Club-House", "Hardcore", "Terror", "Indie", "BritPop", "Negerpunk", "Polsk Punk", "Beat",
        "Christian Gangsta Rap", "Heavy Metal", "Black Metal", "Crossover", "Contemporary Christian",
        "Christian Rock", "Merengue", "Salsa", "Trash Metal", "Anime", "JPop", "Synthpop",
    };
    return names;
}

std::string GenreListItem(int g)
{
    // at() throws std::out_of_range for any g outside 0..147. The name is copied so that it can be
    // resized.
    std::string item = GenreNames().at(static_cast<std::size_t>(g));
    // This pads to 30 bytes. Every name here is ASCII and shorter than 30, so nothing is cut. For
    // example, g = 7 gives "Hip-Hop" and 23 spaces, then "00007", 35 characters in all.
    item.resize(30, ' ');
    return item + FormatFiveDigits(g);
}

const std::vector<std::string>& GenreList()
{
    // A function-local static is built on the first call only, and C++ makes that first build
    // thread-safe. Later calls return the same vector.
    static const std::vector<std::string> list = [] {
        std::vector<std::string> items;
        items.reserve(GenreCount);
        for (int g = 0; g < GenreCount; ++g)
            items.push_back(GenreListItem(g));
        // Each item ends in its unique index, and the list is built only by this sort. stable_sort
        // keeps index order among any items LessIgnoringCase treats as equal, so the order never
        // depends on the sort's internals.
        std::stable_sort(items.begin(), items.end(), LessIgnoringCase);
        return items;
    }();
    return list;
}

}  // namespace reduduz
