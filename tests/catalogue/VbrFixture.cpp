/*
 * Produces an in-memory VBR MP3 with libmp3lame, optionally with per-frame CRCs. A stereo 440 Hz
 * tone gets noise that grows along the song, is encoded in one call, and is then flushed. The
 * LAME/Xing tag frame is only complete after the flush, so it is fetched last and copied over the
 * placeholder first frame.
 */
#include "tests/catalogue/VbrFixture.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>

namespace reduduz::testing {

std::vector<std::uint8_t> EncodeVbrSong(double seconds, CheckWords checkWords)
{
    constexpr int rate = 44100;
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, rate);
    lame_set_num_channels(lame, 2);
    lame_set_VBR(lame, vbr_default);
    lame_set_VBR_quality(lame, 2.0F);
    lame_set_quality(lame, 7);
    lame_set_bWriteVbrTag(lame, 1);
    lame_set_error_protection(lame, checkWords == CheckWords::With ? 1 : 0);
    // The encoder handle is closed before throwing, so a rejected configuration leaks nothing.
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        throw std::runtime_error("lame rejected the parameters");
    }
    // Counts samples per channel, so 2.0 seconds gives 88200.
    const auto frames = static_cast<int>(seconds * rate);
    std::vector<float> left(static_cast<std::size_t>(frames));
    std::vector<float> right(left.size());
    // A fixed seed gives the same noise samples on every run.
    std::minstd_rand random(7);
    std::uniform_real_distribution<float> noise(-1.0F, 1.0F);
    for (int i = 0; i < frames; ++i) {
        // Quiet first, loud and noisy later: the bit rate climbs along the song.
        const double t = static_cast<double>(i) / rate;
        // Loudness rises linearly from 0 towards 1, so the noise amplitude grows from nothing to
        // 0.5 by the end.
        const double loudness = t / seconds;
        const auto tone = static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * 440.0 * t));
        left[static_cast<std::size_t>(i)] = tone + static_cast<float>(loudness * 0.5) * noise(random);
        right[static_cast<std::size_t>(i)] = tone + static_cast<float>(loudness * 0.5) * noise(random);
    }
    // Sized by LAME's worst case of 1.25 × samples + 7200 bytes, and reused for the flush and the
    // tag frame.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(frames) * 5 / 4 + 7200);
    std::vector<std::uint8_t> out;
    const int bytes = lame_encode_buffer_ieee_float(lame, left.data(), right.data(), frames, buffer.data(),
                                                    static_cast<int>(buffer.size()));
    // A negative return is an error code; clamping it at 0 appends nothing.
    out.insert(out.end(), buffer.begin(), buffer.begin() + std::max(bytes, 0));
    const int flushed = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
    out.insert(out.end(), buffer.begin(), buffer.begin() + std::max(flushed, 0));
    // The first frame is a placeholder for the Xing frame, complete only now.
    const std::size_t tagBytes = lame_get_lametag_frame(lame, buffer.data(), buffer.size());
    // The tag overwrites the start of the output in place, and only when it fits within what was
    // written.
    if (tagBytes > 0 && tagBytes <= out.size())
        std::copy_n(buffer.begin(), tagBytes, out.begin());
    lame_close(lame);
    return out;
}

}  // namespace reduduz::testing
