// FLAC and MP4 heads made to break the probe (sizes that wrap, boxes past the end of the file,
// headers cut short, a second stream information block), assembled from bytes: each is listed
// as damaged, and the other songs of its folder are listed. The hand-made heads they are
// made from are listed as songs, so each case shows the one fault it carries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>

#include "SongFixtures.h"
#include "catalogue/Scan.h"
#include "tests/catalogue/HeadBytes.h"
#include "tests/catalogue/Mp3Fixture.h"

namespace reduduz {
namespace {

using testing::HeadBytes;

enum class Where { Song, Damaged, Untagged, Other };

struct Listed {
    std::map<std::string, Where> where;
    std::map<std::string, int> seconds;
};

Listed ScanOtherFormats(const testing::TempDir& dir)
{
    SongCatalogue catalogue;
    ProblemLists problems;
    ScanTarget target{catalogue, problems};
    target.probeOptions.otherFormats = true;
    ScanDirectory(dir.str(), target);
    Listed listed;
    const auto name = [&dir](const std::string& path) { return path.substr(dir.str().size() + 1); };
    for (const Song& song : catalogue.songs) {
        listed.where[name(song.filePath)] = Where::Song;
        listed.seconds[name(song.filePath)] = song.lengthSeconds;
    }
    for (const std::string& path : problems.damagedFiles)
        listed.where[name(path)] = Where::Damaged;
    for (const std::string& path : problems.untaggedFiles)
        listed.where[name(path)] = Where::Untagged;
    for (const auto* list : {&problems.id3v2Files, &problems.extraDataFiles})
        for (const std::string& path : *list)
            listed.where[name(path)] = Where::Other;
    return listed;
}

// A FLAC file with a block of `type` and `size` whose body ends at byte 4096, the end of the
// head the probe reads first; the comment follows it.
HeadBytes FlacWithABlockEndingAtTheHead(int type, std::size_t size)
{
    HeadBytes file;
    testing::Append(file, "fLaC");
    testing::Append(file, testing::FlacBlock(0, false, testing::FlacStreamInfo(3)));
    const std::size_t padding = 4096 - file.size() - 4 - 4 - size;
    testing::Append(file, testing::FlacBlock(1, false, HeadBytes(padding, 0)));
    testing::Append(file, testing::FlacBlock(type, false, HeadBytes(size, 0x11)));
    testing::Append(file, testing::FlacBlock(4, true, testing::VorbisComment("TITLE=Song")));
    testing::Append(file, testing::FlacFrames());
    return file;
}

HeadBytes FlacSong()
{
    HeadBytes file;
    testing::Append(file, "fLaC");
    testing::Append(file, testing::FlacBlock(0, false, testing::FlacStreamInfo(3)));
    testing::Append(file, testing::FlacBlock(4, true, testing::VorbisComment("TITLE=Song")));
    testing::Append(file, testing::FlacFrames());
    return file;
}

// A version 1 mdhd box cut to 32 bytes, its size saying so: its duration would lie beyond.
HeadBytes ShortVersion1MediaHeader()
{
    HeadBytes box = testing::Mp4MediaHeader(1, 3);
    box.resize(32);
    box[3] = 32;
    return box;
}

struct FileCase {
    const char* name;
    HeadBytes bytes;
    std::uint64_t sparseLength = 0;  ///< the file then made this long with a hole, when not 0
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

void WriteCase(const FileCase& c, const std::string& path)
{
    testing::WriteBytes(path, c.bytes);
    if (c.sparseLength != 0) {
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.sparseLength)), 0);
    }
}

class HostileHeads : public ::testing::TestWithParam<FileCase> {};

TEST_P(HostileHeads, AreDamagedAndTheFolderIsListed)
{
    testing::TempDir dir;
    WriteCase(GetParam(), dir / "hostile");
    testing::WriteBytes(dir / "good.m4a", testing::Mp4Song());
    testing::WriteBytes(dir / "good.flac", FlacSong());
    const Listed listed = ScanOtherFormats(dir);
    EXPECT_EQ(listed.where.at("hostile"), Where::Damaged);
    EXPECT_EQ(listed.where.at("good.m4a"), Where::Song);
    EXPECT_EQ(listed.where.at("good.flac"), Where::Song);
}

constexpr std::uint64_t SixteenMegabytes = 16 * 1024 * 1024;

HeadBytes FirstBoxPastTheHead()
{
    HeadBytes file;
    testing::AppendBigEndian(file, SixteenMegabytes - 5, 4);
    testing::Append(file, "ftypM4A ");
    testing::AppendBigEndian(file, 0, 4);
    return file;
}

HeadBytes BoxSizeNearTwoToThe64()
{
    HeadBytes file;
    testing::AppendBigEndian(file, 0x10, 4);
    testing::Append(file, "ftypM4A ");
    testing::AppendBigEndian(file, 0, 4);
    testing::AppendBigEndian(file, 1, 4);
    testing::Append(file, "free");
    testing::AppendBigEndian(file, 0xFFFFFFFFFFFFFFF0ULL, 8);
    file.resize(file.size() + 200, 0);
    return file;
}

INSTANTIATE_TEST_SUITE_P(
    BrokenSizes, HostileHeads,
    ::testing::Values(FileCase{"Mp4FirstBoxEndsFiveBytesBeforeTheEnd", FirstBoxPastTheHead(), SixteenMegabytes},
                      FileCase{"Mp4BoxOf64BitSizeNearTwoToThe64", BoxSizeNearTwoToThe64()},
                      FileCase{"Mp4Version1MediaHeaderOf32Bytes", testing::Mp4Song({.mediaHeader = ShortVersion1MediaHeader()})},
                      FileCase{"FlacSecondStreamInformationOf10Bytes", FlacWithABlockEndingAtTheHead(0, 10)},
                      FileCase{"FlacMetadataOverTheFirstFrame", [] {
                                   HeadBytes file = FlacSong();
                                   std::fill(file.end() - 200, file.end(), 0x20);  // a tag's text, say
                                   return file;
                               }()},
                      FileCase{"Mp4WithoutSamples", testing::Mp4Song({.samples = 0})},
                      FileCase{"Mp4WithoutMediaData", [] {
                                   HeadBytes file = testing::Mp4Song();
                                   std::copy_n("free", 4, file.begin() + 24 + 4);  // mdat follows the 24-byte ftyp
                                   return file;
                               }()}),
    [](const auto& info) { return std::string(info.param.name); });

class HandMadeHeads : public ::testing::TestWithParam<FileCase> {};

// The heads the hostile ones are made from: songs of three seconds.
TEST_P(HandMadeHeads, AreSongs)
{
    testing::TempDir dir;
    WriteCase(GetParam(), dir / "song");
    const Listed listed = ScanOtherFormats(dir);
    ASSERT_EQ(listed.where.at("song"), Where::Song);
    EXPECT_EQ(listed.seconds.at("song"), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Sound, HandMadeHeads,
    ::testing::Values(FileCase{"Mp4", testing::Mp4Song()},
                      FileCase{"Mp4Version1MediaHeader", testing::Mp4Song({.mediaHeader = testing::Mp4MediaHeader(1, 3)})},
                      FileCase{"Mp4OfAc3", testing::Mp4Song({.codec = "ac-3"})},
                      FileCase{"Mp4InASparseFile", testing::Mp4Song(), SixteenMegabytes},
                      FileCase{"Flac", FlacSong()},
                      FileCase{"FlacPaddingEndingAtTheHead", FlacWithABlockEndingAtTheHead(1, 10)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reduduz
