// The cache file: what is written reads back the same; a damaged file is discarded with one
// line and never trusted; a song is measured again exactly when its file is not the same.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <sstream>

#include "Mp3Fixtures.h"
#include "base/AtomicFile.h"
#include "base/SealedText.h"
#include "loudness/LoudnessCache.h"
#include "loudness/LoudnessCatalogue.h"
#include "tests/settings/TestSupport.h"

namespace reduduz::loudness {
namespace {

using testing::encodeTone;
using testing::writeFile;

// Builds a cache of four songs that stress the text form: a path holding a newline, a backslash
// and spaces, keys with large numbers, a loudness with many significant digits, a
// negative-infinity loudness and a song stored with no measurement at all.
LoudnessCache Sample()
{
    LoudnessCache cache;
    cache.Put("/music/a.mp3", {{1, 2, 3, 4}, Measurement{-17.25, 0.98}});
    // The key numbers go past 32 bits, and -23.1000000001 only compares equal after Parse if the
    // double is written with enough digits to come back bit for bit.
    cache.Put("/music/line\nbreak \\ and space.mp3", {{2049, 123456789012, 5000000, 1700000000123456789},
                                                      Measurement{-23.1000000001, 1.25}});
    // Negative infinity must survive Serialize and Parse as itself, because KnownSong equality
    // later compares it exactly.
    cache.Put("/music/silent.mp3", {{1, 3, 9, 10}, Measurement{-HUGE_VAL, 0.0}});
    // A known song with std::nullopt instead of a Measurement must also be written and read back.
    cache.Put("/music/broken.mp3", {{1, 4, 9, 11}, std::nullopt});
    return cache;
}

TEST(LoudnessCache, ReadsBackWhatItWrote)
{
    const LoudnessCache cache = Sample();
    std::string problem;
    // Parse gives std::nullopt on failure and leaves the reason in problem, which the assertion
    // prints.
    const auto parsed = LoudnessCache::Parse(cache.Serialize(), problem);
    ASSERT_TRUE(parsed.has_value()) << problem;
    EXPECT_EQ(parsed->Size(), 4U);
    for (const char* path : {"/music/a.mp3", "/music/line\nbreak \\ and space.mp3", "/music/silent.mp3",
                             "/music/broken.mp3"}) {
        // Find needs the exact key as well as the path, and the loop does not know which key
        // belongs to which path, so it tries all four and keeps the first hit.
        const KnownSong* written = nullptr;
        for (const SongKey key : {SongKey{1, 2, 3, 4}, SongKey{2049, 123456789012, 5000000, 1700000000123456789},
                                  SongKey{1, 3, 9, 10}, SongKey{1, 4, 9, 11}}) {
            // The four sample keys differ, so only the key stored for this path can match.
            written = written != nullptr ? written : cache.Find(path, key);
        }
        ASSERT_NE(written, nullptr) << path;
        const KnownSong* read = parsed->Find(path, written->key);
        ASSERT_NE(read, nullptr) << path;
        // Equality covers the key and the optional measurement, so a nullopt that came back as a
        // value, or the reverse, fails here.
        EXPECT_EQ(*read, *written) << path;
    }
    // Any other key of the same path is another file.
    EXPECT_EQ(parsed->Find("/music/a.mp3", {1, 2, 3, 5}), nullptr);
    EXPECT_EQ(parsed->Find("/music/a.mp3", {1, 7, 3, 4}), nullptr);
    EXPECT_EQ(parsed->Find("/music/a.mp3", {9, 2, 3, 4}), nullptr);
    // The same key under a different path is not found either, so a lookup matches on path and key
    // together.
    EXPECT_EQ(parsed->Find("/music/b.mp3", {1, 2, 3, 4}), nullptr);
}

TEST(LoudnessCache, ADamagedFileIsDiscardedWithOneLine)
{
    const std::string whole = Sample().Serialize();
    std::string flipped = whole;
    // XOR with 0x01 flips the lowest bit of the middle byte, which lies inside the body and must
    // make the load reject the file.
    flipped[whole.size() / 2] ^= 0x01;
    // Goes straight to Parse below, and has a non-numeric field x among the song line's fields.
    const std::string headless = "reduduz-loudness 1\nsong 1 2 3 4 -17 x /a.mp3\n";
    const struct {
        std::string text;
        const char* what;
    } cases[] = {
        {whole.substr(0, whole.size() - 30), "cut short"},
        {flipped, "one bit flipped"},
        {"reduduz-loudness 9\nend 0\n", "another version"},
        {std::string(4096, '\0'), "zeros"},
        {"", "empty"},
    };
    // Each case overwrites the same file in a fresh home folder, and Load is called on it with its
    // own diagnostics stream.
    const test::TemporaryDirectory home;
    const auto file = home.Path() / "loudness.dat";
    for (const auto& c : cases) {
        test::WriteBytes(file, c.text);
        std::ostringstream diagnostics;
        const LoudnessCache cache = LoudnessCache::Load(file, diagnostics);
        // Whatever the damage, no entry from a rejected file is kept.
        EXPECT_EQ(cache.Size(), 0U) << c.what;
        const std::string told = diagnostics.str();
        // Counting newlines checks for exactly one diagnostic line: none would hide the damage,
        // and more than one would be noise.
        EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << c.what << ": " << told;
        EXPECT_NE(told.find("loudness cache"), std::string::npos) << told;
    }
    // Sealed but with a line that makes no sense: also discarded.
    std::string problem;
    EXPECT_FALSE(LoudnessCache::Parse(headless, problem).has_value());

    // A named pipe or a folder in its place is refused at once, with one line.
    std::filesystem::remove(file);
    // NotPlainFiles supplies a name and a maker for each kind of non-plain entry that is put at a
    // path inside home.
    for (const auto& kind : test::NotPlainFiles()) {
        const auto other = home.Path() / kind.what;
        kind.make(other);
        // Opening a named pipe for reading can block until a writer appears, so this first Load
        // runs under EndsWithin and a wait fails the test instead of stalling it.
        ASSERT_TRUE(test::EndsWithin(10, [&] {
            std::ostringstream ignored;
            (void)LoudnessCache::Load(other, ignored);
        })) << kind.what << ": the read waited";
        std::ostringstream diagnostics;
        EXPECT_EQ(LoudnessCache::Load(other, diagnostics).Size(), 0U) << kind.what;
        EXPECT_NE(diagnostics.str().find("discarded, songs are measured again: Not a plain file\n"), std::string::npos)
            << diagnostics.str();
    }

    // No file yet is no damage: nothing is said.
    std::ostringstream diagnostics;
    // The file was removed before the loop, so this is the missing-file case, which must give an
    // empty cache and print nothing.
    EXPECT_EQ(LoudnessCache::Load(file, diagnostics).Size(), 0U);
    EXPECT_EQ(diagnostics.str(), "");
}

// Fixture with a temporary home whose loudness.dat is the only state shared between the runs of
// one test.
class SongFiles : public ::testing::Test {
protected:
    test::TemporaryDirectory home;
    std::filesystem::path cacheFile = home.Path() / "loudness.dat";

