/*
 * Routes each transport button index to one action on the playback engine, with every action run
 * inside engine_.Guarded. The actions read and change the shared PlaybackState flags (Playing,
 * FadingOut, FadingIn, CrossFading) and show or hide buttons of the set to move between the
 * running and paused layouts. A fade action only stores a rounded reference position, raises its
 * flag and shows `anzeige_fading`. The two next-song actions first make sure a song is queued,
 * falling back to the engine's automatic pick, and stop to idle when the queue still stays empty.
 */
#include "playback/Transport.h"

#include "playback/FadeCurves.h"

namespace reduduz {

Transport::Transport(PlaybackEngine& engine, PictureButtons& buttons) : engine_(engine), buttons_(buttons)
{
    buttons_.SetAction([this](int index) { Press(index); });
}

void Transport::Press(int index)
{
    engine_.Guarded([&] {
        switch (index) {
        case FadeOut: StartFadeOut(); break;
        case FadeToNext: FadeToNextSong(); break;
        case Pause: PauseSong(); break;
        case Skip: SkipSong(); break;
        case Resume: ResumeSong(); break;
        case FadeIn: StartFadeIn(); break;
        default: break;
        }
    });
}

void Transport::StartFadeOut()
{
    PlaybackState& state = engine_.State();
    // A fade-out needs a running song with no fade of either kind under way, so a second press
    // while fading does nothing.
    if (!state.Playing || state.FadingOut != 0 || state.FadingIn != 0) {
        return;
    }
    const int reference = static_cast<int>(RoundHalfEven(engine_.Active().position()));
    state.FadingOut = 1;
    engine_.GetScreen()("anzeige_fading").SetVisible(true);
    state.ManualFadeReference = reference;
}

void Transport::FadeToNextSong()
{
    PlaybackState& state = engine_.State();
    if (state.CrossFading == 1) {
        return;
    }
    // The queue check comes before the QueueLength test because the automatic pick may fill an
    // empty queue.
    if (!QueueNextSong()) {
        return;
    }
    // The pick was allowed but queued nothing, so the button stops the song instead.
    if (state.QueueLength == 0) {
        StopToIdle();
        return;
    }
    if (engine_.PausedLayout()) {
        // Paused, there is nothing to fade from: the next song plays at once, as on a skip.
        engine_.RestoreRunningLayout();
        engine_.PlayNextNow();
        return;
    }
    engine_.StartCrossFade(static_cast<int>(RoundHalfEven(engine_.Active().position())));
}

bool Transport::QueueNextSong()
{
    return engine_.State().QueueLength > 0 || engine_.QueueAutomaticPick() != PlaybackEngine::AutoPick::NotNow;
}

void Transport::StopToIdle()
{
    PlaybackEngine::WindowLock lock(engine_);
    engine_.Active().stop();
    engine_.ResetToIdle();
}

void Transport::PauseSong()
{
    if (engine_.Idle()) {
        return;
    }
    // FadeOut and Pause go together with their pressed twins so that Resume and FadeIn can take
    // their places.
    for (int b : {FadeOut, Pause}) {
        buttons_.Button(b).SetVisible(false);
        buttons_.Twin(b).SetVisible(false);
    }
    PlaybackState& state = engine_.State();
    engine_.Active().pause();
    // During a cross-fade both players sound, so both are paused; ResumeSong and StartFadeIn start
    // both again.
    if (state.CrossFading == 1) {
        engine_.Other().pause();
    }
    buttons_.Button(Resume).SetVisible(true);
    buttons_.Button(FadeIn).SetVisible(true);
    state.Playing = false;
}

void Transport::SkipSong()
{
    // While idle, or when QueueNextSong refuses, the layout is left as it is.
    if (engine_.Idle() || !QueueNextSong()) {
        return;
    }
    engine_.RestoreRunningLayout();
    if (engine_.State().QueueLength > 0) {
        engine_.PlayNextNow();
    } else {
        StopToIdle();
    }
}

void Transport::ResumeSong()
{
    PlaybackState& state = engine_.State();
    state.Playing = true;
    engine_.Active().play();
    if (state.CrossFading == 1) {
        engine_.Other().play();
    }
    buttons_.Button(Resume).SetVisible(false);
    buttons_.Button(FadeIn).SetVisible(false);
    buttons_.Twin(FadeIn).SetVisible(false);
    buttons_.Button(FadeOut).SetVisible(true);
    buttons_.Button(Pause).SetVisible(true);
}

void Transport::StartFadeIn()
{
    PlaybackState& state = engine_.State();
    // Only a fade already under way blocks a fade-in; a paused or a playing song may both start
    // one.
    if (state.FadingOut != 0 || state.FadingIn != 0) {
        return;
    }
    Player& player = engine_.Active();
    const int reference = static_cast<int>(RoundHalfEven(player.position()));
    state.FadingIn = 1;
    engine_.GetScreen()("anzeige_fading").SetVisible(true);
    state.ManualFadeReference = reference;
    // The song restarts from SilentVolume, the volume the fade-in rises from.
    player.setVolume(SilentVolume);
    player.play();
    if (state.CrossFading == 1) {
        engine_.Other().play();
    }
    state.Playing = true;
}

}  // namespace reduduz
