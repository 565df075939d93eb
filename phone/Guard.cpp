/*
 * Pure checks on the phone server's requests, with nothing kept between calls. They turn a client
 * address into text, test whether that text lies in a local range, and test whether a Host header
 * names one of the PC's addresses or its configured name with the right port. They also test
 * whether an Origin matches that Host, and pull the token out of a Cookie header.
 */
#include "phone/Guard.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace reduduz::phone {
namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) noexcept
{
    // Only ASCII A to Z are folded, by adding 32; other bytes must match exactly, and texts of
    // different lengths never match.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

bool IsNearbyIpv4(const in_addr& address) noexcept
{
    const std::uint32_t a = ntohl(address.s_addr);
    const auto in = [a](std::uint32_t network, int bits) { return (a >> (32 - bits)) == (network >> (32 - bits)); };
    return in(0x0A000000, 8) || in(0xAC100000, 12) || in(0xC0A80000, 16) || in(0xA9FE0000, 16) || in(0x7F000000, 8);
}

bool IsNearbyIpv6(const in6_addr& address) noexcept
{
    const unsigned char* b = address.s6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&address)) {
        in_addr v4{};
        // The IPv4 address sits in the last four bytes, already in network order, as s_addr
        // expects.
        std::memcpy(&v4.s_addr, b + 12, 4);
        return IsNearbyIpv4(v4);
    }
    const bool loopback = IN6_IS_ADDR_LOOPBACK(&address);
    const bool linkLocal = b[0] == 0xFE && (b[1] & 0xC0) == 0x80;  // fe80::/10
    const bool uniqueLocal = (b[0] & 0xFE) == 0xFC;                 // fc00::/7
    return loopback || linkLocal || uniqueLocal;
}

bool AllDigits(std::string_view text) noexcept
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string AddressText(const sockaddr* address, socklen_t length)
{
    std::array<char, INET6_ADDRSTRLEN> text{};
    if (address == nullptr)
        return {};
    if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return inet_ntop(AF_INET, &v4->sin_addr, text.data(), text.size()) != nullptr ? text.data() : "";
    }
    if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        // Printed from the last four bytes as dotted IPv4, so a mapped client gives the same text
        // as a plain IPv4 one.
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr))
            return inet_ntop(AF_INET, v6->sin6_addr.s6_addr + 12, text.data(), text.size()) != nullptr ? text.data() : "";
        return inet_ntop(AF_INET6, &v6->sin6_addr, text.data(), text.size()) != nullptr ? text.data() : "";
    }
    return {};
}

bool IsNearbyAddress(std::string_view address)
{
    // inet_pton needs a terminated string, which a string_view does not promise; IPv4 is tried
    // first, then IPv6.
    const std::string text(address);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1)
        return IsNearbyIpv4(v4);
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1)
        return IsNearbyIpv6(v6);
    return false;
}

bool HostAllowed(std::string_view host, const std::vector<std::string>& own, std::string_view addressName,
                 std::uint16_t port)
{
    std::string_view name;
    std::string_view portText;
    bool bracketed = false;
    // For "[fe80::1]:8080" the name becomes "fe80::1" and the port text "8080"; anything other
    // than a colon after the bracket is refused, and so is a bare colon.
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos)
            return false;
        name = host.substr(1, close - 1);
        const std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && rest.front() != ':')
            return false;
        portText = rest.empty() ? rest : rest.substr(1);
        bracketed = true;
        if (rest == ":")
            return false;
    } else {
        const std::size_t colon = host.find(':');
        name = host.substr(0, colon);
        if (colon != std::string_view::npos) {
            portText = host.substr(colon + 1);
            if (!AllDigits(portText))
                return false;  // also a second colon: an IPv6 address must come in brackets
        }
    }
    if (name.empty())
        return false;
    // A missing port passes only when the server is on 80. Otherwise the digits compare as a
    // number, so "08080" matches 8080, and more than five digits are refused before stoi.
    if (portText.empty() ? port != 80 : (!AllDigits(portText) || portText.size() > 5 || std::stoi(std::string(portText)) != port))
        return false;
    const bool ours = std::any_of(own.begin(), own.end(), [&](const std::string& address) {
        const bool isV6 = address.find(':') != std::string::npos;
        // An own address that contains a colon is IPv6 and matches only a bracketed name, and IPv4
        // ones match only an unbracketed name; the configured name is accepted only when
        // unbracketed.
        return isV6 == bracketed && EqualIgnoringCase(address, name);
    });
    return ours || (!bracketed && !addressName.empty() && EqualIgnoringCase(addressName, name));
}

bool OriginAllowed(std::string_view origin, std::string_view host)
{
    constexpr std::string_view scheme = "http://";
    return !host.empty() && origin.size() == scheme.size() + host.size() &&
           EqualIgnoringCase(origin.substr(0, scheme.size()), scheme) &&
           EqualIgnoringCase(origin.substr(scheme.size()), host);
}

std::string TokenOfCookies(std::string_view cookies)
{
    // "a=b; reduduz_phone=...; c=d"
    while (!cookies.empty()) {
        const std::size_t end = cookies.find(';');
        std::string_view pair = cookies.substr(0, end);
        cookies = end == std::string_view::npos ? std::string_view() : cookies.substr(end + 1);
        while (!pair.empty() && pair.front() == ' ')
            pair.remove_prefix(1);
        const std::size_t equals = pair.find('=');
        // The cookie name compares exactly, case included; a cookie of that name in the wrong form
        // is passed over, and a later one may still match.
        if (equals == std::string_view::npos || pair.substr(0, equals) != TokenCookie)
            continue;
        const std::string_view value = pair.substr(equals + 1);
        const bool tokenForm = value.size() == 2 * TokenBytes && std::all_of(value.begin(), value.end(), [](char c) {
                                   return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                               });
        if (tokenForm)
            return std::string(value);
    }
    return {};
}

}  // namespace reduduz::phone
