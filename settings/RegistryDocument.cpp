/*
 * Turns the text of a .reg file into a RegistryDocument and a RegistryDocument back into that
 * text. ParseRegistryDocument decodes the encoding, splits the text into lines and hands them to
 * ParseLines, which checks the header and passes each value line to ReadValueLine. The nested
 * helpers report any line outside the format by throwing NotOurs; ParseLines adds the line number,
 * and ParseRegistryDocument catches it and returns it as the problem with no document. Serializing
 * writes the header, then each section and its values in stored order. Key and value names are
 * looked up without regard to ASCII case.
 */
#include "settings/RegistryDocument.h"

#include <algorithm>
#include <utility>
#include <cstdio>

#include "base/Utf8.h"

namespace reduduz {

namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kNewLine = "\r\n";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";

/// Why a line is not ours; carried out of the nested parsing helpers.
struct NotOurs {
    std::string reason;
};

// wasUtf16 tells ParseLines that the data of hex(...) text values is UTF-16 as well and must be
// converted too.
struct DecodedText {
    std::string text;
    bool wasUtf16 = false;
};

/// The file's text in our own encoding. A byte order mark says how the file is written: the
/// format's own export is UTF-16LE, other writers use UTF-8; both become the bytes that our
/// files hold (UTF-8, the system's encoding). Without a mark the bytes are taken as they are.
DecodedText DecodeRegistryText(std::string_view bytes)
{
    if (bytes.starts_with(kUtf16LeMark)) {
        bytes.remove_prefix(kUtf16LeMark.size());
        if (bytes.size() % 2 != 0) {
            throw NotOurs{"UTF-16 text with an odd number of bytes"};
        }
        return {Utf16LeToUtf8(bytes), true};
    }
    if (bytes.starts_with(kUtf8Mark)) {
        bytes.remove_prefix(kUtf8Mark.size());
    }
    return {std::string(bytes), false};
}

/// Registry types whose data is text: REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ.
bool IsTextType(std::uint32_t type) noexcept { return type == kRegistryText || type == 2 || type == 7; }

// Splits on LF and drops one CR before it, so CR LF and LF files read alike. "A\r\nB\n" gives
// {"A", "B"}: a final line end adds no empty line, but an empty line in the middle is kept.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Only space and tab count as blanks; CR has already been removed by SplitLines.
bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) noexcept
{
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// -1 marks a character that is not a hex digit; ReadHexNumber turns it into NotOurs.
int HexDigit(char c) noexcept
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Used for the "dword:", "hex:" and "hex(" prefixes, which may be written in any case.
bool StartsWithIgnoringCase(std::string_view s, std::string_view prefix) noexcept
{
    return s.size() >= prefix.size() && EqualsIgnoringAsciiCase(s.substr(0, prefix.size()), prefix);
}

/// Reads a quoted text whose first character (the opening quote) is at s[0]; \\ and \" are the
/// escapes. Advances s past the closing quote.
std::string ReadQuoted(std::string_view& s)
{
    std::string value;
    // Starts at 1 to skip the opening quote.
    std::size_t i = 1;
    for (; i < s.size() && s[i] != '"'; ++i) {
        // A backslash before any other character is kept as an ordinary character, so "a\b" reads
        // as a\b while "a\"b" reads as a"b.
        if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
            ++i;
        }
        value.push_back(s[i]);
    }
    // The loop reached the end of the line without finding a closing quote.
    if (i >= s.size()) {
        throw NotOurs{"unterminated quoted text"};
    }
    s.remove_prefix(i + 1);
    return value;
}

std::uint32_t ReadHexNumber(std::string_view digits, std::size_t maxDigits)
{
    // The digit limit keeps the value inside 32 bits: at most 8 digits for a dword and a type, 2
    // for a byte, so "1f" gives 31 and nothing can overflow.
    if (digits.empty() || digits.size() > maxDigits) {
        throw NotOurs{"bad hexadecimal number"};
    }
    std::uint32_t value = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0) {
            throw NotOurs{"bad hexadecimal number"};
        }
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return value;
}

/// Reads "xx,xx,..." bytes, following "\" continuations onto the next lines.
std::string ReadHexBytes(std::string_view data, const std::vector<std::string_view>& lines,
                         std::size_t& lineIndex)
{
    std::string bytes;
    std::string_view rest = TrimBlanks(data);
    for (;;) {
        // A trailing backslash means the byte list goes on at the next line; a comma before it is
        // allowed, so "01,02,\" yields 01 and 02 and then carries on.
        const bool continues = !rest.empty() && rest.back() == '\\';
        if (continues) {
            rest.remove_suffix(1);
        }
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            const std::string_view item = TrimBlanks(rest.substr(0, comma));
            // Every item must be exactly two hex digits, so an empty item as in "01,,02" is
            // rejected. An empty list ("hex:") gives no bytes.
            if (item.size() != 2) {
                throw NotOurs{"bad byte in a hex value"};
            }
            bytes.push_back(static_cast<char>(ReadHexNumber(item, 2)));
            if (comma == std::string_view::npos) {
                rest = {};
            } else {
                rest = TrimBlanks(rest.substr(comma + 1));
            }
        }
        if (!continues) {
            return bytes;
        }
        // lineIndex is the caller's loop index; advancing it here makes ParseLines skip the
        // continuation lines it has already used.
        if (++lineIndex >= lines.size()) {
            throw NotOurs{"hex value continues past the end of the file"};
        }
        rest = TrimBlanks(lines[lineIndex]);
    }
}

