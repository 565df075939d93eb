// A tiny HTTP/1.1 client over a socket for the phone server's tests and benchmark: one request,
// the whole answer read until the server closes. No library, so that what is sent is exactly
// what the test wrote.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace reduduz::phone::testing {

struct HttpReply {
    int status = 0;                             ///< 0: no answer (refused, closed, timed out)
    std::map<std::string, std::string> headers; ///< names in lower case
    std::string body;

    [[nodiscard]] std::string Header(const std::string& lowerName) const
    {
        const auto found = headers.find(lowerName);
        return found == headers.end() ? std::string() : found->second;
    }
};

/// Sends `request` (the raw bytes) to `address`:`port` (IPv4 or IPv6 text) and reads the reply.
/// `from`, when given, is the local address to send from (any 127.x.y.z on loopback).
[[nodiscard]] HttpReply SendRaw(std::string_view address, std::uint16_t port, std::string_view request,
                                std::chrono::milliseconds wait = std::chrono::seconds(5), std::string_view from = {});

/// Parses a whole reply (status line, headers, body by Content-Length or to the end).
[[nodiscard]] HttpReply ParseReply(std::string_view raw);

/// A request as a browser on the page sends it: Host 127.0.0.1:port, Connection: close, and
/// `extra` header lines (each ending in \r\n); a body adds its Content-Length.
[[nodiscard]] std::string Request(std::string_view method, std::string_view target, std::uint16_t port,
                                  std::string_view extra = {}, std::string_view body = {});

/// A socket connected to address:port (from the local address `from` when given), or -1.
/// For holding connections open.
[[nodiscard]] int Connect(std::string_view address, std::uint16_t port, std::string_view from = {});

}  // namespace reduduz::phone::testing
