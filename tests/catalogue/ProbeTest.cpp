/*
 * Checks the MP3 probe both piece by piece and through whole scans: the bit rate table, the
 * cleaning of ID3v1 text, the length estimate from file size and bit rate, the sorting of each
 * kind of file into the catalogue or a problem list, and the lengths read from Xing, Info and VBRI
 * encoder headers, also for files cut short. Most tests write files into a temporary folder with
 * the fixture helpers and scan it with ScanDirectory into a fresh catalogue and fresh problem
 * lists, so each case sees only its own files. LengthOfTheOneSong wraps that scan for the length
 * tests.
 */
#include <gtest/gtest.h>

#include <optional>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/BitrateTable.h"
#include "catalogue/Probe.h"
#include "catalogue/Scan.h"
#include "tests/catalogue/Mp3Fixture.h"
#include "tests/catalogue/VbrFixture.h"

namespace reduduz {
namespace {

using testing::Bytes;
using testing::BitrateByte;
using testing::FrameHead;
using testing::Id3v1Tag;
using testing::TempDir;
using testing::TextBytes;
using testing::WriteFile;

/// The length in seconds of the one song a scan of `dir` lists; nothing when it lists not one.
std::optional<int> LengthOfTheOneSong(const TempDir& dir)
{
    SongCatalogue catalogue;
    ProblemLists problems;
    ScanTarget target{catalogue, problems};
    ScanDirectory(dir.str(), target);
    // Any count but one, zero included for a file sent to a problem list, gives nullopt, which
    // compares unequal to every expected length.
    if (catalogue.SongCount() != 1) {
        return std::nullopt;
    }
    // Song numbers start at 1.
    return catalogue.song(1).lengthSeconds;
}

TEST(BitrateTable, HoldsBothStandardsAndZeroRows)
{
    struct Case {
        int index, version, layer, kbit;
    };
    // Arguments are bitrate index, version and layer. Index 0, version 0 and layer 0 each return 0
    // rather than throwing.
    for (const Case& c : {Case{1, 1, 1, 32}, Case{14, 1, 1, 448}, Case{9, 1, 2, 160},
                          Case{14, 1, 2, 384}, Case{1, 1, 3, 32}, Case{9, 1, 3, 128},
                          Case{14, 1, 3, 320}, Case{9, 2, 1, 144}, Case{14, 2, 1, 256},
                          Case{1, 2, 2, 8}, Case{14, 2, 2, 160}, Case{1, 2, 3, 8},
                          Case{14, 2, 3, 160}, Case{0, 1, 3, 0}, Case{9, 0, 3, 0},
                          Case{9, 1, 0, 0}, Case{9, 2, 0, 0}})
        EXPECT_EQ(BitrateTable(c.index, c.version, c.layer), c.kbit)
            << c.index << "/" << c.version << "/" << c.layer;
    // An index outside 0..14 throws rather than returning a rate.
    EXPECT_THROW((void)BitrateTable(15, 1, 3), std::out_of_range);
    EXPECT_THROW((void)BitrateTable(-1, 1, 3), std::out_of_range);
}

TEST(Probe, CleansTagText)
{
    struct Case {
        const char* what;
        Bytes field;
        std::string text;
    };
    // Text is cut at the first zero byte, then trimmed, then & becomes +, so ' ', 'A', ' ', 0, 'B'
    // gives "A". Bytes are read as Windows-1252 and returned as UTF-8; the five bytes cp1252
    // leaves undefined map to the code points of the same number.
    const std::vector<Case> cases{
        {"ampersand", TextBytes("Simon & Garfunkel"), "Simon + Garfunkel"},
        {"zero byte after five", Bytes{'H', 'e', 'l', 'l', 'o', 0, 'X', 'Y'}, "Hello"},
        {"thirty characters kept", TextBytes("abcdefghijklmnopqrstuvwxyz1234"),
         "abcdefghijklmnopqrstuvwxyz1234"},
        {"spaces at both ends", TextBytes("   Wish You Were Here   "), "Wish You Were Here"},
        {"only spaces", TextBytes("      "), ""},
        {"empty", Bytes{0, 0, 0}, ""},
        {"spaces before the zero byte", Bytes{' ', 'A', ' ', 0, 'B'}, "A"},
        {"Latin-1 letters", Bytes{'C', 'a', 'f', 0xE9, ' ', 'M', 0xFC, 'n'}, "Caf\u00E9 M\u00FCn"},
        {"cp1252 range 0x80..0x9F", Bytes{0x80, 0x85, 0x92, 0x96, 0x9F}, "\u20AC\u2026\u2019\u2013\u0178"},
        {"bytes cp1252 leaves undefined", Bytes{0x81, 0x8D, 0x8F, 0x90, 0x9D}, "\u0081\u008D\u008F\u0090\u009D"},
        {"top of the range", Bytes{0xA0, 0xFF}, "\u00A0\u00FF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanTagText(c.field), c.text) << c.what;
}

TEST(Probe, LengthFromFileSizeAndBitrate)
{
    struct Case {
        std::uint64_t length;
        int kbit;
        int seconds;
    };
    // Seconds are bytes times 8 over kbit times 1000, truncated: 4,000,000 at 128 gives 250, one
    // byte fewer 249.99 and so 249, 131 at 8 gives 0.131 and so 0. A zero bit rate gives 0, and
    // UINT64_MAX saturates at INT_MAX.
    for (const Case& c : {Case{4'000'000, 128, 250}, Case{3'999'999, 128, 249}, Case{4'000'000, 0, 0},
                          Case{131, 8, 0}, Case{1'000, 8, 1},
                          // beyond 16 bits: the real value is kept
                          Case{1'000'000'000, 8, 1'000'000},
                          Case{UINT64_MAX, 8, INT_MAX}})
        EXPECT_EQ(LengthSeconds(c.length, c.kbit), c.seconds) << c.length << " at " << c.kbit;
}

// Every kind of file a music directory holds, each routed to where it belongs.
TEST(Probe, RoutesEachFileToCatalogueOrProblemList)
{
    enum Where { Song, Damaged, Untagged, Id3v2, ExtraData };
    struct Case {
        const char* name;
        std::uint64_t length;
        Bytes head;
        Bytes tail;
        Where where;
    };
    Bytes waveHead = FrameHead();
    // Writes the letters WAVE at offsets 3 to 6 of an otherwise valid frame head.
    std::copy_n("WAVE", 4, waveHead.begin() + 3);
    // 130 bytes is damaged and 131 a song, so the smallest accepted length lies between them. An
    // ID3v2 head without an ID3v1 tag goes to the untagged list only, and a lower-case "tag" is no
    // tag. Extensions play no part: a picture head whose third byte gives bitrate index 14 is a
    // song, one giving 15 is damaged.
    const std::vector<Case> cases{
        {"130 bytes.mp3", 130, FrameHead(), Id3v1Tag(), Damaged},
        {"131 bytes.mp3", 131, FrameHead(), Id3v1Tag(), Song},
        {"empty.mp3", 0, {}, {}, Damaged},
        {"both tags.mp3", 5000, TextBytes("ID3\x03"), Id3v1Tag(), Id3v2},
        {"only id3v2.mp3", 5000, TextBytes("ID3\x03"), {}, Untagged},
        {"leading junk.mp3", 5000, TextBytes("junk"), Id3v1Tag(), ExtraData},
        {"riff wave.mp3", 5000, waveHead, Id3v1Tag(), ExtraData},
        {"lower-case tag.mp3", 5000, FrameHead(), TextBytes("tag"), Untagged},
        {"bitrate index 15.mp3", 5000, FrameHead(testing::kMpeg1Layer3, BitrateByte(15)), Id3v1Tag(), Damaged},
        {"notes.txt", 400, TextBytes("some notes"), {}, Untagged},
        {"cover.jpg", 100, Bytes{0xFF, 0xD8, 0xFF}, {}, Damaged},
        {"tagged picture.jpg", 5000, Bytes{0xFF, 0xD8, 0xE0}, Id3v1Tag(), Song},
        {"tagged picture, index 15.jpg", 5000, Bytes{0xFF, 0xD8, 0xFF}, Id3v1Tag(), Damaged},
    };
    TempDir dir;
    for (const Case& c : cases)
        WriteFile(dir.path() / c.name, c.length, c.head, c.tail);

    SongCatalogue catalogue;
    ProblemLists problems;
    ScanTarget target{catalogue, problems};
    ScanDirectory(dir.str(), target);

    const auto contains = [](const std::vector<std::string>& list, const std::string& path) {
        return std::find(list.begin(), list.end(), path) != list.end();
    };
    std::vector<std::string> songPaths;
    for (const reduduz::Song& song : catalogue.songs)
        songPaths.push_back(song.filePath);
    // Each file must appear in exactly the list its case names and in none of the others.
    for (const Case& c : cases) {
        const std::string path = dir / c.name;
        EXPECT_EQ(contains(songPaths, path), c.where == Song) << c.name;
        EXPECT_EQ(contains(problems.damagedFiles, path), c.where == Damaged) << c.name;
        EXPECT_EQ(contains(problems.untaggedFiles, path), c.where == Untagged) << c.name;
        EXPECT_EQ(contains(problems.id3v2Files, path), c.where == Id3v2) << c.name;
        EXPECT_EQ(contains(problems.extraDataFiles, path), c.where == ExtraData) << c.name;
    }
}

// The catalogue entry of one accepted file, from its header and tag.
TEST(Probe, FillsTheCatalogueEntry)
{
    struct Case {
        const char* what;
        std::uint64_t length;
        std::uint8_t b1, b2;
        int seconds;
    };
    const std::vector<Case> cases{
        {"MPEG-1 layer III 128k", 4'000'000, 0xFB, BitrateByte(9), 250},
        {"free format", 4'000'000, 0xFB, BitrateByte(0), 0},
        {"MPEG-1 layer I 448k", 4'480'000, 0xFF, BitrateByte(14), 80},
        {"MPEG-1 layer II 192k", 2'400'000, 0xFD, BitrateByte(10), 100},
        {"MPEG-2 layer III 64k", 800'000, 0xF3, BitrateByte(8), 100},
        {"MPEG-2.5 layer III 8k", 100'000, 0xE3, BitrateByte(1), 100},
        {"layer bits both clear", 4'000'000, 0xF9, BitrateByte(9), 0},
        {"past 32767 seconds", 400'000'000, 0xF3, BitrateByte(1), 400'000},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // The title field is "Hello", a zero byte, then "World"; only the part before the zero
        // byte must survive.
        Bytes title = TextBytes("Hello");
        title.push_back(0);
        const Bytes rest = TextBytes("World");
        title.insert(title.end(), rest.begin(), rest.end());
        WriteFile(dir.path() / "song.mp3", c.length, FrameHead(c.b1, c.b2),
                  Id3v1Tag(title, TextBytes(" AC&DC "), 200));

        SongCatalogue catalogue;
        ProblemLists problems;
        ScanTarget target{catalogue, problems};
        ScanDirectory(dir.str(), target);
        ASSERT_EQ(catalogue.SongCount(), 1) << c.what;
        const reduduz::Song& song = catalogue.song(1);
        EXPECT_EQ(song.lengthSeconds, c.seconds) << c.what;
        EXPECT_EQ(song.title, "Hello") << c.what;
        EXPECT_EQ(song.artist, "AC+DC") << c.what;
        EXPECT_EQ(song.genreCode, 200) << c.what;
        EXPECT_EQ(song.playCount, 0) << c.what;
        EXPECT_EQ(song.filePath, dir / "song.mp3") << c.what;
    }
}

// A VBR file's first frame counts the frames in an encoder header; the length comes from that
// count, not from the first frame's bit rate. 1532 frames of 1152 samples at 44.1 kHz are 40 s.
TEST(Probe, LengthFromTheEncoderHeaderFrameCount)
{
    struct Case {
        const char* what;
        Bytes head;
        int seconds;
    };
    // The fourth header byte's top two bits are the channel mode; 0xC4 sets them to 11, single
    // channel.
    constexpr std::uint8_t stereo = 0x44;
    constexpr std::uint8_t mono = 0xC4;
    const std::uint8_t at128k = BitrateByte(9);  // 4,000,000 bytes at 128 kbit/s: 250 s
    // The offset is where the tag word sits: 36 after the four-byte header and 32 bytes of MPEG-1
    // stereo side information, 21 after 17 bytes for MPEG-1 mono or MPEG-2 stereo, 13 after 9 for
    // MPEG-2 mono. MPEG-2 and 2.5 layer III frames hold 576 samples: 766 × 576 / 11,025 = 40.02,
    // so 40; at 48 kHz 1532 × 1152 / 48,000 = 36.8, so 36.
    const std::vector<Case> cases{
        {"MPEG-1 Xing", testing::EncoderHead(0xFB, at128k, stereo, 36, "Xing", 1532), 40},
        {"MPEG-1 Info (CBR)", testing::EncoderHead(0xFB, at128k, stereo, 36, "Info", 1532), 40},
        {"MPEG-1 mono", testing::EncoderHead(0xFB, at128k, mono, 21, "Xing", 1532), 40},
        // A frame with a check word has it where the side information would begin, and the
        // header after the side information all the same: there LAME writes it (lame -p).
        {"MPEG-1 with CRC", testing::EncoderHead(0xFA, at128k, stereo, 36, "Xing", 1532), 40},
        {"MPEG-1 mono with CRC", testing::EncoderHead(0xFA, at128k, mono, 21, "Info", 1532), 40},
        {"MPEG-1 at 48 kHz", testing::EncoderHead(0xFB, at128k | 0x04, stereo, 36, "Xing", 1532), 36},
        {"MPEG-2 at 22.05 kHz", testing::EncoderHead(0xF3, BitrateByte(8), stereo, 21, "Xing", 1532), 40},
        {"MPEG-2.5 mono at 11.025 kHz", testing::EncoderHead(0xE3, BitrateByte(8), mono, 13, "Xing", 766), 40},
        {"VBRI", testing::EncoderHead(0xFB, at128k, stereo, 36, "VBRI", 1532), 40},
        // Otherwise the estimate from the file length and the first frame's bit rate.
        {"Xing without a frame count", testing::EncoderHead(0xFB, at128k, stereo, 36, "Xing", 1532, 0x0E), 250},
        {"Xing counting no frames", testing::EncoderHead(0xFB, at128k, stereo, 36, "Xing", 0), 250},
        {"Xing out of place", testing::EncoderHead(0xFB, at128k, stereo, 21, "Xing", 1532), 250},
        {"Xing behind the check word", testing::EncoderHead(0xFA, at128k, stereo, 38, "Xing", 1532), 250},
        {"reserved sample rate", testing::EncoderHead(0xFB, at128k | 0x0C, stereo, 36, "Xing", 1532), 250},
        {"layer II has none", testing::EncoderHead(0xFD, BitrateByte(10), stereo, 36, "Xing", 1532), 166},
        {"plain frame", FrameHead(), 250},
    };
    // Every file is 4,000,000 bytes, so a rejected header falls back to 250 s at 128 kbit, or 166
    // s at 192 kbit for layer II.
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir.path() / "song.mp3", 4'000'000, c.head, Id3v1Tag());
        EXPECT_EQ(LengthOfTheOneSong(dir), c.seconds) << c.what;
    }
}

// A song as an encoder writes it: VBR frames of varying bit rate behind a Xing frame, with and
// without check words.
TEST(Probe, EncodedVbrSongGetsItsPlayingLength)
{
    for (const testing::CheckWords checkWords : {testing::CheckWords::Without, testing::CheckWords::With}) {
        SCOPED_TRACE(checkWords == testing::CheckWords::With ? "with check words" : "without");
        const Bytes audio = testing::EncodeVbrSong(20.0, checkWords);
        // The low bit of the second header byte is the protection bit, clear when a check word
        // follows the header, so this confirms the encoder honoured the choice before the length
        // is checked.
        ASSERT_EQ(audio[1] & 1, checkWords == testing::CheckWords::With ? 0 : 1);
        TempDir dir;
        Bytes file = audio;
        const Bytes tag = Id3v1Tag();
        file.insert(file.end(), tag.begin(), tag.end());
        // The length passed is the buffer's own size, so the file holds exactly the frames and the
        // tag.
        WriteFile(dir.path() / "vbr.mp3", file.size(), file);
        EXPECT_EQ(LengthOfTheOneSong(dir), 20);
    }
}

// A piece cut from a longer file keeps the encoder header of the whole: its length is that of
// the bytes present at the header's average bit rate. 1532 frames are 40 s; 640,000 bytes in
// them make 128 kbit/s.
TEST(Probe, CutShortFileTakesItsLengthFromTheBytesPresent)
{
    struct Case {
        const char* what;
        Bytes head;
        std::uint64_t length;  ///< of the file, the 128-byte ID3v1 tag included
        int seconds;
    };
    constexpr std::uint8_t stereo = 0x44;
    const std::uint8_t at128k = BitrateByte(9);
    // The trailing arguments are the Xing flags and the byte count; 0x0D lacks the byte-count bit
    // 0x02, so that head must fall back to its frame count.
    const Bytes xing = testing::EncoderHead(0xFB, at128k, stereo, 36, "Xing", 1532, 0x0F, 640'000);
    const Bytes vbri = testing::EncoderHead(0xFB, at128k, stereo, 36, "VBRI", 1532, 0, 640'000);
    const Bytes noByteCount = testing::EncoderHead(0xFB, at128k, stereo, 36, "Xing", 1532, 0x0D);
    // The length is the bytes present, tag excluded, over 640,000, times 40 s, truncated and never
    // above 40: 320,000 bytes give 20, 2,000 give 0.125 and so 0, and 4,000,000 still give 40.
    const std::vector<Case> cases{
        {"a 2,000-byte piece", xing, 2'000 + 128, 0},
        {"half of the bytes", xing, 320'000 + 128, 20},
        {"half of the bytes, VBRI", vbri, 320'000 + 128, 20},
        {"all of the bytes", xing, 640'000 + 128, 40},
        {"more than the header counts", xing, 4'000'000, 40},
        {"no byte count: the frame count", noByteCount, 320'000 + 128, 40},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir.path() / "song.mp3", c.length, c.head, Id3v1Tag());
        EXPECT_EQ(LengthOfTheOneSong(dir), c.seconds) << c.what;
    }

    // The first quarter of a real VBR song: about a quarter of its 20 s.
    const Bytes audio = testing::EncodeVbrSong(20.0);
    // Keeps the first quarter of the encoded bytes, Xing frame included, so the header still
    // counts every frame while only a quarter of the bytes remain.
    Bytes piece(audio.begin(), audio.begin() + static_cast<std::ptrdiff_t>(audio.size() / 4));
    const Bytes tag = Id3v1Tag();
    piece.insert(piece.end(), tag.begin(), tag.end());
    TempDir dir;
    WriteFile(dir.path() / "piece.mp3", piece.size(), piece);
    const std::optional<int> seconds = LengthOfTheOneSong(dir);
    ASSERT_TRUE(seconds);
    // A range rather than one value, since a quarter of the bytes of frames with varying bit rate
    // need not be a quarter of the playing time.
    EXPECT_GE(*seconds, 4);
    EXPECT_LE(*seconds, 5);
}

}  // namespace
}  // namespace reduduz
