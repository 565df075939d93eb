// What the fuzz targets share: a check that turns a wrong result into a finding, the input as a
// file (in memory, or named in a directory of the target's own), and a bounds-checked cursor
// for targets that split their input into several parts.
//
// A target runs one input at a time on one thread; nothing here is shared between threads.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "base/SealedText.h"

namespace reduduz::fuzz {

/// A wrong result: says what was expected and aborts, which libFuzzer reports as a crash and
/// keeps the input for.
[[noreturn]] inline void Finding(std::string_view what)
{
    std::fprintf(stderr, "\nFINDING: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

inline void Check(bool holds, std::string_view what)
{
    if (!holds) {
        Finding(what);
    }
}

/// Stops the target when the machine refuses something a run needs (not a finding of the
/// code under test, but nothing can be checked without it).
[[noreturn]] inline void SetupFailed(const char* what)
{
    std::perror(what);
    std::exit(2);
}

/// The input's bytes as a whole file in memory, refilled for each input.
class MemoryFile {
public:
    MemoryFile()
        : fd_(::memfd_create("fuzz-input", MFD_CLOEXEC))
    {
        if (fd_ < 0) {
            SetupFailed("memfd_create");
        }
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    /// Makes the file hold exactly `bytes`.
    void Fill(std::span<const std::uint8_t> bytes)
    {
        if (::ftruncate(fd_, 0) != 0) {
            SetupFailed("ftruncate");
        }
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t wrote = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (wrote <= 0) {
                SetupFailed("pwrite");
            }
            done += static_cast<std::size_t>(wrote);
        }
    }

    /// Grows the file with zeros that take no room, to `size` bytes in all.
    void GrowTo(std::uint64_t size)
    {
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
            SetupFailed("ftruncate");
        }
    }

    [[nodiscard]] int Fd() const noexcept { return fd_; }
    /// A path that opens this file anew.
    [[nodiscard]] std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

/// A directory of the target's own for the input as a named file, removed at the end.
class ScratchDirectory {
public:
    ScratchDirectory()
    {
        // In memory where the machine has it: the target writes a file for every input.
        const std::filesystem::path base =
            ::access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
        std::string pattern = (base / "reduduz-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            SetupFailed("mkdtemp");
        }
        path_ = pattern;
        fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) {
            SetupFailed("open of the scratch directory");
        }
    }
    ~ScratchDirectory()
    {
        ::close(fd_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    /// Writes `bytes` as the file `name` of the directory, replacing what it held.
    void Write(const char* name, std::span<const std::uint8_t> bytes) const
    {
        const int file = ::openat(fd_, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (file < 0) {
            SetupFailed("open of the input file");
        }
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t wrote = ::write(file, bytes.data() + done, bytes.size() - done);
            if (wrote <= 0) {
                SetupFailed("write of the input file");
            }
            done += static_cast<std::size_t>(wrote);
        }
        ::close(file);
    }

    /// Makes the file `name` `size` bytes long: cut, or grown with zeros that take no room.
    void Resize(const char* name, std::uint64_t size) const
    {
        const int file = ::openat(fd_, name, O_WRONLY | O_CLOEXEC);
        if (file < 0 || ::ftruncate(file, static_cast<off_t>(size)) != 0) {
            SetupFailed("resize of the input file");
        }
        ::close(file);
    }

    [[nodiscard]] int Fd() const noexcept { return fd_; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

/// Reads parts of the input front to back; past its end every read gives nothing.
class InputCursor {
public:
    explicit InputCursor(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}

    [[nodiscard]] std::size_t remaining() const noexcept { return bytes_.size() - position_; }

    /// One byte, 0 when none is left.
    std::uint8_t Byte() noexcept { return remaining() > 0 ? bytes_[position_++] : 0; }

    /// Up to `count` bytes.
    std::span<const std::uint8_t> Take(std::size_t count) noexcept
    {
        const std::size_t n = count < remaining() ? count : remaining();
        const auto part = bytes_.subspan(position_, n);
        position_ += n;
        return part;
    }

    /// Everything not yet read.
    std::span<const std::uint8_t> Rest() noexcept { return Take(remaining()); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

inline std::string_view AsText(std::span<const std::uint8_t> bytes) noexcept
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

/// `input` as the lines of a sealed file of ours: behind the version line of `written` (a file
/// our writer wrote), with the end line that seals it. Any change of bytes breaks a seal, so
/// this is how fuzzed lines get past it to the reader.
inline std::string SealedAnew(const std::string& written, std::string_view input)
{
    std::string body = written.substr(0, written.find('\n') + 1) + std::string(input);
    if (body.back() != '\n') {
        body += '\n';
    }
    return SealText(std::move(body));
}

}  // namespace reduduz::fuzz
