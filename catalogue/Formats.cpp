/*
 * Formatting helpers for lists and clocks: zero padding, m:ss times and the five-digit number that
 * ends each list item.
 */
#include "catalogue/Formats.h"

namespace reduduz {

std::string FormatTwoDigits(int n)
{
    return n > 9 ? std::to_string(n) : "0" + std::to_string(n);
}

std::string FormatFiveDigits(int n)
{
    std::string digits = std::to_string(n);
    if (n >= 0 && digits.size() < 5)
        digits.insert(0, 5 - digits.size(), '0');
    return digits;
}

std::string FormatMinutesSeconds(long s)
{
    long minutes = s / 60;
    // Example for -10: truncation gives 0 minutes, but the remainder is -10, so minutes becomes -1
    // and rest is 50, giving "-1:50".
    if (s % 60 != 0 && s < 0)
        --minutes;  // floor, not truncation
    const long rest = s - 60 * minutes;
    return std::to_string(minutes) + ":" + FormatTwoDigits(static_cast<int>(rest));
}

int TrailingNumber(std::string_view item) noexcept
{
    if (item.size() < 5)
        return 0;
    int value = 0;
    // Only the last five characters are read, so the value is at most 99999 and cannot overflow.
    for (std::size_t i = item.size() - 5; i < item.size(); ++i) {
        const char c = item[i];
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace reduduz
