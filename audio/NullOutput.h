// An output without a device: a thread takes the sound in real time and discards it, so
// that the jukebox plays, fades and moves on exactly as with a sound card. While nothing
// sounds the thread sleeps until a player starts.
//
// Threading: start()/stop() on the window thread; mixing on the output's own thread.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "audio/Output.h"

namespace reduduz::audio {

class NullOutput final : public Output {
public:
    explicit NullOutput(int rate = 48000) : rate_(rate) {}
    ~NullOutput() override { stop(); }

    [[nodiscard]] int rate() const noexcept override { return rate_; }
    void start(Mixer& mixer) override;
    void stop() noexcept override;

private:
    void run(Mixer& mixer);

    int rate_;
    std::atomic<bool> running_{false};
    Mixer* mixer_ = nullptr;
    std::thread thread_;
};

}  // namespace reduduz::audio
