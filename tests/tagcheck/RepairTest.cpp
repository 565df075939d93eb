// The repair on real files: where each repair cuts, that the rest stays byte for byte, the
// files it leaves alone, and that a failure never costs a file.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>

#include "CaseNames.h"
#include "tagcheck/Repair.h"
#include "tests/tagcheck/RepairFixture.h"

namespace reduduz {
namespace {

using testing::Audio;
using testing::Bytes;
using testing::Id3v1;
using testing::Id3v2;
using testing::Id3v24WithFooter;
using testing::Join;
using testing::NamesIn;
using testing::Pattern;
using testing::ReadBytes;
using testing::RepairDir;

// Copies the bytes from `offset` to the end; `offset` must not exceed the size.
Bytes From(const Bytes& bytes, std::size_t offset) { return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.end()); }

// Four raw ID3v2 size bytes and the length of tag body written after the 10-byte header.
struct TagCase {
    std::array<std::uint8_t, 4> sizeBytes;
    std::size_t tagBody;
};

void PrintTo(const TagCase& c, std::ostream* os) { *os << "tag body of " << c.tagBody << " bytes"; }

class TagRepair : public ::testing::TestWithParam<TagCase> {};

// After the cut, the file must equal the tail exactly, and the folder must hold no file besides
// the song.
TEST_P(TagRepair, CutsTheTagAndKeepsTheRestByteForByte)
{
    RepairDir dir;
    const Bytes tail = Join({Audio(30'000), Id3v1()});
    const Bytes whole = Join({Id3v2(GetParam().sizeBytes, GetParam().tagBody), tail});
    const std::string path = dir.Write("song.mp3", whole);

    const FileRepair result = RepairFile(path, RepairKind::Id3v2Tag);

    EXPECT_EQ(result.status, RepairStatus::Repaired);
    EXPECT_EQ(ReadBytes(path), tail);
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"song.mp3"});
}

// The size bytes are synchsafe, seven bits per byte. {0,0,2,1} gives 2×128+1 = 257, {0,2,0,0}
// gives 2×128² = 32,768, and {1,0,0,0} gives 128³ = 2,097,152. Each matches its body length, and a
// size of 0 cuts only the header.
INSTANTIATE_TEST_SUITE_P(TagSizes, TagRepair,
                         ::testing::Values(TagCase{{0, 0, 2, 1}, 257}, TagCase{{0, 2, 0, 0}, 32'768},
                                           TagCase{{1, 0, 0, 0}, 2'097'152}, TagCase{{0, 0, 0, 0}, 0}),
                         testing::NamedAsPrinted{});

// The callback runs once per chunk copied, so the count is the tail length divided by 100,000,
// rounded up. For example, 200,000 gives 2 and 200,001 gives 3.
TEST(TagRepair, CopiesTheTailInChunksOfAHundredThousandBytes)
{
    struct Case {
        std::size_t tail;
        int chunks;
    };
    for (const Case& c : {Case{250'000, 3}, Case{200'000, 2}, Case{200'001, 3}, Case{99'999, 1},
                          Case{100'000, 1}}) {
        RepairDir dir;
        // 128 bytes fewer audio plus the 128-byte ID3v1 tag makes the tail exactly c.tail bytes.
        const Bytes tail = Join({Audio(c.tail - 128), Id3v1()});
        const std::string path = dir.Write("song.mp3", Join({Id3v2({0, 0, 2, 1}, 257), tail}));
        int chunks = 0;
        EXPECT_EQ(RepairFile(path, RepairKind::Id3v2Tag, [&] { ++chunks; }).status, RepairStatus::Repaired);
        EXPECT_EQ(chunks, c.chunks) << c.tail;
        EXPECT_EQ(ReadBytes(path), tail) << c.tail;
    }
}

TEST(DataRepair, CutsAtTheFirstFrameAfterTheJunk)
{
    RepairDir dir;
    // The junk has no 0xFF byte (noFF), so nothing in it can look like a frame sync, and the first
    // frame header sits at offset 417.
    const Bytes whole = Join({Pattern(417, 5, true), Audio(20'000), Id3v1()});
    const std::string path = dir.Write("song.mp3", whole);

    EXPECT_EQ(RepairFile(path, RepairKind::ExtraData).status, RepairStatus::Repaired);

    const Bytes repaired = ReadBytes(path);
    EXPECT_EQ(repaired.size(), whole.size() - 417);
    EXPECT_EQ(repaired, From(whole, 417));
    // The ID3v1 tag must still be the file's last 128 bytes.
    EXPECT_EQ(From(repaired, repaired.size() - 128), Id3v1());
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"song.mp3"});
}

TEST(DataRepair, PassesOver0xFFBytesThatBeginNoFrameTheScanWouldAccept)
{
    // First byte 0xFF (the file is here for its "WAVE"), then a 0xFF with bit-rate index 15,
    // then one followed by "WAVE": none of them may be the cut.
    Bytes junk = Pattern(600, 9, true);
    // A valid-looking header whose following bytes spell "WAVE". It is copied at offset 0 and
    // again at 300.
    const Bytes wave{0xFF, 0xFB, 0x90, 'W', 'A', 'V', 'E'};
    std::copy(wave.begin(), wave.end(), junk.begin());
    // A header at offset 100 whose third byte, 0xF0, carries the bit-rate index 15 that the
    // comment above describes.
    junk[100] = 0xFF, junk[101] = 0xFB, junk[102] = 0xF0;
    std::copy(wave.begin(), wave.end(), junk.begin() + 300);
    // The junk holds no other 0xFF, so the only acceptable cut is where the audio begins, at
    // offset 600.
    const Bytes whole = Join({junk, Audio(10'000), Id3v1()});
    RepairDir dir;
    const std::string path = dir.Write("song.mp3", whole);

    EXPECT_EQ(RepairFile(path, RepairKind::ExtraData).status, RepairStatus::Repaired);
    EXPECT_EQ(ReadBytes(path), From(whole, 600));
}

TEST(DataRepair, CutsAtTheFirstRealFrameNotAtAHeaderThatNoFrameFollows)
{
    // Headers the scan takes for a song but that begin no frame: one with no header where its
    // length says, one of free format (the scan would show 0:00) with no header of its stream
    // after it, one with a reserved sample rate, one whose next header has the forbidden bit
    // rate. The real audio follows them.
    Bytes junk = Pattern(2'000, 21, true);
    // Overwrites junk bytes at `at`. The writes below follow the four cases of the comment above,
    // in order.
    const auto put = [&](std::size_t at, Bytes bytes) { std::copy(bytes.begin(), bytes.end(), junk.begin() + at); };
    put(10, {0xFF, 0xFB, 0x90, 0x44});
    put(500, {0xFF, 0xFB, 0x00, 0x44});
    put(900, {0xFF, 0xFB, 0x9C, 0x44});
    put(1'200, {0xFF, 0xFB, 0x90, 0x44});
    // A header one frame length after the one at 1,200, with 0xF0 as its third byte, so the frame
    // at 1,200 fails the check of its follower.
    put(1'200 + testing::kFrameBytes, {0xFF, 0xFB, 0xF0, 0x44});
    const Bytes whole = Join({junk, Audio(30'000), Id3v1()});
    RepairDir dir;
    const std::string path = dir.Write("song.mp3", whole);

    EXPECT_EQ(RepairFile(path, RepairKind::ExtraData).status, RepairStatus::Repaired);
    // All four decoys are passed over, and the cut lands at 2,000, where Audio begins.
    EXPECT_EQ(ReadBytes(path), From(whole, junk.size()));
}

TEST(DataRepair, TakesAFrameThatEndsRightAtTheId3v1TagOrAtAnotherTag)
{
    struct Case {
        const char* what;
        Bytes after;  ///< what follows the one frame, before the ID3v1 tag
    };
    // Exactly one frame of kFrameBytes sits between the junk and either the ID3v1 tag or an
    // "APETAGEX" block of 40 more bytes. Either tag must count as a valid end of that frame.
    for (const Case& c : {Case{"ID3v1 tag", {}}, Case{"APE tag", Join({Bytes{'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X'},
                                                                        Pattern(40, 3)})}}) {
        const Bytes whole = Join({Pattern(700, 23, true), Audio(testing::kFrameBytes), c.after, Id3v1()});
        RepairDir dir;
        const std::string path = dir.Write("song.mp3", whole);
        EXPECT_EQ(RepairFile(path, RepairKind::ExtraData).status, RepairStatus::Repaired) << c.what;
        EXPECT_EQ(ReadBytes(path), From(whole, 700)) << c.what;
    }
}

TEST(DataRepair, LooksForTheFrameInTheFirstFiftyThousandBytesOnly)
{
    struct Case {
        std::size_t junk;
        RepairStatus status;
    };
    // 49,999 bytes of junk put the frame inside the first 50,000 bytes; 50,000 bytes put it just
    // outside, so the file must stay untouched.
    for (const Case& c : {Case{49'999, RepairStatus::Repaired}, Case{50'000, RepairStatus::NoFrameFound}}) {
        RepairDir dir;
        const Bytes whole = Join({Pattern(c.junk, 11, true), Audio(5'000), Id3v1()});
        const std::string path = dir.Write("song.mp3", whole);
        EXPECT_EQ(RepairFile(path, RepairKind::ExtraData).status, c.status) << c.junk;
        EXPECT_EQ(ReadBytes(path), c.status == RepairStatus::Repaired ? From(whole, c.junk) : whole);
        EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"song.mp3"});
    }
}

TEST(DataRepair, NeverCutsIntoTheId3v1Tag)
{
    // The only 0xFF that would pass as a frame lies in the tag's title: taking it would leave a
    // file without its tag.
    Bytes tag = Id3v1();
    // Writes header bytes into the title, which begins at offset 3 after "TAG", so the only
    // candidate frame lies inside the ID3v1 tag.
    tag[10] = 0xFF, tag[11] = 0xFB, tag[12] = 0x90;
    RepairDir dir;
    const Bytes whole = Join({Pattern(3'000, 13, true), tag});
    const std::string path = dir.Write("song.mp3", whole);
    EXPECT_EQ(RepairFile(path, RepairKind::ExtraData).status, RepairStatus::NoFrameFound);
    EXPECT_EQ(ReadBytes(path), whole);
}

TEST(Repair, LeavesAFileAloneWhenItCannotBeRepairedWithoutLoss)
{
    struct Case {
        const char* what;
        RepairKind kind;
        Bytes bytes;
        RepairStatus status;
    };
    const Bytes song = Join({Audio(4'000), Id3v1()});
    // Drops the 10-byte footer while the header's footer flag (0x10) stays set, so the repair
    // counts 10 bytes more than the file holds.
    Bytes footerMissing = Id3v24WithFooter();  // the header announces a footer that is not there
    footerMissing.resize(footerMissing.size() - 10);
    Bytes version5 = Join({Id3v2({0, 0, 0, 20}, 20), song});
    // Byte 3 of an ID3v2 header is the major version.
    version5[3] = 5;
    // Worked sizes: {0,0,0x1F,0x76} is 31×128+118 = 4,086, which is the 3,958-byte body plus the
    // 128-byte ID3v1 tag, so the tag ends exactly at the file's end. {0,1,0,0} is 16,384, far past
    // the end. A size of 30 ends 15 bytes into the ID3v1 tag. 0x80 has the high bit that synchsafe
    // bytes must not have.
    const std::vector<Case> cases{
        {"no longer an ID3v2 file", RepairKind::Id3v2Tag, song, RepairStatus::NotId3v2},
        {"tag reaches the end", RepairKind::Id3v2Tag, Join({Id3v2({0, 0, 0x1F, 0x76}, 3'958), Id3v1()}),
         RepairStatus::TagPastEnd},
        {"tag passes the end", RepairKind::Id3v2Tag, Join({Id3v2({0, 1, 0, 0}, 100), Id3v1()}),
         RepairStatus::TagPastEnd},
        {"tag ends inside the ID3v1 tag", RepairKind::Id3v2Tag,
         Join({Id3v2({0, 0, 0, 30}, 10), Pattern(5, 1), Id3v1()}), RepairStatus::TagPastEnd},
        {"v2.4 footer would reach into the ID3v1 tag", RepairKind::Id3v2Tag,
         Join({footerMissing, Pattern(5, 1), Id3v1()}), RepairStatus::TagPastEnd},
        {"v2.4 footer would reach the end", RepairKind::Id3v2Tag, Join({footerMissing, Id3v1()}),
         RepairStatus::TagPastEnd},
        {"header cut short", RepairKind::Id3v2Tag, Bytes{'I', 'D', '3', 3, 0}, RepairStatus::TagPastEnd},
        {"size bytes not synchsafe", RepairKind::Id3v2Tag, Join({Id3v2({0, 0, 0, 0x80}, 128), song}),
         RepairStatus::BadId3v2Header},
        {"size bytes all 0xFF", RepairKind::Id3v2Tag, Join({Id3v2({0xFF, 0xFF, 0xFF, 0xFF}, 10), song}),
         RepairStatus::BadId3v2Header},
        {"version 5", RepairKind::Id3v2Tag, version5, RepairStatus::BadId3v2Header},
        {"now begins with a frame", RepairKind::ExtraData, song, RepairStatus::NoExtraData},
        {"no longer tagged", RepairKind::ExtraData, Join({Pattern(500, 2, true), Audio(4'000)}),
         RepairStatus::NoExtraData},
        {"no frame anywhere", RepairKind::ExtraData, Join({Pattern(60'000, 4, true), Id3v1()}),
         RepairStatus::NoFrameFound},
    };
    // For every case, the status must match, the bytes must stay the same, and the folder must
    // hold only the song.
    for (const Case& c : cases) {
        RepairDir dir;
        const std::string path = dir.Write("song.mp3", c.bytes);
        const FileRepair result = RepairFile(path, c.kind);
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(ReadBytes(path), c.bytes) << c.what;
        EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"song.mp3"}) << c.what;
    }
}

TEST(Repair, KeepsThePermissionsAndRepairsTheFileALinkPointsTo)
{
    RepairDir dir;
    std::filesystem::create_directory(dir.path() / "real");
    const Bytes tail = Join({Audio(3'000), Id3v1()});
    const std::string real = dir.Write("real/song.mp3", Join({Id3v2({0, 0, 0, 20}, 20), tail}));
    std::filesystem::permissions(real, std::filesystem::perms(0640));
    // The link is relative to dir, so it points at real/song.mp3 and the repair must work through
    // it.
    std::filesystem::create_symlink("real/song.mp3", dir.path() / "link.mp3");

    EXPECT_EQ(RepairFile((dir.path() / "link.mp3").string(), RepairKind::Id3v2Tag).status, RepairStatus::Repaired);

    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.mp3"));
    EXPECT_EQ(ReadBytes(real), tail);
    EXPECT_EQ(std::filesystem::status(real).permissions(), std::filesystem::perms(0640));
    // No copy may be left beside the real file either.
    EXPECT_EQ(NamesIn(dir.path() / "real"), std::set<std::string>{"song.mp3"});
}

TEST(Repair, AFileThatIsNotThereFailsAndTheOthersGoOn)
{
    RepairDir dir;
    const Bytes tail = Join({Audio(3'000), Id3v1()});
    const std::string first = dir.Write("1.mp3", Join({Id3v2({0, 0, 0, 5}, 5), tail}));
    const std::string last = dir.Write("3.mp3", Join({Id3v2({0, 0, 0, 7}, 7), tail}));
    std::vector<std::pair<int, int>> started;

    // The progress callback gets the 1-based index and the total for each file, including the
    // missing one. The second member is left empty.
    const auto results = RepairFiles({first, (dir.path() / "2.mp3").string(), last}, RepairKind::Id3v2Tag,
                                     {[&](int k, int n) { started.emplace_back(k, n); }, {}});

    ASSERT_EQ(results.size(), 3U);
    EXPECT_EQ(results[0].status, RepairStatus::Repaired);
    EXPECT_EQ(results[1].status, RepairStatus::Failed);
    // A failure carries its errno, here the missing file's ENOENT.
    EXPECT_EQ(results[1].error, ENOENT);
    EXPECT_EQ(results[2].status, RepairStatus::Repaired);
    EXPECT_EQ(started, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(ReadBytes(first), tail);
    EXPECT_EQ(ReadBytes(last), tail);
}

/// Runs `work` in a child process (as an ordinary user where the tests run as root, since root
/// may write any file) and returns its exit status.
template <typename Work>
int InChild(Work work, bool asOrdinaryUser)
{
    // In the child, a root run drops to uid and gid 65534. The gid goes first, because without
    // root rights setegid would fail; exit code 100 means the drop failed. Only the low 8 bits of
    // work()'s result survive as the exit status. The parent returns -1 when the fork or wait
    // fails or the child does not exit normally.
    const pid_t child = fork();
    if (child == 0) {
        if (asOrdinaryUser && geteuid() == 0 && (setegid(65534) != 0 || seteuid(65534) != 0)) {
            _exit(100);
        }
        _exit(work());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

TEST(Repair, AReadOnlyFileInTheMiddleIsLeftWholeAndTheOthersAreRepaired)
{
    RepairDir dir;
    // The folder and two of the songs are writable by any user, so the ordinary user can repair
    // them; 2.mp3 gets 0444 and must be refused.
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0777));
    const Bytes tail = Join({Audio(150'000), Id3v1()});
    const Bytes protectedBytes = Join({Pattern(333, 8, true), tail});
    const std::vector<std::string> paths{dir.Write("1.mp3", Join({Pattern(100, 6, true), tail})),
                                         dir.Write("2.mp3", protectedBytes),
                                         dir.Write("3.mp3", Join({Pattern(200, 7, true), tail}))};
    std::filesystem::permissions(paths[0], std::filesystem::perms(0666));
    std::filesystem::permissions(paths[1], std::filesystem::perms(0444));
    std::filesystem::permissions(paths[2], std::filesystem::perms(0666));

    // The child tells the outcome of each file in a bit of its exit status: set when failed.
    const int failed = InChild(
        [&] {
            // Bit i is set when file i was not repaired, and bit 3 (value 8) when a failure has an
            // errno other than EACCES. So 0b010 means only the second file failed, and with
            // EACCES.
            int bits = 0;
            const auto results = RepairFiles(paths, RepairKind::ExtraData);
            for (std::size_t i = 0; i < results.size(); ++i) {
                if (results[i].status != RepairStatus::Repaired) {
                    bits |= 1 << i;
                }
                if (results[i].status == RepairStatus::Failed && results[i].error != EACCES) {
                    bits |= 8;
                }
            }
            return bits;
        },
        true);

    EXPECT_EQ(failed, 0b010);
    EXPECT_EQ(ReadBytes(paths[0]), tail);
    EXPECT_EQ(ReadBytes(paths[1]), protectedBytes);
    EXPECT_EQ(ReadBytes(paths[2]), tail);
    EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"1.mp3", "2.mp3", "3.mp3"}));
}

TEST(Repair, AFileWithoutWritePermissionIsLeftAsItIsForEveryUserRootToo)
{
    // Run as whoever runs the tests: as root the access check alone would let the repair through.
    for (const auto mode : {0444, 0400, 0555}) {
        RepairDir dir;
        const Bytes whole = Join({Pattern(333, 8, true), Audio(5'000), Id3v1()});
        const std::string path = dir.Write("song.mp3", whole);
        std::filesystem::permissions(path, std::filesystem::perms(mode));

        const FileRepair result = RepairFile(path, RepairKind::ExtraData);

        EXPECT_EQ(result.status, RepairStatus::Failed) << std::oct << mode;
        EXPECT_EQ(result.error, EACCES) << std::oct << mode;
        EXPECT_EQ(ReadBytes(path), whole) << std::oct << mode;
        EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(mode));
        EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"song.mp3"});
    }
}

TEST(Repair, AWriteThatFailsHalfwayLeavesTheFileWhole)
{
    RepairDir dir;
    // The file is over 400,000 bytes, so writing the copy must cross the 150,000-byte limit set in
    // the child.
    const Bytes whole = Join({Id3v2({0, 0, 2, 1}, 257), Audio(400'000), Id3v1()});
    const std::string path = dir.Write("song.mp3", whole);

    // No file of this process may grow past 150,000 bytes: the write fails as on a full disk.
    const int status = InChild(
        [&] {
            // With SIGXFSZ ignored, the oversized write returns EFBIG instead of killing the
            // child.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{150'000, 150'000};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                return 100;
            }
            const FileRepair result = RepairFile(path, RepairKind::Id3v2Tag);
            // 0 means the expected failure; 1 means any other outcome.
            return result.status == RepairStatus::Failed && result.error == EFBIG ? 0 : 1;
        },
        false);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBytes(path), whole);
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"song.mp3"});
}

TEST(RepairClosingMessage, NamesEveryFileLeftAsItWas)
{
    // The texts are compared exactly, spelling included.
    const std::string restart = "Please restart the programm to check the edited files.";
    const std::string finished = "Finished removing - exiting programm !";

    // Each entry is {path, status, error}. When all files are repaired, only the restart text is
    // shown.
    const ClosingMessage allRepaired = RepairClosingMessage({{"/m/a.mp3", RepairStatus::Repaired, 0}});
    EXPECT_EQ(allRepaired.text, restart);
    EXPECT_EQ(allRepaired.title, finished);
    EXPECT_EQ(allRepaired.icon, MessageIcon::Exclamation);

    const ClosingMessage skipped = RepairClosingMessage(
        {{"/m/a.mp3", RepairStatus::Repaired, 0}, {"/m/b.mp3", RepairStatus::NoFrameFound, 0}});
    EXPECT_EQ(skipped.title, finished);
    EXPECT_EQ(skipped.text, restart + "\n\nThis file was left as it was:\n/m/b.mp3: no audio frame was "
                                      "found in its first 50,000 bytes");

    // When every file failed, the title and icon become the error ones, and each errno gets its
    // own reason.
    const ClosingMessage failed = RepairClosingMessage(
        {{"/m/a.mp3", RepairStatus::Failed, EACCES}, {"/m/b.mp3", RepairStatus::Failed, ENOSPC}});
    EXPECT_EQ(failed.title, "Error!");
    EXPECT_EQ(failed.icon, MessageIcon::Stop);
    EXPECT_EQ(failed.text, "Error editing files. Maybe some files are write-protected !?\n\nThese files were "
                           "left as they were:\n/m/a.mp3: it is write-protected\n/m/b.mp3: the disk is full");

    // With 25 unrepaired files, the list stops after 20 (0 to 19) and ends by counting the other
    // 5.
    std::vector<FileRepair> many;
    for (int i = 0; i < 25; ++i) {
        many.push_back({"/m/" + std::to_string(i) + ".mp3", RepairStatus::NotId3v2, 0});
    }
    const std::string text = RepairClosingMessage(many).text;
    EXPECT_NE(text.find("/m/19.mp3"), std::string::npos);
    EXPECT_EQ(text.find("/m/20.mp3"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\n... and 5 more."));
}

}  // namespace
}  // namespace reduduz
