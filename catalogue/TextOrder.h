// The order of the hidden sorted lists (genres, songs, groups): ascending text
// that ignores the case of ASCII letters and compares the padded item as a whole.
#pragma once

#include <string_view>

namespace reduduz {

[[nodiscard]] inline int CompareIgnoringCase(std::string_view a, std::string_view b) noexcept
{
    const auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = lower(static_cast<unsigned char>(a[i]));
        const int cb = lower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

[[nodiscard]] inline bool LessIgnoringCase(std::string_view a, std::string_view b) noexcept
{
    return CompareIgnoringCase(a, b) < 0;
}

}  // namespace reduduz