    // Writes a one-second tone, 44100 frames at 44100 Hz, at the given amplitude, and returns its
    // full path.
    std::string Song(const std::string& name, double amplitude)
    {
        const std::string path = (home.Path() / name).string();
        writeFile(path, encodeTone({.rate = 44100, .frames = 44100, .amplitude = amplitude}));
        return path;
    }
    /// Measures the songs in a new run (as at the next start) and returns how many were not
    /// found in the cache.
    int MeasuredInANewRun(const std::vector<std::string>& songs, std::ostream& diagnostics = std::cerr)
    {
        // Each call builds a fresh catalogue, so only what SaveNow wrote to cacheFile carries over
        // from the run before.
        LoudnessCatalogue catalogue(cacheFile, diagnostics);
        catalogue.LoadNow();
        for (const auto& song : songs) {
            (void)catalogue.MeasureNow(song);
        }
        // SaveNow must return 0, otherwise the next run would measure again for the wrong reason.
        EXPECT_EQ(catalogue.SaveNow(), 0);
        // MeasuredCount is the number of songs this run had to measure, that is, the cache misses.
        return catalogue.MeasuredCount();
    }
};

TEST_F(SongFiles, AreMeasuredAgainExactlyWhenTheirFileIsNotTheSame)
{
    const std::string a = Song("a.mp3", 0.5);
    const std::string b = Song("b.mp3", 0.1);
    const std::string moved = (home.Path() / "moved.mp3").string();
    // The first run misses both songs; the second finds both in the cache.
    ASSERT_EQ(MeasuredInANewRun({a, b}), 2);
    EXPECT_EQ(MeasuredInANewRun({a, b}), 0) << "unchanged songs are never measured again";

    // Touched to the same second: only the nanoseconds tell.
    struct stat info {};
    // The access time is kept as it is, and only the modification time is changed.
    ASSERT_EQ(::stat(a.c_str(), &info), 0);
    timespec times[2] = {info.st_atim, info.st_mtim};
    // Adding one nanosecond with wrap-around keeps the seconds, and the value still changes:
    // 999999999 becomes 0.
    times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
    ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
    EXPECT_EQ(MeasuredInANewRun({a, b}), 1) << "changed";

    // A rename keeps the file itself, so only the path differs; the moved song is measured again
    // and a is still found.
    std::filesystem::rename(b, moved);
    EXPECT_EQ(MeasuredInANewRun({a, moved}), 1) << "moved";

    // Another file of the same size and time under the old name: only the inode tells.
    ASSERT_EQ(::stat(moved.c_str(), &info), 0);
    // The copy gets the moved file's old times and then takes its name, so path and times match
    // the cache entry while the file underneath is a new one.
    std::filesystem::copy_file(a, b);
    const timespec same[2] = {info.st_atim, info.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, b.c_str(), same, 0), 0);
    std::filesystem::remove(moved);
    std::filesystem::rename(b, moved);
    EXPECT_EQ(MeasuredInANewRun({a, moved}), 1) << "replaced";
    // The replaced file's new entry was saved, so nothing is missed any more.
    EXPECT_EQ(MeasuredInANewRun({a, moved}), 0);
}

TEST_F(SongFiles, AfterADamagedCacheAreMeasuredAgain)
{
    const std::string a = Song("a.mp3", 0.5);
    ASSERT_EQ(MeasuredInANewRun({a}), 1);
    std::string text = test::ReadBytes(cacheFile);
    // XOR with 0x20 flips one bit of the middle byte of the saved cache.
    text[text.size() / 2] ^= 0x20;
    test::WriteBytes(cacheFile, text);
    std::ostringstream diagnostics;
    EXPECT_EQ(MeasuredInANewRun({a}, diagnostics), 1);
    EXPECT_NE(diagnostics.str().find("discarded"), std::string::npos) << diagnostics.str();
    // The run that found the damage saved a whole cache again, so a is found this time.
    EXPECT_EQ(MeasuredInANewRun({a}), 0) << "the new cache is whole again";
}

TEST_F(SongFiles, AfterACacheOfTheOlderMeterAreMeasuredAgainWithoutAWord)
{
    // The older meter measured a mono song as one channel, 3 LU too quiet: its values go.
    const std::string a = Song("a.mp3", 0.5);
    ASSERT_EQ(MeasuredInANewRun({a}), 1);
    const std::string text = test::ReadBytes(cacheFile);
    // versionEnd is the index just past the first line, the version line.
    const std::size_t versionEnd = text.find('\n') + 1;
    // endLine is where the last line starts: searching back from size - 2 skips the final newline.
    // For "V\nA\nB\nE\n" it is 6, so the substring is "A\nB\n".
    const std::size_t endLine = text.rfind('\n', text.size() - 2) + 1;
    // The body is given a version 1 header and sealed afresh with SealText, so the file is well
    // formed and only its version is older.
    test::WriteBytes(cacheFile, SealText("reduduz-loudness 1\n" + text.substr(versionEnd, endLine - versionEnd)));
    std::ostringstream diagnostics;
    EXPECT_EQ(MeasuredInANewRun({a}, diagnostics), 1);
    // An older version is dropped without any diagnostic, unlike a damaged file, yet its songs are
    // still measured again.
    EXPECT_EQ(diagnostics.str(), "") << "an older file is not a damaged one";
    EXPECT_EQ(MeasuredInANewRun({a}), 0) << "kept in the new version";
}

TEST_F(SongFiles, AKillWhileTheCacheIsWrittenLeavesTheOldOrTheNewFile)
{
    std::vector<std::string> songs;
    for (int n = 0; n < 8; ++n) {
        songs.push_back(Song("song" + std::to_string(n) + ".mp3", 0.05 * (n + 1)));
    }
    // Eight songs with amplitudes from 0.05 to 0.40, all measured in the first run.
    ASSERT_EQ(MeasuredInANewRun(songs), 8);
    // Snapshot of the folder's names; after each kill, once stale temporaries are removed, the
    // folder must list exactly these again.
    const auto names = test::NamesIn(home.Path());
    for (int round = 0; round < 20; ++round) {
        // The worker writes one byte to ready once the cache is loaded. The delay grows by 7919 µs
        // per round, for example round 3 gives 20000 + 23757 = 43757 µs, so kills land at
        // different points of measuring and saving.
        ASSERT_NO_FATAL_FAILURE(test::KillWhileItWorks(
            [&](int ready) {
                LoudnessCatalogue catalogue(cacheFile);
                catalogue.LoadNow();
                [[maybe_unused]] const auto told = ::write(ready, "x", 1);
                for (long n = 0;; ++n) {
                    // A new time for one song each turn: measured again, and the cache rewritten.
                    const std::string& song = songs[static_cast<std::size_t>(n) % songs.size()];
                    // UTIME_OMIT leaves the access time alone; the modification time moves one
                    // second each turn and its nanoseconds are the round, so every turn misses the
                    // cache and forces a new save.
                    const timespec times[2] = {{0, UTIME_OMIT}, {1700000000 + n, round}};
                    ::utimensat(AT_FDCWD, song.c_str(), times, 0);
                    (void)catalogue.MeasureNow(song);
                    (void)catalogue.SaveNow();
                }
            },
            std::chrono::microseconds(20000 + 7919 * round), "round " + std::to_string(round)));
        // A kill can leave a temporary file behind; after clearing it, cacheFile must still parse,
        // so it holds a whole old or a whole new cache.
        RemoveStaleTemporaryFiles(cacheFile);
        ASSERT_EQ(test::NamesIn(home.Path()), names) << "round " << round;
        std::string problem;
        ASSERT_TRUE(LoudnessCache::Parse(test::ReadBytes(cacheFile), problem).has_value())
            << "round " << round << ": " << problem;
    }
}

}  // namespace
}  // namespace reduduz::loudness
