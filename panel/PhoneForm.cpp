/*
 * Moves the phone settings between their integer form in Settings and the text that the Phones
 * window shows. One table of member pointers drives both directions for the four number fields,
 * and gives each its range and the words its error message uses. ApplyPhoneFields checks every
 * field on a copy of the settings and writes the copy back only when all of them pass, so a
 * failing field leaves the settings untouched. IsHostName checks the optional name one
 * dot-separated part at a time.
 */
#include "panel/PhoneForm.h"

#include <charconv>
#include <optional>

namespace reduduz {

namespace {

std::string_view Trimmed(std::string_view text) noexcept
{
    // Only spaces are trimmed, not tabs, and text that is all spaces becomes empty.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

/// A whole number from `low` to `high`, digits only.
std::optional<std::int32_t> WholeNumber(std::string_view text, std::int32_t low, std::int32_t high) noexcept
{
    text = Trimmed(text);
    // At most nine digits keep the value below 1,000,000,000, which fits in int32, and allowing
    // digits only rules out signs. So from_chars cannot fail here, and its result is not checked.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::int32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    // Example: "080" reads as 80 and passes the port range 1 .. 65535, while "0" fails it.
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

struct NumberField {
    std::string PhoneFields::*text;
    std::int32_t Settings::*value;
    std::int32_t low;
    std::int32_t high;
    const char* what;  ///< as the message names it
};

// Fields are checked in this order, so when several are wrong the message names the first one: the
// port before the wait.
constexpr NumberField NumberFields[] = {
    {&PhoneFields::port, &Settings::phonePort, 1, 65535, "The port"},
    {&PhoneFields::wait, &Settings::phoneWait, 0, 1440, "The minutes between two requests of one phone"},
    {&PhoneFields::places, &Settings::phoneSlots, 0, 6, "The queue places for phones"},
    {&PhoneFields::repeat, &Settings::phoneRepeat, 0, 1440, "The minutes before a song can be requested again"},
};

}  // namespace

PhoneFields PhoneFieldsOf(const Settings& settings)
{
    PhoneFields fields;
    fields.requests = settings.phoneRequests == 1;
    for (const NumberField& f : NumberFields) {
        // Numbers are written in plain decimal, so a stored 80 always shows as "80".
        fields.*f.text = std::to_string(settings.*f.value);
    }
    fields.name = settings.phoneAddress;
    fields.anyAddress = settings.phoneAnyAddress == 1;
    return fields;
}

std::string ApplyPhoneFields(const PhoneFields& fields, Settings& settings)
{
    Settings changed = settings;
    for (const NumberField& f : NumberFields) {
        const std::optional<std::int32_t> value = WholeNumber(fields.*f.text, f.low, f.high);
        if (!value) {
            return std::string(f.what) + " must be a whole number from " + std::to_string(f.low) + " to " +
                   std::to_string(f.high) + ".";
        }
        changed.*f.value = *value;
    }
    const std::string_view name = Trimmed(fields.name);
    // An empty or all-space name is accepted.
    if (!name.empty() && !IsHostName(name)) {
        return "The name phones use for this PC may hold only letters, digits, hyphens and dots, "
               "like jukebox.lan; leave it empty to use the PC's address on the network.";
    }
    // The name is stored trimmed, so an all-space name is stored as empty.
    changed.phoneAddress = name;
    changed.phoneRequests = fields.requests ? 1 : 0;
    changed.phoneAnyAddress = fields.anyAddress ? 1 : 0;
    // The settings are written only here, after every check has passed.
    settings = std::move(changed);
    return {};
}

bool IsHostName(std::string_view name) noexcept
{
    if (name.empty() || name.size() > 253) {
        return false;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = name.find('.', start);
        // With no further dot, the part runs to the end. A leading, trailing or double dot gives
        // an empty part, which fails.
        const std::string_view part = name.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (part.empty() || part.size() > 63 || part.front() == '-' || part.back() == '-') {
            return false;
        }
        for (const char c : part) {
            // Only ASCII letters, digits and hyphens pass, so "jukebox.lan" is accepted and
            // "my_box.lan" is not.
            const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
            if (!allowed) {
                return false;
            }
        }
        if (dot == std::string_view::npos) {
            return true;
        }
        start = dot + 1;
    }
}

}  // namespace reduduz
