#include "startup/Startup.h"

#include "catalogue/Scan.h"
#include "audio/Player.h"
#include "screen/FrameThrottle.h"
#include "screen/MusicBox.h"
#include "settings/DataFiles.h"
#include "settings/MessageBox.h"
#include "settings/SettingsStore.h"
#include "settings/WriteAccess.h"
#include "startup/HeldMessages.h"

namespace reduduz {

namespace {

constexpr int FloorDivide(int a, int b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}
static_assert(Startup::StartVolume == FloorDivide(Startup::StartVolumeBarHeight * SilentVolume, 2445));

}  // namespace

std::string SongLimitText(int leftOut)
{
    return "The music directories hold more songs than the jukebox can list. The first " +
           std::to_string(MaxSongCount) + " songs are listed; " + std::to_string(leftOut) +
           (leftOut == 1 ? " song was" : " songs were") + " left out.";
}

void Startup::Activated()
{
    context_.library.settings.versionText = "1.0";
    if (started_) {
        return;
    }
    started_ = true;
    Run();
}

void Startup::Run()
{
    MusicBox& box = context_.box;
    Screen& screen = box.GetScreen();
    Library& library = context_.library;

    // The genre names and `genreliste` are fixed tables, built on first use.

    screen("lautstaerke2").SetHeight(StartVolumeBarHeight);
    for (Player* player : context_.players) {
        if (player != nullptr) {
            player->setVolume(StartVolume);
        }
    }
    // ActivePlayer 0 and Playing off are the playback state's own start values.
    box.Selection().SetClickGuardCounter(StartClickGuard);

    // The full-screen window with its "scanning songs" line is painted before the long work.
    box.Pump().ProcessEvents();

    // Every box of the start waits until the music is back (see HeldMessages.h).
    HeldMessages messages(context_.messages);
    RemoveStaleTemporaryFiles(context_.location);
    // Said once, in words, before the registry layer's messages of a write that fails for it.
    if (const std::string unwritable = WriteAccessProblemText(context_.location); !unwritable.empty()) {
        messages.Show(unwritable, kApplicationTitle, MessageIcon::Exclamation, MessageButtons::Ok);
    }
    std::vector<FileDamage> damage;
    LoadSettings(library.settings, context_.location, messages, damage);
    RemovePasswordTerminator(library.settings);
    for (FileDamage& file : ReadDataFiles(library.directories, library.groups, context_.location)) {
        damage.push_back(std::move(file));
    }
    library.groupList.Build(library.groups);

    ScanMusic();

    done_ = true;
    box.Selection().SetOffset(0);
    box.Filters().ResetPageOffsets();
    box.Filters().SetSelector(1);
    box.Selection().RebuildSongList(1, SortByArtist);
    box.Filters().SetGenreLabelColours(NameColourAfterStartup);
    box.Selection().ShowSongPage(0);
    box.Filters().ShowGenrePage();
    box.ShowSearchButton(library.settings.searchButton == 1);

    // Told once the screen is up, and before the first save could write over what was not read.
    if (!damage.empty()) {
        messages.Show(FileDamageText(damage), kApplicationTitle, MessageIcon::Exclamation, MessageButtons::Ok);
    }
    if (library.catalogue.overflowCount > 0) {
        messages.Show(SongLimitText(library.catalogue.overflowCount), kApplicationTitle, MessageIcon::Exclamation,
                      MessageButtons::Ok);
    }
    if (!silentFolders_.empty()) {
        messages.Show(SilentFoldersText(silentFolders_), kApplicationTitle, MessageIcon::Exclamation,
                      MessageButtons::Ok);
    }

    // The music first: a box waits for a click that may never come.
    if (finished_) {
        finished_();
    }
    messages.ShowHeld();
}

void Startup::ScanMusic()
{
    // The walk processes no events, so the progress line is painted directly. Laying out its
    // text costs more than probing a file, so the line takes the count only when it is painted,
    // at most once per display frame, and once more at the end of the walk.
    ElementRef progress = context_.box.GetScreen()("auswahl", 8);
    EventPump& pump = context_.box.Pump();
    FrameThrottle throttle;
    SongCatalogue& catalogue = context_.library.catalogue;
    ScanTarget target{catalogue, context_.library.problems,
                      [&](int songCount) {
                          if (throttle.Due()) {
                              progress.SetCaption(ScanningProgressText(songCount));
                              pump.PaintPending();
                          }
                      }};
    target.probeOptions.readId3v2 = context_.library.settings.readId3v2 == 1;
    target.probeOptions.otherFormats = context_.library.settings.otherFormats == 1;
    target.waitingFor = [&](const std::string& folder) {
        progress.SetCaption(WaitingForFolderText(folder, catalogue.SongCount()));
        pump.PaintPending();
    };
    const int before = catalogue.SongCount();
    silentFolders_ = ScanDirectoryList(context_.library.directories, target);
    if (catalogue.SongCount() > before) {
        progress.SetCaption(ScanningProgressText(catalogue.SongCount()));
    }
}

}  // namespace reduduz
