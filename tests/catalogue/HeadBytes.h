// FLAC and MP4 heads assembled from bytes for the probe's tests: just the boxes and blocks the
// probe reads, with a few bytes of "audio" behind them, so that one field at a time can be
// made wrong.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace reduduz::testing {

using HeadBytes = std::vector<std::uint8_t>;

inline void Append(HeadBytes& out, const HeadBytes& more) { out.insert(out.end(), more.begin(), more.end()); }
inline void Append(HeadBytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }
inline void AppendBigEndian(HeadBytes& out, std::uint64_t value, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}
inline void AppendLittleEndian(HeadBytes& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// MP4: a box of `type` around `body`; a full box puts its version and flags first.
inline HeadBytes Mp4Box(std::string_view type, const HeadBytes& body)
{
    HeadBytes box;
    AppendBigEndian(box, body.size() + 8, 4);
    Append(box, type);
    Append(box, body);
    return box;
}
inline HeadBytes Mp4FullBox(std::string_view type, std::uint8_t version, const HeadBytes& body)
{
    HeadBytes withVersion = {version, 0, 0, 0};
    Append(withVersion, body);
    return Mp4Box(type, withVersion);
}

// An mdhd box of `version` stating `seconds` at 44.1 kHz.
inline HeadBytes Mp4MediaHeader(std::uint8_t version, int seconds)
{
    HeadBytes body;
    const int times = version == 1 ? 8 : 4;
    AppendBigEndian(body, 0, times);  // created
    AppendBigEndian(body, 0, times);  // modified
    AppendBigEndian(body, 44100, 4);
    AppendBigEndian(body, 44100ULL * static_cast<unsigned>(seconds), times);
    AppendBigEndian(body, 0, 4);      // language, quality
    return Mp4FullBox("mdhd", version, body);
}

struct Mp4Parts {
    HeadBytes mediaHeader = Mp4MediaHeader(0, 3);
    std::string_view codec = "mp4a";
    std::uint32_t samples = 1;  ///< the sample table's count
    std::string_view title = "Song";
};

// ftyp, mdat, then moov, whose last box is the track's mdhd (so a read past it leaves moov).
inline HeadBytes Mp4Song(const Mp4Parts& parts = {})
{
    HeadBytes ftyp;
    Append(ftyp, "M4A ");
    AppendBigEndian(ftyp, 0, 4);
    Append(ftyp, "M4A isom");
    HeadBytes file = Mp4Box("ftyp", ftyp);
    const std::uint64_t dataAt = file.size() + 8;
    Append(file, Mp4Box("mdat", HeadBytes(200, 0x21)));

    HeadBytes movie(8, 0);
    AppendBigEndian(movie, 1000, 4);
    AppendBigEndian(movie, 3000, 4);
    movie.resize(movie.size() + 80, 0);
    HeadBytes handler(4, 0);
    Append(handler, "soun");
    handler.resize(handler.size() + 13, 0);
    HeadBytes entries;
    AppendBigEndian(entries, 1, 4);
    Append(entries, Mp4Box(parts.codec, HeadBytes(28, 0)));
    HeadBytes sizes;
    AppendBigEndian(sizes, 0, 4);
    AppendBigEndian(sizes, parts.samples, 4);
    for (std::uint32_t i = 0; i < parts.samples; ++i)
        AppendBigEndian(sizes, 200, 4);
    HeadBytes offsets;
    AppendBigEndian(offsets, 1, 4);
    AppendBigEndian(offsets, dataAt, 4);
    HeadBytes table = Mp4FullBox("stsd", 0, entries);
    Append(table, Mp4FullBox("stsz", 0, sizes));
    Append(table, Mp4FullBox("stco", 0, offsets));
    HeadBytes media = Mp4FullBox("hdlr", 0, handler);
    Append(media, Mp4Box("minf", Mp4Box("stbl", table)));
    Append(media, parts.mediaHeader);

    HeadBytes data = {0, 0, 0, 1, 0, 0, 0, 0};  // UTF-8 text, no locale
    Append(data, parts.title);
    HeadBytes tags = Mp4FullBox("meta", 0, Mp4Box("ilst", Mp4Box("\251nam", Mp4Box("data", data))));
    HeadBytes moov = Mp4FullBox("mvhd", 0, movie);
    Append(moov, Mp4Box("udta", tags));
    Append(moov, Mp4Box("trak", Mp4Box("mdia", media)));
    Append(file, Mp4Box("moov", moov));
    return file;
}

// FLAC: a metadata block; the stream information of `seconds` at 44.1 kHz stereo; a Vorbis
// comment of one field; a frame's sync code and some bytes after it.
inline HeadBytes FlacBlock(int type, bool last, const HeadBytes& body)
{
    HeadBytes block = {static_cast<std::uint8_t>(type | (last ? 0x80 : 0))};
    AppendBigEndian(block, body.size(), 3);
    Append(block, body);
    return block;
}
inline HeadBytes FlacStreamInfo(int seconds)
{
    HeadBytes body;
    AppendBigEndian(body, 4096, 2);
    AppendBigEndian(body, 4096, 2);
    AppendBigEndian(body, 0, 6);  // frame sizes unknown
    AppendBigEndian(body, (44100ULL << 44) | (1ULL << 41) | (15ULL << 36) | (44100ULL * static_cast<unsigned>(seconds)), 8);
    body.resize(body.size() + 16, 0);  // MD5
    return body;
}
inline HeadBytes VorbisComment(std::string_view field)
{
    HeadBytes body;
    AppendLittleEndian(body, 1, 4);
    Append(body, "x");
    AppendLittleEndian(body, 1, 4);
    AppendLittleEndian(body, field.size(), 4);
    Append(body, field);
    return body;
}
inline HeadBytes FlacFrames()
{
    HeadBytes frames = {0xFF, 0xF8};
    frames.resize(200, 0x5A);
    return frames;
}

}  // namespace reduduz::testing
