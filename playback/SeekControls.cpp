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
            .OnRelease([this](const MouseEvent& e) { Seek(Phase::Release, e); });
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
    if (!engine_.ZeitEnabled() || (phase == Phase::Move && event.heldButtons == 0)) {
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
        const int x = std::clamp(event.x, 0, BarWidth);
        fill.SetWidth(x);
        const double percent = static_cast<double>(RoundHalfEven(x * 100.0 / BarWidth));
        const double duration = player.duration();
        const double wholeDuration = std::floor(duration);
        double target = percent * wholeDuration / 100.0;
        const Settings& settings = engine_.GetLibrary().settings;
        const double guard = duration - (settings.fadingStart + 1);
        if (settings.fading == 1 && target > guard) {
            target = guard;
            const double shown = wholeDuration > 0 ? static_cast<double>(RoundHalfEven(target * 100.0 / wholeDuration)) : 0.0;
            fill.SetWidth(static_cast<int>(std::lround(49.8 * shown)));
        }
        player.setPosition(target);
        const long remaining = static_cast<long>(wholeDuration) - static_cast<long>(std::floor(player.position()));
        screen("zaehler").SetCaption(engine_.ShowRemainingTime(remaining));

        engine_.ShowPlaylistLength(remaining, FadeCounting::Always);

        if (phase == Phase::Release && !engine_.PausedLayout()) {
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
    if (state.CrossFading == 0 && state.FadingOut == 0 && state.FadingIn == 0) {
        engine_.Guarded([&] { engine_.ApplyUserVolume(); });
    }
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
