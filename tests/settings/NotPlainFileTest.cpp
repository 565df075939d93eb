// A named pipe or a folder where one of our files belongs is refused at once, as a damaged file
// is: the start neither waits on it (a pipe with no writer would hold it, and no signal could
// end it) nor writes over it.
#include <gtest/gtest.h>

#include <sstream>

#include "TestSupport.h"
#include "base/AtomicFile.h"
#include "base/ErrorText.h"
#include "settings/DataFiles.h"
#include "settings/SettingsStore.h"

namespace reduduz {
namespace {

using test::EndsWithin;
using test::NotPlainFiles;
using test::TemporaryDirectory;

// This is the time limit EndsWithin allows each read or start to take before the test counts it as
// waiting.
constexpr unsigned kSecondsToEnd = 10;

TEST(NotAPlainFile, IsRefusedWithoutWaiting)
{
    // Each kind of entry that is not a plain file, such as a named pipe or a folder, is tried in a
    // fresh folder.
    for (const auto& kind : NotPlainFiles()) {
        TemporaryDirectory home;
        const auto file = home.Path() / "resume.dat";
        kind.make(file);
        // The first call checks only that the read returns in time, because a read that blocks
        // would keep the later checks from running at all.
        ASSERT_TRUE(EndsWithin(kSecondsToEnd, [&] {
            std::string text;
            (void)ReadWholeFile(file, text, 1024);
        })) << kind.what << ": the read waited";
        std::string text = "untouched";
        // The read must fail with kNotAPlainFile and leave the output string as it found it.
        EXPECT_EQ(ReadWholeFile(file, text, 1024), kNotAPlainFile) << kind.what;
        EXPECT_EQ(text, "untouched") << kind.what;
    }
    EXPECT_EQ(ErrorText(kNotAPlainFile), "Not a plain file");
}

TEST(NotAPlainFile, TheStartNamesItAsDamageAndGoesOnWithout)
{
    for (const auto& kind : NotPlainFiles()) {
        TemporaryDirectory home;
        const DataLocation location = DataLocation::InDirectory(home.Path());
        // All three files are replaced at once, so the start meets the problem in every reader.
        for (const auto& file : {location.registryFile, location.dirsFile, location.groupsFile}) {
            kind.make(file);
        }
        // The start is done in this order: settings first, then the data files, with all damage
        // gathered in one list, the settings file first.
        const auto load = [&](Settings& settings, DirectoryList& directories, GenreGroups& groups,
                              std::vector<FileDamage>& damage) {
            test::RecordingMessageBoxes messages;
            const LoadResult result = LoadSettings(settings, location, messages, damage);
            for (FileDamage& file : ReadDataFiles(directories, groups, location)) {
                damage.push_back(std::move(file));
            }
            // Damage goes into the list, never into a message box.
            EXPECT_TRUE(messages.shown.empty()) << kind.what;
            return result;
        };
        ASSERT_TRUE(EndsWithin(kSecondsToEnd, [&] {
            Settings settings;
            DirectoryList directories;
            GenreGroups groups;
            std::vector<FileDamage> damage;
            (void)load(settings, directories, groups, damage);
        })) << kind.what << ": the start waited";

        Settings settings;
        // The entry already in the list checks that refusing the file also empties the list.
        DirectoryList directories{{"(S) /kept from before"}};
        GenreGroups groups;
        std::vector<FileDamage> damage;
        EXPECT_EQ(load(settings, directories, groups, damage), LoadResult::NotOurFile) << kind.what;
        // The settings stay at their defaults.
        EXPECT_EQ(settings.fadingStart, Settings{}.fadingStart) << kind.what;
        EXPECT_TRUE(directories.entries.empty()) << kind.what;
        // There are three damage records: the settings file first, then dirs.dat and groups.dat,
        // each with its own wording.
        ASSERT_EQ(damage.size(), 3U) << kind.what;
        EXPECT_EQ(damage[0].file, location.registryFile);
        EXPECT_EQ(damage[0].notes, std::vector<std::string>{"it is not a settings file of Reduduz (not a plain "
                                                            "file, but a folder, a named pipe or a device)"});
        for (std::size_t i = 1; i < damage.size(); ++i) {
            EXPECT_EQ(damage[i].notes, std::vector<std::string>{"it is not a plain file (a folder, a named pipe or "
                                                                "a device), so it was not read"})
                << kind.what << " " << damage[i].file;
        }
    }
}

TEST(NotAPlainFile, ASaveKeepsItAndWritesBesideIt)
{
    for (const auto& kind : NotPlainFiles()) {
        TemporaryDirectory home;
        const DataLocation location = DataLocation::InDirectory(home.Path());
        for (const auto& file : {location.registryFile, location.dirsFile, location.groupsFile}) {
            kind.make(file);
        }
        const DirectoryList directories{{"(R) /music"}};
        const GenreGroups groups{{"Rock"}, {"-O"}};
        // The save must succeed even though a pipe or folder sits at each data path.
        ASSERT_EQ(WriteDataFiles(directories, groups, location), std::nullopt) << kind.what;
        EXPECT_EQ(test::ReadBytes(location.dirsFile), FormatDirectoryFile(directories)) << kind.what;
        EXPECT_EQ(test::ReadBytes(location.groupsFile), FormatGroupFile(groups)) << kind.what;
        for (const auto& file : {location.dirsFile, location.groupsFile}) {
            // What stood there must now be found at the copy path.
            const auto kept = std::filesystem::status(BackupPath(file)).type();
            EXPECT_TRUE(kept == std::filesystem::file_type::fifo || kept == std::filesystem::file_type::directory)
                << kind.what << ": " << file << " was not kept";
        }

        Settings settings;
        test::RecordingMessageBoxes messages;
        std::ostringstream diagnostics;
        // The settings save, by contrast, refuses with NotOurFile, writes no file, and shows no
        // message.
        EXPECT_EQ(SaveSettings(settings, location, messages, diagnostics), SaveResult::NotOurFile) << kind.what;
        EXPECT_FALSE(std::filesystem::is_regular_file(location.registryFile)) << kind.what;
        EXPECT_TRUE(messages.shown.empty()) << kind.what;
    }
}

}  // namespace
}  // namespace reduduz
