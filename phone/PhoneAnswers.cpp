/*
 * Builds each route's status and JSON body from plain values. Every body is written with
 * JsonWriter, and errors share one shape through ErrorAnswer. PlacedAnswer turns the window
 * thread's RequestAnswer into what the phone receives and decides on Retry-After.
 */
#include "phone/PhoneAnswers.h"

#include <algorithm>

#include "phone/Json.h"

namespace reduduz::phone {

Answer ErrorAnswer(int status, std::string_view text, int retryAfterSeconds)
{
    JsonWriter json;
    json.BeginObject().Key("error").String(text).EndObject();
    return {status, json.Take(), retryAfterSeconds};
}

Answer NowAnswer(const NowShowing& showing, std::string_view token)
{
    JsonWriter json;
    // The "playing" key is followed by exactly one value, either an object or null, so the writer
    // adds no comma between them.
    json.BeginObject().Key("playing");
    if (showing.playing) {
        json.BeginObject()
            .Key("artist").String(showing.playing->artist)
            .Key("title").String(showing.playing->title)
            .Key("remaining").Number(std::max(showing.playing->remainingSeconds, 0))
            .EndObject();
    } else {
        json.Null();
    }
    json.Key("queue").BeginArray();
    for (const NowShowing::Queued& queued : showing.queue) {
        // Both the phone flag and a non-empty token are required, so an empty token never matches
        // an entry whose phoneToken is also empty.
        const bool mine = queued.phone && !token.empty() && queued.phoneToken == token;
        json.BeginObject()
            .Key("artist").String(queued.artist)
            .Key("title").String(queued.title)
            .Key("phone").Bool(queued.phone)
            .Key("mine").Bool(mine)
            .EndObject();
    }
    json.EndArray().EndObject();
    return {200, json.Take(), 0};
}

Answer SongsAnswer(const SongShelf& shelf, const SongsQuery& query)
{
    // The genre is checked before Find, so an unknown genre gets 400 rather than an empty page.
    if (!shelf.KnowsGenre(query.genre))
        return ErrorAnswer(400, "There is no such genre.");
    const ShelfPage page = shelf.Find(query.words, query.genre, query.page);
    JsonWriter json;
    json.BeginObject()
        .Key("total").Number(page.total)
        .Key("page").Number(query.page)
        .Key("pageSize").Number(SongShelf::PageSize)
        .Key("songs").BeginArray();
    for (const ShelfSong* song : page.songs) {
        json.BeginObject()
            .Key("id").String(song->id)
            .Key("artist").String(song->artist)
            .Key("title").String(song->title)
            .Key("genre").String(song->genre)
            .Key("length").String(song->length)
            .EndObject();
    }
    json.EndArray().EndObject();
    return {200, json.Take(), 0};
}

Answer GenresAnswer(const SongShelf& shelf)
{
    JsonWriter json;
    // The lambda writes one key and its array of genre objects, so genres and groups come out in
    // the same form.
    const auto list = [&json](std::string_view name, const std::vector<ShelfGenre>& genres) {
        json.Key(name).BeginArray();
        for (const ShelfGenre& genre : genres)
            json.BeginObject().Key("id").String(genre.id).Key("name").String(genre.name).Key("songs").Number(genre.songs).EndObject();
        json.EndArray();
    };
    json.BeginObject();
    list("genres", shelf.Genres());
    list("groups", shelf.Groups());
    json.EndObject();
    return {200, json.Take(), 0};
}

Answer PlacedAnswer(const RequestAnswer& answer)
{
    if (answer.status == 200) {
        JsonWriter json;
        json.BeginObject().Key("place").Number(answer.place).EndObject();
        return {200, json.Take(), 0};
    }
    // Any status outside 400..599 other than 200, for example 0, becomes a generic 500.
    if (answer.status < 400 || answer.status > 599)
        return ErrorAnswer(500, "The request was not taken.");
    const bool waitToo = answer.status == 429 || answer.status == 503;
    // Only 429 and 503 carry a retry time, raised to at least 1 second; for example 503 with 0
    // becomes 1, while 409 with 30 becomes 0 and sends no Retry-After.
    const int retry = waitToo ? std::max(answer.retryAfterSeconds, 1) : 0;
    const std::string_view text = answer.error.empty() ? std::string_view("The request was not taken.") : answer.error;
    return ErrorAnswer(answer.status, text, retry);
}

}  // namespace reduduz::phone
