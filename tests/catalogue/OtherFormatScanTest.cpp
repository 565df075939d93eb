// Songs of the formats besides MP3 in a scanned folder, with the Other-Formats setting on and
// off: known by their content, listed by their own tags, their length from the exact count.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "SongFixtures.h"
#include "catalogue/Scan.h"
#include "tests/catalogue/Mp3Fixture.h"

namespace reduduz {
namespace {

using testing::Codec;
using testing::SongRecipe;

// Where a scanned file ended up; Other stands for both the ID3v2 list and the extra-data list,
// which these tests do not tell apart.
enum class Where { Song, Damaged, Untagged, Other };

struct Found {
    // Keyed by the file name relative to the scanned folder; songs holds only the files that
    // reached the catalogue.
    std::map<std::string, Where> where;
    std::map<std::string, Song> songs;
};

// Scans the folder into a fresh catalogue and fresh problem lists and sorts each reported path
// into Found. The lists are read in the order song, damaged, untagged, other, so a path reported
// in more than one keeps the last category.
Found ScanWith(const testing::TempDir& dir, bool otherFormats)
{
    SongCatalogue catalogue;
    ProblemLists problems;
    ScanTarget target{catalogue, problems};
    target.probeOptions.otherFormats = otherFormats;
    ScanDirectory(dir.str(), target);
    Found found;
    // Strips the folder path and the separator after it: for a folder /t/x and a path
    // /t/x/flac.mp3 the key is flac.mp3, so every reported path must begin with the folder path.
    const auto name = [&dir](const std::string& path) { return path.substr(dir.str().size() + 1); };
    for (const Song& song : catalogue.songs) {
        found.where[name(song.filePath)] = Where::Song;
        found.songs[name(song.filePath)] = song;
    }
    for (const std::string& path : problems.damagedFiles)
        found.where[name(path)] = Where::Damaged;
    for (const std::string& path : problems.untaggedFiles)
        found.where[name(path)] = Where::Untagged;
    for (const auto* list : {&problems.id3v2Files, &problems.extraDataFiles})
        for (const std::string& path : *list)
            found.where[name(path)] = Where::Other;
    return found;
}

// One generated song with the title, artist, genre code and whole seconds the scan must report for
// it.
struct TagCase {
    const char* name;
    SongRecipe recipe;
    std::string title;
    std::string artist;
    int genreCode;
    int seconds;
};

// One song per case, each named for its case and given a misleading extension: the content
// decides.
class OtherFormatSongs : public ::testing::Test {
protected:
    // The files are written once and shared by both tests, each of which rescans the folder with
    // its own setting.
    static void SetUpTestSuite()
    {
        dir_ = new testing::TempDir();
        for (const TagCase& c : Cases())
            testing::MakeSong(c.recipe, *dir_ / (std::string(c.name) + ".mp3"));
    }
    static void TearDownTestSuite() { delete dir_; }

    static std::vector<TagCase> Cases()
    {
        // Longer than 30 characters and holding an ampersand: the expected title is cut to 30
        // characters, not bytes, since the accented letters and curly quotes take several bytes
        // each, and & becomes +.
        const std::string odd = "Ünïcödé & “quotes” over thirty characters long";
        // Whole seconds are truncated: 4410 samples at 44,100 Hz are 0.1 s and give 0. An unknown
        // genre name or none expects 255, and the artist "  R&B  " expects "R+B", trimmed and with
        // + for &.
        return {
            // A count one short of 3 s gives 2: only the exact count does (the MP4 media
            // duration with its priming, or rounded milliseconds, would give 3).
            {"flac", {.codec = Codec::Flac, .samples = 44100 * 3 - 1, .title = "Song", .artist = "Band", .genre = "Rock"}, "Song", "Band", 17, 2},
            {"vorbis", {.codec = Codec::Vorbis, .rate = 22050, .channels = 1, .samples = 22050 * 3 - 1, .title = "Song", .artist = "Band", .genre = "Jazz"}, "Song", "Band", 8, 2},
            {"opus", {.codec = Codec::Opus, .rate = 48000, .samples = 48000 * 3 - 1, .title = "Song", .artist = "", .genre = "Nonesuch Wave"}, "Song", "", 255, 2},
            {"aac", {.codec = Codec::Aac, .samples = 44100 * 3 - 1, .title = "", .artist = "Band", .genre = "Pop"}, "", "Band", 13, 2},
            {"alac", {.codec = Codec::Alac, .samples = 44100 * 2, .title = "Song", .artist = "Band"}, "Song", "Band", 255, 2},
            {"oddflac", {.codec = Codec::Flac, .samples = 4410, .title = odd, .artist = "  R&B  ", .genre = "R&B"}, "Ünïcödé + “quotes” over thirty", "R+B", 14, 0},
            {"oddaac", {.codec = Codec::Aac, .samples = 4410, .title = odd, .artist = "x", .genre = "blues"}, "Ünïcödé + “quotes” over thirty", "x", 0, 0},
            {"coverflac", {.codec = Codec::Flac, .samples = 44100, .title = "Pictured", .artist = "Band", .cover = true}, "Pictured", "Band", 255, 1},
            {"coveropus", {.codec = Codec::Opus, .rate = 48000, .samples = 48000, .title = "Pictured", .artist = "Band", .cover = true}, "Pictured", "Band", 255, 1},
            {"coveraac", {.codec = Codec::Aac, .samples = 44100, .title = "Pictured", .artist = "Band", .cover = true}, "Pictured", "Band", 255, 1},
        };
    }

