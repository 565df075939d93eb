/*
 * Opens the listening port itself and hands that socket to libmicrohttpd, which then runs the
 * server's callbacks with a heap-held ServerCore as their shared context. Start opens the port,
 * builds the core with a copy of the current limits, starts the daemon and only then keeps the
 * core; Stop undoes this in a fixed order: quiesce and close the port, close the parking so that
 * waiting song requests get their 503, wait briefly for those exchanges to complete, then stop the
 * daemon. A core exists only between a successful Start and the next Stop.
 */
#include "phone/PhoneServer.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "phone/Addresses.h"
#include "phone/ServerCore.h"

namespace reduduz::phone {
namespace {

// Passed as libmicrohttpd's logger, so the library writes nothing of its own; problems are
// reported through `problem` and stderr instead.
void Quiet(void*, const char*, va_list) {}

std::string PortProblem(int error, std::uint16_t port)
{
    const std::string name = "port " + std::to_string(port);
    // For example, port 80 without the needed rights gives EACCES and "port 80 needs administrator
    // rights. Choose a port from 1024 on."
    if (error == EADDRINUSE)
        return "Another program uses " + name + ". Choose another port for phone requests.";
    if (error == EACCES)
        return name + " needs administrator rights. Choose a port from 1024 on.";
    return name + " cannot be opened: " + std::strerror(error);
}

// A socket listening on `address`, or -1 with errno set.
int Listen(const sockaddr* address, socklen_t length, bool dualStack)
{
    const int fd = socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    const int zero = 0;
    // SO_REUSEADDR lets a restarted server bind again while old connections on the port are still
    // closing.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // With V6ONLY off, the IPv6 wildcard socket also takes IPv4 clients, as IPv4-mapped addresses,
    // so one socket serves both.
    if (dualStack)
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
    // The saved errno survives close(), so the caller's PortProblem names the bind or listen
    // failure, not the close.
    if (bind(fd, address, length) != 0 || listen(fd, 256) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// A listening socket on every address of the PC: IPv6 and IPv4 together, or IPv4 alone on a
// PC without IPv6. -1 with the reason.
int OpenPort(std::uint16_t port, std::string& problem)
{
    sockaddr_in6 any6{};
    any6.sin6_family = AF_INET6;
    any6.sin6_addr = in6addr_any;
    any6.sin6_port = htons(port);
    int fd = Listen(reinterpret_cast<const sockaddr*>(&any6), sizeof any6, true);
    // EADDRINUSE and EACCES would fail the same way on IPv4, so only other errors, such as a PC
    // without IPv6, lead to the IPv4 try.
    if (fd < 0 && errno != EADDRINUSE && errno != EACCES) {
        sockaddr_in any4{};
        any4.sin_family = AF_INET;
        any4.sin_addr.s_addr = htonl(INADDR_ANY);
        any4.sin_port = htons(port);
        fd = Listen(reinterpret_cast<const sockaddr*>(&any4), sizeof any4, false);
    }
    // errno here is from the last Listen tried.
    if (fd < 0)
        problem = PortProblem(errno, port);
    return fd;
}

// With port 0 the kernel picks a free port; getsockname reports which one. 0 when it cannot be
// read.
std::uint16_t BoundPort(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

}  // namespace

std::vector<std::string> ServerCore::OwnAddressesNow()
{
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard hold(addressLock);
    // The list is read again when empty or older than five seconds; so an empty result is read
    // again on every call.
    if (addresses.empty() || now - addressesRead > std::chrono::seconds(5)) {
        addresses = OwnAddresses();
        addressesRead = now;
    }
    return addresses;
}

PhoneServer::PhoneServer(RequestDesk& desk, const NowBoard& board, const ShelfHolder& shelf)
    : desk_(desk), board_(board), shelf_(shelf)
{
}

PhoneServer::~PhoneServer()
{
    Stop();
}

bool PhoneServer::Start(const ServerSettings& settings, std::string& problem)
{
    // A running server is stopped first, so its port is free to bind again.
    Stop();
    const int fd = OpenPort(settings.port, problem);
    if (fd < 0) {
        std::fprintf(stderr, "Phone requests: %s\n", problem.c_str());
        return false;
    }
    // The core takes its own copy of limits_, so a later SetLimits changes only the next Start.
    auto core = std::make_unique<ServerCore>(desk_, board_, shelf_, settings, limits_);
    core->port = BoundPort(fd);
    // core.get() stays valid after the move into core_ at the end, because the core lives on the
    // heap; every callback receives it as `cls`.
    core->daemon = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ITC, 0,
        &server::Accept, core.get(), &server::Handle, core.get(),
        MHD_OPTION_LISTEN_SOCKET, fd,
        MHD_OPTION_THREAD_POOL_SIZE, limits_.threads,
        MHD_OPTION_CONNECTION_LIMIT, limits_.connections,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, limits_.connectionsPerAddress,
        MHD_OPTION_CONNECTION_TIMEOUT, limits_.idleSeconds,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, limits_.connectionMemory,
        MHD_OPTION_URI_LOG_CALLBACK, &server::Begin, core.get(),
        MHD_OPTION_NOTIFY_COMPLETED, &server::Completed, core.get(),
        MHD_OPTION_EXTERNAL_LOGGER, &Quiet, nullptr,
        MHD_OPTION_END);
    // On failure the daemon did not take the socket, so it is closed here and the core is dropped
    // without ever being kept.
    if (core->daemon == nullptr) {
        close(fd);
        problem = "The phone server could not start on port " + std::to_string(settings.port) + ".";
        std::fprintf(stderr, "Phone requests: %s\n", problem.c_str());
        return false;
    }
    // Only for the log line: the configured name when given, else the PC's network address, else
    // "this PC".
    const std::string host = settings.addressName.empty() ? NetworkAddress() : settings.addressName;
    std::fprintf(stderr, "Phone requests: answering on port %u (http://%s:%u/)%s\n", core->port.load(),
                 host.empty() ? "this PC" : host.c_str(), core->port.load(),
                 settings.anyAddress ? ", from any address" : "");
    // port_ and running_ are set only on success, so Port() and Running() report 0 and false after
    // a failed Start.
    port_ = core->port.load();
    core_ = std::move(core);
    running_ = true;
    return true;
}

void PhoneServer::Stop() noexcept
{
    if (!core_)
        return;
    // Close the port first, so that no new phone gets in while the rest winds down.
    const MHD_socket listening = MHD_quiesce_daemon(core_->daemon);
    // After quiescing, the listening socket belongs to the caller, so it is closed here to free
    // the port.
    if (listening != MHD_INVALID_SOCKET)
        close(listening);
    RequestAnswer closing;
    closing.status = 503;
    closing.error = "The jukebox is not taking requests now.";
    closing.retryAfterSeconds = 60;
    core_->parking->Close(closing);
    // The resumed requests are answered by the server's threads: give them a moment.
    for (int waited = 0; waited < 80 && core_->parkedLive.load() > 0; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Stopping the daemon ends every remaining connection, after which the core, which its
    // callbacks point to, can be freed.
    MHD_stop_daemon(core_->daemon);
    core_.reset();
    running_ = false;
    port_ = 0;
}

bool PhoneServer::Running() const noexcept
{
    return running_.load();
}

std::uint16_t PhoneServer::Port() const noexcept
{
    return port_.load();
}

}  // namespace reduduz::phone
