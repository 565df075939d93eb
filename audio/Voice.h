// One player instance: a loaded MP3 file, the thread that decodes it ahead into a ring of
// frames at the output rate, and the mixing of those frames with ramped gain.
//
// Threading:
// - The Player operations run on the window thread. They never wait on decoding or on the
//   disk: they post a request (a new file, a new place, no file) to the decode thread
//   under a mutex that nobody holds for longer than a copy, and at most wait for a running
//   mix pass to end (MixEpoch). setFile() reads the head of the file only when it is in
//   memory; else the decode thread reads it, and a file found to hold no audio then makes
//   the next call that needs the file throw.
// - The decode thread (FeedMode::Thread only) carries out requests, fills the ring, and
//   meanwhile reads the rest of the file for its exact length; with nothing to do it
//   sleeps on a Wake, woken by a request or by the mixer once the ring has room.
// - mixInto() runs on the output's real-time thread: it reads the ring and atomics only;
//   no lock, no allocation, no I/O.
// - In FeedMode::Inline there is no decode thread: setFile() and feedFor() do the decode
//   thread's work on the caller's thread, which is also the one that mixes (ManualOutput).
//
// Every request carries a new generation number. The ring holds the sound of one
// generation; the mixer reads it only when that is the generation the window thread asked
// for last, so it never plays sound from before a seek. The ring is emptied only by the
// decode thread, while the generations differ, so the mixer is not reading it then.
#pragma once

#include <atomic>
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
#include "audio/Wake.h"

namespace reduduz::audio {

class Mp3Decoder;
class Resampler;
struct SongFile;

enum class FeedMode {
    Thread,  ///< a decode thread per voice keeps the ring filled
    Inline,  ///< the caller decodes with feedFor() before each mix (tests, benchmarks)
};

class Voice final : public Player {
public:
    /// Gain changes, starts and stops are spread over this long.
    static constexpr double RampSeconds = 0.005;

    /// `started` is notified whenever the voice starts to play, for an output that sleeps
    /// while nothing sounds.
    Voice(int outputRate, FeedMode mode, MixEpoch& epoch, Wake& started);
    ~Voice() override;
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // Player, window thread. Where the decode thread reads the head of a new file (it was
    // not in memory), a file without audio is refused by the first call after that which
    // needs the file, not by setFile() itself; until then duration() is a guess from the
    // file size. A file with nothing decodable past its head stands at its end at once.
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

    /// Output thread: adds this voice's next out.size() / 2 frames to `out`. Returns
    /// whether the voice may still sound in the next pass (playing, or dying away).
    bool mixInto(std::span<float> out) noexcept;

private:
    enum class State : std::uint8_t { Halted, Playing };

    // About a third of a second at 48 kHz: room for the decode thread to be late.
    static constexpr std::size_t RingFrames = 16384;
    // The mixer wakes the decode thread once this much of the ring is free: each wake-up
    // decodes a good part of it, and a late one still has a sixth of a second.
    static constexpr std::size_t RefillFrames = RingFrames / 2;
    // Frames decoded and resampled per step.
    static constexpr std::size_t DecodeChunkFrames = 4 * 1152;
    // File bytes indexed per step while the decode thread has nothing else to do.
    static constexpr std::int64_t ScanStepBytes = 1024 * 1024;

    // What the window thread asks the decode thread to do.
    struct Request {
        std::unique_ptr<SongFile> song;  // a new file, or none
        std::uint32_t songSerial = 0;    // ... and its serial number
        bool unload = false;             // drop the file
        double seekSeconds = -1.0;       // a new place, or none
        std::uint32_t generation = 0;
        bool pending = false;
    };
    // What the decode thread found out about the song with that serial number.
    struct Length {
        std::uint32_t song = 0;
        double seconds = 0.0;
        bool known = false;              // from the head at least
        bool exact = false;              // from every frame
        bool failed = false;             // the file holds no audio: `why`
        std::string why;
    };

    void requireFile() const;
    void halt();
    void unload();
    void seekTo(double seconds);
    void post(Request request);
    void publishGains();

    // Decode thread (or the Inline caller).
    bool takeRequest();
    bool workStep();
    [[nodiscard]] bool hasWork() noexcept;
    void feedChunk();
    void flushStaged() noexcept;
    void publishLength();
    void decodeLoop();

    // Mixer thread: lets the sound sent up to frame `at` of `out` die away from there.
    void startTail(std::span<float> out, std::size_t at) noexcept;
    // Mixer thread: adds the running tail to frames tailDone_ .. `to` of `out`.
    void addTail(std::span<float> out, std::size_t to) noexcept;

    const int outputRate_;
    const std::size_t rampFrames_;
    const FeedMode mode_;
    MixEpoch& epoch_;
    Wake& started_;
    FrameRing ring_;

    // Window thread only.
    bool loaded_ = false;
    double estimatedSeconds_ = 0.0;   // until the decode thread knows better
    std::uint32_t song_ = 0;          // serial number of the loaded file
    std::uint32_t generation_ = 0;    // of the last request
    double startSeconds_ = 0.0;       // where the ring's first frame begins in the song
    int volume_ = LoudestVolume;
    int balance_ = 0;

    // Window thread to decode thread.
    std::mutex requestMutex_;
    Request request_;
    std::atomic<bool> requested_{false};  // request_ holds one not yet taken up
    Wake work_;                        // a request came, or the ring has room
    std::atomic<bool> quit_{false};
    std::atomic<bool> sleeping_{false};  // the decode thread is about to wait on work_

    // Decode thread to window thread.
    mutable std::mutex lengthMutex_;
    Length length_;

    // Decode thread only.
    std::unique_ptr<Mp3Decoder> decoder_;
    std::unique_ptr<Resampler> resampler_;
    int decoderRate_ = 0;
    std::uint32_t decoderSong_ = 0;
    std::vector<float> decodeBuffer_;
    std::vector<float> staged_;        // resampled, not yet in the ring
    std::size_t stagedAt_ = 0;
    bool decoderDone_ = false;

    // Shared with the mixer.
    std::atomic<State> state_{State::Halted};
    std::atomic<std::uint32_t> wanted_{0};      // generation the window thread asked for last
    std::atomic<std::uint32_t> ringHolds_{0};   // generation whose sound the ring holds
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