    // Created in SetUpTestSuite and deleted in TearDownTestSuite; null outside the suite.
    static testing::TempDir* dir_;
};

testing::TempDir* OtherFormatSongs::dir_ = nullptr;

TEST_F(OtherFormatSongs, AreListedByTheirOwnTagsWithTheirExactLength)
{
    const Found found = ScanWith(*dir_, true);
    for (const TagCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.name) + ".mp3";
        // A file not listed as a song ends the test here, before songs.at would throw for it.
        ASSERT_EQ(found.where.at(file), Where::Song);
        const Song& song = found.songs.at(file);
        EXPECT_EQ(song.title, c.title);
        EXPECT_EQ(song.artist, c.artist);
        EXPECT_EQ(song.genreCode, c.genreCode);
        EXPECT_EQ(song.lengthSeconds, c.seconds);
    }
}

TEST_F(OtherFormatSongs, AreUntaggedAsTodayWithTheSettingOff)
{
    // With the setting off, every file of these formats must land in the untagged list rather than
    // in the catalogue or the damaged list.
    const Found found = ScanWith(*dir_, false);
    for (const TagCase& c : Cases())
        EXPECT_EQ(found.where.at(std::string(c.name) + ".mp3"), Where::Untagged) << c.name;
}

struct ProblemCase {
    const char* name;
    Codec codec;
    bool tagged;
    Where where;
    std::size_t keepBytes;  ///< the file cut to this many bytes; 0 keeps it whole
    std::size_t garbageFrom;  ///< random bytes from here on; 0 for none
};

void PrintTo(const ProblemCase& c, std::ostream* os) { *os << c.name; }

class OtherFormatProblems : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(OtherFormatProblems, GoToTheirList)
{
    const ProblemCase c = GetParam();
    testing::TempDir dir;
    const std::string path = dir / "song";
    // Untagged cases drop only the title; the artist is never set, so they have neither. The name
    // "song" has no extension, so only the content can decide the list.
    testing::MakeSong({.codec = c.codec, .rate = 48000, .samples = 48000, .title = c.tagged ? "Song" : "", .genre = "Rock"}, path);
    std::vector<std::uint8_t> bytes = testing::FileBytes(path);
    // A keepBytes above the file's size would pad the file with zero bytes instead of cutting it.
    if (c.keepBytes != 0)
        bytes.resize(c.keepBytes);
    // The guard tests garbageFrom so that 0 writes nothing; otherwise every byte from garbageFrom
    // to the end is overwritten with a value derived only from its offset, so each run writes the
    // same file.
    for (std::size_t i = c.garbageFrom; c.garbageFrom != 0 && i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 2654435761U >> 13);
    testing::WriteBytes(path, bytes);
    EXPECT_EQ(ScanWith(dir, true).where.at("song"), c.where);
}

// The name generator and PrintTo both use the case name, so failures and test names read as the
// case.
INSTANTIATE_TEST_SUITE_P(
    UntaggedAndDamaged, OtherFormatProblems,
    ::testing::Values(ProblemCase{"FlacWithoutTitleOrArtist", Codec::Flac, false, Where::Untagged, 0, 0},
                      ProblemCase{"VorbisWithoutTitleOrArtist", Codec::Vorbis, false, Where::Untagged, 0, 0},
                      ProblemCase{"AacWithoutTitleOrArtist", Codec::Aac, false, Where::Untagged, 0, 0},
                      ProblemCase{"FlacCutInItsHeaders", Codec::Flac, true, Where::Damaged, 30, 0},
                      ProblemCase{"OggCutInItsHeaders", Codec::Opus, true, Where::Damaged, 200, 0},
                      ProblemCase{"Mp4WithoutItsIndex", Codec::Aac, true, Where::Damaged, 2000, 0},
                      ProblemCase{"FlacOfGarbage", Codec::Flac, true, Where::Damaged, 0, 8},
                      ProblemCase{"OggOfGarbage", Codec::Vorbis, true, Where::Damaged, 0, 40},
                      ProblemCase{"Mp4OfGarbage", Codec::Aac, true, Where::Damaged, 0, 24}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OtherFormatBehindId3v2, FlacIsFoundBehindTheTag)
{
    testing::TempDir dir;
    const std::string path = dir / "tagged.flac";
    testing::MakeSong({.codec = Codec::Flac, .samples = 44100 * 2, .title = "Song", .artist = "Band"}, path);
    // ID3v2 has a ten-byte header whose last four bytes hold the size without the header, so the
    // 20 here and the resize to 30 make one complete tag whose body is zero bytes, with the FLAC
    // stream right after it.
    std::vector<std::uint8_t> bytes = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
    bytes.resize(30, 0);  // an ID3v2.3 tag of 20 bytes of padding
    const std::vector<std::uint8_t> flac = testing::FileBytes(path);
    bytes.insert(bytes.end(), flac.begin(), flac.end());
    testing::WriteBytes(path, bytes);
    const Found found = ScanWith(dir, true);
    // Title and two-second length must come from the FLAC stream behind the tag.
    ASSERT_EQ(found.where.at("tagged.flac"), Where::Song);
    EXPECT_EQ(found.songs.at("tagged.flac").title, "Song");
    EXPECT_EQ(found.songs.at("tagged.flac").lengthSeconds, 2);
}

}  // namespace
}  // namespace reduduz
