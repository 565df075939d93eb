// One exchange with a phone: the checks every request passes (address, URL size, Host,
// Origin, body size), the routes, and the answer with the headers every answer carries.
#include <cstring>
#include <string>
#include <string_view>

#include "phone/Guard.h"
#include "phone/PhoneAnswers.h"
#include "phone/PhonePage.h"
#include "phone/Random.h"
#include "phone/ServerCore.h"

namespace reduduz::phone::server {
namespace {

using Core = ServerCore;

constexpr std::string_view kJson = "application/json; charset=utf-8";

// The state of one request on a connection, made in Begin and deleted in Completed.
struct Exchange {
    // The length of the raw URI as Begin saw it, query string included.
    std::size_t uriBytes = 0;
    // False until the first Handle call, which runs once the headers are in and performs the
    // checks before any body arrives.
    bool begun = false;
    std::string body;
    std::string token;      ///< the phone's, from its cookie or new
    bool newToken = false;  ///< sent in Set-Cookie with the answer
    // Set only once the request is handed to the desk; while set, the exchange counts in
    // parkedLive.
    std::shared_ptr<ParkedRequest> parked;
};

struct Extras {
    bool api = true;                 ///< an answer of the API: never stored
    const Exchange* exchange = nullptr;  ///< its new token goes out as a cookie
    int retryAfterSeconds = 0;
    const char* allow = nullptr;     ///< with 405
};

// Every answer passes here and gets the same safety headers. MUST_COPY is for bodies built per
// answer; PERSISTENT only for bytes that outlive the response, as the embedded page files and an
// empty body.
MHD_Result Send(MHD_Connection* connection, int status, std::string_view type, std::string_view body,
                MHD_ResponseMemoryMode memory, const Extras& extras)
{
    MHD_Response* response =
        MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), memory);
    if (response == nullptr)
        return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, std::string(type).c_str());
    MHD_add_response_header(response, "Content-Security-Policy", "default-src 'self'");
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
    // API answers are never stored; page files may be cached but are checked again before use.
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, extras.api ? "no-store" : "no-cache");
    // A new token is sent only with answers that carry the exchange; errors sent with nullptr,
    // before a token exists, set no cookie.
    if (extras.exchange != nullptr && extras.exchange->newToken) {
        const std::string cookie = std::string(TokenCookie) + "=" + extras.exchange->token +
                                   "; HttpOnly; SameSite=Strict; Path=/";
        MHD_add_response_header(response, MHD_HTTP_HEADER_SET_COOKIE, cookie.c_str());
    }
    if (extras.retryAfterSeconds > 0)
        MHD_add_response_header(response, MHD_HTTP_HEADER_RETRY_AFTER, std::to_string(extras.retryAfterSeconds).c_str());
    if (extras.allow != nullptr)
        MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, extras.allow);
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(status), response);
    // libmicrohttpd keeps its own reference to a queued response, so ours is released at once.
    MHD_destroy_response(response);
    return queued;
}

MHD_Result SendAnswer(MHD_Connection* connection, const Answer& answer, const Exchange& exchange)
{
    return Send(connection, answer.status, kJson, answer.body, MHD_RESPMEM_MUST_COPY,
                {true, &exchange, answer.retryAfterSeconds, nullptr});
}

MHD_Result SendError(MHD_Connection* connection, int status, std::string_view text, const Exchange* exchange,
                     const char* allow = nullptr)
{
    // Error answers never carry Retry-After.
    const Answer answer = ErrorAnswer(status, text);
    return Send(connection, status, kJson, answer.body, MHD_RESPMEM_MUST_COPY, {true, exchange, 0, allow});
}

const char* Header(MHD_Connection* connection, const char* name)
{
    return MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
}

std::string ClientAddress(MHD_Connection* connection)
{
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    // An empty address when the connection info is not available.
    if (info == nullptr || info->client_addr == nullptr)
        return {};
    return AddressText(info->client_addr, sizeof(sockaddr_storage));
}

bool IsRead(std::string_view method)
{
    return method == MHD_HTTP_METHOD_GET || method == MHD_HTTP_METHOD_HEAD;
}

