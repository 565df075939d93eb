// Who the phone server answers: clients on the bar's own network, reaching it by one of the
// PC's own addresses (so that a web page elsewhere cannot point a name of its own at the PC and
// read the answers), and song requests sent by our own page. Pure functions, for any thread.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace reduduz::phone {

/// The client address as text: IPv4 dotted, IPv6 without brackets; an IPv4 address mapped into
/// IPv6 (::ffff:a.b.c.d) as the IPv4 address. Empty for another family.
[[nodiscard]] std::string AddressText(const sockaddr* address, socklen_t length);

/// Whether the address (as AddressText gives it, or IPv6 in any form) is a private (10/8,
/// 172.16/12, 192.168/16, fc00::/7), link-local (169.254/16, fe80::/10) or loopback (127/8, ::1)
/// one; IPv4 mapped into IPv6 is judged as the IPv4 address. False for text that is no address.
[[nodiscard]] bool IsNearbyAddress(std::string_view address);

/// Whether the Host header names this server: one of `own` (the PC's addresses; IPv6 in
/// brackets) or `addressName`, followed by ":port" - or without the port when it is 80. Letters
/// compare ignoring case.
[[nodiscard]] bool HostAllowed(std::string_view host, const std::vector<std::string>& own,
                               std::string_view addressName, std::uint16_t port);

/// Whether a POST's Origin header is the page's own: "http://" and the Host it came with.
/// A missing Origin (empty) is refused: browsers send one with every POST.
[[nodiscard]] bool OriginAllowed(std::string_view origin, std::string_view host);

/// The name of the cookie that holds a phone's token.
inline constexpr std::string_view TokenCookie = "reduduz_phone";
/// Bytes of randomness in a token; a token is twice as many lower-case hex digits.
inline constexpr std::size_t TokenBytes = 16;

/// The phone's token from a Cookie header: the value of TokenCookie when it has the form of a
/// token we hand out; empty when there is none of that form.
[[nodiscard]] std::string TokenOfCookies(std::string_view cookies);

}  // namespace reduduz::phone
