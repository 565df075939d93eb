/*
 * Turns a Piece into sound in two stages. Compose lays out notes bar by bar from the key, the
 * chord progression, the style and a seeded generator. Render mixes each note into a stereo float
 * buffer with the voice's waveform and envelope, then scales the mix to a fixed peak and fades
 * both ends. Random numbers are drawn in a fixed order, so one Piece always yields the same notes.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>

namespace demo {

namespace {

constexpr double Pi = 3.14159265358979323846;

// MIDI 69 is 440 Hz and each semitone multiplies by 2^(1/12): 57 gives 220 Hz and 81 gives 880 Hz.
double NoteFrequency(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A small deterministic generator: the same seed gives the same song on every machine.
struct Random {
  std::uint32_t state;
  std::uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
};

// The harmonic weights of Organ and Pluck each sum to 1, so those voices stay within ±1;
// SoftSquare saturates a sine and peaks near 0.7.
double Wave(Voice voice, double phase) {  // phase in cycles
  const double x = 2 * Pi * phase;
  switch (voice) {
    case Voice::Sine: return std::sin(x);
    case Voice::Organ: return 0.6 * std::sin(x) + 0.25 * std::sin(2 * x) + 0.15 * std::sin(3 * x);
    case Voice::Pluck: return 0.7 * std::sin(x) + 0.2 * std::sin(2 * x) + 0.1 * std::sin(4 * x);
    case Voice::SoftSquare: return std::tanh(3 * std::sin(x)) * 0.7;
  }
  return 0;
}

struct Note {
  double start, length;  // seconds
  int midi;
  double gain, pan;      // pan -1 left .. 1 right
};

// Loudness over the life of a note: a quick attack, then a decay that suits the voice.
double Envelope(Voice voice, double t, double length) {
  // At 10 ms, a 20 ms attack gives half loudness. The last 60 ms fall linearly to zero, and a note
  // shorter than 60 ms is in release from its start.
  const double attack = voice == Voice::Pluck ? 0.004 : 0.02;
  const double release = 0.06;
  double a = std::min(1.0, t / attack);
  if (voice == Voice::Pluck) a *= std::exp(-3.5 * t);
  if (t > length - release) a *= std::max(0.0, (length - t) / release);
  return a;
}

std::vector<Note> Compose(const Piece& piece) {
  static const int major[] = {0, 2, 4, 5, 7, 9, 11}, minor[] = {0, 2, 3, 5, 7, 8, 10};
  const int* scale = piece.minor ? minor : major;
  // Degrees past 6 climb by octaves: degree 9 in C major (rootNote 60) is 60 + 12 + 4 = 76. d is
  // never negative here.
  auto degree = [&](int d) { return piece.rootNote + 12 * (d / 7) + scale[d % 7]; };
  // I - V - vi - IV in major, i - VI - III - VII in minor, as scale degrees of the chord roots.
  const int progression[2][4] = {{0, 4, 5, 3}, {0, 5, 2, 6}};
  const double beat = 60.0 / piece.beatsPerMinute;
  Random random{piece.seed * 2654435761u + 1};
  std::vector<Note> notes;
  int bar = 0;
  // A bar starts every four beats while at least 50 ms remain. Its notes may run past seconds;
  // Render cuts them off at the end of the buffer.
  for (double t = 0; t < piece.seconds - 0.05; t += 4 * beat, ++bar) {
    const int root = progression[piece.minor][bar % 4];
    const int chord[3] = {degree(root), degree(root + 2), degree(root + 4)};
    switch (piece.style) {
      case Style::Chords:
        for (int k = 0; k < 3; ++k) notes.push_back({t, 4 * beat, chord[k], 0.22, (k - 1) * 0.5});
        notes.push_back({t, 4 * beat, chord[0] - 12, 0.25, 0});
        break;
      case Style::Arpeggio:
        for (int step = 0; step < 8; ++step) {
          // The steps give chord indices 0,1,2,0,1,0,2,1 as eighth notes, each lasting 0.9 beat;
          // step 3 is raised an octave.
          const int k = step < 4 ? step % 3 : 2 - step % 3;
          notes.push_back({t + step * beat / 2, beat * 0.9, chord[k] + (step == 3 ? 12 : 0), 0.32, (k - 1) * 0.6});
        }
        notes.push_back({t, 4 * beat, chord[0] - 12, 0.2, 0});
        break;
      case Style::Melody: {
        int d = root + 7;
        for (int step = 0; step < 4; ++step) {
          // Each beat the melody moves by −2..+2 degrees and stays between degrees 3 and 13. On
          // average one beat in four is halved and followed by a note two degrees up.
          d = std::clamp(d + random.Below(5) - 2, 3, 13);
          const double len = (random.Below(4) == 0 ? 0.5 : 1.0) * beat;
          notes.push_back({t + step * beat, len, degree(d), 0.35, 0.3 * ((step % 2) * 2 - 1)});
          if (len < beat) notes.push_back({t + step * beat + len, len, degree(d + 2), 0.3, 0});
        }
        notes.push_back({t, 4 * beat, chord[0] - 12, 0.18, 0});
        notes.push_back({t, 4 * beat, chord[2] - 12, 0.12, 0});
        break;
      }
    }
  }
  return notes;
}

}  // namespace

StereoBuffer Render(const Piece& piece) {
  const std::size_t frames = static_cast<std::size_t>(piece.seconds * SampleRate);
  StereoBuffer out{std::vector<float>(frames, 0.f), std::vector<float>(frames, 0.f)};
  for (const Note& note : Compose(piece)) {
    const double freq = NoteFrequency(note.midi);
    const std::size_t first = static_cast<std::size_t>(note.start * SampleRate);
    const std::size_t count = static_cast<std::size_t>(note.length * SampleRate);
    // Constant-power panning: pan 0 gives each side gain·0.707, and pan 1 puts the whole gain on
    // the right.
    const double left = note.gain * std::sqrt((1 - note.pan) / 2), right = note.gain * std::sqrt((1 + note.pan) / 2);
    for (std::size_t i = 0; i < count && first + i < frames; ++i) {
      const double t = static_cast<double>(i) / SampleRate;
      const double v = Wave(piece.voice, freq * t) * Envelope(piece.voice, t, note.length);
      out.left[first + i] += static_cast<float>(v * left);
      out.right[first + i] += static_cast<float>(v * right);
    }
  }
  float peak = 1e-6f;
  for (std::size_t i = 0; i < frames; ++i) peak = std::max({peak, std::fabs(out.left[i]), std::fabs(out.right[i])});
  const float gain = 0.7f / peak;  // about -3 dBFS
  // The fade-in runs from zero over 882 frames (20 ms). The fade-out covers the last 11025 frames
  // (250 ms) and reaches 1/11025 on the final frame.
  const std::size_t fade = SampleRate / 50, fadeOut = SampleRate / 4;
  for (std::size_t i = 0; i < frames; ++i) {
    float g = gain;
    if (i < fade) g *= static_cast<float>(i) / fade;
    if (frames - i < fadeOut) g *= static_cast<float>(frames - i) / fadeOut;
    out.left[i] *= g;
    out.right[i] *= g;
  }
  return out;
}

}  // namespace demo
