// The playback engine: plays the queued songs one after another on the two players, runs the
// 100 ms `zeit` tick (animation, remaining time, progress, play-list length, the three fades,
// the quick-cancel bar, the automatic cross-fade and the end of a song) and offers the song
// changes that the queue, the transport buttons and the seek controls call.
//
// Everything runs on the window thread. Song changes animate the title and process pending
// window events, so a tick can run in the middle of another operation: the engine keeps
// that safe by
// - running only the animation and the quick-cancel countdown in a tick that arrives while
//   the title flies out (the rest of the song change is not done yet);
// - giving each queue entry an identity, so that an entry sliding out or a song being queued
//   during a flight ends up in the right slot whatever the tick did to the queue meanwhile;
// - counting the disables of the main window (WindowLock), so that a song change nested in a
//   flight does not enable the window under it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/Player.h"
#include "playback/AutoPlay.h"
#include "catalogue/Library.h"
#include "loudness/LoudnessCatalogue.h"
#include "playback/FadeCurves.h"
#include "playback/PlaybackState.h"
#include "screen/EventPump.h"
#include "screen/Screen.h"

namespace reduduz {

/// How many seconds before its kept place a song carried on after a restart starts again, so
/// that nothing is missed.
inline constexpr double ResumeRewindSeconds = 2.0;

/// Where a song kept at `kept` seconds starts again when it lasts `duration` seconds: a
/// little earlier, not before its start; from its start when the kept place is not inside
/// the song (the file plays shorter than it did, so the place means nothing in it).
[[nodiscard]] double RestartPlace(double kept, double duration) noexcept;

class PlaybackEngine {
public:
    /// Where `aktuell` rests, and how far it flies out at a song change.
    static constexpr int TitleLeft = 2400;
    static constexpr int TitleFlyOutEnd = 15000;
    static constexpr int TitleFlyOutStep = 400;
    static constexpr int CancelBarWidth = 2190;
    static constexpr int CancelTicks = 50;
    static constexpr int AnimationPictures = 24;
    static constexpr const char* ErrorText = "mp3-error";

    /// Both players must outlive the engine; so must the screen, pump and library.
    PlaybackEngine(Screen& screen, EventPump& pump, Library& library, std::array<Player*, 2> players);
    PlaybackEngine(const PlaybackEngine&) = delete;
    PlaybackEngine& operator=(const PlaybackEngine&) = delete;

    [[nodiscard]] PlaybackState& State() noexcept { return state_; }
    [[nodiscard]] const PlaybackState& State() const noexcept { return state_; }
    [[nodiscard]] Screen& GetScreen() noexcept { return screen_; }
    [[nodiscard]] EventPump& Pump() noexcept { return pump_; }
    [[nodiscard]] Library& GetLibrary() noexcept { return library_; }
    [[nodiscard]] Player& Active() { return *players_[static_cast<std::size_t>(state_.ActivePlayer)]; }
    [[nodiscard]] Player& Other() { return *players_[static_cast<std::size_t>(state_.OtherPlayer)]; }
    [[nodiscard]] Player& Instance(int index) { return *players_.at(static_cast<std::size_t>(index)); }

    // The `zeit` timer: the program starts and stops its QTimer from the listener.
    [[nodiscard]] bool ZeitEnabled() const noexcept { return zeitEnabled_; }
    void SetZeitEnabled(bool enabled);
    void OnZeitChanged(std::function<void(bool enabled)> listener) { zeitChanged_ = std::move(listener); }

    /// The tick of `zeit`, every 100 ms while it is enabled. Never throws: a failing step runs
    /// the "mp3-error" recovery.
    void Tick() noexcept;

    /// UserVolume, from the height of `lautstaerke2`.
    [[nodiscard]] int UserVolume() const;
    /// Nothing is loaded: `aktuell` shows "- no song selected -".
    [[nodiscard]] bool Idle() const;
    /// The paused layout is shown (the resume button `playbuttons1(4)` is visible).
    [[nodiscard]] bool PausedLayout() const;
    /// Shows `playbuttons1(0)` and `(2)` in place of `(4)` and `(5)` if the paused layout shows.
    void RestoreRunningLayout();
    /// Shows the paused layout: the resume and fade-in buttons in place of fade-out and pause.
    void ShowPausedLayout();
    /// A song change or another operation that disables the window is under way: the state
    /// is half changed until it ends.
    [[nodiscard]] bool Changing() const noexcept { return titleFlights_ > 0 || windowLocks_ > 0; }