RegistryEntry ReadValueLine(std::string_view line, const std::vector<std::string_view>& lines,
                            std::size_t& lineIndex, bool wideTexts)
{
    RegistryEntry entry;
    // ParseLines only passes a trimmed line that starts with '"' or '@', so front() has a
    // character. "@" leaves the name empty, which marks the default value.
    if (line.front() == '@') {
        line.remove_prefix(1);
    } else {
        entry.name = ReadQuoted(line);
    }
    line = TrimBlanks(line);
    if (line.empty() || line.front() != '=') {
        throw NotOurs{"expected = after the value name"};
    }
    line = TrimBlanks(line.substr(1));
    if (!line.empty() && line.front() == '"') {
        entry.type = kRegistryText;
        entry.data = ReadQuoted(line);
        // The terminating zero is added so the data matches what the registry stores for a text.
        entry.data.push_back('\0');
        if (!TrimBlanks(line).empty()) {
            throw NotOurs{"text after the closing quote"};
        }
    } else if (StartsWithIgnoringCase(line, "dword:")) {
        // The digits are read big-endian but stored little-endian: "dword:0000012c" is 300 and
        // gives the bytes 2c 01 00 00.
        const std::uint32_t value = ReadHexNumber(TrimBlanks(line.substr(6)), 8);
        entry.type = kRegistryNumber;
        for (int shift = 0; shift < 32; shift += 8) {
            entry.data.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
    } else if (StartsWithIgnoringCase(line, "hex:")) {
        entry.type = kRegistryBinary;
        entry.data = ReadHexBytes(line.substr(4), lines, lineIndex);
    } else if (StartsWithIgnoringCase(line, "hex(")) {
        const auto close = line.find("):");
        if (close == std::string_view::npos) {
            throw NotOurs{"bad hex( type"};
        }
        // The type is the hex number between "hex(" and "):", so "hex(7):" gives type 7.
        entry.type = ReadHexNumber(line.substr(4, close - 4), 8);
        entry.data = ReadHexBytes(line.substr(close + 2), lines, lineIndex);
        // A UTF-16 file holds the data of its texts in UTF-16 as well.
        if (wideTexts && IsTextType(entry.type) && entry.data.size() % 2 == 0) {
            entry.data = Utf16LeToUtf8(entry.data);
        }
    } else {
        throw NotOurs{"unknown kind of value"};
    }
    return entry;
}

RegistryDocument ParseLines(const std::vector<std::string_view>& lines, bool wideTexts)
{
    // The header must be the very first line; a blank line or comment before it already makes the
    // text not ours.
    if (lines.empty() || TrimBlanks(lines.front()) != kHeader) {
        throw NotOurs{"line 1: not the header \"" + std::string(kHeader) + "\""};
    }
    RegistryDocument document;
    // The key that the following values belong to; a key named a second time is the same key.
    std::size_t current = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::size_t lineNumber = i + 1;
        try {
            const std::string_view line = TrimBlanks(lines[i]);
            if (line.empty() || line.front() == ';') {
                continue;  // a blank line or a comment
            }
            if (line.front() == '[') {
                // "[]" is too short, and "[-...]" marks a deletion, which this format does not
                // keep.
                if (line.back() != ']' || line.size() < 3 || line[1] == '-') {
                    throw NotOurs{"bad key line"};
                }
                const std::string_view path = line.substr(1, line.size() - 2);
                const RegistrySection* known = document.FindSection(path);
                if (known == nullptr) {
                    // A key named a second time reuses its earlier section, so its values merge
                    // into it.
                    document.sections.push_back({std::string(path), {}});
                    known = &document.sections.back();
                }
                // An index is kept rather than the pointer, because a later push_back may
                // reallocate sections.
                current = static_cast<std::size_t>(known - document.sections.data());
                continue;
            }
            if (line.front() != '"' && line.front() != '@') {
                throw NotOurs{"neither a key nor a value"};
            }
            if (document.sections.empty()) {
                throw NotOurs{"value outside any key"};
            }
            // ReadValueLine may move i past continuation lines; errors still name lineNumber, the
            // line where the value starts.
            document.sections[current].Set(ReadValueLine(line, lines, i, wideTexts));
        } catch (const NotOurs& problem) {
            // A reason that already begins with "line " is passed on unchanged, so the number is
            // added only once.
            if (problem.reason.rfind("line ", 0) == 0) {
                throw;
            }
            throw NotOurs{"line " + std::to_string(lineNumber) + ": " + problem.reason};
        }
    }
    return document;
}

