// The three ways the data files are read: number items, text items and whole lines. A line
// ends with CR LF, a lone LF or a lone CR.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace reduduz {

/// A whole decimal number (optional sign) clamped to signed 16 bits; anything else gives 0.
[[nodiscard]] std::int16_t ParseClampedInt16(std::string_view digits) noexcept;

class ItemReader {
public:
    explicit ItemReader(std::string_view text) noexcept : text_(text) {}

    /// Skips leading spaces, reads up to the next space, comma or line end, then skips the rest
    /// of the item through the next comma or line end. Text that is not a whole number gives 0;
    /// numbers beyond signed 16 bits are clamped. nullopt when the text has ended.
    std::optional<std::int16_t> NumberItem();

    /// Skips leading spaces; a quoted item runs to the next double quote (the quotes are not part
    /// of the value, the rest of the item through its comma or line end is skipped), any other
    /// item to the next comma or line end, which is consumed. nullopt when the text has ended.
    std::optional<std::string> TextItem();

    /// Every character up to the line end, which is consumed. nullopt when the text has ended.
    std::optional<std::string> WholeLine();

    /// Where the next read starts: the byte offset into the text.
    [[nodiscard]] std::size_t Position() const noexcept { return pos_; }

private:
    [[nodiscard]] bool AtEnd() const noexcept { return pos_ >= text_.size(); }
    [[nodiscard]] bool AtLineEnd() const noexcept { return text_[pos_] == '\r' || text_[pos_] == '\n'; }
    void SkipSpaces() noexcept;
    void ConsumeLineEnd() noexcept;
    /// Skips through the next comma or line end.
    void SkipRestOfItem() noexcept;

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace reduduz
