// The start-up sequence: on the first activation of the main window it loads the settings and
// data files, walks the music directories into the catalogue (showing the progress on
// `auswahl(8)`), builds the first song list and shows its first page and the first genre names.
// Every later activation only sets the version text. Window thread only.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/Library.h"
#include "settings/DataLocation.h"

namespace reduduz {

class MessageBoxes;
class MusicBox;
class Player;

/// What the start-up works on; everything is owned by main() and outlives the start-up.
struct StartupContext {
    MusicBox& box;
    Library& library;
    DataLocation location;
    MessageBoxes& messages;
    /// `player(0)` and `player(1)`; a null entry (a program without sound) is left out.
    std::array<Player*, 2> players{};
};

/// Shown once the first page is up when the walk found more songs than a catalogue holds.
[[nodiscard]] std::string SongLimitText(int leftOut);

class Startup {
public:
    explicit Startup(StartupContext context) : context_(std::move(context)) {}

    /// The activation of the main window: the version text every time, the whole sequence on
    /// the first. Errors of the settings store show their messages, settings or data files
    /// that could not be read whole one message, and folders or files the jukebox cannot write
    /// one more; all of them once the first page is up and OnFinished has run, so that the
    /// music comes back without waiting for a click. Nothing here throws for a missing file or
    /// directory.
    void Activated();

    /// StartupDone: set once the directory walk has finished.
    [[nodiscard]] bool Done() const noexcept { return done_; }

    /// Runs at the end of the first activation, after the first page and the genre names are
    /// shown and before the start's message boxes: where what was playing comes back and the
    /// report of files that could not be played comes in.
    void OnFinished(std::function<void()> handler) { finished_ = std::move(handler); }

    /// The volume both players get at start: the user volume of a bar 800 twips high.
    static constexpr int StartVolumeBarHeight = 800;
    static constexpr int StartVolume = -1964;  ///< floor(800 x -6000 / 2445)
    static constexpr int StartClickGuard = 100;

private:
    void Run();
    void ScanMusic();

    StartupContext context_;
    bool started_ = false;  ///< an activation while the sequence runs must not start it again
    bool done_ = false;
    std::function<void()> finished_;
    std::vector<std::string> silentFolders_;  ///< left out of this start: they did not answer
};

}  // namespace reduduz
