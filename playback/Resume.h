// Coming back where the jukebox was: with the `Resume` setting on, the keeper hands the
// playing song, its place, the queue, the volume bar and the balance to the state file's
// writer whenever one of them changes (the place at most every few seconds while a song
// plays), and the next start puts back what of it is still there. Window thread only; the
// writing itself happens on the writer's thread (see settings/ResumeWriter.h).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>

#include "playback/Engine.h"
#include "settings/ResumeFile.h"

namespace reduduz {

/// While a song plays its place is handed on when it has moved this far since the last time.
inline constexpr double ResumePlaceStepSeconds = 5.0;

class ResumeKeeper {
public:
    /// `post` hands a state to the writer; it must return at once. The engine must outlive
    /// the keeper.
    ResumeKeeper(PlaybackEngine& engine, std::function<void(ResumeState)> post);

    /// From now on changes are kept: after the start has put back the kept state, so that
    /// the empty start-up does not overwrite it.
    void Start() { started_ = true; }
    [[nodiscard]] bool Started() const noexcept { return started_; }

    /// Hands on the state if it changed since the last time: at every engine tick and after
    /// each mouse button, a comparison of a few numbers when nothing changed. Nothing while
    /// `Resume` is off, before Start(), or while a song change is half done.
    void Check();

    /// The program ends on purpose ("Quit Zozadodo", the system ending it): hands on the
    /// state as it is now, marked so that the next start comes back paused.
    void End();

    /// The state as it is now.
    [[nodiscard]] ResumeState Now(RunEnd end);

private:
    /// What a change is looked for in; the place is compared apart, with its step.
    struct Snapshot {
        int song = 0;
        std::array<int, QueueSlots> queue{};
        int queueLength = 0;
        bool paused = false;
        bool playing = false;
        int volumeBarHeight = 0;
        int balanceKnobTop = 0;
        int startedSongs = 0;  ///< a start changes what Play on remembers
        bool operator==(const Snapshot&) const = default;
    };
    [[nodiscard]] Snapshot Take() const;
    [[nodiscard]] double Place();
    [[nodiscard]] ResumeState StateOf(const Snapshot& snapshot, double place, RunEnd end) const;

    PlaybackEngine& engine_;
    std::function<void(ResumeState)> post_;
    bool started_ = false;
    bool posted_ = false;
    Snapshot last_;
    double lastPlace_ = 0;
};

/// A song that was playing at this many restarts after runs that did not end on purpose,
/// within CrashLoopSeconds of the first of them, is not carried on again.
inline constexpr int CrashLoopRestarts = 3;
inline constexpr std::int64_t CrashLoopSeconds = 5 * 60;

/// Puts back what `state` kept of the songs that are still in the catalogue as the same,
/// unchanged files (by `identify`): the current song at its place (a little earlier), the
/// queue in order, the volume bar, the balance and the songs Play on played last. After a
/// run that did not end on purpose the song plays on; after one that did it waits paused. A
/// song that is gone is left out with one line on `diagnostics`; when the current song is
/// gone the first queued one that is there takes its place, from its start. So does it when
/// the current song was carried on over CrashLoopRestarts restarts in a row (`nowSeconds`,
/// since the epoch, tells how long since the first), with one line naming it; with nothing
/// queued then, Play on picks a song. The engine must be idle.
void RestoreSession(PlaybackEngine& engine, const ResumeState& state, const SongFileIdentifier& identify,
                    std::ostream& diagnostics, std::int64_t nowSeconds);

/// Reads the state file and restores it. No file: nothing happens; a file that cannot be read
/// or is damaged is left out with one line on `diagnostics`.
void RestoreSessionFromFile(PlaybackEngine& engine, const std::filesystem::path& file,
                            std::ostream& diagnostics);

}  // namespace reduduz
