#include "playback/Resume.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ostream>
#include <unordered_map>

#include "base/AtomicFile.h"
#include "base/ErrorText.h"
#include "catalogue/SongList.h"
#include "playback/FadeCurves.h"
#include "playback/SeekControls.h"
#include "screen/SelectionList.h"

namespace reduduz {

namespace {

/// A paused song whose place moves (a seek) is handed on at once: nothing else moves it.
constexpr double PausedPlaceStepSeconds = 0.5;

/// The title and queue text of a song, as the list by artist shows it.
std::string CaptionOf(const SongCatalogue& catalogue, int song)
{
    return LineText(SongListItem(catalogue.song(song), song, SortByArtist));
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
    snapshot.volumeBarHeight = screen.Get("lautstaerke2").rect.height;
    snapshot.balanceKnobTop = screen.Get("balance2").rect.top;
    return snapshot;
}

double ResumeKeeper::Place()
{
    try {
        return engine_.Active().position();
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
    }
    for (int slot = 0; slot < snapshot.queueLength; ++slot) {
        const int song = snapshot.queue[static_cast<std::size_t>(slot)];
        if (song >= 1 && song <= catalogue.SongCount()) {
            state.queue.push_back(SongFileId{catalogue.song(song).filePath});
        }
    }
    state.volumeBarHeight = snapshot.volumeBarHeight;
    state.balanceKnobTop = snapshot.balanceKnobTop;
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
                    std::ostream& diagnostics)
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
    if (state.current || !state.queue.empty()) {
        byPath.reserve(catalogue.songs.size());
        for (int n = 1; n <= catalogue.SongCount(); ++n) {
            byPath.emplace(catalogue.song(n).filePath, n);
        }
    }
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
    double place = state.placeSeconds;
    std::vector<int> queued;
    for (const SongFileId& kept : state.queue) {
        if (const int song = find(kept); song != 0 && static_cast<int>(queued.size()) < QueueSlots) {
            queued.push_back(song);
        }
    }
    if (current == 0 && !queued.empty()) {
        // The song that played is gone: the next one takes its place, from its start.
        current = queued.front();
        queued.erase(queued.begin());
        place = 0;
    }
    if (current == 0) {
        return;
    }
    for (const int song : queued) {
        engine.CommitArriving(engine.ShowArriving(song, CaptionOf(catalogue, song)));
    }
    // Music nobody expects is worse than silence: only a run that did not end on purpose
    // plays on, and only when its song was playing.
    const auto how = state.end == RunEnd::Quit || state.paused ? PlaybackEngine::GoOn::Paused
                                                                 : PlaybackEngine::GoOn::Playing;
    engine.Guarded([&] { engine.ContinueSong(current, CaptionOf(catalogue, current), place, how); });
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
    RestoreSession(engine, *state, IdentifySongFile, diagnostics);
}

}  // namespace reduduz
