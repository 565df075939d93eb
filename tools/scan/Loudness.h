// reduduz-scan --loudness: each song's loudness, peak and even-loudness gain.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace reduduz {

/// Lists the songs of `directory` and its subdirectories (found as the jukebox's scan finds
/// them) with their loudness, from the jukebox's loudness cache where it holds them and
/// measured otherwise; the cache is written back with what was measured. Returns the exit
/// status: 0, 1 when the output cannot be written. Paths are written by `appendField`, as in
/// the tool's other listings.
int PrintLoudness(const std::string& directory,
                  const std::function<void(std::string& out, std::string_view field)>& appendField);

/// The lines of --help about it.
extern const char* const LoudnessUsage;

}  // namespace reduduz
