// A repair killed while it copies: the music folder must hold the file, whole and as it was, and
// nothing else; and copies that killed repairs left earlier go at the next repair in the folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/FileIo.h"
#include "tagcheck/Repair.h"
#include "tests/tagcheck/RepairFixture.h"

namespace reduduz {
namespace {

using testing::Audio;
using testing::Bytes;
using testing::Id3v1;
using testing::Id3v2;
using testing::Join;
using testing::NamesIn;
using testing::ReadBytes;
using testing::RepairDir;

/// Repairs `path` in a child that says when it has copied `chunks` chunks and then waits to be
/// killed; kills it there. False when the child did not get that far within ten seconds.
bool KillRepairAfter(const std::string& path, RepairKind kind, int chunks)
{
    int ready[2];
    if (::pipe(ready) != 0) {
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        int copied = 0;
        (void)RepairFile(path, kind, [&] {
            if (++copied == chunks) {
                const char byte = 'k';
                (void)!::write(ready[1], &byte, 1);
                for (;;) {
                    ::pause();
                }
            }
        });
        _exit(1);
    }
    ::close(ready[1]);
    pollfd wait{ready[0], POLLIN, 0};
    char byte = 0;
    const bool reached = child > 0 && ::poll(&wait, 1, 10'000) == 1 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (child > 0) {
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    return reached;
}

/// True when the file system of `directory` has unnamed files; without them a killed repair
/// leaves its named copy for the next repair to remove.
bool HasUnnamedFiles(const std::filesystem::path& directory)
{
    const FileDescriptor fd(::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    return fd.Get() >= 0;
}

TEST(RepairKill, AKillWhileCopyingLeavesTheFileWholeAndNothingBesideIt)
{
    // A song of three megabytes: 31 chunks to copy; killed after the first, in the middle and
    // after the last, just before the new file would take the old one's place.
    const Bytes tail = Join({Audio(3'000'000), Id3v1()});
    const Bytes whole = Join({Id3v2({0, 0, 2, 1}, 257), tail});
    for (const int chunks : {1, 15, 31}) {
        RepairDir dir;
        const std::string path = dir.Write("song.mp3", whole);

        ASSERT_TRUE(KillRepairAfter(path, RepairKind::Id3v2Tag, chunks)) << chunks;

        if (HasUnnamedFiles(dir.path())) {
            EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"song.mp3"}) << chunks;
        }
        EXPECT_EQ(ReadBytes(path), whole) << chunks;

        // The next repair in the folder finishes the job and leaves nothing either way.
        EXPECT_EQ(RepairFiles({path}, RepairKind::Id3v2Tag).at(0).status, RepairStatus::Repaired) << chunks;
        EXPECT_EQ(ReadBytes(path), tail) << chunks;
        EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"song.mp3"}) << chunks;
    }
}

TEST(RepairKill, CopiesLeftByKilledRepairsGoAtTheNextRepairInTheirFolder)
{
    RepairDir dir;
    const Bytes tail = Join({Audio(3'000), Id3v1()});
    const std::string song = dir.Write("song.mp3", Join({Id3v2({0, 0, 0, 20}, 20), tail}));
    const Bytes copy = Join({Audio(2'000), Id3v1()});
    // Copies of ours, for this file and for others, as repairs name them (and as they did before).
    for (const char* stale : {".song.mp3.repair-4242-0", ".other.mp3.repair-17-3-8812", ".gone.mp3.repair-9-1"}) {
        dir.Write(stale, copy);
    }
    // Not ours, or not stale: a copy that a living repair is writing (it holds the lock), names
    // that only look alike, and a folder.
    dir.Write(".busy.mp3.repair-5-5-5", copy);
    FileDescriptor busy(::open((dir.path() / ".busy.mp3.repair-5-5-5").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(busy.Get(), LOCK_EX), 0);
    for (const char* kept : {".song.mp3.repair-old", "song.mp3.repair-1-2", ".song.mp3.tmp-1-2-3", "notes.txt"}) {
        dir.Write(kept, copy);
    }
    std::filesystem::create_directory(dir.path() / ".dir.mp3.repair-1-1");

    const auto results = RepairFiles({song}, RepairKind::Id3v2Tag);

    ASSERT_EQ(results.size(), 1U);
    EXPECT_EQ(results[0].status, RepairStatus::Repaired);
    EXPECT_EQ(ReadBytes(song), tail);
    EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"song.mp3", ".busy.mp3.repair-5-5-5", ".song.mp3.repair-old",
                                                           "song.mp3.repair-1-2", ".song.mp3.tmp-1-2-3", "notes.txt",
                                                           ".dir.mp3.repair-1-1"}));
}

}  // namespace
}  // namespace reduduz
