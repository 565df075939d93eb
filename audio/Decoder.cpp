// Which decoder a song's content calls for.
#include "audio/Decoder.h"

#include "audio/Mp3Decoder.h"
#include "audio/SongFile.h"

namespace reduduz::audio {

Decoder::~Decoder() = default;

std::unique_ptr<Decoder> OpenDecoder(SongFile& song)
{
    song.readHead();
    return std::make_unique<Mp3Decoder>(std::move(song));
}

std::unique_ptr<Decoder> OpenDecoder(const std::string& path, FileSource& files)
{
    SongFile song = SongFile::open(path, files);
    return OpenDecoder(song);
}

}  // namespace reduduz::audio
