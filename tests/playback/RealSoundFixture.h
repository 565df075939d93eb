// The main window's playing side over the two real players on the manual output: each tick
// renders 100 ms of sound, then runs the engine tick, as the `zeit` timer does.
#pragma once

#include <gtest/gtest.h>

#include "ManualRig.h"
#include "tests/playback/PlaybackFixture.h"

namespace reduduz::test {

using testing::ManualRig;
using testing::peak;
using testing::ToneSpec;

class RealSound : public ManualRig {
protected:
    static constexpr std::size_t TickFrames = Rate / 10;
    /// Well above silence, below the tone's 0.5 at the start-up volume of -19.64 dB.
    static constexpr double Audible = 0.03;

    RealSound()
    {
        screen("lautstaerke2").SetHeight(800);
        engine.ApplyUserVolume();
        library.settings.fading = 0;
        library.settings.fadingStart = 15;
    }

    /// A 48 kHz tone (`sound` at that rate and length) of `seconds` as song n, shown on the
    /// list's line n - 1; returns its path.
    std::string AddTone(double seconds, ToneSpec sound = {})
    {
        const int n = library.catalogue.SongCount() + 1;
        ToneSpec tone = sound;
        tone.rate = Rate;
        tone.frames = static_cast<std::int64_t>(seconds * Rate);
        const std::string path = toneFile("song" + std::to_string(n) + ".mp3", tone);
        library.catalogue.songs.push_back(
            Song{Numbered("Title", n), Numbered("Artist", n), 17, path, 0, static_cast<int>(seconds)});
        box.Selection().RebuildSongList(1, SortByArtist);
        box.Selection().SetOffset(0);
        box.Selection().ShowSongPage(0);
        return path;
    }
    void Click(std::string_view name)
    {
        const Element& e = screen.Get(name);
        screen.MousePress(e.rect.left + e.rect.width / 2, e.rect.top + e.rect.height / 2, MouseButton::Left);
        screen.MouseRelease(e.rect.left + e.rect.width / 2, e.rect.top + e.rect.height / 2, MouseButton::Left);
    }
    void PlayLine(int line)
    {
        for (int i = 0; i < 12; ++i) {
            box.Zeit2Tick();
        }
        Click(IndexedName("auswahl", line));
    }
    /// `count` ticks, each after 100 ms of rendered sound; returns the loudest sample.
    double Tick(int count)
    {
        double loudest = 0;
        for (int i = 0; i < count; ++i) {
            loudest = std::max(loudest, peak(render(TickFrames)));
            if (engine.ZeitEnabled()) {
                engine.Tick();
            }
        }
        return loudest;
    }
    Player& Active() { return player(engine.State().ActivePlayer); }

    FakeMeasurer measurer;
    TickingPump pump;
    Library library;
    MusicBox box{measurer, pump, library};
    Screen& screen = box.GetScreen();
    Playback playback{box, {&player(0), &player(1)}};
    PlaybackEngine& engine = playback.Engine();
};

}  // namespace reduduz::test
