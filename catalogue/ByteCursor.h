// A bounds-checked reader of bytes that come from outside (a song file's headers): a span and a
// position in it. Every length and offset a parser meets is compared with `remaining()` before
// it is used, so no sum of sizes read from a file can wrap or point past the bytes.
//
// A read that finds fewer bytes than it needs fails: it returns 0 (or an empty span, or an empty
// cursor), leaves the position where it was, and marks the cursor failed for good, so a parser
// may read a run of fields and check `failed()` once after them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace reduduz {

class ByteCursor {
public:
    ByteCursor() noexcept = default;
    explicit ByteCursor(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}

    /// An empty cursor that has failed already: what a read that could not be made gives.
    [[nodiscard]] static ByteCursor Failed() noexcept
    {
        ByteCursor none;
        none.failed_ = true;
        return none;
    }

    [[nodiscard]] std::size_t remaining() const noexcept { return bytes_.size() - at_; }
    [[nodiscard]] std::size_t position() const noexcept { return at_; }
    [[nodiscard]] std::size_t size() const noexcept { return bytes_.size(); }
    /// True once a read has asked for more bytes than remained.
    [[nodiscard]] bool failed() const noexcept { return failed_; }
    /// True when `n` more bytes can be read.
    [[nodiscard]] bool Has(std::uint64_t n) const noexcept { return n <= remaining(); }

    /// The bytes from the position to the end, without moving.
    [[nodiscard]] std::span<const std::uint8_t> rest() const noexcept { return bytes_.subspan(at_); }

    /// True when the next bytes are `text` (no move, never a failure).
    [[nodiscard]] bool StartsWith(std::string_view text) const noexcept
    {
        return Has(text.size()) && std::memcmp(bytes_.data() + at_, text.data(), text.size()) == 0;
    }

    /// Moves on by `n` bytes; false (and failed) when fewer remain.
    bool Skip(std::uint64_t n) noexcept { return !Take(n).empty() || n == 0; }

    /// The next `n` bytes, moving past them; empty (and failed) when fewer remain.
    [[nodiscard]] std::span<const std::uint8_t> Take(std::uint64_t n) noexcept
    {
        if (!Has(n)) {
            failed_ = true;
            return {};
        }
        const std::span<const std::uint8_t> taken = bytes_.subspan(at_, static_cast<std::size_t>(n));
        at_ += static_cast<std::size_t>(n);
        return taken;
    }

    /// A cursor over the next `n` bytes, moving past them; an empty cursor, marked failed (and
    /// this one failed), when fewer remain.
    [[nodiscard]] ByteCursor Sub(std::uint64_t n) noexcept
    {
        if (!Has(n)) {
            failed_ = true;
            return Failed();
        }
        return ByteCursor(Take(n));
    }

    [[nodiscard]] std::uint8_t U8() noexcept { return static_cast<std::uint8_t>(BigEndian(1)); }
    [[nodiscard]] std::uint16_t U16BE() noexcept { return static_cast<std::uint16_t>(BigEndian(2)); }
    [[nodiscard]] std::uint32_t U24BE() noexcept { return static_cast<std::uint32_t>(BigEndian(3)); }
    [[nodiscard]] std::uint32_t U32BE() noexcept { return static_cast<std::uint32_t>(BigEndian(4)); }
    [[nodiscard]] std::uint64_t U64BE() noexcept { return BigEndian(8); }
    [[nodiscard]] std::uint16_t U16LE() noexcept { return static_cast<std::uint16_t>(LittleEndian(2)); }
    [[nodiscard]] std::uint32_t U32LE() noexcept { return static_cast<std::uint32_t>(LittleEndian(4)); }
    [[nodiscard]] std::uint64_t U64LE() noexcept { return LittleEndian(8); }

private:
    std::uint64_t BigEndian(std::size_t n) noexcept
    {
        std::uint64_t value = 0;
        for (const std::uint8_t byte : Take(n))
            value = (value << 8) | byte;
        return value;
    }
    std::uint64_t LittleEndian(std::size_t n) noexcept
    {
        const std::span<const std::uint8_t> bytes = Take(n);
        std::uint64_t value = 0;
        for (std::size_t i = bytes.size(); i-- > 0;)
            value = (value << 8) | bytes[i];
        return value;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

}  // namespace reduduz
