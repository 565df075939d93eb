// The answers of the phone server's routes, as status and JSON text: plain functions of the
// snapshot they read, so they are tested without a server.
#pragma once

#include <string>
#include <string_view>

#include "phone/NowBoard.h"
#include "phone/PhoneInput.h"
#include "phone/RequestDesk.h"
#include "phone/SongShelf.h"

namespace reduduz::phone {

struct Answer {
    int status = 200;
    std::string body;              ///< JSON, UTF-8
    int retryAfterSeconds = 0;     ///< > 0: sent as Retry-After
};

/// `{"error": text}` with the status.
[[nodiscard]] Answer ErrorAnswer(int status, std::string_view text, int retryAfterSeconds = 0);

/// GET /api/now: what plays and the queue; `mine` marks the songs the phone with `token` asked
/// for (never with an empty token). Tokens themselves are never written.
[[nodiscard]] Answer NowAnswer(const NowShowing& showing, std::string_view token);

/// GET /api/songs: one page of the songs that match; 400 for a genre the shelf does not hold.
[[nodiscard]] Answer SongsAnswer(const SongShelf& shelf, const SongsQuery& query);

/// GET /api/genres: the genres and groups that hold songs.
[[nodiscard]] Answer GenresAnswer(const SongShelf& shelf);

/// POST /api/request: how the request ended.
[[nodiscard]] Answer PlacedAnswer(const RequestAnswer& answer);

}  // namespace reduduz::phone
