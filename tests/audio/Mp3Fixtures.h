// MP3 files made by the tests themselves: tones encoded with libmp3lame (with the LAME
// tag that tells the encoder delay and padding) and silent frames assembled from bytes.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace reduduz::testing {

struct ToneSpec {
    int rate = 44100;
    int channels = 2;
    std::int64_t frames = 44100;  ///< samples per channel
    double frequency = 1000.0;    ///< a sine of this frequency ...
    double amplitude = 0.5;       ///< ... and this peak, the same in both channels
    double noise = 0.0;           ///< peak of white noise added (different per channel)
    bool vbr = false;
    int kbps = 128;               ///< CBR bit rate (ignored for VBR)
    bool checkWords = false;      ///< frames with a CRC check word (lame -p)
};

/// The encoded tone, ready to be written to a file.
[[nodiscard]] std::vector<std::uint8_t> encodeTone(const ToneSpec& tone);

/// `count` frames that all begin with `header` and are otherwise zero: they decode to
/// silence. `frameBytes` is the size the header implies.
[[nodiscard]] std::vector<std::uint8_t> silentFrames(std::array<std::uint8_t, 4> header, int frameBytes, int count);

/// `count` bytes of white noise, the same for the same seed.
[[nodiscard]] std::vector<std::uint8_t> randomBytes(std::size_t count, std::uint32_t seed = 2463534242U);

/// The audio frames of `song` `times` over, without the encoder's info frame at its start (which
/// would give the length of one `song` only): a long stream whose length only a scan finds.
[[nodiscard]] std::vector<std::uint8_t> repeatedFrames(const std::vector<std::uint8_t>& song, int times);

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

/// A fresh directory under the system's temporary directory, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace reduduz::testing
