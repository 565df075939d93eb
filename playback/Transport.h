// The six transport buttons `playbuttons1(0..5)`: fade-out, fade to next, pause, skip,
// resume and fade-in. Four show at a time: the running layout (0, 1, 2, 3) or the paused
// layout (5, 1, 4, 3). Window thread only.
//
// A player that fails inside an action (a file gone from a USB stick while it plays) is
// handled as the engine tick handles it: "mp3-error" is shown, the song is abandoned and the
// next queued song that starts plays, or the engine goes idle.
#pragma once

#include "playback/Engine.h"
#include "screen/PictureButtons.h"

namespace reduduz {

class Transport {
public:
    enum Button { FadeOut = 0, FadeToNext = 1, Pause = 2, Skip = 3, Resume = 4, FadeIn = 5 };

    /// Attaches the actions to `buttons` (the set `playbuttons1`). Both must outlive this.
    Transport(PlaybackEngine& engine, PictureButtons& buttons);
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    /// The action of button `index`, as run on a release inside it.
    void Press(int index);

private:
    void StartFadeOut();
    void FadeToNextSong();
    void PauseSong();
    void SkipSong();
    void ResumeSong();
    void StartFadeIn();
    /// The two next-song buttons with an empty queue and `Auto-Play` on pick the next song
    /// as the end of a song does. False while the list is being built again: the button
    /// does nothing then, and the song plays on.
    bool QueueNextSong();
    /// Stops the song and goes idle: the two next-song buttons with an empty queue.
    void StopToIdle();

    PlaybackEngine& engine_;
    PictureButtons& buttons_;
};

}  // namespace reduduz