// A GET of the page or of the API.
MHD_Result AnswerRead(Core& core, MHD_Connection* connection, std::string_view url, std::string_view method,
                      Exchange& exchange)
{
    // Page paths come first: another method on them gets 405 with Allow: GET, HEAD.
    if (const std::optional<PageFile> file = PageFileAt(url)) {
        if (!IsRead(method))
            return SendError(connection, 405, "Only GET here.", &exchange, "GET, HEAD");
        return Send(connection, 200, file->type, file->bytes, MHD_RESPMEM_PERSISTENT, {false, &exchange, 0, nullptr});
    }
    if (url == "/favicon.ico" && IsRead(method))  // browsers ask for it; the page has none
        return Send(connection, 204, "text/plain", {}, MHD_RESPMEM_PERSISTENT, {false, &exchange, 0, nullptr});
    // An unknown path is 404 whatever the method; only known API paths reach the 405 check.
    const bool known = url == "/api/now" || url == "/api/songs" || url == "/api/genres";
    if (!known)
        return SendError(connection, 404, "There is nothing here.", &exchange);
    if (!IsRead(method))
        return SendError(connection, 405, "Only GET here.", &exchange, "GET, HEAD");
    if (url == "/api/now")
        return SendAnswer(connection, NowAnswer(*core.board.Read(), exchange.token), exchange);
    if (url == "/api/genres")
        return SendAnswer(connection, GenresAnswer(*core.shelf.Read()), exchange);
    std::string problem;
    // Missing arguments arrive as nullptr; ReadSongsQuery either yields a query or fills `problem`
    // with the words for a 400.
    const std::optional<SongsQuery> query =
        ReadSongsQuery(MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "q"),
                       MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "page"),
                       MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "genre"), problem);
    if (!query)
        return SendError(connection, 400, problem, &exchange);
    return SendAnswer(connection, SongsAnswer(*core.shelf.Read(), *query), exchange);
}

// The body of a song request has come: hand it to the desk and wait for its answer, suspended.
MHD_Result Submit(Core& core, MHD_Connection* connection, Exchange& exchange)
{
    const std::optional<std::string> id = ReadRequestId(exchange.body);
    if (!id)
        return SendError(connection, 400, "That is not a song request.", &exchange);
    // 0 means the id does not name a song on the current shelf.
    const int song = core.shelf.Read()->SongOfId(*id);
    if (song == 0)
        return SendError(connection, 404, "This song is not in the jukebox any more. Search again.", &exchange);
    exchange.parked = std::make_shared<ParkedRequest>();
    exchange.parked->connection = connection;
    // A refusal gets the same words as Stop's closing answer.
    if (!core.parking->Park(exchange.parked)) {
        exchange.parked.reset();
        return SendError(connection, 503, "The jukebox is not taking requests now.", &exchange);
    }
    // Raised only after a successful Park; Completed lowers it for this exchange, which lets Stop
    // wait for parked requests.
    ++core.parkedLive;
    // The reply holds the parking and the request, never the server: it may come after both
    // the phone and the server are gone.
    core.desk.Submit({song, {exchange.token, ClientAddress(connection)}},
                     [parking = core.parking, parked = exchange.parked](const RequestAnswer& answer) {
                         parking->Answer(parked, answer);
                     });
    // Returning MHD_YES without queuing a response leaves the request waiting; later Handle calls
    // look for the answer through `parked`.
    return MHD_YES;
}

}  // namespace

MHD_Result Accept(void* cls, const sockaddr* address, socklen_t length)
{
    const Core& core = *static_cast<const Core*>(cls);
    // With anyAddress every client is taken; otherwise a client that is not nearby is refused
    // before any request is read.
    if (core.settings.anyAddress)
        return MHD_YES;
    return IsNearbyAddress(AddressText(address, length)) ? MHD_YES : MHD_NO;
}

void* Begin(void*, const char* uri, MHD_Connection*)
{
    // The pointer returned here becomes the request's `*state` in Handle and Completed.
    auto* exchange = new Exchange;
    exchange->uriBytes = uri != nullptr ? std::strlen(uri) : 0;
    return exchange;
}

