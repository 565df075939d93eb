// The `zeit` tick and its steps.
#include "playback/Engine.h"

#include <cmath>

namespace reduduz {

namespace {

long WholeSeconds(double seconds)
{
    return static_cast<long>(std::floor(seconds));
}

}  // namespace

void PlaybackEngine::ShowAnimationPicture(int frame)
{
    animation_.SetPicture(PictureNameFor(IndexedName("animation_bilder", frame)));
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
    static constexpr std::array<Step, 8> steps{
        &PlaybackEngine::StepAnimation, &PlaybackEngine::StepRemainingTime,
        &PlaybackEngine::StepCrossFade, &PlaybackEngine::StepFadeOut,
        &PlaybackEngine::StepFadeIn,    &PlaybackEngine::StepCancelBar,
        &PlaybackEngine::StepSongGains, &PlaybackEngine::StepEndOfSong,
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
        ShowAnimationPicture(state_.AnimationFrame);
        state_.AnimationFrame = static_cast<std::int16_t>((state_.AnimationFrame + 1) % AnimationPictures);
    }
}

void PlaybackEngine::StepRemainingTime()
{
    // One reading of each per tick: the counter, the bar and the play-list length agree.
    Player& player = Active();
    const double duration = ShownDuration(player.duration());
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
        ShowPausedLayout();
        player.pause();
        player.setVolume(volume);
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

void PlaybackEngine::JudgeSongLength(double duration)
{
    const int song = state_.CurrentSong;
    if (song < 1 || song > library_.catalogue.SongCount()) {
        return;
    }
    const int listed = library_.catalogue.song(song).lengthSeconds;
    if (duration < ShortestSongSeconds || duration < listed / 2.0) {
        autoPlay_.Failed(song);
    }
}

void PlaybackEngine::StepEndOfSong()
{
    const Settings& settings = library_.settings;
    Player& player = Active();
    const double duration = player.duration();
    const double position = player.position();
    if (settings.fading == 1) {
        const bool crossFadeDue = duration - position <= settings.fadingStart && state_.CrossFading == 0 &&
                                  state_.FadingOut == 0 && state_.FadingIn == 0 && !PausedLayout();
        if (crossFadeDue || position == duration) {
            JudgeSongLength(duration);
        }
        // With `Auto-Play` on, the picked song takes the place of a queued one just as the
        // cross-fade would start, and is cross-faded in like any other.
        if (crossFadeDue && state_.QueueLength == 0 && QueueAutomaticPick() == AutoPick::NotNow) {
            return;
        }
        if (state_.QueueLength > 0) {
            if (crossFadeDue) {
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
    JudgeSongLength(duration);
    if (state_.QueueLength == 0 && QueueAutomaticPick() == AutoPick::NotNow) {
        return;
    }
    if (state_.QueueLength == 0) {
        EndOfLastSong();
        return;
    }
    // The song can also end paused (a seek to its end) or as the new song of a cross-fade
    // whose old song still fades out: the next one plays at once, running, on its own.
    RestoreRunningLayout();
    PlayNextNow();
}

}  // namespace reduduz
