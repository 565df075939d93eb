// Where phones find the jukebox: the PC's own addresses and the address of the page.
#pragma once

#include <string>
#include <vector>

#include "settings/Settings.h"

namespace reduduz::phone {

/// The addresses of the PC's interfaces that are up, loopback included, as text: IPv4 in
/// dotted form, IPv6 without brackets and without a zone. Empty when they cannot be read.
[[nodiscard]] std::vector<std::string> OwnAddresses();

/// The address phones reach the PC at: the first interface that is up and not loopback,
/// IPv4; empty when there is none.
[[nodiscard]] std::string NetworkAddress();

/// The page's address as a phone opens it: "http://HOST:PORT/" (no port for 80), HOST the
/// `Phone-Address` name when one is set, else NetworkAddress(). Empty when there is no host.
[[nodiscard]] std::string PageAddress(const Settings& settings);

}  // namespace reduduz::phone
