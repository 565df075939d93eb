// Who the server answers: the address policy, the Host and Origin rules, the cookie's token.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <string>
#include <vector>

#include "phone/Guard.h"

namespace reduduz::phone {
namespace {

TEST(Guard, AnswersOnlyNearbyAddresses)
{
    struct Case {
        const char* address;
        bool nearby;
    };
    const std::vector<Case> cases{
        {"10.0.0.1", true},         {"10.255.255.255", true},   {"11.0.0.1", false},
        {"172.16.0.1", true},       {"172.31.255.254", true},   {"172.15.255.255", false},
        {"172.32.0.0", false},      {"192.168.1.20", true},     {"192.169.0.1", false},
        {"169.254.10.10", true},    {"169.253.0.1", false},     {"127.0.0.1", true},
        {"127.8.9.10", true},       {"128.0.0.1", false},       {"8.8.8.8", false},
        {"0.0.0.0", false},         {"255.255.255.255", false}, {"100.64.0.1", false},
        {"::1", true},              {"::", false},              {"fe80::1", true},
        {"febf:ffff::1", true},     {"fec0::1", false},         {"fc00::1", true},
        {"fd12:3456::1", true},     {"fe00::1", false},         {"2001:db8::1", false},
        {"2a00:1450::1", false},    {"::ffff:192.168.0.5", true}, {"::ffff:8.8.8.8", false},
        {"::ffff:127.0.0.1", true}, {"::127.0.0.1", false},     {"", false},
        {"localhost", false},       {"192.168.1", false},       {"192.168.1.1 ", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNearbyAddress(c.address), c.nearby) << c.address;
}

// An IPv4-mapped IPv6 peer is written as plain IPv4. A length too short for the family, or a null
// address, gives "".
TEST(Guard, GivesTheClientAddressWithMappedIpv4Unwrapped)
{
    sockaddr_in6 mapped{};
    mapped.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "::ffff:10.1.2.3", &mapped.sin6_addr);
    EXPECT_EQ(AddressText(reinterpret_cast<const sockaddr*>(&mapped), sizeof mapped), "10.1.2.3");
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "fe80::1", &v6.sin6_addr);
    EXPECT_EQ(AddressText(reinterpret_cast<const sockaddr*>(&v6), sizeof v6), "fe80::1");
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    inet_pton(AF_INET, "192.168.0.9", &v4.sin_addr);
    EXPECT_EQ(AddressText(reinterpret_cast<const sockaddr*>(&v4), sizeof v4), "192.168.0.9");
    EXPECT_EQ(AddressText(reinterpret_cast<const sockaddr*>(&v4), 4), "");  // too short for its family
    EXPECT_EQ(AddressText(nullptr, 0), "");
}

TEST(Guard, HostMustNameThisPcWithThePort)
{
    const std::vector<std::string> own{"127.0.0.1", "192.168.1.5", "::1", "fe80::a00:27ff:fe4e:66a1"};
    struct Case {
        const char* host;
        const char* name;  // Phone-Address
        std::uint16_t port;
        bool allowed;
    };
    // Names compare without regard to case. Only port 80 may be left out. IPv6 needs brackets and
    // IPv4 must not have them. The port must be plain digits with no sign, empty part or overflow.
    // An empty set name accepts no name at all.
    const std::vector<Case> cases{
        {"192.168.1.5:8080", "", 8080, true},
        {"127.0.0.1:8080", "", 8080, true},
        {"[::1]:8080", "", 8080, true},
        {"[FE80::A00:27FF:FE4E:66A1]:8080", "", 8080, true},
        {"192.168.1.5", "", 8080, false},         // the port is part of it
        {"192.168.1.5", "", 80, true},            // ... except for port 80
        {"192.168.1.5:80", "", 80, true},
        {"192.168.1.5:8081", "", 8080, false},
        {"192.168.1.6:8080", "", 8080, false},
        {"evil.example:8080", "", 8080, false},   // a name pointed at the PC by someone else
        {"jukebox.bar:8080", "jukebox.bar", 8080, true},
        {"JUKEBOX.bar:8080", "jukebox.bar", 8080, true},
        {"jukebox.bar:8080", "", 8080, false},
        {"jukebox.bar.evil:8080", "jukebox.bar", 8080, false},
        {"::1:8080", "", 8080, false},            // IPv6 without brackets
        {"[::1]", "", 8080, false},
        {"[::1]:", "", 8080, false},
        {"[::1]x:8080", "", 8080, false},
        {"[127.0.0.1]:8080", "", 8080, false},
        {"127.0.0.1:", "", 8080, false},
        {"127.0.0.1:8080:8080", "", 8080, false},
        {"127.0.0.1:+8080", "", 8080, false},
        {"127.0.0.1:99999999999", "", 8080, false},
        {":8080", "", 8080, false},
        {"", "", 8080, false},
        {"127.0.0.1 :8080", "", 8080, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostAllowed(c.host, own, c.name, c.port), c.allowed) << c.host << " name " << c.name;
}

TEST(Guard, OriginMustBeThePagesOwn)
{
    struct Case {
        const char* origin;
        const char* host;
        bool allowed;
    };
    const std::vector<Case> cases{
        {"http://192.168.1.5:8080", "192.168.1.5:8080", true},
        {"HTTP://192.168.1.5:8080", "192.168.1.5:8080", true},
        {"http://jukebox.bar:8080", "JUKEBOX.BAR:8080", true},
        {"", "192.168.1.5:8080", false},
        {"null", "192.168.1.5:8080", false},
        {"https://192.168.1.5:8080", "192.168.1.5:8080", false},
        {"http://192.168.1.5", "192.168.1.5:8080", false},
        {"http://192.168.1.5:8080/", "192.168.1.5:8080", false},
        {"http://evil.example", "192.168.1.5:8080", false},
        {"http://", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OriginAllowed(c.origin, c.host), c.allowed) << c.origin << " / " << c.host;
}

TEST(Guard, ReadsTheTokenFromTheCookies)
{
    const std::string token(32, 'a');
    struct Case {
        std::string cookies;
        std::string token;
    };
    // Only a cookie named exactly reduduz_phone counts, with or without a blank after ";". Its
    // value must be 32 characters, and the cases refuse upper case and 'g'. When the name appears
    // twice, a bad first value does not hide a valid later one.
    const std::vector<Case> cases{
        {"reduduz_phone=" + token, token},
        {"x=1; reduduz_phone=" + token + "; y=2", token},
        {"x=1;reduduz_phone=" + token, token},
        {"reduduz_phone=" + token.substr(1), ""},          // too short
        {"reduduz_phone=" + token + "0", ""},              // too long
        {"reduduz_phone=" + std::string(32, 'A'), ""},     // we hand out lower case
        {"reduduz_phone=" + std::string(32, 'g'), ""},
        {"xreduduz_phone=" + token, ""},
        {"reduduz_phone=bad; reduduz_phone=" + token, token},
        {"", ""},
        {";;;", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TokenOfCookies(c.cookies), c.token) << c.cookies;
}

}  // namespace
}  // namespace reduduz::phone
