/*
 * Picks the sound output and wires the mixer to it. The mixer is built at the output's rate and
 * feed mode, and then the output starts pulling from it. At the end, close() and the destructor
 * both stop the output after beginClose(); only close() then waits for the decode threads.
 */
#include "audio/AudioSystem.h"

#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include "audio/NullOutput.h"
#include "audio/SdlOutput.h"

namespace reduduz::audio {

std::unique_ptr<AudioSystem> AudioSystem::open(std::ostream& messages)
{
    const char* choice = std::getenv("REDUDUZ_AUDIO");
    // Only the exact value "null" skips the device; any other value tries SDL.
    if (choice != nullptr && std::string_view(choice) == "null") {
        return std::make_unique<AudioSystem>(std::make_unique<NullOutput>());
    }
    try {
        return std::make_unique<AudioSystem>(std::make_unique<SdlOutput>());
    } catch (const std::runtime_error& error) {
        messages << "Reduduz Zozadodo: no sound device could be opened (" << error.what()
                 << "); playing without sound.\n";
        return std::make_unique<AudioSystem>(std::make_unique<NullOutput>());
    }
}

AudioSystem::AudioSystem(std::unique_ptr<Output> output, FileSource& files)
    : output_(std::move(output)), mixer_(output_->rate(), output_->feedMode(), files)
{
    output_->start(mixer_);
}

void AudioSystem::close(std::chrono::steady_clock::time_point deadline) noexcept
{
    mixer_.beginClose();
    output_->stop();
    mixer_.close(deadline);
}

// Unlike close(), this does not wait for the decode threads.
AudioSystem::~AudioSystem()
{
    // The output must stop calling the mixer before the voices go; the decode threads stop
    // reading meanwhile.
    mixer_.beginClose();
    output_->stop();
}

}  // namespace reduduz::audio
