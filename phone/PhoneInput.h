// What a phone sends, read with care: the body of a song request and the values of a search.
// Both come from anyone on the bar's network, so each reader takes only the one small form
// the page sends and refuses anything else with words a guest understands.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/SongSearch.h"

namespace reduduz::phone {

inline constexpr std::size_t MaxRequestBody = 1024;  ///< bytes; a request's body is {"id": "<16 digits>"}
inline constexpr std::size_t MaxIdLength = 64;       ///< bytes of the id string read from a body
inline constexpr std::size_t MaxSearchBytes = 200;   ///< of the typed search
inline constexpr int MaxPage = 100'000;              ///< more than 100,000 songs never make pages past it

/// The song id of a request body: exactly one JSON object with one member "id" whose value is a
/// string of at most MaxIdLength printable ASCII characters without escapes, blanks around the
/// parts allowed. nullopt for anything else (and for a body past MaxRequestBody).
[[nodiscard]] std::optional<std::string> ReadRequestId(std::string_view body);

/// A songs query as the server answers it.
struct SongsQuery {
    SearchWords words;
    std::string genre;  ///< empty: every genre
    int page = 1;
};

/// The query from the values of `q`, `page` and `genre` (as decoded from the URL; nullptr
/// when absent). nullopt with `problem` set for a value that makes no sense: a page that is not
/// a whole number from 1 to MaxPage, a search past MaxSearchBytes, a genre that is not an id's
/// form. Whether the genre exists is the shelf's to say.
[[nodiscard]] std::optional<SongsQuery> ReadSongsQuery(const char* q, const char* page, const char* genre,
                                                       std::string& problem);

}  // namespace reduduz::phone
