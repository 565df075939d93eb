// What every probe result must be, whatever the file: the catalogue's text fields are cleaned
// UTF-8 that a list line can show, and a length is never negative.
#pragma once

#include <string_view>

#include "base/Utf8.h"
#include "catalogue/Probe.h"
#include "fuzz/FuzzSupport.h"

namespace reduduz::fuzz {

/// Text as the catalogue keeps it: well-formed UTF-8 of at most 30 characters, without a zero,
/// an "&" or spaces at either end.
inline void CheckCatalogueText(std::string_view text, std::string_view field)
{
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t length = Utf8CharacterLength(rest);
        Check(length > 0, std::string(field) + " is well-formed UTF-8");
        rest.remove_prefix(length);
    }
    Check(CharacterCount(text) <= 30, std::string(field) + " has at most 30 characters");
    Check(text.find('\0') == std::string_view::npos, std::string(field) + " holds no zero");
    Check(text.find('&') == std::string_view::npos, std::string(field) + " has every & replaced");
    Check(text.empty() || (text.front() != ' ' && text.back() != ' '), std::string(field) + " has no spaces at its ends");
}

inline void CheckProbeResult(const ProbeResult& result)
{
    Check(result.lengthSeconds >= 0, "a length is never negative");
    if (result.outcome != ProbeOutcome::Accepted) {
        Check(result.title.empty() && result.artist.empty(), "only a song has a title or an artist");
        return;
    }
    CheckCatalogueText(result.title, "the title");
    CheckCatalogueText(result.artist, "the artist");
}

}  // namespace reduduz::fuzz
