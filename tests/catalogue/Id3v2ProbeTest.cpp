// Songs listed by their ID3v2 tags (the Read-ID3v2 setting): real tags of every version and text
// encoding, written by TagLib or assembled from bytes, in front of an audio frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "catalogue/Id3v2Text.h"
#include "catalogue/Probe.h"
#include "catalogue/Scan.h"
#include "tests/catalogue/Id3v2Fixture.h"
#include "tests/catalogue/Mp3Fixture.h"

namespace reduduz {
namespace {

using namespace testing;
using TagLib::String;
using TagLib::ID3v2::v3;
using TagLib::ID3v2::v4;

// Tests the probe's ID3v2 reading through whole directory scans. Each case writes a file that
// begins with a tag, scans the directory, and checks which list the file lands in and, for songs,
// its title, artist and genre code. ScanWith runs ScanDirectory with the readId3v2 option and
// folds the catalogue and the problem lists into one map keyed by file name, using this enum to
// name each list. Id3v2Library writes one file per Case in SetUp, and both of its tests check
// against that same vector. The other tests build their own files, or call Id3v2TagLength directly
// on header bytes.
enum class Where { Song, Damaged, Untagged, Id3v2, ExtraData };

// The scan's results keyed by file name relative to the scanned directory, so cases can be looked
// up by their own name.
struct Found {
    // Holds one entry per listed file, whether it is a song or a problem; a file missing here was
    // listed nowhere.
    std::map<std::string, Where> where;  ///< by file name
    std::map<std::string, Song> songs;   ///< by file name
};

// A missing probeThreads leaves the scan's own default; the tests pass 0 (scanning thread only) or
// 4 helpers explicitly.
Found ScanWith(const TempDir& dir, bool readId3v2, std::optional<int> probeThreads = std::nullopt)
{
    SongCatalogue catalogue;
    ProblemLists problems;
    ScanTarget target{catalogue, problems};
    target.probeOptions.readId3v2 = readId3v2;
    target.probeThreads = probeThreads;
    ScanDirectory(dir.str(), target);
    Found found;
    // Strips the directory and its separator: with dir "/tmp/x" (6 characters), "/tmp/x/a.mp3"
    // becomes substr(7), "a.mp3".
    const auto name = [&dir](const std::string& path) { return path.substr(dir.str().size() + 1); };
    // Songs go in first, so a path that also appears in a problem list ends up with that list's
    // Where, not Song.
    for (const Song& song : catalogue.songs) {
        found.where[name(song.filePath)] = Where::Song;
        found.songs[name(song.filePath)] = song;
    }
    // The lists are read in this order and each assignment overwrites, so a path in two lists
    // keeps the later list's Where.
    for (const auto& [list, where] : {std::pair{&problems.damagedFiles, Where::Damaged},
                                      std::pair{&problems.untaggedFiles, Where::Untagged},
                                      std::pair{&problems.id3v2Files, Where::Id3v2},
                                      std::pair{&problems.extraDataFiles, Where::ExtraData}})
        for (const std::string& path : *list)
            found.where[name(path)] = where;
    return found;
}

// Plain 2.3 title and artist frames, reused by cases that vary only what follows the tag or the
// version byte.
const Bytes kTitleArtist = Concat({Frame23("TIT2", Latin1Text(TextBytes("Title"))),
                                   Frame23("TPE1", Latin1Text(TextBytes("Artist")))});

/// A Latin-1 text frame as TagLib writes it into an ID3v2.4 tag.
Bytes RenderedFrame(const char* id, const char* text)
{
    // A lone frame rendered with its own header, so it can be spliced into hand-assembled 2.4
    // bodies with extended headers or footers.
    TagLib::ID3v2::TextIdentificationFrame frame(id, String::Latin1);
    frame.setText(text);
    return ToBytes(frame.render());
}

// Fields are filled positionally in the Cases() initialisers: name, tag, id3v1, where, title,
// artist, genre, audio.
struct Case {
    const char* name;
    Bytes tag;            ///< the ID3v2 tag the file begins with
    bool id3v1 = false;   ///< an ID3v1 tag "V1 Title" / "V1 Artist" / genre 3 at the end
    // Only checked when the test scans with readId3v2 set; without it, every file is expected as
    // Id3v2 or Untagged by its id3v1 flag alone.
    Where where = Where::Song;  ///< with the option on
    // The expected fields can differ from the written text, e.g. "  Spaced  " is expected as
    // "Spaced" and a 48-character artist is expected cut to its first 30 characters.
    std::string title = {};
    std::string artist = {};
    // 255 is the expected code wherever no genre should be found, as with "Chiptune" or "(148)".
    int genre = 255;
    Bytes audio = FrameHead();  ///< what follows the tag
};

std::vector<Case> Cases()
{
    const auto latin1 = String::Latin1;
    const auto utf16 = String::UTF16;
    const auto utf16be = String::UTF16BE;
    const auto utf8 = String::UTF8;
    // A frame header with bit-rate index 15, placed behind a valid tag to make the file Damaged
    // rather than Untagged.
    Bytes index15 = FrameHead(kMpeg1Layer3, BitrateByte(15));
    // The cases with a 600 KB picture expect Untagged without ID3v1 but a song with it, while the
    // 300 KB case is still read.
    return {
        {"v2.3 Latin-1.mp3",
         TagLibTag(v3, {{"TIT2", latin1, "Caf\u00E9 Society"}, {"TPE1", latin1, "\u00C4rzte & Co"},
                        {"TCON", latin1, "(17)"}}),
         false, Where::Song, "Caf\u00E9 Society", "\u00C4rzte + Co", 17},
        {"v2.3 UTF-16 with BOM.mp3",
         TagLibTag(v3, {{"TIT2", utf16, "\u03A9mega \u2602"}, {"TPE1", utf16, "  Spaced  "},
                        {"TCON", utf16, "Rock"}}),
         false, Where::Song, "\u03A9mega \u2602", "Spaced", 17},
        {"v2.4 UTF-16BE.mp3",
         TagLibTag(v4, {{"TIT2", utf16be, "\u00DCber"}, {"TCON", utf16be, "17"}}),
         false, Where::Song, "\u00DCber", "", 17},
        {"v2.4 UTF-8.mp3",
         TagLibTag(v4, {{"TPE1", utf8, "An artist whose name runs past thirty characters"},
                        {"TCON", utf8, "Chiptune"}}),
         false, Where::Song, "", "An artist whose name runs past", 255},
        {"v2.4 genre by another spelling.mp3",
         TagLibTag(v4, {{"TIT2", utf8, "Soul song"}, {"TCON", utf8, "R&B"}}),
         false, Where::Song, "Soul song", "", 14},
        {"v2.4 genre by name, case ignored.mp3",
         TagLibTag(v4, {{"TIT2", utf8, "Waltz"}, {"TCON", utf8, "chamber music"}}),
         false, Where::Song, "Waltz", "", 104},
        {"v2.4 genre past the table.mp3",
         TagLibTag(v4, {{"TIT2", utf8, "Late"}, {"TCON", utf8, "(148)"}}),
         false, Where::Song, "Late", "", 255},
        {"v2.2.mp3",
         AssembledTag(2, 0, Concat({Frame22("TT2", Latin1Text(TextBytes("Old tag"))),
                                    Frame22("TP1", Latin1Text(TextBytes("Old artist"))),
                                    Frame22("TCO", Latin1Text(TextBytes("(9)")))})),
         false, Where::Song, "Old tag", "Old artist", 9},
        {"v2.4 with footer.mp3",
         AssembledTag(4, 0x10, Concat({RenderedFrame("TIT2", "With a footer"), RenderedFrame("TPE1", "Footed")}),
                      true),
         false, Where::Song, "With a footer", "Footed", 255},
        // TagLib alone loses the last frame of a tag with an extended header and no padding
        // (2.4), or every frame (2.3).
        {"v2.4 extended header, no padding.mp3",
         AssembledTag(4, 0x40, Concat({Bytes{0, 0, 0, 6, 1, 0}, RenderedFrame("TIT2", "Extended"),
                                       RenderedFrame("TPE1", "Header"), RenderedFrame("TCON", "Dance")})),
         false, Where::Song, "Extended", "Header", 3},
        {"v2.4 extended header with CRC, footer.mp3",
         AssembledTag(4, 0x50, Concat({Bytes{0, 0, 0, 12, 1, 0x20, 5, 0x7F, 0x7F, 0x7F, 0x7F, 0},
                                       RenderedFrame("TIT2", "Checked"), RenderedFrame("TCON", "Dance")}),
                      true),
         false, Where::Song, "Checked", "", 3},
        {"v2.3 extended header.mp3",
         AssembledTag(3, 0x40, Concat({Bytes{0, 0, 0, 6, 0, 0, 0, 0, 0, 0},
                                       Frame23("TIT2", Latin1Text(TextBytes("Old extended"))),
                                       Frame23("TCON", Latin1Text(TextBytes("Dance")))})),
         false, Where::Song, "Old extended", "", 3},
        {"v2.3 extended header with CRC.mp3",
         AssembledTag(3, 0x40, Concat({Bytes{0, 0, 0, 10, 0x80, 0, 0, 0, 0, 0, 1, 2, 3, 4},
                                       Frame23("TPE1", Latin1Text(TextBytes("Crc artist"))),
                                       Frame23("TCON", Latin1Text(TextBytes("(3)")))})),
         false, Where::Song, "", "Crc artist", 3},
        {"v2.3 unsynchronised.mp3",
         AssembledTag(3, 0x80, Unsynchronised(Concat({Frame23("TIT2", Latin1Text(Bytes{0xFF, 'x', 'y', 'z'})),
                                                      Frame23("TPE1", Latin1Text(TextBytes("Unsync")))}))),
         false, Where::Song, "\u00FFxyz", "Unsync", 255},
        {"Latin-1 bytes meant as Windows-1252.mp3",
         AssembledTag(3, 0, Frame23("TIT2", Latin1Text(Bytes{'I', 0x92, 'm', ' ', 0x80, '5'}))),
         false, Where::Song, "I\u2019m \u20AC5", "", 255},
        {"both tags.mp3", TagLibTag(v3, {{"TIT2", latin1, "V2 Title"}, {"TCON", latin1, "Rock"}}),
         true, Where::Song, "V1 Title", "V1 Artist", 3},
        {"300 KB picture first.mp3",
         TagLibTag(v4, {{"TIT2", utf8, "Behind the cover"}, {"TPE1", utf8, "Pictured"}}, 300 * 1024),
         false, Where::Song, "Behind the cover", "Pictured", 255},
        {"600 KB picture first.mp3",
         TagLibTag(v4, {{"TIT2", utf8, "Too far"}}, 600 * 1024), false, Where::Untagged},
        {"600 KB picture, ID3v1.mp3", TagLibTag(v4, {{"TIT2", utf8, "Too far"}}, 600 * 1024), true,
         Where::Song, "V1 Title", "V1 Artist", 3},
        {"genre only.mp3", TagLibTag(v4, {{"TCON", utf8, "Rock"}}), false, Where::Untagged},
        {"empty title.mp3", TagLibTag(v3, {{"TIT2", latin1, "   "}}), false, Where::Untagged},
        {"junk behind the tag.mp3", AssembledTag(3, 0, kTitleArtist), false, Where::Untagged, "", "", 255,
         TextBytes("junk")},
        {"junk behind the tag, ID3v1.mp3", AssembledTag(3, 0, kTitleArtist), true, Where::Id3v2, "", "", 255,
         TextBytes("junk")},
        {"bit-rate index 15 behind the tag.mp3", AssembledTag(3, 0, kTitleArtist), false, Where::Damaged, "",
         "", 255, index15},
        {"not a tag version.mp3", AssembledTag(5, 0, kTitleArtist), true, Where::Id3v2},
        // Frames other than the three are stepped over wherever they stand; a frame TagLib refuses
        // (an id of other characters, a size past the end of the tag) ends the tag there.
        {"other frames between.mp3",
         AssembledTag(3, 0, Concat({Frame23("TALB", Latin1Text(TextBytes("Album"))),
                                    Frame23("TIT2", Latin1Text(TextBytes("Between"))),
                                    Frame23("TRCK", Latin1Text(TextBytes("7"))),
                                    Frame23("TPE1", Latin1Text(TextBytes("Others"))),
                                    Frame23("COMM", Bytes(300, 'c')), Frame23("TCON", Latin1Text(TextBytes("(9)")))})),
         false, Where::Song, "Between", "Others", 9},
        {"the first of two titles.mp3",
         AssembledTag(4, 0, Concat({RenderedFrame("TIT2", "First"), RenderedFrame("TIT2", "Second")})),
         false, Where::Song, "First", "", 255},
        {"frame id of other characters.mp3",
         AssembledTag(3, 0, Concat({Frame23("TIT2", Latin1Text(TextBytes("Before"))),
                                    Frame23("Tal!", Latin1Text(TextBytes("odd"))),
                                    Frame23("TPE1", Latin1Text(TextBytes("Unseen")))})),
         false, Where::Song, "Before", "", 255},
        {"frame past the end of the tag.mp3",
         AssembledTag(3, 0, Concat({Frame23("TIT2", Latin1Text(TextBytes("Before"))),
                                    Bytes{'T', 'A', 'L', 'B', 0, 0, 0x10, 0, 0, 0},
                                    Frame23("TPE1", Latin1Text(TextBytes("Unseen")))})),
         false, Where::Song, "Before", "", 255},
    };
}

// A directory with one file of each case.
class Id3v2Library : public ::testing::Test {
protected:
    // Every file gets 100,000 bytes after the tag, plus 128 for an ID3v1 tail, e.g. a 500-byte tag
    // with ID3v1 makes a 100,628-byte sparse file.
    void SetUp() override
    {
        for (const Case& c : cases) {
            const Bytes head = Concat({c.tag, c.audio});
            const std::uint64_t length = c.tag.size() + 100'000 + (c.id3v1 ? 128 : 0);
            // WriteFile puts the ID3v1 tag in the last 128 bytes, so it never overlaps the head
            // even for the 600 KB picture cases.
            WriteFile(dir.path() / c.name, length, head, c.id3v1 ? Id3v1Tag("V1 Title", "V1 Artist", 3) : Bytes{});
        }
    }
    TempDir dir;
    // Built once per fixture, so SetUp writes exactly the cases that the tests then check.
    const std::vector<Case> cases = Cases();
};

// On the scanning thread alone and on probe helpers alike.
TEST_F(Id3v2Library, WithTheOptionListsSongsByEitherTag)
{
    // The same expectations must hold with no helper threads and with four, so the outcome cannot
    // depend on which thread probes a file.
    for (const int threads : {0, 4}) {
        const Found found = ScanWith(dir, true, threads);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(threads) + " helpers");
            // ASSERT stops this case if the file was listed nowhere, since the at() calls below
            // would throw.
            ASSERT_TRUE(found.where.contains(c.name));
            EXPECT_EQ(found.where.at(c.name), c.where);
            // Field checks are skipped for non-songs, and for an expected song that is missing,
            // whose wrong Where was already reported above.
            if (c.where != Where::Song || !found.songs.contains(c.name))
                continue;
            const Song& song = found.songs.at(c.name);
            EXPECT_EQ(song.title, c.title);
            EXPECT_EQ(song.artist, c.artist);
            EXPECT_EQ(song.genreCode, c.genre);
        }
    }
}