    // Engine operations. Those that touch a player throw PlayerError when it fails; the tick
    // catches that, other callers go through Guarded().
    void ApplyUserVolume();
    void SwitchPlayer() noexcept;
    /// Loads and plays `song` on ActivePlayer; counts the play on success.
    void StartSong(int song);
    void FlyOutTitle(int k);
    void RemoveFromQueue(int k);
    void PromoteQueued(int k);
    void CancelCrossFade();
    void StartCrossFade(int reference);
    void PlayNextNow();
    /// What a song carried on after a restart brings along, for the resume state.
    struct Comeback {
        /// The place it was kept at. It restarts a little earlier (RestartPlace), but this
        /// stays the place to keep until the song has played back to it or is moved, so
        /// that restarts in a row do not move it back each time.
        double keptPlace = 0;
        /// How many restarts after runs that did not end on purpose it was carried on over in
        /// a row, and when the first was (seconds since the epoch); 0 when it was not.
        int restarts = 0;
        std::int64_t firstRestartSeconds = 0;
    };
    /// Carries on with `song` from a little before its kept place (RestartPlace), as the
    /// current song shown as `caption`: playing, or paused in the paused layout. The engine
    /// must be idle. Counts the start.
    enum class GoOn { Playing, Paused };
    void ContinueSong(int song, const std::string& caption, const Comeback& comeback, GoOn how);
    /// The current song's comeback while it is the song carried on: none once another song
    /// starts or the engine goes idle.
    [[nodiscard]] const std::optional<Comeback>& CurrentComeback() const noexcept { return comeback_; }
    /// The place of the current song to keep: its position, or its comeback's kept place
    /// until it has played back to it. Throws PlayerError as the position does.
    [[nodiscard]] double PlaceToKeep();
    /// The user moved the current song (a seek): its position is the place to keep from now.
    void PlaceMoved() noexcept { holdKeptPlace_ = false; }
    /// The idle screen with "0:00" in both time texts. The current song must have stopped
    /// already; the old song of a cross-fade stops here.
    void ResetToIdle();
    /// The length of the current song to show, from the `duration` its player says: until the
    /// player has read the song's head (a slow or dead share) that is UnknownLengthSeconds,
    /// and the length the scan found stands in for it.
    [[nodiscard]] double ShownDuration(double duration) const;
    /// Applies the font rule of `zaehler` for `seconds` remaining and returns their text.
    std::string ShowRemainingTime(long seconds);
    /// The play-list length for `seconds` left of the current song; the position bar counts
    /// the current song's cross-fade also with an empty queue.
    void ShowPlaylistLength(long seconds, FadeCounting counting = FadeCounting::QueuedOnly);
    /// The part of the idle reset that the end of the last song does: the song stops, the
    /// tick ends, the title and progress go back to idle; the time texts stay.
    void EndOfLastSong();

    /// Where songs come from when the queue runs out and `Auto-Play` is on; none by default.
    /// The source must outlive the engine.
    void SetAutoPlaySource(const AutoPlaySource* source) noexcept { autoPlaySource_ = source; }
    /// With `Auto-Play` on and the queue empty, puts a song picked to play on into queue
    /// slot 0, to be started at once as any queued song: from the list in force, else from
    /// all songs (see QueueAutomaticPick in Engine.cpp). NotNow while the list is being built
    /// again; Nothing with the setting off, a song queued already, or no song left that can
    /// play.
    enum class AutoPick { Queued, NotNow, Nothing };
    AutoPick QueueAutomaticPick();

    // What `Auto-Play` remembers, kept across restarts by the resume state.
    /// The songs started last, the oldest first.
    [[nodiscard]] std::vector<int> RecentlyStarted() const { return autoPlay_.Recent(); }
    /// Songs started in an earlier run, the oldest first: not picked again soon.
    void RememberStarted(const std::vector<int>& songs);
    /// A song not to be picked in this run (one that seems to end the program).
    void NeverPickAgain(int song) { autoPlay_.Failed(song); }
    /// Songs started in this run; grows by one at every start.
    [[nodiscard]] int StartedSongs() const noexcept { return startedSongs_; }
    /// Told of every song that starts, by any path (a click, a song change, Play on, a
    /// carried-on song), once it plays. One listener; it must not change the engine.
    void OnSongStarted(std::function<void(int song)> listener) { songStarted_ = std::move(listener); }

    /// Where songs' loudness is known, for `Even-Loudness`; none by default (every song plays
    /// at 0 dB). It must outlive the engine. Each song gets its gain when it is loaded; one not
    /// yet measured starts at the median gain of the songs measured so far and glides to its
    /// own at 1 dB a second only when its measurement comes within its first second, else it
    /// keeps the median to its end. Every song plays at 0 dB while the setting is off: no
    /// song's level jumps while it plays. Queued songs and songs that start are measured
    /// before the rest of the catalogue.
    void SetLoudness(loudness::LoudnessCatalogue* loudness) noexcept { loudness_ = loudness; }

    /// Runs an operation of a mouse handler. When a player fails inside it, `beforeRecovery`
    /// runs (if given), then the recovery of the tick: "mp3-error" is shown and the next
    /// queued song that starts plays, or the engine goes idle. Nothing escapes.
    void Guarded(const std::function<void()>& operation,
                 const std::function<void()>& beforeRecovery = {}) noexcept;

