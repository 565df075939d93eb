/*
 * Lists the PC's interface addresses through getifaddrs and builds from them the page address that
 * phones open. ForEachUpAddress walks the interface list once per call, turns each IPv4 or IPv6
 * entry of an interface that is up into text, and hands it to a visitor that can stop the walk.
 * OwnAddresses keeps every entry, NetworkAddress keeps the first non-loopback IPv4 one, and
 * PageAddress puts a host and the port into a URL.
 */
#include "phone/Addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <array>
#include <memory>

namespace reduduz::phone {

namespace {

/// The interfaces that are up, each with an address of the given families.
template <typename Visit>
void ForEachUpAddress(Visit visit)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return;
    }
    // Frees the list on every way out, including when the visitor stops the walk early.
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owned(list, &freeifaddrs);
    for (const ifaddrs* item = list; item != nullptr; item = item->ifa_next) {
        if (item->ifa_addr == nullptr || (item->ifa_flags & IFF_UP) == 0) {
            continue;
        }
        std::array<char, INET6_ADDRSTRLEN> text{};
        const int family = item->ifa_addr->sa_family;
        const void* raw = nullptr;
        if (family == AF_INET) {
            raw = &reinterpret_cast<const sockaddr_in*>(item->ifa_addr)->sin_addr;
        } else if (family == AF_INET6) {
            raw = &reinterpret_cast<const sockaddr_in6*>(item->ifa_addr)->sin6_addr;
        } else {
            continue;
        }
        if (inet_ntop(family, raw, text.data(), text.size()) == nullptr) {
            continue;
        }
        const bool loopback = (item->ifa_flags & IFF_LOOPBACK) != 0;
        // A visitor that returns false ends the walk, so later interfaces are never converted.
        if (!visit(family, std::string(text.data()), loopback)) {
            return;
        }
    }
}

}  // namespace

std::vector<std::string> OwnAddresses()
{
    std::vector<std::string> addresses;
    ForEachUpAddress([&](int, std::string text, bool) {
        addresses.push_back(std::move(text));
        return true;
    });
    return addresses;
}

std::string NetworkAddress()
{
    std::string found;
    ForEachUpAddress([&](int family, std::string text, bool loopback) {
        if (family == AF_INET && !loopback) {
            found = std::move(text);
            return false;
        }
        return true;
    });
    return found;
}

std::string PageAddress(const Settings& settings)
{
    const std::string host = settings.phoneAddress.empty() ? NetworkAddress() : settings.phoneAddress;
    if (host.empty()) {
        return {};
    }
    const std::string port = settings.phonePort == 80 ? "" : ":" + std::to_string(settings.phonePort);
    return "http://" + host + port + "/";
}

}  // namespace reduduz::phone
