// The position bar (`balken1`, `balken2`), the volume bar (`lautstaerke1`, `lautstaerke2`),
// the balance slider (`balance1`, `balance2`) and its centre button (`center1`). The volume
// bar's height and the knob's top are the settings themselves. Window thread only.
//
// A player that fails inside a handler is handled as the engine tick handles it (see
// Transport.h).
#pragma once

#include "playback/Engine.h"
#include "screen/PictureButtons.h"

namespace reduduz {

class SeekControls {
public:
    static constexpr int KnobHeight = 260;
    static constexpr int KnobTopStop = 5640;
    static constexpr int KnobBottomStop = 7880;
    static constexpr int KnobCentre = 6750;

    /// Attaches the handlers; `centre` is the set `center1`. Both must outlive this.
    SeekControls(PlaybackEngine& engine, PictureButtons& centre);
    SeekControls(const SeekControls&) = delete;
    SeekControls& operator=(const SeekControls&) = delete;

    enum class Phase { Press, Move, Release };
    /// A press, move or release on the position bar at x twips from its left edge.
    void Seek(Phase phase, const MouseEvent& event);
    /// The same on the volume bar at y twips from its top.
    void Volume(Phase phase, const MouseEvent& event);
    /// A press or move on `element` (the track or the knob) at y twips from its top.
    void Balance(Phase phase, ElementRef element, const MouseEvent& event);
    void Centre();

    /// The balance for a knob top: (top - 6750) x 100 / 1150 x 5000 / 100, rounded.
    [[nodiscard]] static int BalanceFor(int knobTop) noexcept;

private:
    void SetBalance(int balance);

    PlaybackEngine& engine_;
    bool seeking_ = false;  ///< a press on the position bar has not yet been released
};

}  // namespace reduduz
