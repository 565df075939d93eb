/*
 * Builds MP3 test data in memory and puts it on disk: encodeTone runs a sine, with optional noise,
 * through libmp3lame in blocks, and the other helpers assemble frames from raw bytes, repeat a
 * song's audio frames or make pseudo-random bytes. writeFile and TempDir keep the results in a
 * fresh temporary directory that is removed with its object.
 */
#include "Mp3Fixtures.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <stdexcept>

#include "audio/MpegFrame.h"

namespace reduduz::testing {

std::vector<std::uint8_t> encodeTone(const ToneSpec& tone)
{
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, tone.rate);
    lame_set_out_samplerate(lame, tone.rate);
    lame_set_num_channels(lame, tone.channels);
    lame_set_mode(lame, tone.channels == 1 ? MONO : JOINT_STEREO);
    if (tone.vbr) {
        lame_set_VBR(lame, vbr_default);
        lame_set_VBR_quality(lame, 4.0F);
    } else {
        lame_set_brate(lame, tone.kbps);
    }
    lame_set_quality(lame, 7);
    // Reserves a first frame for the LAME tag, which is written over it after the flush below.
    lame_set_bWriteVbrTag(lame, 1);
    lame_set_error_protection(lame, tone.checkWords ? 1 : 0);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        throw std::runtime_error("lame rejected the tone's parameters");
    }

    std::vector<std::uint8_t> out;
    constexpr int Block = 4096;
    std::vector<float> left(Block);
    std::vector<float> right(Block);
    // A fixed seed makes the noise, and so the encoded bytes, the same on every run.
    std::minstd_rand random(12345);
    std::uniform_real_distribution<float> spread(-1.0F, 1.0F);
    // 5/4 of the samples plus 7200 bytes is the worst-case output size lame.h gives for one call.
    std::vector<unsigned char> buffer(Block * 5 / 4 + 7200);
    for (std::int64_t done = 0; done < tone.frames; done += Block) {
        // The last block may be short: 10,000 frames go in as 4096, 4096 and 1808.
        const auto n = static_cast<int>(std::min<std::int64_t>(Block, tone.frames - done));
        for (int i = 0; i < n; ++i) {
            const double t = static_cast<double>(done + i) / tone.rate;
            const auto sine = static_cast<float>(tone.amplitude * std::sin(2.0 * std::numbers::pi * tone.frequency * t));
            const auto noise = static_cast<float>(tone.noise);
            // Each channel draws its own noise, so the channels differ only when noise is above
            // zero.
            left[static_cast<std::size_t>(i)] = sine + (noise > 0.0F ? noise * spread(random) : 0.0F);
            right[static_cast<std::size_t>(i)] = sine + (noise > 0.0F ? noise * spread(random) : 0.0F);
        }
        const int bytes = lame_encode_buffer_ieee_float(lame, left.data(), right.data(), n, buffer.data(),
                                                        static_cast<int>(buffer.size()));
        // A negative result is an encoder error and adds no bytes.
        out.insert(out.end(), buffer.begin(), buffer.begin() + std::max(bytes, 0));
    }
    const int bytes = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
    out.insert(out.end(), buffer.begin(), buffer.begin() + std::max(bytes, 0));
    // The first frame is a placeholder for the LAME tag, complete only now.
    const std::size_t tagBytes = lame_get_lametag_frame(lame, buffer.data(), buffer.size());
    // The tag replaces the first bytes in place, so it is written only when it fits inside the
    // output.
    if (tagBytes > 0 && tagBytes <= out.size()) {
        std::copy_n(buffer.begin(), tagBytes, out.begin());
    }
    lame_close(lame);
    return out;
}

std::vector<std::uint8_t> silentFrames(std::array<std::uint8_t, 4> header, int frameBytes, int count)
{
    std::vector<std::uint8_t> out;
    for (int i = 0; i < count; ++i) {
        out.insert(out.end(), header.begin(), header.end());
        // frameBytes counts the four header bytes, so each frame gets frameBytes - 4 zeros after
        // them.
        out.resize(out.size() + static_cast<std::size_t>(frameBytes - 4), 0);
    }
    return out;
}

std::vector<std::uint8_t> randomBytes(std::size_t count, std::uint32_t seed)
{
    std::vector<std::uint8_t> out(count);
    std::uint32_t x = seed;
    for (std::uint8_t& byte : out) {
        // Three shift-and-xor steps of a 32-bit xorshift; the top byte of each new state is one
        // output byte.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = static_cast<std::uint8_t>(x >> 24);
    }
    return out;
}

std::vector<std::uint8_t> repeatedFrames(const std::vector<std::uint8_t>& song, int times)
{
    const std::optional<audio::MpegFrame> info = audio::ReadMpegFrame(song);
    // With no readable header at the start nothing is skipped, and the whole song is repeated.
    const auto frames = song.begin() + (info ? static_cast<std::ptrdiff_t>(info->bytes) : 0);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(song.end() - frames) * static_cast<std::size_t>(std::max(times, 0)));
    for (int i = 0; i < times; ++i) {
        bytes.insert(bytes.end(), frames, song.end());
    }
    return bytes;
}

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

TempDir::TempDir()
{
    std::random_device random;
    // A random number in the name keeps the directories of tests run at the same time apart.
    path_ = std::filesystem::temp_directory_path() / ("reduduz-audio-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir()
{
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace reduduz::testing
