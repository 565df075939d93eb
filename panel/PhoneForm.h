// The rules of the Phones window that need no window: its fields as text, read back into the
// phone settings with a clear message for a value that cannot be taken.
#pragma once

#include <string>
#include <string_view>

#include "settings/Settings.h"

namespace reduduz {

/// The Phones window's fields as the operator sees and types them.
struct PhoneFields {
    bool requests = false;
    std::string port;
    std::string wait;    ///< minutes between two requests of one phone
    std::string places;  ///< queue places for phones
    std::string repeat;  ///< minutes before a song can be requested again
    std::string name;    ///< the name phones use for this PC; empty for its network address
    bool anyAddress = false;
    friend bool operator==(const PhoneFields&, const PhoneFields&) = default;
};

/// The fields as the settings fill them.
[[nodiscard]] PhoneFields PhoneFieldsOf(const Settings& settings);

/// Writes the fields into `settings` when every one of them can be taken, and returns an empty
/// text; else leaves `settings` as it was and returns what is wrong, in words for the operator.
/// Numbers are whole, without sign, spaces around them allowed; the name is a host name
/// (letters, digits, hyphens, dots) or empty.
[[nodiscard]] std::string ApplyPhoneFields(const PhoneFields& fields, Settings& settings);

/// True when `name` can stand as the host of the page's address: dot-separated parts of 1 to
/// 63 letters, digits and hyphens, no part starting or ending with a hyphen, 253 at most in all.
[[nodiscard]] bool IsHostName(std::string_view name) noexcept;

}  // namespace reduduz
