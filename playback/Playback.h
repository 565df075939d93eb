// The playing side of the main window in one piece: the engine with the queue, the transport
// buttons and the seek, volume and balance controls, attached to the window's elements.
#pragma once

#include <array>

#include "audio/Player.h"
#include "playback/Engine.h"
#include "playback/PlayQueue.h"
#include "playback/SeekControls.h"
#include "playback/Transport.h"
#include "screen/MusicBox.h"

namespace reduduz {

/// The songs the selection list shows, as the source of automatic picks.
class ListInForce : public AutoPlaySource {
public:
    explicit ListInForce(const SelectionList& list) : list_(list) {}
    [[nodiscard]] bool Ready() const override { return !list_.Rebuilding(); }
    [[nodiscard]] int Count() const override { return list_.Count(); }
    [[nodiscard]] int SongAt(int item) const override { return list_.SongOfItem(item); }
    [[nodiscard]] std::string TextAt(int item) const override { return list_.ItemText(item); }

private:
    const SelectionList& list_;
};

class Playback {
public:
    /// The window and both players must outlive this.
    Playback(MusicBox& box, std::array<Player*, 2> players)
        : engine_(box.GetScreen(), box.Pump(), box.GetLibrary(), players),
          queue_(engine_, box.Selection()),
          transport_(engine_, box.PlayButtons()),
          seek_(engine_, box.CenterButton()),
          listInForce_(box.Selection())
    {
        engine_.SetAutoPlaySource(&listInForce_);
    }

    [[nodiscard]] PlaybackEngine& Engine() noexcept { return engine_; }
    [[nodiscard]] PlayQueue& Queue() noexcept { return queue_; }
    [[nodiscard]] Transport& Buttons() noexcept { return transport_; }
    [[nodiscard]] SeekControls& Seek() noexcept { return seek_; }

    /// The `zeit` tick.
    void ZeitTick() noexcept { engine_.Tick(); }

private:
    PlaybackEngine engine_;
    PlayQueue queue_;
    Transport transport_;
    SeekControls seek_;
    ListInForce listInForce_;
};

}  // namespace reduduz
