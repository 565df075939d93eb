// One player instance: a loaded song file, the thread that decodes it ahead into a ring of
// frames at the output rate, and the mixing of those frames with ramped gain.
//
// Threading:
// - The Player operations run on the window thread. They never wait on decoding or on the
//   storage: they post a request (a new file, a new place) to the decode thread
//   under a mutex that nobody holds for longer than a copy, and at most wait for a running
//   mix pass to end (MixEpoch). setFile() does not even open the file: the decode thread
//   opens it and reads its head, and a file that cannot be opened or holds no audio makes
//   the next call that needs the file throw.
// - The decode thread (FeedMode::Thread only) carries out requests, fills the ring, and
//   meanwhile reads the rest of the file for its exact length; with nothing to do it
//   sleeps on a Wake, woken by a request or by the mixer once the ring runs low. A newer
//   request, or the voice closing, cuts its work off before its next read, so slow storage
//   delays neither the next request nor the end of the program by more than one read.
// - Playing comes first on slow storage: the ring is refilled while it still holds enough
//   sound to cover the slowest recent read and more (the mark follows the reads' times), and
//   the length is read on only while the ring is full, in steps short enough that a refill
//   after one still comes in time.
// - Storage that stops answering: a read under way for StalledReadLimit makes every call
//   that needs the file throw, so the engine moves on. The thread stuck in it is then left
//   behind (ReadWatch) with the file it reads, and a new decode thread serves the voice: the
//   next request is taken up at once, and closing never waits for such a thread.
// - mixInto() runs on the output's real-time thread: it reads the ring and atomics only;
//   no lock, no allocation, no I/O.
// - In FeedMode::Inline there is no decode thread: the Player operations and feedFor() do
//   the decode thread's work on the caller's thread, which is also the one that mixes
//   (ManualOutput).
//
// Every request carries a new generation number. The ring holds the sound of one
// generation; the mixer reads it only when that is the generation the window thread asked
// for last, so it never plays sound from before a seek. The ring is emptied only by the
// decode thread, while the generations differ, so the mixer is not reading it then.
#pragma once

#include <atomic>
#include <chrono>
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
#include "audio/ReadWatch.h"
#include "audio/Wake.h"

namespace reduduz::audio {

class FileSource;
class Decoder;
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

    /// Until the decode thread has read the head of a new file, duration() says this: long
    /// enough that no caller takes the song for ended or near its end.
    static constexpr double UnknownLengthSeconds = reduduz::UnknownLengthSeconds;

    /// A read (or open) of the storage that has not answered for this long fails the song.
    static constexpr std::chrono::seconds StalledReadLimit{10};
    /// A new file does not wait for a read of the old one that has taken this long already:
    /// the thread in it is left behind.
    static constexpr std::chrono::seconds LeaveBehindAfter{1};

    /// `started` is notified whenever the voice starts to play, for an output that sleeps
    /// while nothing sounds. Files are opened and read through `files`, which outlives the
    /// voice and its decode thread.
    Voice(int outputRate, FeedMode mode, MixEpoch& epoch, Wake& started, FileSource& files);
    /// Ends the decode thread, waiting for it.
    ~Voice() override;
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // Player, window thread. setFile() never throws: a file that cannot be opened or holds
    // no audio is refused by the first call after the decode thread found out that needs
    // the file (at once in FeedMode::Inline); until the head is read duration() is
    // UnknownLengthSeconds. A file with nothing decodable past its head stands at its end
    // at once.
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
    void setSongGain(int hundredthsDb) override;

    /// Frames over which a gain change is spread at the output rate.
    [[nodiscard]] std::size_t rampFrames() const noexcept { return rampFrames_; }

    /// FeedMode::Inline: decodes until `frames` frames are ready (or the file ends).
    void feedFor(std::size_t frames);

    /// Window thread: asks the decode thread to end, cutting off its work before its next
    /// read. Returns at once.
    void beginClose() noexcept;
    /// Window thread, after beginClose(): waits for the decode thread until `deadline`.
    /// Returns false when it is still inside one system call then (storage that does not
    /// answer): the thread is left to end on its own, and the voice must then never be
    /// destroyed (see Mixer).
    bool finishClose(std::chrono::steady_clock::time_point deadline);

    /// Output thread: adds this voice's next out.size() / 2 frames to `out`. Returns
    /// whether the voice may still sound in the next pass (playing, or dying away).
    bool mixInto(std::span<float> out) noexcept;

private:
    enum class State : std::uint8_t { Halted, Playing };

    // About 1.4 s at 48 kHz (512 KB): room for the decode thread to be late.
    static constexpr std::size_t RingFrames = 65536;
    // The ring is refilled once it holds no more than the refill mark: at least this much (a
    // quarter), so that on fast storage each wake-up decodes about a second - a wake-up costs
    // more than decoding a few thousand frames.
    static constexpr std::size_t MinRefillFrames = RingFrames / 4;
    // On slow storage the mark is this many times the slowest recent read, plus the margin,
    // and at most the ring less FullSlackFrames.
    static constexpr double ReadMarkFactor = 1.5;
    static constexpr double MarkMarginSeconds = 0.15;
    // Each refill that read something weighs the slowest read before it by this much.
    static constexpr double ReadMemory = 0.8;
    static constexpr std::size_t FullSlackFrames = RingFrames / 8;
    // Frames decoded and resampled per step.
    static constexpr std::size_t DecodeChunkFrames = 4 * 1152;
    // File bytes indexed per step of the length scan: one read at most, so that on slow
    // storage the ring is not kept waiting for long. The steps begin at the least and grow
    // while the storage answers quickly; one that takes longer than the ring can wait halves
    // the next, and below the least the length is left to the song's end.
    static constexpr std::int64_t ScanStepBytes = 256 * 1024;
    static constexpr std::int64_t MinScanStepBytes = 32 * 1024;

