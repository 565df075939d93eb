#include "playback/Resume.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <ostream>
#include <unordered_map>

#include "base/AtomicFile.h"
#include "base/ErrorText.h"
#include "playback/FadeCurves.h"
#include "playback/SeekControls.h"

namespace reduduz {

namespace {

// The file keeps every song Play on avoids, so that a restart forgets none of them.
static_assert(static_cast<std::size_t>(AutoPlay::RecentSongs) <= KeptRecentSongs);

/// A paused song whose place moves (a seek) is handed on at once: nothing else moves it.
constexpr double PausedPlaceStepSeconds = 0.5;

/// Seconds since the epoch now.
std::int64_t WallClockSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// --- Keeping ---------------------------------------------------------------------------------

ResumeKeeper::ResumeKeeper(PlaybackEngine& engine, std::function<void(ResumeState)> post)
    : engine_(engine), post_(std::move(post))
{
}

ResumeKeeper::Snapshot ResumeKeeper::Take() const
{
    const PlaybackState& state = engine_.State();
    const Screen& screen = engine_.GetScreen();
    Snapshot snapshot;
    if (!engine_.Idle()) {
        snapshot.song = state.CurrentSong;
        snapshot.queue = state.Queue;
        snapshot.queueLength = state.QueueLength;
        // The paused layout also shows during a fade-in, while the song plays.
        snapshot.paused = engine_.PausedLayout() && !state.Playing;
        snapshot.playing = state.Playing;
    }
    snapshot.startedSongs = engine_.StartedSongs();
    snapshot.volumeBarHeight = screen.Get("lautstaerke2").rect.height;
    snapshot.balanceKnobTop = screen.Get("balance2").rect.top;
    return snapshot;
}

double ResumeKeeper::Place()
{
    try {
        return engine_.PlaceToKeep();
    } catch (const std::exception&) {
        return lastPlace_;  // a player that fails is the engine's to recover
    }
}

ResumeState ResumeKeeper::StateOf(const Snapshot& snapshot, double place, RunEnd end) const
{
    const SongCatalogue& catalogue = engine_.GetLibrary().catalogue;
    ResumeState state;
    state.end = end;
    if (snapshot.song >= 1 && snapshot.song <= catalogue.SongCount()) {
        state.current = SongFileId{catalogue.song(snapshot.song).filePath};
        state.placeSeconds = place;
        state.paused = snapshot.paused;
        if (const auto& comeback = engine_.CurrentComeback()) {
            state.restarts = comeback->restarts;
            state.firstRestartSeconds = comeback->firstRestartSeconds;
        }
    }
    for (int slot = 0; slot < snapshot.queueLength; ++slot) {
        const int song = snapshot.queue[static_cast<std::size_t>(slot)];
        if (song >= 1 && song <= catalogue.SongCount()) {
            state.queue.push_back(SongFileId{catalogue.song(song).filePath});
        }
    }
    state.volumeBarHeight = snapshot.volumeBarHeight;
    state.balanceKnobTop = snapshot.balanceKnobTop;
    for (const int song : engine_.RecentlyStarted()) {
        if (song >= 1 && song <= catalogue.SongCount()) {
            state.recent.push_back(catalogue.song(song).filePath);
        }
    }
    return state;
}

ResumeState ResumeKeeper::Now(RunEnd end)
{
    const Snapshot snapshot = Take();
    return StateOf(snapshot, snapshot.song != 0 ? Place() : 0, end);
}

void ResumeKeeper::Check()
{
    if (!started_ || engine_.GetLibrary().settings.resume != 1 || engine_.Changing()) {
        return;
    }
    const Snapshot now = Take();
    const double place = now.song != 0 ? Place() : 0;
    const double step = now.playing ? ResumePlaceStepSeconds : PausedPlaceStepSeconds;
    if (posted_ && now == last_ && std::abs(place - lastPlace_) < step) {
        return;
    }
    posted_ = true;
    last_ = now;
    lastPlace_ = place;
    post_(StateOf(now, place, RunEnd::Running));
}

void ResumeKeeper::End()
{
    if (started_ && engine_.GetLibrary().settings.resume == 1) {
        post_(Now(RunEnd::Quit));
    }
}

// --- Coming back -----------------------------------------------------------------------------

void RestoreSession(PlaybackEngine& engine, const ResumeState& state, const SongFileIdentifier& identify,
                    std::ostream& diagnostics, std::int64_t nowSeconds)
{
    Screen& screen = engine.GetScreen();
    screen("lautstaerke2").SetHeight(std::clamp(state.volumeBarHeight, 0, VolumeBarRange));
    const int knobTop = std::clamp(state.balanceKnobTop, SeekControls::KnobTopStop, SeekControls::KnobBottomStop);
    screen("balance2").SetTop(knobTop);
    engine.Guarded([&] {
        engine.ApplyUserVolume();
        engine.Instance(0).setBalance(SeekControls::BalanceFor(knobTop));
        engine.Instance(1).setBalance(SeekControls::BalanceFor(knobTop));
    });

    const SongCatalogue& catalogue = engine.GetLibrary().catalogue;
    std::unordered_map<std::string, int> byPath;
    if (state.current || !state.queue.empty() || !state.recent.empty()) {
        byPath.reserve(catalogue.songs.size());
        for (int n = 1; n <= catalogue.SongCount(); ++n) {
            byPath.emplace(catalogue.song(n).filePath, n);
        }
    }
    // Play on remembers what played before the restart. A song changed since is still the
    // same song to a listener, so the path is enough, and no song is looked up on the disk.
    std::vector<int> recent;
    for (const std::string& path : state.recent) {
        if (const auto known = byPath.find(path); known != byPath.end()) {
            recent.push_back(known->second);
        }
    }
    engine.RememberStarted(recent);

    // The song number of a kept song that is still the same file, or 0.
    const auto find = [&](const SongFileId& kept) {
        const auto known = byPath.find(kept.path);
        const std::optional<SongFileId> now =
            known == byPath.end() ? std::nullopt : identify(kept.path);
        if (!now || *now != kept) {
            diagnostics << "reduduz: " << kept.path
                        << " is gone or has changed since the last run; it does not come back\n";
            return 0;
        }
        return known->second;
    };

    int current = state.current ? find(*state.current) : 0;
    PlaybackEngine::Comeback comeback{.keptPlace = state.placeSeconds};
    bool passedOver = false;
    if (current != 0 && state.end == RunEnd::Running) {
        // A song that ends the jukebox at a fixed point would be carried on into the same
        // end for ever: after a few restarts in it within a short time, the next song plays.
        const std::int64_t since = nowSeconds - state.firstRestartSeconds;
        const bool inARow = state.restarts > 0 && since >= 0 && since <= CrashLoopSeconds;
        comeback.restarts = inARow ? std::min(state.restarts, CrashLoopRestarts - 1) + 1 : 1;
        comeback.firstRestartSeconds = inARow ? state.firstRestartSeconds : nowSeconds;
        if (comeback.restarts >= CrashLoopRestarts) {
            diagnostics << "reduduz: " << state.current->path << " was playing at " << CrashLoopRestarts
                        << " restarts within " << CrashLoopSeconds / 60
                        << " minutes; the next song plays instead\n";
            engine.NeverPickAgain(current);
            current = 0;
            passedOver = true;
        }
    }
    std::vector<int> queued;
    for (const SongFileId& kept : state.queue) {
        if (const int song = find(kept); song != 0 && static_cast<int>(queued.size()) < QueueSlots) {
            queued.push_back(song);
        }
    }
    for (const int song : queued) {
        engine.CommitArriving(engine.ShowArriving(song, SongCaption(catalogue, song)));
    }
    if (current == 0 && passedOver) {
        // With nothing queued, Play on picks the next song (when it is on).
        (void)engine.QueueAutomaticPick();
    }
    std::string caption = current != 0 ? SongCaption(catalogue, current) : std::string();
    if (current == 0 && engine.State().QueueLength > 0) {
        // The song that played is gone or passed over: the next one takes its place, from
        // its start.
        current = engine.State().Queue[0];
        caption = screen("playlist", 0).Caption();
        engine.RemoveFromQueue(0);
        comeback = {};
    }
    if (current == 0) {
        return;
    }
    // Music nobody expects is worse than silence: only a run that did not end on purpose
    // plays on, and only when its song was playing.
    const auto how = state.end == RunEnd::Quit || state.paused ? PlaybackEngine::GoOn::Paused
                                                                 : PlaybackEngine::GoOn::Playing;
    engine.Guarded([&] { engine.ContinueSong(current, caption, comeback, how); });
}

void RestoreSessionFromFile(PlaybackEngine& engine, const std::filesystem::path& file, std::ostream& diagnostics)
{
    std::string text;
    if (const int error = ReadWholeFile(file, text, MaxResumeFileSize); error != 0) {
        if (error != ENOENT) {
            diagnostics << "reduduz: cannot read the resume state " << file.string() << " (" << ErrorText(error)
                        << "); starting without it\n";
        }
        return;
    }
    std::string problem;
    const std::optional<ResumeState> state = ParseResumeState(text, problem);
    if (!state) {
        diagnostics << "reduduz: the resume state " << file.string() << " is damaged (" << problem
                    << "); starting without it\n";
        return;
    }
    RestoreSession(engine, *state, IdentifySongFile, diagnostics, WallClockSeconds());
}

}  // namespace reduduz
