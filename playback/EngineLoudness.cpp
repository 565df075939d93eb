// The engine's even-loudness gains. A song gets its gain when it is loaded, so that it holds
// from the first sample. One not yet measured starts at the median gain of the songs measured
// so far (0 dB before any is), the best guess in a library of similar music: the first play of
// a loud master then starts near the gain it needs instead of at 0 dB. When its measurement
// arrives within its first second its gain glides there, at most 1 dB a second, slowly enough
// that nobody hears the level move. After that second a song's level never moves while it
// plays; its measurement serves the next time.
#include <algorithm>

#include "loudness/GainRule.h"
#include "playback/Engine.h"

namespace reduduz {

void PlaybackEngine::LoadSong(Player& player, int song)
{
    const std::string& path = PathOf(song);
    player.setFile(path);
    SongGain& gain = songGains_[&player == players_[0] ? 0 : 1];
    gain = SongGain{.path = path};
    if (loudness_ != nullptr) {
        const std::optional<loudness::Measurement> measured = loudness_->Known(path);
        if (measured && library_.settings.evenLoudness == 1) {
            gain.applied = gain.target = loudness::EvenLoudnessGain(*measured);
        } else if (!measured) {
            loudness_->MeasureFirst(path);
            if (library_.settings.evenLoudness == 1) {
                gain.applied = gain.target = loudness_->MedianGain();
                gain.awaitTicks = SongGainAwaitTicks;
            }
        }
    }
    player.setSongGain(gain.applied);
}

void PlaybackEngine::StepSongGains()
{
    for (std::size_t index = 0; index < songGains_.size(); ++index) {
        SongGain& gain = songGains_[index];
        if (gain.awaitTicks > 0) {
            --gain.awaitTicks;
            if (const std::optional<loudness::Measurement> measured = loudness_->Known(gain.path)) {
                gain.target = loudness::EvenLoudnessGain(*measured);
                gain.awaitTicks = 0;
            }
        }
        if (gain.applied != gain.target) {
            gain.applied += std::clamp(gain.target - gain.applied, -SongGainGlideStep, SongGainGlideStep);
            players_[index]->setSongGain(gain.applied);
        }
    }
}

}  // namespace reduduz
