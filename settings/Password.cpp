#include "settings/Password.h"

#include <sodium.h>

#include <array>
#include <string>

namespace reduduz {

namespace {

/// Without leading and trailing spaces; never with a null data pointer, which libsodium refuses.
std::string_view TrimSpaces(std::string_view s) noexcept
{
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return "";
    }
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool SodiumReady() noexcept
{
    // Safe to call any number of times and from any thread; 1 means already done.
    return sodium_init() >= 0;
}

using Digest = std::array<unsigned char, crypto_generichash_BYTES>;

Digest DigestOf(std::string_view text) noexcept
{
    Digest digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(text.data()),
                       text.size(), nullptr, 0);
    return digest;
}

}  // namespace

bool IsPasswordHash(std::string_view stored) noexcept
{
    return stored.starts_with(crypto_pwhash_argon2id_STRPREFIX) ||
           stored.starts_with(crypto_pwhash_argon2i_STRPREFIX);
}

bool SetPassword(Settings& settings, std::string_view plain)
{
    const std::string_view password = TrimSpaces(plain);
    if (password.empty()) {
        settings.configPassstring.clear();
        return true;
    }
    if (!SodiumReady()) {
        return false;
    }
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return false;
    }
    settings.configPassstring = hash;
    sodium_memzero(hash, sizeof hash);
    return true;
}

bool PasswordMatches(const Settings& settings, std::string_view typed)
{
    const std::string_view attempt = TrimSpaces(typed);
    const std::string& stored = settings.configPassstring;
    if (stored.empty()) {
        return attempt.empty();
    }
    if (!SodiumReady()) {
        return false;
    }
    if (IsPasswordHash(stored)) {
        return stored.size() < crypto_pwhash_STRBYTES &&
               crypto_pwhash_str_verify(stored.c_str(), attempt.data(), attempt.size()) == 0;
    }
    // An old plain-text value: compare digests so that the time taken tells nothing about
    // where the texts differ.
    const Digest expected = DigestOf(TrimSpaces(stored));
    const Digest actual = DigestOf(attempt);
    return sodium_memcmp(expected.data(), actual.data(), expected.size()) == 0;
}

}  // namespace reduduz
