// Inside the phone server: what its libmicrohttpd callbacks share. Only PhoneServer.cpp and
// ServerExchange.cpp include this.
#pragma once

#include <microhttpd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "phone/Parking.h"
#include "phone/PhoneServer.h"

namespace reduduz::phone {

struct ServerCore {
    ServerCore(RequestDesk& desk, const NowBoard& board, const ShelfHolder& shelf, ServerSettings settings,
         ServerLimits limits)
        : desk(desk), board(board), shelf(shelf), settings(std::move(settings)), limits(limits)
    {
    }

    /// The PC's addresses, read again every few seconds (a lease may change them).
    std::vector<std::string> OwnAddressesNow();

    RequestDesk& desk;
    const NowBoard& board;
    const ShelfHolder& shelf;
    const ServerSettings settings;
    const ServerLimits limits;
    std::atomic<std::uint16_t> port{0};
    MHD_Daemon* daemon = nullptr;
    /// Shared with the desk's replies, which may outlive the server.
    std::shared_ptr<Parking> parking = std::make_shared<Parking>();
    std::atomic<int> parkedLive{0};  ///< parked exchanges not yet completed

    std::mutex addressLock;
    std::vector<std::string> addresses;
    std::chrono::steady_clock::time_point addressesRead{};
};

namespace server {

// The libmicrohttpd callbacks (ServerExchange.cpp); `cls` is the Core.
MHD_Result Accept(void* cls, const sockaddr* address, socklen_t length);
void* Begin(void* cls, const char* uri, MHD_Connection* connection);
MHD_Result Handle(void* cls, MHD_Connection* connection, const char* url, const char* method, const char* version,
                  const char* uploadData, size_t* uploadSize, void** exchange);
void Completed(void* cls, MHD_Connection* connection, void** exchange, MHD_RequestTerminationCode why);

}  // namespace server
}  // namespace reduduz::phone
