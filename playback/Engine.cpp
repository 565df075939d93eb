#include "playback/Engine.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "catalogue/Formats.h"

// A note on manual fades and song changes: a fade-out or fade-in that still runs when the
// song changes or the engine goes idle ends there (flags cleared, the running layout back
// after a fade-in, both players at the user volume). Carried over, it would be measured from
// the old song's position and, some seconds into the next song, fade that one out and pause
// it, which nobody asked for.

namespace reduduz {

namespace {

std::array<ElementRef, QueueSlots> PlaylistLabels(Screen& screen)
{
    return {screen("playlist", 0), screen("playlist", 1), screen("playlist", 2),
            screen("playlist", 3), screen("playlist", 4), screen("playlist", 5)};
}

std::string AnimationPicture(int frame)
{
    return PictureNameFor(IndexedName("animation_bilder", frame));
}

long WholeSeconds(double seconds)
{
    return static_cast<long>(std::floor(seconds));
}

}  // namespace

PlaybackEngine::PlaybackEngine(Screen& screen, EventPump& pump, Library& library,
                               std::array<Player*, 2> players)
    : screen_(screen),
      pump_(pump),
      library_(library),
      players_(players),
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

const std::string& PlaybackEngine::PathOf(int song) const
{
    return library_.catalogue.song(song).filePath;
}

void PlaybackEngine::CountStart(int song)
{
    library_.catalogue.song(song).playCount += 1;
    tcounter_.SetCaption(std::to_string(++startedSongs_));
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

void PlaybackEngine::StartSong(int song)
{
    EndManualFades();
    try {
        Player& player = Active();
        player.setFile(PathOf(song));
        player.play();
    } catch (...) {
        failedStarts_.push_back(song);
        throw;
    }
    CountStart(song);
}

void PlaybackEngine::FlyOutTitle(int k)
{
    struct Flight {
        int& count;
        explicit Flight(int& c) : count(c) { ++count; }
        ~Flight() { --count; }
    } flight(titleFlights_);
    while (aktuell_.Left() < TitleFlyOutEnd) {
        aktuell_.SetLeft(aktuell_.Left() + TitleFlyOutStep);
        pump_.AnimationStep();
    }
    aktuell_.SetCaption("");
    aktuell_.SetLeft(TitleLeft);
    aktuell_.SetCaption(playlist_.at(static_cast<std::size_t>(k)).Caption());
}

void PlaybackEngine::SetSlot(int slot, int song, const std::string& caption, EntryId id)
{
    const auto s = static_cast<std::size_t>(slot);
    playlist_[s].SetCaption(caption);
    state_.Queue[s] = song;
    entryIds_[s] = id;
}

void PlaybackEngine::RemoveFromQueue(int k)
{
    const int length = state_.QueueLength;
    if (k < 0 || k >= length) {
        return;
    }
    for (int i = k; i <= length - 2; ++i) {
        const auto next = static_cast<std::size_t>(i + 1);
        SetSlot(i, state_.Queue[next], playlist_[next].Caption(), entryIds_[next]);
    }
    SetSlot(length - 1, 0, "", 0);
    state_.QueueLength = static_cast<std::int16_t>(length - 1);
}

void PlaybackEngine::PromoteQueued(int k)
{
    const EntryId id = EntryAt(k);
    FlyOutTitle(k);
    // The window is disabled during the flight, but a removal that was sliding out when the
    // song change began may have moved the entry meanwhile.
    const int slot = SlotOf(id);
    if (slot >= 0) {
        state_.CurrentSong = state_.Queue[static_cast<std::size_t>(slot)];
        RemoveFromQueue(slot);
    }
}

void PlaybackEngine::CancelCrossFade()
{
    if (state_.CrossFading == 1) {
        state_.CrossFading = 0;
        fading_.SetVisible(false);
        Other().stop();
    }
}

void PlaybackEngine::StartCrossFade(int reference)
{
    // A manual fade that runs now ends, but the song it faded goes on from where it stands:
    // brought back to the user volume, it would swell before the cross-fade lowers it.
    oldSongCeiling_.reset();
    if (state_.FadingOut != 0 || state_.FadingIn != 0) {
        oldSongCeiling_ = Active().volume();
        EndManualFades(FadeEndVolume::Keep);
    }
    state_.CrossFading = 1;
    fading_.SetVisible(true);
    state_.FadeReference = reference;
    WindowLock lock(*this);
    state_.OtherPlayer = state_.ActivePlayer;
    SwitchPlayer();
    const int song = state_.Queue[0];
    try {
        Player& player = Active();
        player.setFile(PathOf(song));
        player.setVolume(SilentVolume);
        player.play();
    } catch (...) {
        failedStarts_.push_back(song);
        throw;
    }
    CountStart(song);
    PromoteQueued(0);
}

void PlaybackEngine::PlayNextNow()
{
    Active().stop();
    CancelCrossFade();
    ApplyUserVolume();
    WindowLock lock(*this);
    SwitchPlayer();
    StartSong(state_.Queue[0]);
    state_.Playing = true;
    PromoteQueued(0);
}

void PlaybackEngine::ShowIdle()
{
    EndManualFades();
    SetZeitEnabled(false);
    balken2_.SetWidth(0);
    aktuell_.SetCaption(NoSongText);
    state_.Playing = false;
    state_.AnimationFrame = 0;
    animation_.SetPicture(AnimationPicture(0));
}

void PlaybackEngine::EndOfLastSong()
{
    Active().stop();
    ShowIdle();
}

void PlaybackEngine::ResetToIdle()
{
    ShowIdle();
    zaehler_.SetCaption(ShowRemainingTime(0));
    playlistLength_.SetCaption(FormatMinutesSeconds(0));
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

void PlaybackEngine::EndManualFades(FadeEndVolume volume)
{
    if (state_.FadingOut == 0 && state_.FadingIn == 0) {
        return;
    }
    const bool fadingIn = state_.FadingIn != 0;
    state_.FadingOut = 0;
    state_.FadingIn = 0;
    if (state_.CrossFading != 1) {
        fading_.SetVisible(false);
    }
    if (fadingIn) {
        RestoreRunningLayout();
    }
    if (volume == FadeEndVolume::User) {
        ApplyUserVolume();
    }
}

// --- The queue's identities ----------------------------------------------------------------

int PlaybackEngine::SlotOf(EntryId id) const noexcept
{
    for (int slot = 0; slot < state_.QueueLength; ++slot) {
        if (entryIds_[static_cast<std::size_t>(slot)] == id) {
            return slot;
        }
    }
    return -1;
}

PlaybackEngine::EntryId PlaybackEngine::ShowArriving(int song, const std::string& caption)
{
    const int slot = state_.QueueLength;
    if (slot >= QueueSlots) {
        return 0;
    }
    const EntryId id = nextEntryId_++;
    SetSlot(slot, song, caption, id);
    return id;
}

void PlaybackEngine::CommitArriving(EntryId id)
{
    const int target = state_.QueueLength;
    for (int slot = target; slot < QueueSlots; ++slot) {
        const auto s = static_cast<std::size_t>(slot);
        if (entryIds_[s] == id) {
            if (slot != target) {
                SetSlot(target, state_.Queue[s], playlist_[s].Caption(), id);
                SetSlot(slot, 0, "", 0);
            }
            state_.QueueLength = static_cast<std::int16_t>(target + 1);
            return;
        }
    }
}

void PlaybackEngine::MoveQueued(int from, int to)
{
    const auto f = static_cast<std::size_t>(from);
    const std::string caption = playlist_.at(f).Caption();
    const int song = state_.Queue[f];
    const EntryId id = entryIds_[f];
    RemoveFromQueue(from);
    for (int j = state_.QueueLength - 1; j >= to; --j) {
        const auto s = static_cast<std::size_t>(j);
        SetSlot(j + 1, state_.Queue[s], playlist_[s].Caption(), entryIds_[s]);
    }
    state_.QueueLength = static_cast<std::int16_t>(state_.QueueLength + 1);
    SetSlot(to, song, caption, id);
}

// --- The tick ----------------------------------------------------------------------------

void PlaybackEngine::Tick() noexcept
{
    if (!zeitEnabled_) {
        return;
    }
    if (titleFlights_ > 0) {
        // A tick while the title flies out: the song change is half done, so only the
        // pictures move on.
        try {
            StepAnimation();
            StepCancelBar();
        } catch (...) {
        }
        return;
    }
    using Step = void (PlaybackEngine::*)();
    static constexpr std::array<Step, 7> steps{
        &PlaybackEngine::StepAnimation, &PlaybackEngine::StepRemainingTime,
        &PlaybackEngine::StepCrossFade, &PlaybackEngine::StepFadeOut,
        &PlaybackEngine::StepFadeIn,    &PlaybackEngine::StepCancelBar,
        &PlaybackEngine::StepEndOfSong,
    };
    failedStarts_.clear();
    for (Step step : steps) {
        try {
            (this->*step)();
        } catch (...) {
            Recover();
            // After the recovery the tick goes on with the next step, on the song the
            // recovery started; not when it went idle, and not after a failed song change,
            // which the recovery has already carried out.
            if (!zeitEnabled_ || step == &PlaybackEngine::StepEndOfSong) {
                return;
            }
        }
    }
}

void PlaybackEngine::StepAnimation()
{
    if (state_.Playing) {
        animation_.SetPicture(AnimationPicture(state_.AnimationFrame));
        state_.AnimationFrame = static_cast<std::int16_t>((state_.AnimationFrame + 1) % AnimationPictures);
    }
}

void PlaybackEngine::StepRemainingTime()
{
    // One reading of each per tick: the counter, the bar and the play-list length agree.
    Player& player = Active();
    const double duration = player.duration();
    const double position = player.position();
    const long remaining = WholeSeconds(duration) - WholeSeconds(position);
    const std::string text = ShowRemainingTime(remaining);
    if (text == zaehler_.Caption()) {
        return;
    }
    zaehler_.SetCaption(text);
    balken2_.SetWidth(PositionBarWidth(position, duration));
    ShowPlaylistLength(remaining);
}

void PlaybackEngine::StepCrossFade()
{
    if (state_.CrossFading != 1) {
        return;
    }
    const int volume = UserVolume();
    const int length = library_.settings.fadingLength;
    Player& old = Other();
    const double position = old.position();
    const double p = FadePercent(state_.FadeReference, length, position);
    double oldLevel = CrossFadeOldVolume(p, volume);
    if (oldSongCeiling_ && oldLevel > *oldSongCeiling_) {
        oldLevel = *oldSongCeiling_;
    }
    old.setVolume(WholeVolume(oldLevel));
    Active().setVolume(WholeVolume(CrossFadeNewVolume(p, volume)));
    if (length <= 0 || position == old.duration() || position >= state_.FadeReference + length) {
        errorInfo_.SetCaption("");
        old.stop();
        Active().setVolume(volume);
        old.setVolume(volume);
        state_.CrossFading = 0;
        fading_.SetVisible(false);
        oldSongCeiling_.reset();
    }
}

void PlaybackEngine::StepFadeOut()
{
    if (state_.FadingOut != 1) {
        return;
    }
    const int volume = UserVolume();
    Player& player = Active();
    const double p = FadePercent(state_.ManualFadeReference, library_.settings.outFadingLength, player.position());
    player.setVolume(WholeVolume(FadeOutVolume(p, volume)));
    if (player.volume() <= SilentVolume) {
        state_.FadingOut = 0;
        fading_.SetVisible(false);
        for (int b : {0, 2}) {
            screen_("playbuttons1", b).SetVisible(false);
            screen_("playbuttons2", b).SetVisible(false);
        }
        player.pause();
        player.setVolume(volume);
        screen_("playbuttons1", 4).SetVisible(true);
        screen_("playbuttons1", 5).SetVisible(true);
        state_.Playing = false;
    }
}

void PlaybackEngine::StepFadeIn()
{
    if (state_.FadingIn != 1) {
        return;
    }
    const int volume = UserVolume();
    Player& player = Active();
    const double position = player.position();
    const double p = FadePercent(state_.ManualFadeReference, library_.settings.inFadingLength, position);
    const double level = FadeInVolume(p, volume);
    player.setVolume(WholeVolume(level));
    // At the end of its song a fade-in can no longer rise (the position stands still): it
    // ends there too, or the engine would wait at that end for ever.
    if (level == volume || position == player.duration()) {
        EndFadeIn();
    }
}

void PlaybackEngine::EndFadeIn()
{
    state_.FadingIn = 0;
    fading_.SetVisible(false);
    RestoreRunningLayout();
    Active().setVolume(UserVolume());
}

void PlaybackEngine::StepCancelBar()
{
    if (state_.CancelBarActive != 1) {
        return;
    }
    state_.CancelCountdown = static_cast<std::int16_t>(state_.CancelCountdown - 1);
    if (state_.CancelCountdown <= 0) {
        state_.CancelBarActive = 0;
        cancelBar_.SetVisible(false);
    } else {
        cancelBar_.SetWidth(static_cast<int>(
            std::lround(CancelBarWidth * (state_.CancelCountdown * 100.0 / CancelTicks) / 100.0)));
    }
}

void PlaybackEngine::StepEndOfSong()
{
    const Settings& settings = library_.settings;
    Player& player = Active();
    const double duration = player.duration();
    const double position = player.position();
    if (settings.fading == 1) {
        if (state_.QueueLength > 0) {
            if (duration - position <= settings.fadingStart && state_.CrossFading == 0 &&
                state_.FadingOut == 0 && state_.FadingIn == 0 && !PausedLayout()) {
                StartCrossFade(static_cast<int>(RoundHalfEven(duration - settings.fadingStart)));
            }
        } else if (position == duration) {
            EndOfLastSong();
        }
        return;
    }
    if (duration != position) {
        return;
    }
    if (state_.QueueLength == 0) {
        EndOfLastSong();
        return;
    }
    player.stop();
    WindowLock lock(*this);
    SwitchPlayer();
    StartSong(state_.Queue[0]);
    PromoteQueued(0);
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
        while (state_.QueueLength > 0) {
            const int song = state_.Queue[0];
            if (std::find(failedStarts_.begin(), failedStarts_.end(), song) != failedStarts_.end()) {
                RemoveFromQueue(0);
                continue;
            }
            SwitchPlayer();
            try {
                StartSong(song);
            } catch (const std::exception&) {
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
