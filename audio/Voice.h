// One player instance: a loaded MP3 file, the thread that decodes it ahead into a ring of
// frames at the output rate, and the mixing of those frames with ramped gain.
//
// Threading:
// - The Player operations run on the window thread. They may briefly take the feed mutex
//   (held by the decode thread for one decoded chunk at a time) and wait for a running mix
//   pass to end (MixEpoch), never longer.
// - The decode thread (FeedMode::Thread only) fills the ring under the feed mutex.
// - mixInto() runs on the output's real-time thread: it reads the ring and atomics only;
//   no lock, no allocation, no I/O.
// - In FeedMode::Inline there is no decode thread: feedFor() decodes on the caller's
//   thread, which is also the one that mixes (ManualOutput).
//
// The ring is emptied (seek, new file) only while the voice is not playing and no mix pass
// that could have seen it playing is still running, with the feed mutex held.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "audio/FrameRing.h"
#include "audio/MixEpoch.h"
#include "audio/Player.h"

namespace reduduz::audio {

class Mp3Decoder;
class Resampler;

enum class FeedMode {
    Thread,  ///< a decode thread per voice keeps the ring filled
    Inline,  ///< the caller decodes with feedFor() before each mix (tests, benchmarks)
};

class Voice final : public Player {
public:
    /// Gain changes, starts and stops are spread over this long.
    static constexpr double RampSeconds = 0.005;

    Voice(int outputRate, FeedMode mode, MixEpoch& epoch);
    ~Voice() override;
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // Player, window thread.
    void setFile(const std::string& path) override;
    void play() override;
    void pause() override;
    void stop() override;
    [[nodiscard]] double duration() const override;
    [[nodiscard]] double position() const override;
    void setPosition(double seconds) override;
    void setVolume(int hundredthsDb) override;
    [[nodiscard]] int volume() const override { return volume_; }
    void setBalance(int hundredthsDb) override;

    /// Frames over which a gain change is spread at the output rate.
    [[nodiscard]] std::size_t rampFrames() const noexcept { return rampFrames_; }

    /// FeedMode::Inline: decodes until `frames` frames are ready (or the file ends).
    void feedFor(std::size_t frames);

    /// Output thread: adds this voice's next out.size() / 2 frames to `out`.
    void mixInto(std::span<float> out) noexcept;

private:
    enum class State : std::uint8_t { Halted, Playing };

    void requireFile() const;
    void halt();
    void unload();
    void seekTo(std::int64_t frame);
    void publishGains();
    // Feed mutex held, voice halted: empties the ring and counts the restart.
    void emptyRing() noexcept;
    // Feed mutex held: decodes one chunk into the ring; false when nothing more fits or
    // the file is at its end.
    bool feedChunk();
    void decodeLoop();
    // Mixer thread: lets the sound sent up to frame `at` of `out` die away from there.
    void startTail(std::span<float> out, std::size_t at) noexcept;
    // Mixer thread: adds the running tail to frames tailDone_ .. `to` of `out`.
    void addTail(std::span<float> out, std::size_t to) noexcept;

    const int outputRate_;
    const std::size_t rampFrames_;
    const FeedMode mode_;
    MixEpoch& epoch_;
    FrameRing ring_;

    // Window thread only.
    bool loaded_ = false;
    int fileRate_ = 0;
    std::int64_t lengthFrames_ = 0;
    double duration_ = 0.0;
    std::int64_t startFrame_ = 0;  // file frame at which the ring's first frame begins
    int volume_ = LoudestVolume;
    int balance_ = 0;

    // Guarded by feedMutex_.
    std::mutex feedMutex_;
    std::condition_variable feedWake_;
    std::unique_ptr<Mp3Decoder> decoder_;
    std::unique_ptr<Resampler> resampler_;
    std::vector<float> decodeBuffer_;
    bool quit_ = false;

    // Shared with the mixer.
    std::atomic<State> state_{State::Halted};
    std::atomic<bool> fed_{false};     // the last frame of the file is in the ring
    std::atomic<bool> ended_{false};   // ... and the mixer has taken it
    std::atomic<std::int64_t> taken_{0};
    // Counts the jumps to another place in the sound (seek, stop, new file), so that the
    // mixer de-clicks one even when no pass saw the voice halted in between.
    std::atomic<std::uint32_t> restarts_{0};
    std::atomic<float> targetLeft_{1.0F};
    std::atomic<float> targetRight_{1.0F};

    // Mixer thread only.
    float gainLeft_ = 1.0F;
    float gainRight_ = 1.0F;
    float stepLeft_ = 0.0F;
    float stepRight_ = 0.0F;
    float seenLeft_ = 1.0F;
    float seenRight_ = 1.0F;
    std::size_t gainRampLeft_ = 0;
    bool sounding_ = false;
    float fadeIn_ = 1.0F;              // rises from 0 when the voice starts to sound
    std::size_t fadeInLeft_ = 0;
    float lastLeft_ = 0.0F;            // last frame sent, for the tail after a stop
    float lastRight_ = 0.0F;
    std::uint32_t seenRestarts_ = 0;
    float tailFromLeft_ = 0.0F;        // the tail dies away linearly from these
    float tailFromRight_ = 0.0F;
    std::size_t tailLeft_ = 0;
    std::size_t tailDone_ = 0;         // frames of the current pass the tail has covered

    std::thread decodeThread_;         // last: starts once everything above exists
};

}  // namespace reduduz::audio
