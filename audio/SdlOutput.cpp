#include "audio/SdlOutput.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>

#include "audio/Mixer.h"

namespace reduduz::audio {

namespace {

void ignoreAlsaMessage(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/,
                       const char* /*format*/, ...)
{
}

// ALSA, which SDL loads when it looks for a device, reports each step that fails (eight
// lines without a sound card) on stderr. The user gets our one line instead: its handler
// is replaced in the library SDL will use, loaded here by the same name. Without ALSA
// there is nothing to quiet.
void quietAlsa()
{
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) {
        return;
    }
    auto* setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler != nullptr) {
        setHandler(&ignoreAlsaMessage);
    }
    // The library stays loaded for the run, so the handler stays in force.
}

}  // namespace

SdlOutput::SdlOutput()
{
    quietAlsa();
    // SDL would otherwise take SIGINT and SIGTERM for its own quit event, which nobody
    // reads here: the jukebox could then not be ended by its service manager.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        throw std::runtime_error(SDL_GetError());
    }
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = OutputPeriodFrames;
    wanted.callback = &SdlOutput::callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // Only the rate may differ; SDL converts format and channel count for us.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        const std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw std::runtime_error(reason);
    }
    rate_ = obtained.freq;
}

SdlOutput::~SdlOutput()
{
    stop();
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlOutput::start(Mixer& mixer)
{
    SDL_LockAudioDevice(device_);
    mixer_ = &mixer;
    running_.store(true);
    SDL_UnlockAudioDevice(device_);
    SDL_PauseAudioDevice(device_, 0);
}

void SdlOutput::stop() noexcept
{
    // A callback asleep in waitForStart() holds SDL's device lock: wake it first.
    running_.store(false);
    if (Mixer* mixer = mixer_) {
        mixer->wakeOutput();
    }
    SDL_PauseAudioDevice(device_, 1);
    // Returns once a running callback has finished.
    SDL_LockAudioDevice(device_);
    mixer_ = nullptr;
    SDL_UnlockAudioDevice(device_);
}

void SdlOutput::callback(void* userdata, std::uint8_t* stream, int length) noexcept
{
    auto* self = static_cast<SdlOutput*>(userdata);
    const std::span<float> out(reinterpret_cast<float*>(stream), static_cast<std::size_t>(length) / sizeof(float));
    Mixer* mixer = self->mixer_;
    if (mixer == nullptr) {
        std::fill(out.begin(), out.end(), 0.0F);
        return;
    }
    if (self->silent_ && self->running_.load()) {
        // The last pass sent silence and nothing will sound until a player starts: this
        // thread sleeps until then instead of waking SDL's loop every period. The device
        // plays silence meanwhile (or notes an underrun, which means the same). A start
        // since that pass began ends the wait at once.
        mixer->waitForStart(self->startsSeen_);
    }
    self->startsSeen_ = mixer->starts();
    self->silent_ = !mixer->mix(out);
}

}  // namespace reduduz::audio
