// The phone server: guests' phones on the bar's network open the page and ask it for what
// plays, for songs and to request one. libmicrohttpd answers on threads of its own (one
// polling thread per pool thread, epoll); no server thread ever waits for the window thread:
// a song request is handed to the RequestDesk and its connection is suspended until the
// window thread's answer resumes it.
//
// Threads: construct, Start, Stop and destroy on one thread (the window thread in the
// program); Running and Port from any thread. The desk's replies may come on any thread at any
// time, also after Stop or after the server is gone: they hold no reference to it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "phone/NowBoard.h"
#include "phone/RequestDesk.h"
#include "phone/SongShelf.h"

namespace reduduz::phone {

struct ServerSettings {
    std::uint16_t port = 8080;  ///< 0: any free port (tests)
    bool anyAddress = false;    ///< answer clients from any address, not only nearby ones
    std::string addressName;    ///< a name phones may reach the PC by, besides its addresses
};

/// The limits the server keeps to, chosen for a bar full of phones on one network.
struct ServerLimits {
    unsigned connectionsPerAddress = 16;  ///< a phone's browser opens up to 6; a few phones may share an address
    unsigned connections = 1000;          ///< in all
    unsigned idleSeconds = 10;            ///< a connection that sends nothing that long is closed
    std::size_t uriBytes = 2048;          ///< longer: 414
    std::size_t connectionMemory = 16 * 1024;  ///< headers and URL of one request; more: 431
    unsigned threads = 2;                 ///< polling threads of the pool
};

struct ServerCore;

class PhoneServer {
public:
    PhoneServer(RequestDesk& desk, const NowBoard& board, const ShelfHolder& shelf);
    ~PhoneServer();  ///< stops
    PhoneServer(const PhoneServer&) = delete;
    PhoneServer& operator=(const PhoneServer&) = delete;

    /// Opens the port and answers; false with the reason in words (the port is taken...).
    /// Starting a running server stops it first.
    bool Start(const ServerSettings& settings, std::string& problem);
    /// Closes the port within a second; requests still waiting are answered 503.
    void Stop() noexcept;
    [[nodiscard]] bool Running() const noexcept;
    /// The bound port (Start with port 0 in tests); 0 when not running.
    [[nodiscard]] std::uint16_t Port() const noexcept;

    /// Start's limits from now on (tests and benchmarks).
    void SetLimits(const ServerLimits& limits) { limits_ = limits; }

private:


    RequestDesk& desk_;
    const NowBoard& board_;
    const ShelfHolder& shelf_;
    ServerLimits limits_;
    std::unique_ptr<ServerCore> core_;
    std::atomic<bool> running_{false};
    std::atomic<std::uint16_t> port_{0};
};

}  // namespace reduduz::phone
