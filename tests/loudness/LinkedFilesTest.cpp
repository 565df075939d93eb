// The five files of the jukebox with a symbolic link in their place, pointing at a file
// elsewhere that holds valid or damaged contents. Our own files (resume.dat, loudness.dat) are
// never written through the link: a link there could make the program, run as root, overwrite
// a system file. The user's files (the settings, dirs.dat, groups.dat) are written through it,
// as a set-up may keep them elsewhere, and damaged contents are handled as in a plain file.
// Here rather than among the settings tests: loudness.dat is written by this layer.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "Mp3Fixtures.h"
#include "loudness/LoudnessCatalogue.h"
#include "settings/DataFiles.h"
#include "settings/ResumeWriter.h"
#include "settings/SettingsStore.h"
#include "tests/settings/TestSupport.h"

namespace reduduz {
namespace {

using test::ReadBytes;
using test::WriteBytes;

enum class Through { Never, Link };

/// The valid contents of each file as its own writer makes them.
std::string ValidCache()
{
    loudness::LoudnessCache cache;
    cache.Put("/music/kept.mp3", {{1, 2, 3, 4}, loudness::Measurement{-20.0, 0.5}});
    return cache.Serialize();
}

std::string ValidResumeState()
{
    ResumeState state;
    state.end = RunEnd::Quit;
    return SerializeResumeState(state);
}

std::string ValidSettings()
{
    const test::TemporaryDirectory scratch;
    Settings settings;
    test::RecordingMessageBoxes messages;
    std::ostringstream diagnostics;
    (void)LoadSettings(settings, DataLocation::InDirectory(scratch.Path()), messages, diagnostics);
    return ReadBytes(scratch.Path() / "Reduduz.reg");
}

TEST(LinkedFiles, OurOwnAreNeverWrittenThroughALinkTheUsersAre)
{
    const test::TemporaryDirectory home;
    const DataLocation location = DataLocation::InDirectory(home.Path());
    const std::string song = (home.Path() / "song.mp3").string();
    testing::writeFile(song, testing::encodeTone({.frames = 44100, .amplitude = 0.3}));
    const std::string damaged = "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1::/usr/sbin:/usr/sbin/nologin\n";

    // Each file's writer, as the program and reduduz-scan run it.
    const auto saveCache = [&] {
        std::ostringstream diagnostics;
        loudness::LoudnessCatalogue catalogue(location.loudnessFile, diagnostics);
        catalogue.LoadNow();
        EXPECT_TRUE(catalogue.MeasureNow(song).has_value());
        EXPECT_EQ(catalogue.SaveNow(), 0);
    };
    const auto saveResume = [&] {
        ResumeWriter writer(location.stateFile);
        ResumeState state;
        state.volumeBarHeight = 1200;
        writer.Post(state);
        writer.Finish();
        EXPECT_EQ(writer.Failed(), 0);
    };
    const auto saveData = [&] {
        EXPECT_EQ(WriteDataFiles({{"(S) /music"}}, {{"Rock"}, {"OoO"}}, location), std::nullopt);
    };
    const auto saveSettings = [&](SaveResult expected) {
        return [&location, expected] {
            Settings settings;
            settings.fadingStart = 9;  // not a default: the file changes
            test::RecordingMessageBoxes messages;
            std::ostringstream diagnostics;
            EXPECT_EQ(SaveSettings(settings, location, messages, diagnostics), expected) << diagnostics.str();
            EXPECT_TRUE(messages.shown.empty());
        };
    };

    struct Case {
        const char* what;
        std::filesystem::path file;
        std::string target;  ///< what the file the link points to holds
        std::function<void()> save;
        Through written;
        bool keptAsBackup = false;  ///< the damaged target is kept as NAME.bak
    };
    const Case cases[] = {
        {"loudness.dat, valid", location.loudnessFile, ValidCache(), saveCache, Through::Never},
        {"loudness.dat, damaged", location.loudnessFile, damaged, saveCache, Through::Never},
        {"resume.dat, valid", location.stateFile, ValidResumeState(), saveResume, Through::Never},
        {"resume.dat, damaged", location.stateFile, damaged, saveResume, Through::Never},
        {"dirs.dat, valid", location.dirsFile, " 1 \r\n(R) /old\r\n", saveData, Through::Link},
        {"dirs.dat, damaged", location.dirsFile, " 1 \r\n(R) /a,b\r\n", saveData, Through::Link, true},
        {"groups.dat, valid", location.groupsFile, " 1 \r\nPop\r\nP\r\n", saveData, Through::Link},
        {"groups.dat, damaged", location.groupsFile, " 2 \r\nPop\r\n", saveData, Through::Link, true},
        {"Reduduz.reg, valid", location.registryFile, ValidSettings(), saveSettings(SaveResult::Saved),
         Through::Link},
        // A settings file that is not ours is never saved over, linked or not: the target stays.
        {"Reduduz.reg, damaged", location.registryFile, damaged, saveSettings(SaveResult::NotOurFile),
         Through::Never},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TemporaryDirectory elsewhere;
        const auto target = elsewhere.Path() / "system-file";
        WriteBytes(target, c.target);
        for (const auto& name : {"loudness.dat", "resume.dat", "dirs.dat", "groups.dat", "Reduduz.reg",
                                 "dirs.dat.bak", "groups.dat.bak"}) {
            std::filesystem::remove(home.Path() / name);
        }
        std::filesystem::create_symlink(target, c.file);

        c.save();

        const bool ours = c.file == location.loudnessFile || c.file == location.stateFile;
        if (c.written == Through::Link) {
            EXPECT_TRUE(std::filesystem::is_symlink(c.file)) << "the set-up's link stays";
            EXPECT_NE(ReadBytes(target), c.target) << "written through the link";
        } else {
            EXPECT_EQ(ReadBytes(target), c.target) << "the link's target is untouched";
        }
        if (ours) {
            EXPECT_FALSE(std::filesystem::is_symlink(c.file)) << "the link is replaced by a file of our own";
            EXPECT_TRUE(std::filesystem::is_regular_file(c.file));
            EXPECT_NE(ReadBytes(c.file), c.target);
        }
        const auto backup = BackupPath(c.file);
        if (c.keptAsBackup) {
            EXPECT_EQ(ReadBytes(backup), c.target) << "the damaged target is kept";
        } else {
            EXPECT_FALSE(std::filesystem::exists(backup));
        }
    }
}

}  // namespace
}  // namespace reduduz
