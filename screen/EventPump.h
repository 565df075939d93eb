// "Process pending window events" for animations and list rebuilds, which never sleep:
// they change the screen, then hand control to the event loop for a moment.
#pragma once

namespace reduduz {

class EventPump {
public:
    virtual ~EventPump() = default;
    /// Runs pending window events once: painting, timer ticks and (when the window is
    /// enabled) mouse input.
    virtual void ProcessEvents() = 0;
    /// Paints what changed now, without handling any input or timer.
    virtual void PaintPending() = 0;
    /// One step of an animation (a flying or sliding label): runs the window's events for
    /// about one display frame, so that the step is seen. Pending events once by default.
    virtual void AnimationStep() { ProcessEvents(); }
};

}  // namespace reduduz
