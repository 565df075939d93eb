// The probe: what one file is to the jukebox, decided from its last 128 bytes (the ID3v1 tag)
// and its first bytes (an ID3v2 marker or the first MPEG audio frame header, and the encoder
// header that a VBR file's first frame carries).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace reduduz {

inline constexpr std::size_t TagSize = 128;   ///< the ID3v1 tag at the end of the file
inline constexpr std::size_t HeadSize = 10;   ///< the start of the file that the decision needs
/// Bytes read at the start of the file: the first frame's header and room for an encoder header
/// (Xing/Info or VBRI) with its frame count, which ends by byte 54 of the frame.
inline constexpr std::size_t HeadReadSize = 64;
inline constexpr std::uint64_t MinimumProbedLength = 131;  ///< shorter files are damaged

enum class ProbeOutcome : std::uint8_t {
    Accepted,   ///< a song for the catalogue
    Damaged,    ///< too short, unreadable, or bit-rate index 15
    Untagged,   ///< no "TAG" 128 bytes before the end
    Id3v2,      ///< tagged, but begins with "ID3"
    ExtraData,  ///< tagged, but something other than a frame header comes first
    NotAFile,   ///< not an ordinary file after all (replaced while the directory was read)
};

/// What the probe accepts beyond songs that carry an ID3v1 tag and begin with an audio frame.
struct ProbeOptions {
    /// The `Read-ID3v2` setting: also songs that begin with an ID3v2 tag followed by an audio
    /// frame, whose text comes from the ID3v1 tag when there is one, else from the ID3v2 tag
    /// (which must then hold a title or an artist).
    bool readId3v2 = false;
    /// The `Other-Formats` setting: also FLAC, Ogg (Vorbis, Opus) and MP4 (AAC, ALAC) files,
    /// known by their content, with the text of their own tags (see ProbeOtherFormat).
    bool otherFormats = false;
};

/// What the probe found. Title, artist, genre and length are set only for Accepted.
struct ProbeResult {
    ProbeOutcome outcome = ProbeOutcome::Damaged;
    std::string title;       ///< UTF-8, cleaned (see CleanTagText)
    std::string artist;      ///< UTF-8, cleaned
    std::uint8_t genreCode = 0;
    int lengthSeconds = 0;   ///< from the encoder header (EncoderHeaderSeconds), else estimated
                             ///< from the bit rate; 0 when neither is known
};

/// A tag's title or artist field as the catalogue keeps it: cut before its first zero byte,
/// every "&" replaced by "+", spaces removed at both ends, decoded to UTF-8.
[[nodiscard]] std::string CleanTagText(std::span<const std::uint8_t> field);

/// Whole seconds of a file of `length` bytes at `kbitPerSecond`: floor(8 L / (1000 rate)),
/// 0 when the rate is 0; saturates at the largest int.
[[nodiscard]] int LengthSeconds(std::uint64_t length, int kbitPerSecond) noexcept;

/// The decision from bytes already read: `tag` is the file's last 128 bytes, `head` its first
/// bytes, at least HeadSize of them (fewer give Damaged); up to HeadReadSize of them are looked
/// at for an encoder header. `length` is the whole file length (at least MinimumProbedLength).
/// This is also the frame test of the file repair, which passes a head of HeadSize bytes.
[[nodiscard]] ProbeResult ProbeBytes(std::uint64_t length, std::span<const std::uint8_t, TagSize> tag,
                                     std::span<const std::uint8_t> head);

/// Probes the file `name` of the open directory `directoryFd`: one open (never blocking), one
/// fstat, at most two positioned reads (the ID3v1 tag and the head), one close. With
/// `options.readId3v2`, a file that begins with an ID3v2 tag takes one more read (the tag and
/// the frame behind it), two when its tag is larger than Id3v2ReadCap. Whatever fails gives
/// Damaged. With `options.otherFormats` the head is read first, and a file of another format
/// is probed by ProbeOtherFormat instead. Each of its calls is a StorageCall (StorageWatch.h):
/// within a scan, a probe that has computed past its limit is refused them and gives Damaged.
/// May be called from several threads at once.
[[nodiscard]] ProbeResult ProbeFileAt(int directoryFd, const char* name, const ProbeOptions& options);

/// Probes one file as ProbeFileAt does, which the scan calls when none is given. Tests stand in
/// a probe that computes for long or waits on the storage with it; it may be called from several
/// threads at once.
using ProbeFileCall = std::function<ProbeResult(int directoryFd, const char* name, const ProbeOptions& options)>;

}  // namespace reduduz
