// The jukebox's sound: two player instances mixed into one output.
//
// Threading: created, used and destroyed on the window thread (see Voice for the threads
// behind the players).
#pragma once

#include <chrono>
#include <iosfwd>
#include <memory>

#include "audio/Mixer.h"
#include "audio/Output.h"
#include "audio/Player.h"

namespace reduduz::audio {

class AudioSystem {
public:
    /// The program's sound: the device through SDL, or NullOutput when REDUDUZ_AUDIO is
    /// "null" or no device opens; in the latter case one line on `messages` says so.
    static std::unique_ptr<AudioSystem> open(std::ostream& messages);

    /// Plays through `output` (for instance a ManualOutput kept by the caller), with the
    /// files opened through `files` (which outlives the system).
    explicit AudioSystem(std::unique_ptr<Output> output, FileSource& files = SystemFiles());
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    /// `player(0)` and `player(1)`; throws std::out_of_range for any other index.
    [[nodiscard]] Player& player(int index) { return mixer_.voice(index); }
    [[nodiscard]] int outputRate() const noexcept { return mixer_.rate(); }

    /// The end of the program, in two halves so that other waits can overlap: beginClose()
    /// asks the decode threads to stop reading; close() stops the output and waits for them
    /// until `deadline` at most, whatever the storage does. The players must not be used
    /// after close().
    void beginClose() noexcept { mixer_.beginClose(); }
    void close(std::chrono::steady_clock::time_point deadline) noexcept;

private:
    std::unique_ptr<Output> output_;
    Mixer mixer_;
};

}  // namespace reduduz::audio
