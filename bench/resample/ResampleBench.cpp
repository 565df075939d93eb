// resample_bench [SONG.mp3]
//
// 1. The level of steady sines after conversion from 44.1 kHz (and 32 kHz) to the output's
//    48 kHz, in dB against their level before: flat to 20 kHz is the goal (within 0.1 dB).
// 2. A 44.1 kHz song (made here unless given) rendered by a player at 48 kHz, against the
//    reference: `mpg123` decoding the same file (gapless, 32-bit float) and libsoxr
//    converting that in one go at the same high-quality setting. Prints the match as the
//    signal-to-difference ratio in dB (goal: at least 100 dB). The last line is "ratio R":
//    the goal of 100 dB over the match (below 1 is better than the goal).
#include <soxr.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "Mp3Fixtures.h"
#include "audio/AudioSystem.h"
#include "audio/ManualOutput.h"
#include "audio/Resampler.h"
#include "audio/SongFile.h"

namespace {

constexpr int OutputRate = 48000;

double levelDb(int in, double frequency)
{
    std::vector<float> sine(static_cast<std::size_t>(in) * 2);
    for (int i = 0; i < in; ++i) {
        sine[2 * static_cast<std::size_t>(i)] = sine[2 * static_cast<std::size_t>(i) + 1] =
            static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * frequency * i / in));
    }
    reduduz::audio::Resampler resampler(in, OutputRate);
    std::vector<float> out;
    resampler.process(sine, out);
    resampler.finish(out);
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t k = OutputRate / 10; k + OutputRate / 10 < out.size() / 2; ++k) {
        sum += static_cast<double>(out[2 * k]) * out[2 * k];
        ++count;
    }
    return 20.0 * std::log10(std::sqrt(2.0 * sum / static_cast<double>(count)) / 0.5);
}

std::vector<float> referenceDecode(const std::string& path)
{
    const std::string command = "mpg123 -q -s -e f32 --stereo '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<float> samples;
    float buffer[4096];
    std::size_t got = 0;
    while (pipe != nullptr && (got = std::fread(buffer, sizeof(float), 4096, pipe)) > 0) {
        samples.insert(samples.end(), buffer, buffer + got);
    }
    if (pipe == nullptr || pclose(pipe) != 0) {
        std::fprintf(stderr, "mpg123 failed on %s\n", path.c_str());
        std::exit(1);
    }
    return samples;
}

}  // namespace

int main(int argc, char** argv)
{
    namespace t = reduduz::testing;
    std::printf("level after conversion to %d Hz:\n", OutputRate);
    for (const double f : {1000.0, 10000.0, 16000.0, 18000.0, 19000.0, 20000.0, 21000.0}) {
        std::printf("  44100 Hz song, %5.0f Hz: %+8.4f dB\n", f, levelDb(44100, f));
    }
    for (const double f : {12000.0, 14000.0, 14500.0}) {
        std::printf("  32000 Hz song, %5.0f Hz: %+8.4f dB\n", f, levelDb(32000, f));
    }

    std::unique_ptr<t::TempDir> dir;
    std::string path;
    if (argc == 2) {
        path = argv[1];
    } else {
        dir = std::make_unique<t::TempDir>();
        path = dir->file("song.mp3");
        t::writeFile(path, t::encodeTone({.rate = 44100, .channels = 2, .frames = 44100 * 20, .frequency = 440.0,
                                          .amplitude = 0.3, .noise = 0.3, .kbps = 192}));
    }

    const std::vector<float> decoded = referenceDecode(path);
    const reduduz::audio::SongFile head = [&] {
        reduduz::audio::SongFile song = reduduz::audio::SongFile::open(path);
        song.readHead();
        return song;
    }();
    const int rate = head.format.rate;
    std::vector<float> reference(static_cast<std::size_t>(std::ceil(decoded.size() / 2.0 * OutputRate / rate) + 16) * 2);
    std::size_t done = 0;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_oneshot(rate, OutputRate, 2, decoded.data(), decoded.size() / 2, nullptr, reference.data(),
                 reference.size() / 2, &done, &io, &quality, &runtime);
    reference.resize(done * 2);

    auto output = std::make_unique<reduduz::audio::ManualOutput>(OutputRate);
    reduduz::audio::ManualOutput& manual = *output;
    reduduz::audio::AudioSystem system(std::move(output));
    reduduz::Player& player = system.player(0);
    player.setFile(path);
    player.play();
    const std::vector<float> ours = manual.render(reference.size() / 2);

    // Past the player's 5 ms start ramp, up to the end.
    double signal = 0.0;
    double difference = 0.0;
    double largest = 0.0;
    for (std::size_t i = 2 * 480; i < std::min(ours.size(), reference.size()); ++i) {
        signal += static_cast<double>(reference[i]) * reference[i];
        const double d = static_cast<double>(ours[i]) - reference[i];
        difference += d * d;
        largest = std::max(largest, std::abs(d));
    }
    std::printf("%s (%d Hz), %zu frames at %d Hz, player against mpg123 + libsoxr: ", path.c_str(), rate,
                reference.size() / 2, OutputRate);
    if (difference == 0.0) {
        std::printf("identical, no sample differs\nratio 0.000\n");
        return 0;
    }
    const double match = 10.0 * std::log10(signal / difference);
    std::printf("%.1f dB, largest difference %.2e\n", match, largest);
    std::printf("ratio %.3f\n", 100.0 / match);
    return 0;
}
