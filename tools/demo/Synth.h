// Short generated pieces of music: tones, chords and arpeggios, as 44.1 kHz stereo floats.
#pragma once

#include <cstdint>
#include <vector>

namespace demo {

inline constexpr int SampleRate = 44100;

enum class Style { Melody, Chords, Arpeggio };
enum class Voice { Sine, Organ, Pluck, SoftSquare };

struct Piece {
  Style style;
  Voice voice;
  int rootNote;       // MIDI note of the key, e.g. 57 for A3
  bool minor;
  int beatsPerMinute;
  double seconds;     // length, 3 to 10
  std::uint32_t seed; // varies the melody
};

struct StereoBuffer {
  std::vector<float> left, right;
};

// Renders the piece; peaks stay below -3 dBFS, with short fades at both ends so nothing clicks.
StereoBuffer Render(const Piece& piece);

}  // namespace demo