MHD_Result Handle(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                  const char* uploadData, size_t* uploadSize, void** state)
{
    Core& core = *static_cast<Core*>(cls);
    // Should Begin not have supplied one, a fresh Exchange with uriBytes 0 is used, so the URI
    // length check passes.
    if (*state == nullptr)
        *state = new Exchange;
    Exchange& exchange = *static_cast<Exchange*>(*state);
    const std::string_view path = url != nullptr ? url : "";
    const std::string_view verb = method != nullptr ? method : "";
    if (!exchange.begun) {
        exchange.begun = true;
        // The checks run in this order: URI length (414), Host (421), token, then for /api/request
        // only the method (405), Origin (403) and announced body size (413).
        if (exchange.uriBytes > core.limits.uriBytes)
            return SendError(connection, 414, "The address is too long.", nullptr);
        const char* host = Header(connection, MHD_HTTP_HEADER_HOST);
        if (host == nullptr || !HostAllowed(host, core.OwnAddressesNow(), core.settings.addressName, core.port))
            return SendError(connection, 421, "Open the jukebox by the address on its screen.", nullptr);
        const char* cookies = Header(connection, MHD_HTTP_HEADER_COOKIE);
        exchange.token = TokenOfCookies(cookies != nullptr ? cookies : "");
        // A missing or unreadable cookie gets a new random token, sent back with the answer.
        if (exchange.token.empty()) {
            try {
                exchange.token = RandomHex(TokenBytes);
            } catch (const std::exception&) {
                return SendError(connection, 503, "The jukebox cannot take requests now.", nullptr);
            }
            exchange.newToken = true;
        }
        if (path != "/api/request")
            return MHD_YES;  // answered on the next call: an answer queued now would end the connection
        if (verb != MHD_HTTP_METHOD_POST)
            return SendError(connection, 405, "Send a request with POST.", &exchange, "POST");
        const char* origin = Header(connection, MHD_HTTP_HEADER_ORIGIN);
        // A request without Origin is refused, as is one whose Origin does not match the Host it
        // was sent to.
        if (origin == nullptr || !OriginAllowed(origin, host))
            return SendError(connection, 403, "Requests come from the jukebox's own page.", &exchange);
        const char* length = Header(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
        // More than six digits is refused without being parsed; a shorter value is compared with
        // MaxRequestBody. A missing Content-Length passes here and is bounded by the check on the
        // body below.
        if (length != nullptr && (std::strlen(length) > 6 || std::strtoul(length, nullptr, 10) > MaxRequestBody))
            return SendError(connection, 413, "The request is too large.", &exchange);
        return MHD_YES;  // the body follows
    }
    if (exchange.parked) {
        // No answer yet means the desk has not replied; MHD_YES keeps the request waiting.
        const std::optional<RequestAnswer> answer = core.parking->AnswerOf(*exchange.parked);
        if (!answer)
            return MHD_YES;
        return SendAnswer(connection, PlacedAnswer(*answer), exchange);
    }
    // Each piece of body is appended and marked consumed by setting *uploadSize to 0.
    if (*uploadSize > 0) {
        if (exchange.body.size() + *uploadSize > MaxRequestBody)
            return MHD_NO;  // a body past its announced size, or sent in chunks without end
        exchange.body.append(uploadData, *uploadSize);
        *uploadSize = 0;
        return MHD_YES;
    }
    // The call with no more upload data: the request is complete and is answered.
    if (path != "/api/request")
        return AnswerRead(core, connection, path, verb, exchange);
    return Submit(core, connection, exchange);
}

// Runs when a request ends for any reason, answered, failed or cut off.
void Completed(void* cls, MHD_Connection*, void** state, MHD_RequestTerminationCode)
{
    Core& core = *static_cast<Core*>(cls);
    auto* exchange = static_cast<Exchange*>(*state);
    // Lowers parkedLive only for exchanges that Submit counted, keeping the two in step.
    if (exchange != nullptr && exchange->parked)
        --core.parkedLive;
    delete exchange;
    *state = nullptr;
}

}  // namespace reduduz::phone::server
