/*
 * Opens a blocking TCP connection to a literal IPv4 or IPv6 address, which can be bound to a
 * chosen local IPv4 address, and sends a raw request. It then collects whatever arrives until the
 * peer closes, an error occurs or the deadline passes, and splits the bytes into status,
 * lower-cased headers and body. SendRaw ties the steps together in order: Connect, a send loop, a
 * poll and recv loop, close, then ParseReply on the gathered bytes. Request builds the text that
 * SendRaw sends, always with Connection: close, so the read loop can end when the server closes
 * instead of running to the deadline. Any failure gives a reply with status 0.
 */
#include "HttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace reduduz::phone::testing {

int Connect(std::string_view address, std::uint16_t port, std::string_view from)
{
    const std::string text(address);
    sockaddr_storage target{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&target);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&target);
    // The text is tried as IPv4 first, then as IPv6; a host name matches neither and gives -1,
    // because no name lookup is done.
    if (inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        length = sizeof *v4;
    } else if (inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        length = sizeof *v6;
    } else {
        return -1;
    }
    // The socket family follows whichever parse matched, and SOCK_CLOEXEC keeps the descriptor out
    // of child processes.
    const int fd = socket(target.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (!from.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (inet_pton(AF_INET, std::string(from).c_str(), &local.sin_addr) != 1 ||
            bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            close(fd);
            return -1;
        }
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&target), length) != 0) {
        close(fd);
        return -1;
    }
    const int one = 1;
    // TCP_NODELAY sends small requests at once instead of holding them back for coalescing; if
    // setting it fails, that is ignored.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

HttpReply ParseReply(std::string_view raw)
{
    HttpReply reply;
    const std::size_t headEnd = raw.find("\r\n\r\n");
    // Without the blank line that ends the headers, or without a reply that starts with HTTP/, the
    // reply keeps status 0 and no headers.
    if (headEnd == std::string_view::npos || raw.substr(0, 9).substr(0, 5) != "HTTP/")
        return reply;
    const std::string_view head = raw.substr(0, headEnd);
    const std::size_t space = head.find(' ');
    if (space == std::string_view::npos)
        return reply;
    // The status is the three characters after the first space, so "HTTP/1.1 404 Not Found" gives
    // 404; atoi gives 0 for non-digits.
    reply.status = std::atoi(std::string(head.substr(space + 1, 3)).c_str());
    // `at` marks the \r\n that ends the previous line, and each header runs from at + 2 to the
    // next \r\n. For the last line, next is npos, so the substring runs to the end of the head and
    // the loop stops.
    std::size_t at = head.find("\r\n");
    while (at != std::string_view::npos && at < head.size()) {
        const std::size_t next = head.find("\r\n", at + 2);
        const std::string_view line = head.substr(at + 2, next == std::string_view::npos ? std::string_view::npos : next - at - 2);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            std::string name(line.substr(0, colon));
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ')
                value.remove_prefix(1);
            // Several Set-Cookie lines would be joined; our server sends at most one.
            reply.headers[name] = std::string(value);
        }
        at = next;
    }
    reply.body = std::string(raw.substr(headEnd + 4));
    // Content-Length cuts the body down when more bytes arrived than it declares, while a shorter
    // body is kept as read; stoul throws if the value is not a number.
    const std::string length = reply.Header("content-length");
    if (!length.empty())
        reply.body.resize(std::min<std::size_t>(reply.body.size(), std::stoul(length)));
    return reply;
}

HttpReply SendRaw(std::string_view address, std::uint16_t port, std::string_view request, std::chrono::milliseconds wait,
                  std::string_view from)
{
    const int fd = Connect(address, port, from);
    if (fd < 0)
        return {};
    std::size_t sent = 0;
    while (sent < request.size()) {
        // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE in the test
        // process.
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;  // the server may answer (and close) before it read everything
        sent += static_cast<std::size_t>(n);
    }
    std::string raw;
    std::array<char, 16384> buffer{};
    // A single deadline covers the whole read, so `wait` bounds the total time and not each poll
    // separately; whatever arrived before a timeout or an error is still parsed.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0)
            break;
        raw.append(buffer.data(), static_cast<std::size_t>(n));
    }
    close(fd);
    return ParseReply(raw);
}

std::string Request(std::string_view method, std::string_view target, std::uint16_t port, std::string_view extra,
                    std::string_view body)
{
    std::string request = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                          std::to_string(port) + "\r\nConnection: close\r\n" + std::string(extra);
    // A POST always carries a Content-Length, even 0, while other methods carry one only when they
    // have a body.
    if (!body.empty() || method == "POST")
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n";
    request += body;
    return request;
}

}  // namespace reduduz::phone::testing