    // What the window thread asks the decode thread to do.
    struct Request {
        std::string path;                // a new file to open, when `newSong`
        bool newSong = false;
        std::uint32_t songSerial = 0;    // ... and its serial number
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
        bool failed = false;             // the file cannot be played: `why`
        std::string why;
    };

    struct DecodeThread;

    void requireFile() const;
    void halt();
    // Window thread: starts a decode thread with a watch of its own.
    void startDecodeThread();
    // Window thread: leaves the decode thread behind when it is inside a call that began at
    // least `limit` ago, and starts a new one; true when it did.
    bool leaveDecodeThread(std::chrono::steady_clock::duration limit);
    void seekTo(double seconds);
    void post(Request request);
    void publishGains();

    // Decode thread (or the Inline caller).
    bool takeRequest();
    [[nodiscard]] bool preparing() const noexcept { return opening_ != nullptr || seekPending_ >= 0.0; }
    void prepare();
    // The song cannot be played, for `why`. Never throws: it is what a failure ends in.
    void fail(const char* why) noexcept;
    bool workStep();
    [[nodiscard]] bool hasWork() noexcept;
    void feedChunk();
    void fillRing();
    void scanStep();
    [[nodiscard]] bool needsRefill() const noexcept;
    [[nodiscard]] bool ringFull() const noexcept;
    [[nodiscard]] double scanBudgetSeconds() const noexcept;
    [[nodiscard]] bool scanWanted() const noexcept;
    // After calls that played a part in filling the ring: their slowest sets the mark.
    void noteDecodeReads() noexcept;
    void flushStaged() noexcept;
    void publishLength();
    void publishShift();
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

    FileSource& files_;

    // Window thread only.
    bool loaded_ = false;
    std::uint32_t song_ = 0;          // serial number of the loaded file
    std::uint32_t generation_ = 0;    // of the last request
    double startSeconds_ = 0.0;       // where the ring's first frame begins in the song
    int volume_ = LoudestVolume;
    int balance_ = 0;
    int songGain_ = 0;

    // Window thread to decode thread.
    std::mutex requestMutex_;
    Request request_;
    // request_ holds one not yet taken up, or the thread is to quit: the reads of the work
    // under way stop (ReadInterrupted).
    std::atomic<bool> requested_{false};
    Wake work_;                        // a request came, or the ring has room
    std::atomic<bool> quit_{false};
    // The decode thread and its watch; the thread keeps its own share of it, and what it
    // was working on when it was left behind.
    std::shared_ptr<DecodeThread> thread_;
    // The decode thread is about to wait on work_ (1) or not (0). Both sides change or read
    // it with read-modify-write operations only, see decodeLoop().
    std::atomic<std::uint32_t> sleeping_{0};
    std::atomic<bool> decodeEnded_{false};  // the decode thread has left its loop

    // Decode thread to window thread.
    mutable std::mutex lengthMutex_;
    Length length_;
    // Seconds by which the sound of that generation lies later than its seek said: a seek by
    // estimate, put right once the exact place is known.
    struct Shift {
        std::uint32_t generation = 0;
        double seconds = 0.0;
    } shift_;

    // Decode thread only.
    std::unique_ptr<SongFile> opening_;   // a new file, opened or not, its head not yet read
    double seekPending_ = -1.0;           // a place still to go to, or none
    std::unique_ptr<Decoder> decoder_;
    std::unique_ptr<Resampler> resampler_;
    int decoderRate_ = 0;
    std::uint32_t decoderSong_ = 0;
    std::vector<float> decodeBuffer_;
    std::vector<float> staged_;        // resampled, not yet in the ring
    std::size_t stagedAt_ = 0;
    bool decoderDone_ = false;
    ReadWatch* watch_ = nullptr;       // the thread's own, in thread_
    double slowReadSeconds_ = 0.0;     // the slowest recent call of a refill, weighed by age
    std::int64_t scanStepBytes_ = MinScanStepBytes;
    bool scanPaused_ = false;          // the storage is too slow to scan this song while it plays

    // Shared with the mixer.
    std::atomic<State> state_{State::Halted};
    std::atomic<std::uint32_t> wanted_{0};      // generation the window thread asked for last
    std::atomic<std::uint32_t> ringHolds_{0};   // generation whose sound the ring holds
    std::atomic<bool> fed_{false};     // the last frame of the file is in the ring
    std::atomic<bool> ended_{false};   // ... and the mixer has taken it
    // Frames at or below which the ring is refilled: the mixer wakes the decode thread there.
    std::atomic<std::size_t> refillAt_{MinRefillFrames};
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
