// The control panel password. Settings::configPassstring never holds the password itself but a
// salted Argon2 hash of it (libsodium crypto_pwhash_str, interactive limits); empty means that
// no password has been set. Leading and trailing spaces never count, on setting or on checking.
#pragma once

#include <string_view>

#include "settings/Settings.h"

namespace reduduz {

/// Stores the hash of the password; a password that is empty (or only spaces) clears it.
/// Returns false, with the old value kept, when the hash cannot be made (out of memory).
[[nodiscard]] bool SetPassword(Settings& settings, std::string_view plain);

/// True when the typed text is the password; with no password set, true for an empty text only.
/// A stored value that is not a hash (a settings file of an older version) is compared as text,
/// in constant time; SaveSettings replaces it by its hash.
[[nodiscard]] bool PasswordMatches(const Settings& settings, std::string_view typed);

/// True when the stored value has the form of a password hash of ours.
[[nodiscard]] bool IsPasswordHash(std::string_view stored) noexcept;

}  // namespace reduduz
