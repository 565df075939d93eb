// Measures a song's integrated loudness (EBU R128 / ITU-R BS.1770) and its sample peak with
// libebur128, on the samples our own decoders play.
//
// Threading: MeasureSong runs on the caller's thread (the measuring thread, a tool); `cut`
// may be set from any thread.
#pragma once

#include <atomic>
#include <stdexcept>
#include <string>

#include "audio/FileSource.h"

namespace reduduz::loudness {

struct Measurement {
    /// Integrated loudness in LUFS; minus infinity when nothing passes the gates (silence, or
    /// a song shorter than one 400 ms block).
    double loudnessLufs = 0.0;
    /// The largest sample magnitude of any channel (1.0 is full scale). The sample peak, not
    /// the true peak: what the even-loudness gain must keep below -1 dBFS are the samples the
    /// mixer multiplies, and those are these.
    double samplePeak = 0.0;

    bool operator==(const Measurement&) const = default;
};

/// The measurement was cut off because `cut` was set.
class MeasureCut : public std::runtime_error {
public:
    MeasureCut() : std::runtime_error("measuring was cut off") {}
};

/// Decodes the whole song at `path` through audio::OpenDecoder and measures it. A mono song is
/// measured as dual mono: as loud as it sounds from two speakers. Checks `cut` before every read, so it returns within one read of
/// it being set, by throwing MeasureCut. Throws PlayerError when the file cannot be opened or
/// holds no audio we can play. The song is read through `files`.
[[nodiscard]] Measurement MeasureSong(const std::string& path, const std::atomic<bool>& cut,
                                      audio::FileSource& files = audio::SystemFiles());

}  // namespace reduduz::loudness
