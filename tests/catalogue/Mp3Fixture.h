// Music files assembled from bytes in a temporary directory: an MPEG audio frame header at the
// start, an ID3v1 tag at the end, and whatever the test needs in between (sparse, so a file of
// megabytes costs nothing).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace reduduz::testing {

using Bytes = std::vector<std::uint8_t>;

/// Second header byte: sync, MPEG-1, layer III, no CRC.
inline constexpr std::uint8_t kMpeg1Layer3 = 0xFB;
/// Third header byte with the bit-rate index in its upper four bits (44.1 kHz, no padding).
constexpr std::uint8_t BitrateByte(int index) { return static_cast<std::uint8_t>(index << 4); }

/// The first ten bytes of a file that starts with a frame header.
inline Bytes FrameHead(std::uint8_t b1 = kMpeg1Layer3, std::uint8_t b2 = BitrateByte(9))
{
    Bytes head{0xFF, b1, b2, 0x44, 0, 0, 0, 0, 0, 0};
    return head;
}

inline Bytes TextBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

/// The first 64 bytes of a file whose first frame (header bytes 0xFF, b1, b2, b3) carries an
/// encoder header `id` ("Xing", "Info" or "VBRI") at `offset`: Xing/Info with `flags`, then the
/// frame count and the byte count (0 for none), VBRI with the byte count at 10 and the frame
/// count at 14.
inline Bytes EncoderHead(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::size_t offset,
                         std::string_view id, std::uint32_t frames, std::uint32_t flags = 0x0F,
                         std::uint32_t bytes = 0)
{
    Bytes head(64, 0);
    head[0] = 0xFF;
    head[1] = b1;
    head[2] = b2;
    head[3] = b3;
    const auto put32 = [&head](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            head[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    };
    std::copy(id.begin(), id.end(), head.begin() + static_cast<std::ptrdiff_t>(offset));
    if (id == "VBRI") {
        put32(offset + 10, bytes);
        put32(offset + 14, frames);
    } else {
        put32(offset + 4, flags);
        put32(offset + 8, frames);
        put32(offset + 12, bytes);
    }
    return head;
}

/// A 128-byte ID3v1 tag; title and artist are raw bytes, cut or zero-padded to 30.
inline Bytes Id3v1Tag(const Bytes& title, const Bytes& artist, std::uint8_t genre = 17)
{
    Bytes tag(128, 0);
    std::copy_n("TAG", 3, tag.begin());
    std::copy_n(title.begin(), std::min<std::size_t>(title.size(), 30), tag.begin() + 3);
    std::copy_n(artist.begin(), std::min<std::size_t>(artist.size(), 30), tag.begin() + 33);
    tag[127] = genre;
    return tag;
}
inline Bytes Id3v1Tag(std::string_view title = "Title", std::string_view artist = "Artist",
                      std::uint8_t genre = 17)
{
    return Id3v1Tag(TextBytes(title), TextBytes(artist), genre);
}

/// Writes a file of `length` bytes: `head` at offset 0, `tail` ending at the last byte, zeros
/// (a hole) between.
inline void WriteFile(const std::filesystem::path& path, std::uint64_t length, const Bytes& head,
                      const Bytes& tail = {})
{
    std::filesystem::create_directories(path.parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path.string());
    bool ok = ::ftruncate(fd, static_cast<off_t>(length)) == 0;
    if (!head.empty())
        ok = ok && ::pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size());
    if (!tail.empty())
        ok = ok && ::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(length - tail.size())) ==
                       static_cast<ssize_t>(tail.size());
    ::close(fd);
    if (!ok)
        throw std::runtime_error("cannot write " + path.string());
}

/// A playable song: frame header first, tag last.
inline void WriteSong(const std::filesystem::path& path, std::string_view title = "Title",
                      std::string_view artist = "Artist", std::uint64_t length = 4000)
{
    WriteFile(path, length, FrameHead(), Id3v1Tag(title, artist));
}

/// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "reduduz-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary directory");
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
    [[nodiscard]] std::string str() const { return path_.string(); }
    [[nodiscard]] std::string operator/(std::string_view relative) const
    {
        return (path_ / relative).string();
    }

private:
    std::filesystem::path path_;
};

}  // namespace reduduz::testing