// A plain tag's frames are stepped over and only the wanted ones go to TagLib; a tag flagged
// unsynchronised is read whole by TagLib. Each case is written both ways and must give the same
// fields, among them content types TagLib splits ("(31)Trance"), flagged frames, and 2.4 sizes
// TagLib corrects.
TEST(Id3v2Probe, SteppedTagsGiveTheFieldsOfWholeReadings)
{
    // Each case is a tag body written twice, once plain for the stepping path and once flagged
    // unsynchronised for TagLib's whole read; both must give these fields.
    struct StepCase {
        const char* name;
        std::uint8_t major;
        Bytes body;  ///< the frames
        std::string title;
        std::string artist;
        int genre;
    };
    // Wraps Latin-1 text as a 2.3 frame; used for 2.3 cases only, as 2.4 frames need Frame24's
    // synchsafe size.
    const auto latin1 = [](const char* id, const Bytes& text) { return Frame23(id, Latin1Text(text)); };
    // Joins values with a zero separator and no trailing zero: {"First", "Second"} gives "First",
    // 0, "Second", 12 bytes in all.
    const auto values = [](std::initializer_list<const char*> texts) {
        Bytes out;
        for (const char* text : texts) {
            if (!out.empty())
                out.push_back(0);
            const Bytes bytes = TextBytes(text);
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
        return out;
    };
    const Bytes title = latin1("TIT2", TextBytes("Song"));
    const Bytes utf16Title{1, 0xFF, 0xFE, 0xDC, 0, 'b', 0, 'e', 0, 'r', 0, 0, 0, 0xFF, 0xFE, '2', 0};
    Bytes measured{0, 0, 0, 9};  // a data length before the fields
    const Bytes measuredText = Latin1Text(TextBytes("Measured"));
    // The frame's data is those four bytes followed by an encoding byte 0 and "Measured", flagged
    // 0x01 in its case below.
    measured.insert(measured.end(), measuredText.begin(), measuredText.end());
    // 0x100 bytes, 0x80 when read as synchsafe, where zeros would end the frames as padding.
    const Bytes plainSized = Frame23("COMM", Concat({Bytes(128, 'c'), Bytes(128, 0)}));

    // Expected genres show the rule the probe keeps: in "(31)Trance" and "(31)(9)" the first
    // bracketed number wins (31), while "(200)Jazz" falls to the name (8).
    const std::vector<StepCase> cases = {
        {"bracketed number and name", 3, Concat({title, latin1("TCON", TextBytes("(31)Trance"))}), "Song", "", 31},
        {"name in brackets", 3, Concat({title, latin1("TCON", TextBytes("(Rock)"))}), "Song", "", 255},
        {"number past the table, then a name", 3, Concat({title, latin1("TCON", TextBytes("(200)Jazz"))}), "Song",
         "", 8},
        {"bracketed number with zeros", 3, Concat({title, latin1("TCON", TextBytes("(0017)"))}), "Song", "", 255},
        {"two bracketed numbers", 3, Concat({title, latin1("TCON", TextBytes("(31)(9)"))}), "Song", "", 31},
        {"several values", 4,
         Concat({Frame24("TIT2", Latin1Text(values({"First", "Second"}))),
                 Frame24("TCON", Latin1Text(values({"Unknown", "Jazz"})))}),
         "First", "", 8},
        {"UTF-16 values", 3, Frame23("TIT2", utf16Title), "\u00DCber", "", 255},
        {"title of the encoding byte alone", 3, Concat({Frame23("TIT2", Bytes{0}), latin1("TPE1", TextBytes("Artist"))}),
         "", "Artist", 255},
        {"grouped title", 3, Frame23("TIT2", Concat({Bytes{0}, Latin1Text(TextBytes("Grouped"))}), 0x20), "Grouped",
         "", 255},
        {"data length indicator", 4, Frame24("TIT2", measured, 0x01), "Measured", "", 255},
        {"2.4 frame of more than 127 bytes", 4,
         Concat({Frame24("COMM", Bytes(300, 'c')), Frame24("TIT2", Latin1Text(TextBytes("Behind")))}), "Behind", "",
         255},
        {"2.4 size written plain", 4, Concat({plainSized, Frame24("TIT2", Latin1Text(TextBytes("Behind")))}),
         "Behind", "", 255},
    };
    // One directory holds both files of every case, so one scan covers them all.
    TempDir dir;
    for (const StepCase& c : cases) {
        // A 2.4 tag's unsynchronisation is undone frame by frame; these bodies need none.
        if (c.major == 4) {
            // The 2.4 whole file is flagged unsynchronised but keeps the body unchanged, which
            // reads the same only when no 0xFF byte would need undoing.
            ASSERT_EQ(std::count(c.body.begin(), c.body.end(), 0xFF), 0) << c.name;
        }
        // For 2.3 the whole-read body is unsynchronised over the entire tag, matching the 0x80
        // header flag set below.
        const Bytes whole = c.major == 3 ? Unsynchronised(c.body) : c.body;
        // The stepped file has flags 0; the whole file sets 0x80, which this test relies on to
        // send the tag to TagLib in full.
        for (const auto& [suffix, tag] : {std::pair{" stepped.mp3", AssembledTag(c.major, 0, c.body)},
                                          std::pair{" whole.mp3", AssembledTag(c.major, 0x80, whole)}})
            WriteFile(dir.path() / (std::string(c.name) + suffix), tag.size() + 100'000, Concat({tag, FrameHead()}), {});
    }
    // A single scan on the scanning thread alone, as this test compares readings rather than
    // threading.
    const Found found = ScanWith(dir, true, 0);
    for (const StepCase& c : cases) {
        for (const char* suffix : {" stepped.mp3", " whole.mp3"}) {
            const std::string name = std::string(c.name) + suffix;
            SCOPED_TRACE(name);
            // A case expecting neither title nor artist must leave both of its files Untagged
            // instead of listed as songs.
            if (c.title.empty() && c.artist.empty()) {
                EXPECT_EQ(found.where.at(name), Where::Untagged);
                continue;
            }
            ASSERT_TRUE(found.songs.contains(name));
            const Song& song = found.songs.at(name);
            EXPECT_EQ(song.title, c.title);
            EXPECT_EQ(song.artist, c.artist);
            EXPECT_EQ(song.genreCode, c.genre);
        }
    }
}

// Without the option nothing changes: a tagged file that begins with "ID3" is an ID3v2 problem,
// a file without an ID3v1 tag is untagged.
TEST_F(Id3v2Library, WithoutTheOptionListsAsBefore)
{
    // Only readId3v2 changes between this and the option-on test; the files and thread default
    // stay the same.
    const Found found = ScanWith(dir, false);
    for (const Case& c : cases)
        EXPECT_EQ(found.where.at(c.name), c.id3v1 ? Where::Id3v2 : Where::Untagged) << c.name;
}

// The length counts the audio behind the tag: estimated from its bytes, or the encoder header's
// frame count when the first frame carries one.
TEST(Id3v2Probe, LengthCountsTheAudioOnly)
{
    struct LengthCase {
        const char* name;
        bool id3v1;
        Bytes audio;
        std::uint64_t audioBytes;
        int seconds;
    };
    // The 64 KB picture makes the tag large enough that counting it as audio would visibly change
    // the length.
    const Bytes tag = TagLibTag(v4, {{"TIT2", String::UTF8, "Long tag"}}, 64 * 1024);
    const std::vector<LengthCase> cases{
        // 3,999,000 bytes at 128 kbit/s are 249.9 s; with the 64 KB tag they would be 254 s.
        {"estimated.mp3", false, FrameHead(), 3'999'000, 249},
        {"estimated, ID3v1.mp3", true, FrameHead(), 3'999'000 - 128, 249},
        {"Xing.mp3", false, EncoderHead(0xFB, BitrateByte(9), 0x44, 36, "Xing", 1532), 3'999'000, 40},
    };
    TempDir dir;
    for (const LengthCase& c : cases)
        WriteFile(dir.path() / c.name, tag.size() + c.audioBytes + (c.id3v1 ? 128 : 0), Concat({tag, c.audio}),
                  c.id3v1 ? Id3v1Tag() : Bytes{});
    const Found found = ScanWith(dir, true);
    for (const LengthCase& c : cases) {
        ASSERT_TRUE(found.songs.contains(c.name)) << c.name;
        EXPECT_EQ(found.songs.at(c.name).lengthSeconds, c.seconds) << c.name;
    }
}

// A tag that ends just short of the read cap: the tag is read up to the cap, which holds all of
// it, and the frame behind it with a read of its own.
TEST(Id3v2Probe, TagReadUpToTheCapInAShortFile)
{
    const Bytes title = Frame23("TIT2", Latin1Text(TextBytes("Near the cap")));
    // The tag ends 20 bytes before Id3v2ReadCap, so one capped read holds all of it but not the
    // frame header after it.
    const std::size_t tagLength = Id3v2ReadCap - 20;
    // Filler size is the tag length minus the 10-byte tag header, the title frame and the PRIV
    // frame's own 10-byte header, so the parts add up exactly.
    const Bytes filler = Frame23("PRIV", Bytes(tagLength - 10 - title.size() - 10, 'x'));
    const Bytes tag = AssembledTag(3, 0, Concat({title, filler}));
    // Guards the arithmetic above: if the frame helpers changed their header sizes, the tag would
    // no longer sit just short of the cap.
    ASSERT_EQ(tag.size(), tagLength);
    TempDir dir;
    // Only 1000 bytes follow the tag, so the file is short and the frame head right behind the tag
    // must be found by a separate read.
    WriteFile(dir.path() / "near the cap.mp3", tagLength + 1000, Concat({tag, FrameHead()}));
    const Found found = ScanWith(dir, true);
    ASSERT_TRUE(found.songs.contains("near the cap.mp3"));
    EXPECT_EQ(found.songs.at("near the cap.mp3").title, "Near the cap");
}

TEST(Id3v2Probe, TagLengthFromTheHeader)
{
    struct HeaderCase {
        const char* what;
        Bytes head;
        std::optional<std::uint64_t> length;
    };
    // Sizes are synchsafe: 0, 0, 0x02, 0x01 make 2 × 128 + 1 = 257, plus the 10-byte header, and
    // plus a 10-byte footer only for 2.4.
    const std::vector<HeaderCase> cases{
        {"v2.3", Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0x02, 0x01}, 10 + 257},
        {"v2.4 with footer", Bytes{'I', 'D', '3', 4, 0, 0x10, 0, 0, 0x02, 0x01}, 10 + 257 + 10},
        {"footer flag of v2.3 means nothing", Bytes{'I', 'D', '3', 3, 0, 0x10, 0, 0, 0, 1}, 11},
        {"largest size", Bytes{'I', 'D', '3', 2, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F}, 10 + 0x0FFFFFFF},
        {"size not synchsafe", Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0x80, 0}, std::nullopt},
        {"version 5", Bytes{'I', 'D', '3', 5, 0, 0, 0, 0, 0, 1}, std::nullopt},
        {"revision 255", Bytes{'I', 'D', '3', 3, 0xFF, 0, 0, 0, 0, 1}, std::nullopt},
        {"too short", Bytes{'I', 'D', '3', 3, 0}, std::nullopt},
        {"no marker", Bytes{'i', 'D', '3', 3, 0, 0, 0, 0, 0, 1}, std::nullopt},
    };
    // Calls the length function directly on header bytes; it returns an empty optional for
    // anything it does not accept as a header.
    for (const HeaderCase& c : cases)
        EXPECT_EQ(Id3v2TagLength(c.head), c.length) << c.what;
}

}  // namespace
}  // namespace reduduz
