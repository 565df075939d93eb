// The media player as the jukebox uses it: one loaded MP3 file, the eight operations of
// the player component, in its units (seconds as double, hundredths of a decibel).
//
// Threading: every operation of one Player is called from the window thread only; an
// implementation may do its work on other threads but never makes the caller wait long.
#pragma once

#include <stdexcept>
#include <string>

namespace reduduz {

/// An operation that cannot be carried out: the file is missing, unreadable or holds no
/// decodable audio, or the instance has no file loaded. The engine tick catches it.
class PlayerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    ~PlayerError() override;
};

/// Volume in hundredths of a decibel: 0 is full, the jukebox uses 0 to -6000.
inline constexpr int LoudestVolume = 0;
/// At this volume and below an instance is silent.
inline constexpr int SilentVolume = -6000;

/// What duration() says of a song whose head has not been read yet: long enough that no
/// caller takes it for ended or near its end. Not a length to show.
inline constexpr double UnknownLengthSeconds = 24 * 3600.0;

class Player {
public:
    virtual ~Player();

    /// Loads the file (stopping whatever played): position 0, paused. Returns at once, also
    /// on slow storage: the file may be opened and read later, off the calling thread, so a
    /// file that cannot be opened or holds no audio makes the next call that needs it throw
    /// PlayerError. Until its head is read, duration() is UnknownLengthSeconds.
    virtual void setFile(const std::string& path) = 0;

    /// Starts, or resumes from the position. Does nothing while playing or at the end of
    /// the file. Throws PlayerError without a file or when nothing can be decoded.
    virtual void play() = 0;

    /// Output stops; the position stays where it was. Does nothing when not playing.
    virtual void pause() = 0;

    /// Output stops and the position returns to 0; the file stays loaded. May come again.
    virtual void stop() = 0;

    /// Exact length of the loaded file in seconds. Throws PlayerError without a file, and
    /// once the file can no longer be played (a storage that has not answered for 10 s).
    [[nodiscard]] virtual double duration() const = 0;

    /// Seconds played; equals duration() exactly once the file has played to its end.
    /// Throws PlayerError as duration() does.
    [[nodiscard]] virtual double position() const = 0;

    /// Moves the next play to `seconds` (clamped to 0 .. duration). Meant for a paused
    /// instance; while playing, playback continues from there. Throws PlayerError without
    /// a file.
    virtual void setPosition(double seconds) = 0;

    /// Applies at once, ramped over a few milliseconds; works with or without a file.
    virtual void setVolume(int hundredthsDb) = 0;
    /// The value last set (0 before any).
    [[nodiscard]] virtual int volume() const = 0;

    /// 0 is centre; the opposite channel is attenuated by |balance| hundredths of a decibel,
    /// so a negative balance favours the left. Applies at once, ramped.
    virtual void setBalance(int hundredthsDb) = 0;

    /// The even-loudness gain of the loaded song, in hundredths of a decibel (positive raises
    /// it): a factor below volume, fades and balance, which keep their meaning. Set between
    /// setFile() and play() it holds from the first sample; a later change is ramped like the
    /// volume. setFile() keeps the gain last set. Works with or without a file.
    virtual void setSongGain(int hundredthsDb) = 0;

protected:
    Player() = default;
    Player(const Player&) = default;
    Player& operator=(const Player&) = default;
};

}  // namespace reduduz
