/*
 * Expands a fixed table of invented artists into the demo songs, one per title, each with a
 * relative file path, an ID3v1 tag and a piece for the synthesizer. The table is built once, on
 * the first call to Artists(), and is shared by reference after that. DemoLibrary walks the table
 * in order with one running counter across all rows. That counter becomes each song's seed and
 * sets its length, so reordering rows changes the songs.
 */
#include "Library.h"

namespace demo {

namespace {

// One row of the table: every title in titles becomes a song that shares the row's tag fields,
// style, voice, key, mode and tempo.
struct Artist {
  const char* name;
  const char* folder;  // "" for songs at the top of the library
  std::uint8_t genre;
  Style style;
  Voice voice;
  // MIDI note of the first title's key; later titles of the row are moved from it, as DemoLibrary
  // shows.
  int root;
  bool minor;
  int bpm;
  const char* album;
  const char* year;
  std::vector<const char*> titles;
};

const std::vector<Artist>& Artists() {
  // Genres by ID3v1 code: 0 Blues, 2 Country, 5 Funk, 8 Jazz, 10 New Age, 13 Pop, 16 Reggae,
  // 17 Rock, 18 Techno, 24 Soundtrack, 26 Ambient, 31 Trance, 32 Classical, 38 Gospel, 52 Electronic,
  // 80 Folk, 98 Easy Listening; 255 is a song without a genre.
  static const std::vector<Artist> artists = {
      {"Amber Lane", "Amber Lane", 13, Style::Melody, Voice::Organ, 60, false, 112, "Harbour Lights", "2019",
       {"Harbour Lights", "Kite Season", "Lemonade Sky"}},
      {"Bright Alley", "Bright Alley", 17, Style::Chords, Voice::SoftSquare, 52, true, 128, "Neon Rain", "2016",
       {"Neon Rain", "Under the Pier", "Broken Radio"}},
      {"Copper Moths", "Copper Moths", 8, Style::Arpeggio, Voice::Sine, 55, false, 96, "Tin Drum", "2011",
       {"Jigsaw", "Tin Drum", "Midnight Tram"}},
      {"Dune Static", "Dune Static/Live", 52, Style::Arpeggio, Voice::SoftSquare, 57, true, 138, "Open Road", "2021",
       {"Open Road", "Zero Gravity"}},
      {"Dune Static", "Dune Static", 52, Style::Melody, Voice::SoftSquare, 57, true, 132, "Open Road", "2021",
       {"Quiet Dunes", "Vector"}},
      {"Echo Parlour", "Echo Parlour", 26, Style::Chords, Voice::Sine, 48, false, 70, "Blue Hour", "2018",
       {"Blue Hour", "Glass House"}},
      {"Fable Engine", "Fable Engine", 32, Style::Arpeggio, Voice::Pluck, 60, false, 90, "Wildfire", "2009",
       {"Wildfire", "Yesterday's Train", "Overture in C"}},
      {"Gold Static", "Gold Static", 18, Style::Melody, Voice::SoftSquare, 53, true, 140, "Radio Heart", "2020",
       {"Radio Heart", "Pulse"}},
      {"Harbour Ghosts", "Harbour Ghosts", 0, Style::Chords, Voice::Organ, 52, false, 76, "Lantern", "2007",
       {"Lantern", "Rainy Day Blues"}},
      {"Iris Motel", "Iris Motel", 2, Style::Arpeggio, Voice::Pluck, 55, false, 104, "Vacancy", "2014",
       {"Vacancy", "Dusty Boots"}},
      {"Juno Drive", "Juno Drive", 24, Style::Chords, Voice::Organ, 50, true, 84, "Quartz", "2017",
       {"Quartz", "End Credits"}},
      {"Kilowatt Choir", "Kilowatt Choir", 38, Style::Chords, Voice::Organ, 55, false, 92, "Overtime", "2012",
       {"Overtime", "Hallelujah Hum"}},
      {"Lumen Riders", "Lumen Riders", 5, Style::Melody, Voice::Pluck, 50, true, 116, "Groove Lines", "2015",
       {"Groove Lines", "Elastic"}},
      {"Mono Tide", "Mono Tide", 16, Style::Arpeggio, Voice::Organ, 57, false, 80, "Island Time", "2013",
       {"Island Time", "Sunday Skank"}},
      {"Northern Lanterns", "Northern Lanterns", 80, Style::Melody, Voice::Pluck, 62, false, 100, "Fjord", "2010",
       {"Fjord", "Apple Orchard"}},
      {"Orbit Cafe", "Orbit Cafe", 98, Style::Chords, Voice::Sine, 53, false, 88, "Slow Orbit", "2022",
       {"Slow Orbit", "Espresso"}},
      {"Paper Satellites", "", 10, Style::Chords, Voice::Sine, 45, false, 60, "", "2008", {"Ursa Minor"}},
      {"Quartz Garden", "", 31, Style::Arpeggio, Voice::SoftSquare, 58, true, 136, "", "2019", {"Xenon Bloom"}},
      {"Velvet Circuit", "", 255, Style::Melody, Voice::Sine, 59, false, 108, "", "", {"Twelve Bar Test"}},
  };
  return artists;
}

}  // namespace

std::vector<DemoSong> DemoLibrary() {
  std::vector<DemoSong> songs;
  std::uint32_t n = 0;
  for (const Artist& a : Artists()) {
    // key restarts at zero for each row, so both rows of one artist start from their own root.
    int key = 0;
    for (const char* title : a.titles) {
      ++n;
      // Lengths run through 3 to 10 seconds; keys move by fifths within an artist.
      const double seconds = 3.0 + static_cast<double>((n * 7) % 8) + 0.25 * (n % 4);
      // n counts from 1. n=1 gives 3+7+0.25 = 10.25, capped to 10 s; n=2 gives 3+6+0.5 = 9.5; n=4
      // gives 3+4+0 = 7. For root 60 the first three titles get 60, 67 and 62, since (2*7)%12 = 2.
      Piece piece{a.style, a.voice, a.root + (key * 7) % 12, a.minor, a.bpm, std::min(seconds, 10.0), n};
      const std::string name = std::string(a.name) + " - " + title + ".mp3";
      // An empty folder leaves just the file name as the path, so loose songs land at the top of
      // the library.
      const std::filesystem::path folder = a.folder;
      // Every song gets the same comment text; genre 255 passes straight into the tag as its
      // no-genre value.
      songs.push_back({folder / name, TagFields{title, a.name, a.album, a.year, "Reduduz demo", a.genre}, piece});
      ++key;
    }
  }
  return songs;
}

}  // namespace demo
