/*
 * Writes and checks sealed texts, which are a body followed by an "end " line holding a 16-digit
 * hex checksum of that body. It also escapes values so each stays on one line, and provides
 * readers that move a cursor through a record. UnsealText verifies the end line and checksum
 * before it looks at the version line.
 */
#include "base/SealedText.h"

#include <cstdio>

namespace reduduz {

namespace {

constexpr std::string_view kEndKey = "end ";

/// FNV-1a, 64 bits: enough to tell a torn or damaged file from a whole one (not a defence
/// against anyone forging the file, who could as well write a valid one).
std::uint64_t Checksum(std::string_view text)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::string Hex(std::uint64_t value)
{
    char text[17];
    // %016llx always gives 16 zero-padded lowercase digits, and the 17th byte holds the
    // terminating NUL.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

std::string EscapeLineText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> UnescapeLineText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A backslash as the very last character is an unfinished escape, so the text is rejected.
        if (++i == text.size()) {
            return std::nullopt;
        }
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

std::string SealText(std::string body)
{
    // The checksum covers the whole body, including the version line and its final line break.
    // These are exactly the bytes UnsealText recomputes it over.
    body += std::string(kEndKey) + Hex(Checksum(body)) + '\n';
    return body;
}

std::optional<std::string_view> UnsealText(std::string_view text, std::string_view firstLine, std::string_view what,
                                           std::string& problem)
{
    const auto fail = [&problem](std::string reason) -> std::optional<std::string_view> {
        problem = std::move(reason);
        return std::nullopt;
    };
    // The end line first: without it whole, nothing above it can be trusted.
    if (text.empty() || text.back() != '\n') {
        return fail("it ends in the middle of a line");
    }
    // The search starts before the final line break, so it finds the break that ends the last body
    // line.
    const std::size_t endLine = text.rfind('\n', text.size() - 2);
    const std::string_view body = endLine == std::string_view::npos ? std::string_view() : text.substr(0, endLine + 1);
    // This is the end line without its line break.
    const std::string_view last = text.substr(body.size(), text.size() - body.size() - 1);
    if (!last.starts_with(kEndKey)) {
        return fail("its end line is missing");
    }
    if (last.substr(kEndKey.size()) != Hex(Checksum(body))) {
        return fail("its checksum does not match");
    }
    // The version line must be followed directly by a line break. For example, firstLine "v1"
    // rejects a body starting "v10\n".
    if (!body.starts_with(firstLine) || body.size() <= firstLine.size() || body[firstLine.size()] != '\n') {
        return fail("it is not " + std::string(what) + " of a version this program reads");
    }
    // The returned view points into text, so text must outlive it.
    return body.substr(firstLine.size() + 1);
}

bool ReadSpace(std::string_view& text)
{
    // Exactly one space is consumed; a second space stays in text.
    if (text.empty() || text.front() != ' ') {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

}  // namespace reduduz
