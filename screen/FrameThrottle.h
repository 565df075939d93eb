// Long loops on the window thread (the song list build, the start-up scan) hand control to
// the event loop now and then; more often than the display shows frames only costs time.
#pragma once

#include <chrono>

namespace reduduz {

class FrameThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds Frame{16};

    /// True on the first call and afterwards whenever a frame has passed since the last true.
    [[nodiscard]] bool Due() noexcept
    {
        const Clock::time_point now = Clock::now();
        if (started_ && now - last_ < Frame) {
            return false;
        }
        started_ = true;
        last_ = now;
        return true;
    }

private:
    bool started_ = false;
    Clock::time_point last_{};
};

}  // namespace reduduz
