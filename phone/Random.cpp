/*
 * Turns kernel random bytes into lower-case hex text; RandomHex fills a buffer of `count` bytes
 * and spells each byte as two digits, high half first.
 */
#include "phone/Random.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace reduduz::phone {

void FillRandom(std::span<unsigned char> bytes)
{
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may fill fewer bytes than asked, so the loop continues from `filled` until the
        // span is full.
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            // A call cut short by a signal is simply repeated.
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "random bytes");
        }
        filled += static_cast<std::size_t>(got);
    }
}

std::string HexOf(std::span<const unsigned char> bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const unsigned char b : bytes) {
        // For example, byte 0x3A gives kDigits[3] then kDigits[10]: "3a".
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 0x0F]);
    }
    return hex;
}

std::string RandomHex(std::size_t count)
{
    std::vector<unsigned char> bytes(count);
    FillRandom(bytes);
    return HexOf(bytes);
}

}  // namespace reduduz::phone