// Writes the two escapes ReadQuoted reads, so a written name or text reads back the same.
void AppendQuoted(std::string& out, std::string_view text)
{
    out.push_back('"');
    for (char c : text) {
        if (c == '\\' || c == '"') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    out.push_back('"');
}

// Only a type 1 value with one terminating zero and no zero, CR or LF before it can be written as
// "...". The quoted form cannot hold those characters, and ReadQuoted adds back exactly one zero.
// "1.0\0" qualifies; "a\nb\0" is written as hex(1).
bool IsPlainText(const RegistryEntry& entry) noexcept
{
    if (entry.type != kRegistryText || entry.data.empty() || entry.data.back() != '\0') {
        return false;
    }
    const std::string_view text(entry.data.data(), entry.data.size() - 1);
    return text.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

void AppendValue(std::string& out, const RegistryEntry& entry)
{
    if (entry.name.empty()) {
        out += '@';
    } else {
        AppendQuoted(out, entry.name);
    }
    out += '=';
    char hex[16];
    if (IsPlainText(entry)) {
        AppendQuoted(out, std::string_view(entry.data.data(), entry.data.size() - 1));
    } else if (entry.type == kRegistryNumber && entry.data.size() == 4) {
        std::uint32_t value = 0;
        // Rebuilds the little-endian bytes into a number, the inverse of ReadValueLine: bytes 2c
        // 01 00 00 give 0000012c.
        for (int i = 3; i >= 0; --i) {
            value = (value << 8) | static_cast<unsigned char>(entry.data[static_cast<std::size_t>(i)]);
        }
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(value));
        out += "dword:";
        out += hex;
    } else {
        if (entry.type == kRegistryBinary) {
            out += "hex:";
        } else {
            // 16 bytes are enough: the longest form, "hex(ffffffff):", takes 14 characters plus
            // the terminating zero.
            std::snprintf(hex, sizeof hex, "hex(%x):", static_cast<unsigned>(entry.type));
            out += hex;
        }
        for (std::size_t i = 0; i < entry.data.size(); ++i) {
            std::snprintf(hex, sizeof hex, i == 0 ? "%02x" : ",%02x",
                          static_cast<unsigned>(static_cast<unsigned char>(entry.data[i])));
            out += hex;
        }
    }
    out += kNewLine;
}

}  // namespace

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept
{
    // Only A-Z are folded to lower case; other bytes, such as those of UTF-8 texts, must match
    // exactly.
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

const RegistryEntry* RegistrySection::Find(std::string_view name) const
{
    for (const auto& entry : values) {
        if (EqualsIgnoringAsciiCase(entry.name, name)) {
            return &entry;
        }
    }
    return nullptr;
}

void RegistrySection::Set(RegistryEntry entry)
{
    // Only the first entry that matches is replaced, which is the same one Find returns.
    for (auto& existing : values) {
        if (EqualsIgnoringAsciiCase(existing.name, entry.name)) {
            // The stored spelling of the name stays, as the registry keeps it.
            existing.type = entry.type;
            existing.data = std::move(entry.data);
            return;
        }
    }
    values.push_back(std::move(entry));
}

const RegistrySection* RegistryDocument::FindSection(std::string_view path) const
{
    for (const auto& section : sections) {
        if (EqualsIgnoringAsciiCase(section.path, path)) {
            return &section;
        }
    }
    return nullptr;
}

RegistrySection* RegistryDocument::FindSection(std::string_view path)
{
    // The non-const overload reuses the const search instead of repeating the loop.
    return const_cast<RegistrySection*>(std::as_const(*this).FindSection(path));
}

RegistryParse ParseRegistryDocument(std::string_view text)
{
    try {
        const DecodedText decoded = DecodeRegistryText(text);
        // Checked after decoding, so a file with only a byte order mark and blanks also reads as
        // an empty document without sections.
        if (decoded.text.find_first_not_of(" \t\r\n") == std::string::npos) {
            return {RegistryDocument{}, {}};
        }
        return {ParseLines(SplitLines(decoded.text), decoded.wasUtf16), {}};
    } catch (const NotOurs& problem) {
        return {std::nullopt, problem.reason};
    }
}

std::string SerializeRegistryDocument(const RegistryDocument& document)
{
    // Each section is followed by a blank line, and the header by one, so the output has the
    // layout of the format's own export.
    std::string out(kHeader);
    out += kNewLine;
    out += kNewLine;
    for (const auto& section : document.sections) {
        out += '[';
        out += section.path;
        out += ']';
        out += kNewLine;
        for (const auto& entry : section.values) {
            AppendValue(out, entry);
        }
        out += kNewLine;
    }
    return out;
}

}  // namespace reduduz
