// One line of reduduz-scan --loudness: a song's loudness, peak and even-loudness gain, or
// that it cannot be measured. Kept apart from the walk over the songs so that the tests can
// hand it a measurement that fails in any way a decoder can.
#pragma once

#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "loudness/GainRule.h"
#include "loudness/Meter.h"

namespace reduduz {

/// Writes a path into a line as the tool's listings do.
using AppendField = std::function<void(std::string& out, std::string_view field)>;

/// A value in decibels as the listing writes it: -inf for silence.
inline std::string LoudnessDecibels(double value, const char* format)
{
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

/// The line (with its newline) for the song at `path`, measured by `measure`, which gives
/// nothing for a song it cannot decode. A song whose measuring throws is unmeasurable too,
/// whatever it throws (memory running out for one huge file, a limit of a library): one
/// song failing never ends the tool.
inline std::string LoudnessLine(const std::function<std::optional<loudness::Measurement>()>& measure,
                                std::string_view path, const AppendField& appendField)
{
    std::optional<loudness::Measurement> song;
    try {
        song = measure();
    } catch (const std::exception&) {
        song.reset();
    }
    std::string line;
    if (song) {
        line = "loudness\t" + LoudnessDecibels(song->loudnessLufs, "%.2f") + '\t' +
               LoudnessDecibels(20.0 * std::log10(song->samplePeak), "%.2f") + '\t' +
               LoudnessDecibels(loudness::EvenLoudnessGain(*song) / 100.0, "%.2f") + '\t';
    } else {
        line = "unmeasurable\t";
    }
    appendField(line, path);
    line += '\n';
    return line;
}

}  // namespace reduduz
