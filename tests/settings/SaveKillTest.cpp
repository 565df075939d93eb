// A save killed at any moment: a child process saves the settings and both data files over and
// over and is killed with SIGKILL at a random point. After every kill each file must hold one
// whole save (the settings all ten values of the same save), and after the next start no
// temporary file of ours may be left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <sstream>
#include <thread>
#include <tuple>

#include "TestSupport.h"
#include "settings/DataFiles.h"
#include "settings/SettingsStore.h"

namespace reduduz {
namespace {

using test::NamesIn;
using test::RecordingMessageBoxes;
using test::TemporaryDirectory;
using Names = std::vector<std::string>;

constexpr int kKills = 250;
/// The saves of round r are numbered from r x kRoundStride + 1; no round gets that far.
constexpr int kRoundStride = 100000;

/// Every field of save n differs from the same field of the saves around it, so values of two
/// saves cannot pass for one.
Settings SettingsOfSave(int n)
{
    Settings settings;
    settings.fading = static_cast<std::int16_t>(n % 2);
    settings.fadingStart = static_cast<std::int16_t>(n % 30000);
    settings.fadingLength = static_cast<std::int16_t>(n / 30000);
    settings.inFadingLength = static_cast<std::int16_t>(n * 7 % 30011);
    settings.outFadingLength = static_cast<std::int16_t>(n * 13 % 29989);
    settings.cancel = static_cast<std::int16_t>(n / 2 % 2);
    settings.extendedMode = static_cast<std::int16_t>(n / 4 % 2);
    // The lock and its password belong together: a torn save would pair them wrongly.
    settings.configPassword = static_cast<std::int16_t>(n % 3 != 0);
    settings.configPassstring = n % 3 == 0 ? "" : "$argon2id$v=19$save-" + std::to_string(n);
    return settings;
}

int SaveOfSettings(const Settings& settings) { return settings.fadingLength * 30000 + settings.fadingStart; }

auto Fields(const Settings& s)
{
    return std::tuple(s.fading, s.fadingStart, s.fadingLength, s.inFadingLength, s.outFadingLength, s.cancel,
                      s.extendedMode, s.configPassword, s.configPassstring);
}

DirectoryList DirectoriesOfSave(int n)
{
    DirectoryList directories;
    for (int k = 0; k <= n % 4; ++k) {
        directories.entries.push_back((k % 2 == 0 ? "(S) /music/" : "(R) /music/") + std::to_string(n) + "/" +
                                      std::string(static_cast<std::size_t>(40 * k), 'd'));
    }
    return directories;
}

GenreGroups GroupsOfSave(int n)
{
    GenreGroups groups;
    for (int k = 0; k <= n % 3; ++k) {
        groups.names.push_back("Group " + std::to_string(n) + "," + std::to_string(k));
        std::string members(148, 'o');
        members[static_cast<std::size_t>((n + k) % 148)] = 'O';
        groups.members.push_back(members);
    }
    return groups;
}

/// The save that the entries come from: the number in the first entry.
int SaveOfDirectories(const DirectoryList& directories)
{
    return directories.entries.empty() ? -1 : std::atoi(directories.entries[0].c_str() + 11);
}

int SaveOfGroups(const GenreGroups& groups)
{
    return groups.names.empty() ? -1 : std::atoi(groups.names[0].c_str() + 6);
}

/// One save as the panel makes it: the settings, then both data files. False when one failed.
bool Save(int n, const DataLocation& location)
{
    Settings settings = SettingsOfSave(n);
    RecordingMessageBoxes messages;
    std::ostringstream diagnostics;
    return SaveSettings(settings, location, messages, diagnostics) == SaveResult::Saved &&
           !WriteDataFiles(DirectoriesOfSave(n), GroupsOfSave(n), location);
}

/// Saves from the given number on until it is killed. Never returns.
[[noreturn]] void SaveUntilKilled(int first, const DataLocation& location, int readyPipe)
{
    // The kill is timed from the round's first whole save, so that every round has saved and
    // the kill falls somewhere in the saves that follow, however slow the machine.
    if (!Save(first, location)) {
        _exit(3);
    }
    const char ready = 'r';
    if (::write(readyPipe, &ready, 1) != 1) {
        _exit(2);
    }
    for (int n = first + 1; n < first + kRoundStride - 1; ++n) {
        if (!Save(n, location)) {
            _exit(3);
        }
    }
    _exit(4);
}

/// What a start finds: the saves that the three files come from.
struct Found {
    int settings = -1;
    int directories = -1;
    int groups = -1;
};

TEST(KilledSave, EveryFileHoldsOneWholeSaveAndNoTemporaryFileOutlivesTheNextStart)
{
    TemporaryDirectory home;
    const DataLocation location = DataLocation::InDirectory(home.Path());
    const Names files = {"Reduduz.reg", "dirs.dat", "groups.dat"};

    // The first start and save, and the time a save takes here, to spread the kills over whole saves.
    {
        Settings settings;
        RecordingMessageBoxes messages;
        ASSERT_EQ(LoadSettings(settings, location, messages), LoadResult::CreatedDefaults);
    }
    ASSERT_TRUE(Save(1, location));
    const auto timingStart = std::chrono::steady_clock::now();
    constexpr int kTimedSaves = 10;
    for (int n = 2; n < 2 + kTimedSaves; ++n) {
        ASSERT_TRUE(Save(n, location));
    }
    const auto oneSave = (std::chrono::steady_clock::now() - timingStart) / kTimedSaves;

    std::mt19937 random(20240613);
    std::uniform_int_distribution<long long> delay(0, std::chrono::duration_cast<std::chrono::microseconds>(
                                                          oneSave * 5 / 2).count());
    Found last{kTimedSaves + 1, kTimedSaves + 1, kTimedSaves + 1};
    int temporaryFilesLeft = 0;
    for (int round = 1; round <= kKills; ++round) {
        ASSERT_NO_FATAL_FAILURE(test::KillWhileItWorks(
            [&](int ready) { SaveUntilKilled(round * kRoundStride + 1, location, ready); },
            std::chrono::microseconds(delay(random)), "round " + std::to_string(round) + ", saving"));

        temporaryFilesLeft += static_cast<int>(NamesIn(home.Path()).size() - files.size());

        // The next start.
        RemoveStaleTemporaryFiles(location);
        Settings settings;
        RecordingMessageBoxes messages;
        std::ostringstream diagnostics;
        ASSERT_EQ(LoadSettings(settings, location, messages, diagnostics), LoadResult::Loaded)
            << "round " << round << ": " << diagnostics.str();
        RemovePasswordTerminator(settings);
        DirectoryList directories;
        GenreGroups groups;
        ReadDataFiles(directories, groups, location);
        ASSERT_EQ(NamesIn(home.Path()), files) << "round " << round;
        ASSERT_TRUE(messages.shown.empty());

        const Found found{SaveOfSettings(settings), SaveOfDirectories(directories), SaveOfGroups(groups)};
        ASSERT_EQ(Fields(settings), Fields(SettingsOfSave(found.settings))) << "round " << round << ": torn settings";
        ASSERT_EQ(directories.entries, DirectoriesOfSave(found.directories).entries) << "round " << round;
        ASSERT_EQ(groups.names, GroupsOfSave(found.groups).names) << "round " << round;
        ASSERT_EQ(groups.members, GroupsOfSave(found.groups).members) << "round " << round;
        // Saves write the settings first, then dirs.dat, then groups.dat, and none goes back.
        ASSERT_GE(found.settings, found.directories) << "round " << round;
        ASSERT_GE(found.directories, found.groups) << "round " << round;
        ASSERT_GE(found.groups, round * kRoundStride + 1) << "round " << round << ": the round's first save is lost";
        ASSERT_GE(found.groups, last.groups) << "round " << round;
        ASSERT_GE(found.directories, last.directories) << "round " << round;
        ASSERT_GE(found.settings, last.settings) << "round " << round;
        last = found;
    }
    RecordProperty("TemporaryFilesLeftByKills", temporaryFilesLeft);
}

}  // namespace
}  // namespace reduduz
