#include "playback/Engine.h"

#include <algorithm>
#include <exception>

#include "catalogue/Formats.h"

// The engine is spread over four files: this one (construction, the window lock, small reads
// and writes, the displays and the recovery from failures), EngineSongChange.cpp (the song
// changes and the ways into idle), EngineQueue.cpp (the queue with its identities) and
// EngineTick.cpp (the `zeit` tick and its steps).

namespace reduduz {

namespace {

std::array<ElementRef, QueueSlots> PlaylistLabels(Screen& screen)
{
    return {screen("playlist", 0), screen("playlist", 1), screen("playlist", 2),
            screen("playlist", 3), screen("playlist", 4), screen("playlist", 5)};
}

}  // namespace

PlaybackEngine::PlaybackEngine(Screen& screen, EventPump& pump, Library& library,
                               std::array<Player*, 2> players)
    : screen_(screen),
      pump_(pump),
      library_(library),
      players_(players),
      allSongs_(library.catalogue),
      aktuell_(screen("aktuell")),
      zaehler_(screen("zaehler")),
      balken2_(screen("balken2")),
      playlistLength_(screen("anzeige_playlistlaenge")),
      animation_(screen("animation")),
      tcounter_(screen("tcounter")),
      fading_(screen("anzeige_fading")),
      errorInfo_(screen("fehlerinfo")),
      cancelBar_(screen("cancelbalken")),
      playlist_(PlaylistLabels(screen))
{
}

// --- The window lock and the timer -------------------------------------------------------

PlaybackEngine::WindowLock::WindowLock(PlaybackEngine& engine) : engine_(engine)
{
    if (engine_.windowLocks_++ == 0) {
        engine_.enableAfterLocks_ = engine_.screen_.Enabled();
        engine_.screen_.SetEnabled(false);
    }
}

PlaybackEngine::WindowLock::~WindowLock()
{
    if (--engine_.windowLocks_ == 0 && engine_.enableAfterLocks_) {
        engine_.screen_.SetEnabled(true);
    }
}

void PlaybackEngine::SetZeitEnabled(bool enabled)
{
    if (zeitEnabled_ != enabled) {
        zeitEnabled_ = enabled;
        if (zeitChanged_) {
            zeitChanged_(enabled);
        }
    }
}

// --- Small reads and writes ----------------------------------------------------------------

int PlaybackEngine::UserVolume() const
{
    return UserVolumeFor(screen_.Get("lautstaerke2").rect.height);
}

bool PlaybackEngine::Idle() const
{
    return aktuell_.Caption() == NoSongText;
}

bool PlaybackEngine::PausedLayout() const
{
    return screen_.Get("playbuttons1(4)").visible;
}

void PlaybackEngine::RestoreRunningLayout()
{
    if (PausedLayout()) {
        screen_("playbuttons1", 0).SetVisible(true);
        screen_("playbuttons1", 2).SetVisible(true);
        screen_("playbuttons1", 4).SetVisible(false);
        screen_("playbuttons1", 5).SetVisible(false);
    }
}

void PlaybackEngine::ShowPausedLayout()
{
    for (int b : {0, 2}) {
        screen_("playbuttons1", b).SetVisible(false);
        screen_("playbuttons2", b).SetVisible(false);
    }
    screen_("playbuttons1", 4).SetVisible(true);
    screen_("playbuttons1", 5).SetVisible(true);
}

const std::string& PlaybackEngine::PathOf(int song) const
{
    return library_.catalogue.song(song).filePath;
}

void PlaybackEngine::CountStart(int song)
{
    comeback_.reset();
    library_.catalogue.song(song).playCount += 1;
    tcounter_.SetCaption(std::to_string(++startedSongs_));
    autoPlay_.Started(song);
    if (songStarted_) {
        songStarted_(song);
    }
}

void PlaybackEngine::RememberStarted(const std::vector<int>& songs)
{
    for (const int song : songs) {
        autoPlay_.Started(song);
    }
}

PlaybackEngine::AutoPick PlaybackEngine::QueueAutomaticPick()
{
    if (library_.settings.autoPlay != 1 || state_.QueueLength != 0 || autoPlaySource_ == nullptr) {
        return AutoPick::Nothing;
    }
    if (!autoPlaySource_->Ready()) {
        return AutoPick::NotNow;
    }
    // The list in force first; when it has nothing left to give (a genre without songs, or
    // every song of it failed or played just now), any song; and only when every song
    // played lately is all that is left, the one played longest ago: the music stops only
    // when no song at all can play.
    const AutoPlaySource* source = autoPlaySource_;
    std::optional<int> item = autoPlay_.Pick(*source);
    if (!item) {
        source = &allSongs_;
        item = autoPlay_.Pick(allSongs_);
    }
    if (!item) {
        item = autoPlay_.PickLeastRecent(allSongs_);
    }
    if (!item) {
        return AutoPick::Nothing;
    }
    const EntryId id = ShowArriving(source->SongAt(*item), source->TextAt(*item));
    CommitArriving(id);
    return AutoPick::Queued;
}

// --- Engine operations --------------------------------------------------------------------

void PlaybackEngine::ApplyUserVolume()
{
    const int volume = UserVolume();
    Instance(0).setVolume(volume);
    Instance(1).setVolume(volume);
}

void PlaybackEngine::SwitchPlayer() noexcept
{
    state_.ActivePlayer = state_.ActivePlayer == 0 ? 1 : 0;
}

// --- The displays ---------------------------------------------------------------------------

double PlaybackEngine::ShownDuration(double duration) const
{
    const int song = state_.CurrentSong;
    if (duration < UnknownLengthSeconds || song < 1 || song > library_.catalogue.SongCount()) {
        return duration;
    }
    return library_.catalogue.song(song).lengthSeconds;
}

std::string PlaybackEngine::ShowRemainingTime(long seconds)
{
    const long minutes = seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60);
    const Font& font = zaehler_.Get().font;
    if (minutes > 9 && font.pointSize == 42) {
        zaehler_.SetFont({font.family, 33, font.bold});
        zaehler_.SetLeft(zaehler_.Left() - 40).SetTop(zaehler_.Top() + 100);
    } else if (minutes < 10 && font.pointSize == 33) {
        zaehler_.SetFont({font.family, 42, font.bold});
        zaehler_.SetLeft(zaehler_.Left() + 40).SetTop(zaehler_.Top() - 100);
    }
    return FormatMinutesSeconds(seconds);
}

