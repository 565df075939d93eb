// Music files for the repair tests, written whole from bytes in a temporary directory: an
// optional ID3v2 tag or junk in front, a frame header with audio-like bytes behind it, and an
// ID3v1 tag at the end.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace reduduz::testing {

using Bytes = std::vector<std::uint8_t>;

/// Bytes that vary along the file, so a cut at the wrong place shows; `noFF` leaves out 0xFF.
inline Bytes Pattern(std::size_t n, unsigned seed, bool noFF = false)
{
    Bytes bytes(n);
    std::uint32_t state = seed * 2654435761U + 1;
    for (auto& b : bytes) {
        state = state * 1103515245U + 12345U;
        b = static_cast<std::uint8_t>(state >> 16);
        if (noFF && b == 0xFF) {
            b = 0x7F;
        }
    }
    return bytes;
}

/// The frame header the audio is made of: MPEG-1 layer III, 128 kbit/s, 44.1 kHz, unpadded.
inline constexpr std::array<std::uint8_t, 4> kFrameHeader{0xFF, 0xFB, 0x90, 0x44};
/// The length that header gives its frames.
inline constexpr std::size_t kFrameBytes = 417;

/// `audio` bytes of frames in a row, each that header and audio-like bytes, the last one cut
/// where the bytes end.
inline Bytes Audio(std::size_t audio, unsigned seed = 7)
{
    Bytes bytes = Pattern(audio, seed);
    for (std::size_t at = 0; at < audio; at += kFrameBytes) {
        std::copy_n(kFrameHeader.begin(), std::min(kFrameHeader.size(), audio - at), bytes.begin() + at);
    }
    return bytes;
}

inline Bytes Id3v1(std::uint8_t genre = 17)
{
    Bytes tag(128, 0);
    std::copy_n("TAGSome title", 13, tag.begin());
    std::copy_n("Some artist", 11, tag.begin() + 33);
    tag[127] = genre;
    return tag;
}

/// An ID3v2 header with these four size bytes, followed by `body` bytes of tag.
inline Bytes Id3v2(std::array<std::uint8_t, 4> size, std::size_t body)
{
    Bytes bytes{'I', 'D', '3', 3, 0, 0, size[0], size[1], size[2], size[3]};
    const Bytes rest = Pattern(body, 3);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

/// `n` as ID3v2.4 writes sizes: four bytes of seven bits each, most significant first.
inline Bytes Synchsafe(std::uint32_t n)
{
    return {static_cast<std::uint8_t>((n >> 21) & 0x7F), static_cast<std::uint8_t>((n >> 14) & 0x7F),
            static_cast<std::uint8_t>((n >> 7) & 0x7F), static_cast<std::uint8_t>(n & 0x7F)};
}

/// One ID3v2.4 frame: its four-letter id, synchsafe size, no flags, then `content`.
inline Bytes Id3v24Frame(const char (&id)[5], const Bytes& content)
{
    return Join({Bytes(id, id + 4), Synchsafe(static_cast<std::uint32_t>(content.size())), Bytes{0, 0}, content});
}

/// A whole ID3v2.4 tag with a footer, as a tagger that writes footers leaves it: title and
/// artist frames and a private frame of `privateBytes` (enough for a size above 127, so the
/// synchsafe bytes matter), no padding, and the 10-byte footer "3DI" that repeats the header.
inline Bytes Id3v24WithFooter(std::size_t privateBytes = 1'500)
{
    const auto utf8 = [](const char* text) {
        Bytes bytes{3};  // text encoding: UTF-8
        bytes.insert(bytes.end(), text, text + std::char_traits<char>::length(text));
        return bytes;
    };
    const Bytes owner{'r', 'e', 'd', 'u', 'd', 'u', 'z', 0};
    const Bytes frames = Join({Id3v24Frame("TIT2", utf8("Footer title")), Id3v24Frame("TPE1", utf8("Footer artist")),
                               Id3v24Frame("PRIV", Join({owner, Pattern(privateBytes, 17)}))});
    const Bytes size = Synchsafe(static_cast<std::uint32_t>(frames.size()));
    constexpr std::uint8_t kFooterPresent = 0x10;
    return Join({Bytes{'I', 'D', '3', 4, 0, kFooterPresent}, size, frames, Bytes{'3', 'D', 'I', 4, 0, kFooterPresent},
                 size});
}

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

inline Bytes ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The names in a directory, so that a test sees any file left behind.
inline std::set<std::string> NamesIn(const std::filesystem::path& directory)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

/// A fresh directory under the system's temporary directory, removed with everything in it.
class RepairDir {
public:
    RepairDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "reduduz-repair-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary directory");
        }
        path_ = pattern;
    }
    ~RepairDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    RepairDir(const RepairDir&) = delete;
    RepairDir& operator=(const RepairDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
    /// Writes the file and returns its path.
    std::string Write(const std::string& name, const Bytes& bytes) const
    {
        WriteBytes(path_ / name, bytes);
        return (path_ / name).string();
    }

private:
    std::filesystem::path path_;
};

}  // namespace reduduz::testing
