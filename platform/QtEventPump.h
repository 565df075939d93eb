// "Process pending window events" on the Qt event loop.
#pragma once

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

private:
    SkinView* view_ = nullptr;
};

}  // namespace reduduz
