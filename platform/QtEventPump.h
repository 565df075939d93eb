// "Process pending window events" on the Qt event loop.
#pragma once

#include <chrono>

#include "screen/EventPump.h"

namespace reduduz {

class SkinView;

class QtEventPump : public EventPump {
public:
    /// The view whose pending changes PaintPending paints; may be set after construction,
    /// since the view is built from the model that receives this pump.
    void SetView(SkinView* view) noexcept { view_ = view; }

    void ProcessEvents() override;
    void PaintPending() override;
    /// Runs the event loop until one frame (16 ms) has passed since the previous step
    /// ended, so that a label moves at the display's pace whatever the machine's speed.
    void AnimationStep() override;

private:
    SkinView* view_ = nullptr;
    std::chrono::steady_clock::time_point lastStepEnd_{};
};

}  // namespace reduduz