void PlaybackEngine::ShowPlaylistLength(long seconds, FadeCounting counting)
{
    std::array<int, QueueSlots> lengths{};
    const auto n = static_cast<std::size_t>(state_.QueueLength);
    for (std::size_t i = 0; i < n; ++i) {
        lengths[i] = library_.catalogue.song(state_.Queue[i]).lengthSeconds;
    }
    const Settings& settings = library_.settings;
    const long total = PlaylistLength(seconds, std::span<const int>(lengths.data(), n), settings.fading == 1,
                                      settings.fadingStart, counting);
    playlistLength_.SetCaption(FormatMinutesSeconds(total));
}

// --- Failures ----------------------------------------------------------------------------

void PlaybackEngine::Recover() noexcept
{
    try {
        WindowLock lock(*this);
        errorInfo_.SetCaption(ErrorText);
        pump_.PaintPending();
        const int volume = UserVolume();
        // A player that cannot stop is as good as stopped: nothing more to do with it.
        const auto quietly = [](const std::function<void()>& op) {
            try {
                op();
            } catch (const std::exception&) {
            }
        };
        // Never picked to play on again: the songs that failed to start, or else the song
        // that failed while it played.
        if (failedStarts_.empty()) {
            autoPlay_.Failed(state_.CurrentSong);
        }
        for (int song : failedStarts_) {
            autoPlay_.Failed(song);
        }
        quietly([&] { Active().stop(); });
        if (state_.CrossFading == 1) {
            quietly([&] { Other().stop(); });
            quietly([&] { Active().setVolume(volume); });
            quietly([&] { Other().setVolume(volume); });
        }
        state_.CrossFading = 0;
        fading_.SetVisible(false);
        // Whatever comes next runs or is idle: neither shows the paused layout.
        RestoreRunningLayout();
        // The next queued song that starts; one that fails (or failed already in this
        // chain) leaves the queue without being tried again.
        // With `Auto-Play` on, an empty queue takes picks until one starts or none is left.
        while (state_.QueueLength > 0 || QueueAutomaticPick() == AutoPick::Queued) {
            const int song = state_.Queue[0];
            if (std::find(failedStarts_.begin(), failedStarts_.end(), song) != failedStarts_.end()) {
                RemoveFromQueue(0);
                continue;
            }
            SwitchPlayer();
            try {
                StartSong(song);
            } catch (const std::exception&) {
                autoPlay_.Failed(song);
                RemoveFromQueue(0);
                continue;
            }
            // The song that starts plays, also when the failure came while paused.
            state_.Playing = true;
            PromoteQueued(0);
            failedStarts_.clear();
            return;
        }
        failedStarts_.clear();
        ResetToIdle();
    } catch (...) {
        // Only the displays are left to fail here; the engine must not end the program.
        failedStarts_.clear();
        SetZeitEnabled(false);
    }
}

void PlaybackEngine::Guarded(const std::function<void()>& operation,
                             const std::function<void()>& beforeRecovery) noexcept
{
    failedStarts_.clear();
    try {
        operation();
    } catch (...) {
        if (beforeRecovery) {
            try {
                beforeRecovery();
            } catch (...) {
            }
        }
        Recover();
    }
}

}  // namespace reduduz
