#include "playback/SeekControls.h"

#include <algorithm>
#include <cmath>

#include "playback/FadeCurves.h"

namespace reduduz {

namespace {

constexpr unsigned LeftOnly = static_cast<unsigned>(MouseButton::Left);

}  // namespace

SeekControls::SeekControls(PlaybackEngine& engine, PictureButtons& centre) : engine_(engine)
{
    Screen& screen = engine_.GetScreen();
    for (const char* name : {"balken1", "balken2"}) {
        screen(name)
            .OnPress([this](const MouseEvent& e) { Seek(Phase::Press, e); })
            .OnMove([this](const MouseEvent& e) { Seek(Phase::Move, e); })
            .OnRelease([this](const MouseEvent& e) { Seek(Phase::Release, e); })
            // A song change under the drag disables the window and ends the press: the rest
            // of that drag is not a seek on the song that follows.
            .OnCaptureLost([this] { seeking_ = false; });
    }
    for (const char* name : {"lautstaerke1", "lautstaerke2"}) {
        screen(name)
            .OnPress([this](const MouseEvent& e) { Volume(Phase::Press, e); })
            .OnMove([this](const MouseEvent& e) { Volume(Phase::Move, e); })
            .OnRelease([this](const MouseEvent& e) { Volume(Phase::Release, e); });
    }
    for (const char* name : {"balance1", "balance2"}) {
        ElementRef element = screen(name);
        element.OnPress([this, element](const MouseEvent& e) { Balance(Phase::Press, element, e); })
            .OnMove([this, element](const MouseEvent& e) { Balance(Phase::Move, element, e); });
    }
    centre.SetAction([this](int) { Centre(); });
}

void SeekControls::Seek(Phase phase, const MouseEvent& event)
{
    if (phase == Phase::Press) {
        seeking_ = true;
    } else if (!seeking_ || (phase == Phase::Move && event.heldButtons == 0)) {
        return;
    }
    if (phase == Phase::Release) {
        seeking_ = false;
    }
    if (!engine_.ZeitEnabled()) {
        return;
    }
    engine_.Guarded([&] {
        PlaybackState& state = engine_.State();
        Player& player = engine_.Active();
        if (phase == Phase::Press) {
            player.pause();
            state.Playing = false;
        }
        Screen& screen = engine_.GetScreen();
        ElementRef fill = screen("balken2");
        const int x = std::clamp(event.x, 0, PositionBarRange);
        fill.SetWidth(x);
        const double percent = static_cast<double>(RoundHalfEven(x * 100.0 / PositionBarRange));
        const double duration = engine_.ShownDuration(player.duration());
        const double wholeDuration = std::floor(duration);
        double target = percent * wholeDuration / 100.0;
        const Settings& settings = engine_.GetLibrary().settings;
        const double guard = duration - (settings.fadingStart + 1);
        if (settings.fading == 1 && target > guard) {
            // A song no longer than the guard itself can only go back to its start.
            target = std::max(guard, 0.0);
            const double shown = wholeDuration > 0 ? static_cast<double>(RoundHalfEven(target * 100.0 / wholeDuration)) : 0.0;
            fill.SetWidth(static_cast<int>(std::lround(PositionBarRange / 100.0 * shown)));
        }
        player.setPosition(target);
        engine_.PlaceMoved();
        const long remaining = static_cast<long>(wholeDuration) - static_cast<long>(std::floor(player.position()));
        screen("zaehler").SetCaption(engine_.ShowRemainingTime(remaining));

        engine_.ShowPlaylistLength(remaining, FadeCounting::Always);

        // The paused layout also shows during a fade-in, while the song runs: that one plays on.
        if (phase == Phase::Release && (!engine_.PausedLayout() || state.FadingIn == 1)) {
            player.play();
            state.Playing = true;
        }
    });
}

void SeekControls::Volume(Phase phase, const MouseEvent& event)
{
    if (phase == Phase::Move && event.heldButtons == 0) {
        return;
    }
    const int y = std::clamp(event.y, 0, VolumeBarRange);
    engine_.GetScreen()("lautstaerke2").SetHeight(y);
    const PlaybackState& state = engine_.State();
    if (state.CrossFading == 1) {
        return;  // both players fade; the cross-fade sets both when it ends
    }
    engine_.Guarded([&] {
        if (state.FadingOut == 0 && state.FadingIn == 0) {
            engine_.ApplyUserVolume();
        } else {
            // A fade-out or fade-in moves the current song only, and sets it when it ends;
            // the silent player takes the volume now, for the song that starts on it next.
            engine_.Instance(1 - state.ActivePlayer).setVolume(engine_.UserVolume());
        }
    });
}

int SeekControls::BalanceFor(int knobTop) noexcept
{
    return static_cast<int>(RoundHalfEven((knobTop - KnobCentre) * 100.0 / 1150.0 * 5000.0 / 100.0));
}

void SeekControls::Balance(Phase phase, ElementRef element, const MouseEvent& event)
{
    if (phase == Phase::Release || (phase == Phase::Move && event.heldButtons != LeftOnly)) {
        return;
    }
    const int top = std::clamp(element.Top() + event.y - KnobHeight / 2, KnobTopStop, KnobBottomStop);
    engine_.GetScreen()("balance2").SetTop(top);
    SetBalance(BalanceFor(top));
}

void SeekControls::Centre()
{
    SetBalance(0);
    engine_.GetScreen()("balance2").SetTop(KnobCentre);
}

void SeekControls::SetBalance(int balance)
{
    engine_.Guarded([&] {
        engine_.Instance(0).setBalance(balance);
        engine_.Instance(1).setBalance(balance);
    });
}

}  // namespace reduduz
