// The engine's song changes and the ways into idle.
#include "playback/Engine.h"

#include <algorithm>

#include "catalogue/Formats.h"

// A note on manual fades and song changes: a fade-out or fade-in that still runs when the
// song changes or the engine goes idle ends there (flags cleared, the running layout back
// after a fade-in, both players at the user volume). Carried over, it would be measured from
// the old song's position and, some seconds into the next song, fade that one out and pause
// it, which nobody asked for.

namespace reduduz {

void PlaybackEngine::StartSong(int song)
{
    EndManualFades();
    try {
        Player& player = Active();
        LoadSong(player, song);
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
        LoadSong(player, song);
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

double RestartPlace(double kept, double duration) noexcept
{
    if (!(kept >= 0) || !(kept < duration)) {
        return 0;
    }
    return std::max(kept - ResumeRewindSeconds, 0.0);
}

void PlaybackEngine::ContinueSong(int song, const std::string& caption, const Comeback& comeback, GoOn how)
{
    // On before the song loads: when it fails, the recovery goes on with the queue as in a
    // running engine (or goes idle and stops the tick again).
    SetZeitEnabled(true);
    double duration = 0;
    try {
        Player& player = Active();
        LoadSong(player, song);
        duration = player.duration();
        player.setPosition(RestartPlace(comeback.keptPlace, duration));
        if (how == GoOn::Playing) {
            player.play();
        }
    } catch (...) {
        failedStarts_.push_back(song);
        throw;
    }
    CountStart(song);
    comeback_ = comeback;
    holdKeptPlace_ = comeback.keptPlace > 0 && comeback.keptPlace < duration;
    state_.CurrentSong = song;
    aktuell_.SetLeft(TitleLeft);
    aktuell_.SetCaption(caption);
    state_.Playing = how == GoOn::Playing;
    if (how == GoOn::Paused) {
        ShowPausedLayout();
    }
}

double PlaybackEngine::PlaceToKeep()
{
    const double position = Active().position();
    if (comeback_ && holdKeptPlace_) {
        if (position < comeback_->keptPlace) {
            return comeback_->keptPlace;
        }
        holdKeptPlace_ = false;
    }
    return position;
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

// --- Idle ----------------------------------------------------------------------------------

void PlaybackEngine::ShowIdle()
{
    // Idle shows no fade and no pause, however it is reached: the new song of a cross-fade
    // can end while the old one still fades out, and a song can end paused (a seek to its
    // end). Both players rest at the user volume for the song that starts next.
    CancelCrossFade();
    oldSongCeiling_.reset();
    EndManualFades(FadeEndVolume::Keep);
    RestoreRunningLayout();
    ApplyUserVolume();
    // The tick that counts the quick-cancel bar down stops here.
    state_.CancelBarActive = 0;
    cancelBar_.SetVisible(false);
    SetZeitEnabled(false);
    comeback_.reset();
    balken2_.SetWidth(0);
    aktuell_.SetCaption(NoSongText);
    state_.Playing = false;
    state_.AnimationFrame = 0;
    ShowAnimationPicture(0);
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

}  // namespace reduduz
