// Encodes a rendered piece as MPEG-1 layer III (128 kbit/s, 44.1 kHz, joint stereo) with LAME and
// writes it with an ID3v1 tag at its end and nothing before its first frame.
#pragma once

#include "Id3v1.h"
#include "Synth.h"

#include <filesystem>
#include <stdexcept>

namespace demo {

struct EncodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws EncodeError when LAME fails or the file cannot be written.
void WriteMp3(const std::filesystem::path& file, const StereoBuffer& sound, const TagFields& tag);

}  // namespace demo
