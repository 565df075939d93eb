/*
 * Reads the comma-separated items and lines of the data files with a cursor over a string_view it
 * does not own, so the text must outlive the reader. Every read advances the cursor past its item
 * and past the separator that ends it. Callers can compare Position before and after a read to
 * know which bytes the read consumed.
 */
#include "settings/ItemReader.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace reduduz {

// from_chars rejects a leading '+', so it is stripped unless a '-' follows; "+-5" therefore stays
// invalid and gives 0. Example: "+40000" becomes "40000", which clamps to 32767.
std::int16_t ParseClampedInt16(std::string_view digits) noexcept
{
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') {
        digits.remove_prefix(1);
    }
    constexpr auto kMin = std::numeric_limits<std::int16_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int16_t>::max();
    long long n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (error == std::errc::result_out_of_range) {
        // Only a number that parsed but overflowed gets here, so digits is not empty;
        // "-99999999999999999999" gives -32768.
        return digits.front() == '-' ? kMin : kMax;
    }
    // Trailing text such as "12a", or an empty item, gives 0.
    if (error != std::errc{} || end != digits.data() + digits.size()) {
        return 0;
    }
    return static_cast<std::int16_t>(std::clamp<long long>(n, kMin, kMax));
}

void ItemReader::SkipSpaces() noexcept
{
    while (!AtEnd() && text_[pos_] == ' ') {
        ++pos_;
    }
}

// CR LF counts as one line end, and so does a lone CR or a lone LF.
void ItemReader::ConsumeLineEnd() noexcept
{
    if (!AtEnd() && text_[pos_] == '\r') {
        ++pos_;
        if (!AtEnd() && text_[pos_] == '\n') {
            ++pos_;
        }
    } else if (!AtEnd() && text_[pos_] == '\n') {
        ++pos_;
    }
}

void ItemReader::SkipRestOfItem() noexcept
{
    // A comma is consumed here; a line end is consumed by ConsumeLineEnd, so it closes both the
    // item and the line.
    while (!AtEnd() && text_[pos_] != ',' && !AtLineEnd()) {
        ++pos_;
    }
    if (!AtEnd() && text_[pos_] == ',') {
        ++pos_;
    } else {
        ConsumeLineEnd();
    }
}

std::optional<std::int16_t> ItemReader::NumberItem()
{
    SkipSpaces();
    if (AtEnd()) {
        return std::nullopt;
    }
    const std::size_t start = pos_;
    // A number also stops at a space, and SkipRestOfItem then drops the remainder: "12 34," reads
    // as 12.
    while (!AtEnd() && text_[pos_] != ' ' && text_[pos_] != ',' && !AtLineEnd()) {
        ++pos_;
    }
    std::string_view digits = text_.substr(start, pos_ - start);
    SkipRestOfItem();

    return ParseClampedInt16(digits);
}

std::optional<std::string> ItemReader::TextItem()
{
    SkipSpaces();
    if (AtEnd()) {
        return std::nullopt;
    }
    if (text_[pos_] == '"') {
        const std::size_t start = pos_ + 1;
        // An unclosed quote makes find return npos, which the min turns into the text's size, so
        // the value runs to the end of the text.
        const std::size_t close = std::min(text_.find('"', start), text_.size());
        std::string value(text_.substr(start, close - start));
        // Text after the closing quote is dropped: "\"a,b\" x," gives a,b.
        pos_ = std::min(close + 1, text_.size());
        SkipRestOfItem();
        return value;
    }
    const std::size_t start = pos_;
    // Unquoted text keeps its inner and trailing spaces.
    while (!AtEnd() && text_[pos_] != ',' && !AtLineEnd()) {
        ++pos_;
    }
    std::string value(text_.substr(start, pos_ - start));
    SkipRestOfItem();
    return value;
}

std::optional<std::string> ItemReader::WholeLine()
{
    // No spaces are skipped here, so a whole line keeps its indentation.
    if (AtEnd()) {
        return std::nullopt;
    }
    const std::size_t start = pos_;
    while (!AtEnd() && !AtLineEnd()) {
        ++pos_;
    }
    std::string value(text_.substr(start, pos_ - start));
    ConsumeLineEnd();
    return value;
}

}  // namespace reduduz
