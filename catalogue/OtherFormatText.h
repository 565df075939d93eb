// The title, artist, genre and length of a FLAC, Ogg or MP4 song as the catalogue keeps them,
// from the text of its own tags: shared by the probes of the three heads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <taglib/tstringlist.h>

#include "catalogue/OtherFormatHeads.h"
#include "catalogue/Probe.h"

namespace reduduz::heads {

// Whole seconds of `samples` at `rate`; 0 when the rate is 0, saturating at the largest int.
int WholeSeconds(std::uint64_t samples, std::uint64_t rate) noexcept;

// The first of a tag field's values as UTF-8; empty without one.
std::string FirstValue(const TagLib::StringList& values);

// Title, artist and genre as the catalogue keeps them; Untagged without title and artist.
void TakeText(ProbeResult& result, const std::string& title, const std::string& artist, const std::string& genre);

// Title, artist and genre from the Vorbis comment that `comment` reads next (as FLAC and Ogg
// keep it, behind the Ogg packet's magic). Only the fields the catalogue reads are read: a
// cover picture (METADATA_BLOCK_PICTURE), of any size, is stepped over. A comment cut short
// gives the fields before the cut.
void TakeVorbisComment(ProbeResult& result, PieceReader& comment);

}  // namespace reduduz::heads