    // The queue, with an identity per entry (see the file comment).
    using EntryId = std::uint32_t;
    [[nodiscard]] EntryId EntryAt(int slot) const { return entryIds_.at(static_cast<std::size_t>(slot)); }
    /// The slot now holding the entry, or -1 once it has left the queue.
    [[nodiscard]] int SlotOf(EntryId id) const noexcept;
    /// Shows a song arriving in the first free slot that no other arriving song holds
    /// (caption and song set, not yet counted); returns its identity, or 0 when none is free.
    EntryId ShowArriving(int song, const std::string& caption);
    /// Counts the arriving entry: it takes the first free slot as the queue stands now, and
    /// songs still arriving move one slot on.
    void CommitArriving(EntryId id);
    /// Moves the entry in slot `from` to slot `to`; the entries between move one slot
    /// towards the gap it left.
    void MoveQueued(int from, int to);

    /// Disables the main window for the life of the lock; nested locks enable it once, when
    /// the outermost ends, and only if it was enabled when that one began.
    class WindowLock {
    public:
        explicit WindowLock(PlaybackEngine& engine);
        ~WindowLock();
        WindowLock(const WindowLock&) = delete;
        WindowLock& operator=(const WindowLock&) = delete;

    private:
        PlaybackEngine& engine_;
    };

private:
    void TickSteps();
    void StepAnimation();
    void StepRemainingTime();
    void StepCrossFade();
    void StepFadeOut();
    void StepFadeIn();
    void StepCancelBar();
    void StepEndOfSong();
    /// A song that comes to its end (or to its cross-fade) with far less sound than the
    /// catalogue lists for it, or hardly any at all, is junk: like a song that cannot start,
    /// it is never picked to play on again, so that a list of such files does not change
    /// songs twice a second for ever.
    void JudgeSongLength(double duration);
    static constexpr double ShortestSongSeconds = 2.0;
    /// `animation` shows the picture of `animation_bilder(frame)`.
    void ShowAnimationPicture(int frame);
    /// The "mp3-error" recovery: abandons the current song and starts the next queued one
    /// that starts, or goes idle.
    void Recover() noexcept;
    /// A song change ends a manual fade that still runs (see the note in
    /// EngineSongChange.cpp); the players go to the user volume, or keep theirs for a
    /// cross-fade to take over.
    enum class FadeEndVolume { User, Keep };
    void EndManualFades(FadeEndVolume volume = FadeEndVolume::User);
    void EndFadeIn();
    /// What every way to idle does: fades end, the running buttons show, the players go to
    /// the user volume, the tick and the quick-cancel bar stop, title, position bar and
    /// animation rest; the time texts are left as they are.
    void ShowIdle();
    void CountStart(int song);
    [[nodiscard]] const std::string& PathOf(int song) const;
    /// Loads `song` on `player` with its even-loudness gain.
    void LoadSong(Player& player, int song);
    /// One tick of the even-loudness gains: a measurement that arrived within a song's first
    /// second starts its glide, and a glide moves on by one step.
    void StepSongGains();
    void SetSlot(int slot, int song, const std::string& caption, EntryId id);

    Screen& screen_;
    EventPump& pump_;
    Library& library_;
    std::array<Player*, 2> players_;
    PlaybackState state_;
    std::array<EntryId, QueueSlots> entryIds_{};
    EntryId nextEntryId_ = 1;
    /// The old song's level when a cross-fade took over from a manual fade: the cross-fade
    /// only lowers it from there.
    std::optional<int> oldSongCeiling_;
    /// Songs whose start failed in the current recovery chain.
    std::vector<int> failedStarts_;
    int startedSongs_ = 0;
    std::function<void(int)> songStarted_;
    std::optional<Comeback> comeback_;
    bool holdKeptPlace_ = false;
    AutoPlay autoPlay_;
    const AutoPlaySource* autoPlaySource_ = nullptr;
    AllSongs allSongs_;
    loudness::LoudnessCatalogue* loudness_ = nullptr;
    /// The even-loudness gain of the song on each player, in hundredths of a decibel.
    struct SongGain {
        std::string path;
        int applied = 0;
        int target = 0;
        int awaitTicks = 0;  ///< ticks left in which its measurement may still arrive
    };
    std::array<SongGain, 2> songGains_;
    /// A song's first second, in ticks, and the glide's step per tick: 1 dB a second.
    static constexpr int SongGainAwaitTicks = 10;
    static constexpr int SongGainGlideStep = 10;
    int titleFlights_ = 0;  ///< FlyOutTitle calls running
    int windowLocks_ = 0;
    bool enableAfterLocks_ = true;
    bool zeitEnabled_ = false;
    std::function<void(bool)> zeitChanged_;

    // The elements written on every tick, looked up once.
    ElementRef aktuell_, zaehler_, balken2_, playlistLength_, animation_, tcounter_, fading_,
        errorInfo_, cancelBar_;
    std::array<ElementRef, QueueSlots> playlist_;
};

}  // namespace reduduz
