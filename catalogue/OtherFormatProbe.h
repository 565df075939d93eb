// The probe of a FLAC, Ogg (Vorbis, Opus, FLAC) or MP4 (AAC, ALAC, AC-3, E-AC-3, FLAC, Opus)
// file, for the `Other-Formats` setting: its exact length from the container (FLAC's total
// samples, Ogg's last granule less the Opus pre-skip, an MP4 edit list), and title, artist and
// genre from its own tags (Vorbis comments, MP4 atoms) read by TagLib from bytes read here,
// cleaned like ID3v2 text. A song is listed only when its first audio is there to play: a
// FLAC frame right behind the metadata, an Ogg stream's first audio packet on pages whose
// checksums hold, an MP4 sound track whose sample table counts samples.
//
// Only the bytes that hold these are read, with positioned reads: never the audio, and a cover
// picture is stepped over. Every size and offset found in the file is read through a
// bounds-checked ByteCursor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "catalogue/Probe.h"
#include "catalogue/SongFormat.h"

namespace reduduz {

/// The bytes of a file's head that the probe reads first with the setting on: they tell the
/// format and often hold its headers and tags.
inline constexpr std::size_t OtherFormatHeadSize = 4096;

/// Probes the open file `fd` of `length` bytes, whose `format` stream begins at byte `start`
/// (behind an ID3v2 tag, for FLAC); `head` holds the file's first bytes (up to
/// OtherFormatHeadSize), already read. Accepted with title or artist, Untagged with neither,
/// Damaged when the stream's headers cannot be read. May be called from several threads at once.
[[nodiscard]] ProbeResult ProbeOtherFormat(int fd, std::uint64_t length, SongFormat format, std::uint64_t start,
                                           std::span<const std::uint8_t> head);

}  // namespace reduduz
