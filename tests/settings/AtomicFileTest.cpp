#include "base/AtomicFile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "base/ErrorText.h"
#include "settings/DataLocation.h"

namespace reduduz {
namespace {

using test::NamesIn;
using test::TemporaryDirectory;
using test::WriteBytes;
using Names = std::vector<std::string>;

TEST(AtomicWrite, LeavesOnlyTheFile)
{
    TemporaryDirectory home;
    const auto file = home.Path() / "dirs.dat";
    for (const char* contents : {" 0 \r\n", " 1 \r\n(S) /a\r\n"}) {
        ASSERT_EQ(WriteFileAtomically(file, contents, FileAccess::AsBefore, AtLink::WriteTarget), 0);
        EXPECT_EQ(test::ReadBytes(file), contents);
        EXPECT_EQ(NamesIn(home.Path()), Names{"dirs.dat"});
    }
}

// A link to something that is not a plain file is refused and left as it is. A pipe stands in
// for a device such as /dev/null, which a test run as root must never risk.
TEST(AtomicWrite, NeverReplacesWhatALinkLeadsToUnlessItIsAPlainFile)
{
    TemporaryDirectory home;
    const auto pipe = home.Path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto file = home.Path() / "Reduduz.reg";
    std::filesystem::create_symlink(pipe, file);
    EXPECT_EQ(WriteFileAtomically(file, "x", FileAccess::OwnerOnly, AtLink::WriteTarget), kNotAPlainFile);
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(NamesIn(home.Path()), (Names{"Reduduz.reg", "pipe"}));

    // A link to a plain file has its target written, as before.
    const auto plain = home.Path() / "plain";
    WriteBytes(plain, "old");
    std::filesystem::remove(file);
    std::filesystem::create_symlink(plain, file);
    EXPECT_EQ(WriteFileAtomically(file, "new", FileAccess::OwnerOnly, AtLink::WriteTarget), 0);
    EXPECT_EQ(test::ReadBytes(plain), "new");
    EXPECT_TRUE(std::filesystem::is_symlink(file));
}

TEST(StaleTemporaryFiles, OnlyOursThatNoLivingSaveHoldsAreRemoved)
{
    TemporaryDirectory home;
    const DataLocation location = DataLocation::InDirectory(home.Path());
    // dirs.dat points into another folder: its temporary files lie beside the file it points to.
    const auto shared = home.Path() / "shared";
    std::filesystem::create_directory(shared);
    WriteBytes(shared / "dirs.dat", " 0 \r\n");
    std::filesystem::create_symlink("shared/dirs.dat", location.dirsFile);
    WriteBytes(location.registryFile, "x");
    WriteBytes(location.groupsFile, " 0 \r\n");

    const Names stale = {".Reduduz.reg.tmp-4242-0-77", ".groups.dat.tmp-1-2-3"};
    for (const auto& name : stale) {
        WriteBytes(home.Path() / name, "half a sa");
    }
    WriteBytes(shared / ".dirs.dat.tmp-5-6-7", "half");
    // Not ours, or not stale: all of these stay.
    const Names kept = {
        ".Reduduz.reg.tmp-1-1-1",       // locked below: a save in progress
        ".Reduduz.reg.tmp-abc",         // not a name we make
        ".Reduduz.reg.tmp-",            // nor this
        ".Reduduz.regx.tmp-1-2-3",      // another file's
        ".other.dat.tmp-1-2-3",         // another file's
        "Reduduz.reg.tmp-1-2-3",        // not hidden: not ours
        ".dirs.dat.tmp-8-8-8",          // dirs.dat's, but not where its writes go
        "notes.txt",
    };
    for (const auto& name : kept) {
        WriteBytes(home.Path() / name, "keep");
    }
    std::filesystem::create_directory(home.Path() / ".groups.dat.tmp-9-9-9");
    std::filesystem::create_symlink("notes.txt", home.Path() / ".groups.dat.tmp-7-7-7");
    const int held = ::open((home.Path() / ".Reduduz.reg.tmp-1-1-1").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    RemoveStaleTemporaryFiles(location);
    ::close(held);

    Names expected = kept;
    expected.insert(expected.end(), {".groups.dat.tmp-7-7-7", ".groups.dat.tmp-9-9-9", "Reduduz.reg", "dirs.dat",
                                     "groups.dat", "shared"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesIn(home.Path()), expected);
    EXPECT_EQ(NamesIn(shared), Names{"dirs.dat"});
    EXPECT_EQ(test::ReadBytes(home.Path() / "notes.txt"), "keep");

    // Once its save has ended, the held one is stale too.
    RemoveStaleTemporaryFiles(location);
    EXPECT_FALSE(std::filesystem::exists(home.Path() / ".Reduduz.reg.tmp-1-1-1"));
}

}  // namespace
}  // namespace reduduz
