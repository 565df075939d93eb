/*
 * Writes JSON text by hand: AppendJsonString turns arbitrary bytes into one quoted, escaped JSON
 * string, and JsonWriter builds objects and arrays by appending to one buffer. Every writer call
 * that emits a value first goes through BeforeValue, which decides from a stack of per-container
 * flags whether a comma is due. Texts pass through AppendJsonString, so well-formed UTF-8 is kept
 * byte for byte and every other byte becomes a replacement character.
 */
#include "phone/Json.h"

#include <array>

namespace reduduz::phone {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed UTF-8 character at the start of `text` (2 .. 4 bytes, no
// overlong form, no surrogate, nothing past U+10FFFF); 0 when there is none.
std::size_t Utf8CharacterAt(std::string_view text) noexcept
{
    // Callers pass a non-empty view, because byte(0) is read without a bounds check; trail()
    // checks bounds itself, so a sequence cut off at the end of the text yields 0.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto trail = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0U) == 0x80U; };
    const unsigned char lead = byte(0);
    // Leads 0xC0 and 0xC1 could only encode overlong forms of ASCII, so two-byte sequences start
    // at 0xC2; for example C3 A9 gives 2.
    if (lead >= 0xC2 && lead <= 0xDF)
        return trail(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!trail(1) || !trail(2))
            return 0;
        if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F))
            return 0;  // overlong, or a surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!trail(1) || !trail(2) || !trail(3))
            return 0;
        if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F))
            return 0;  // overlong, or past U+10FFFF
        return 4;
    }
    return 0;
}

void AppendEscape(std::string& out, unsigned code)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(kDigits[(code >> shift) & 0xFU]);
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text)
{
    out.push_back('"');
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '<':
            case '>':
            case '&':
            case 0x7F: AppendEscape(out, c); break;
            default:
                if (c < 0x20)
                    AppendEscape(out, c);
                else
                    out.push_back(static_cast<char>(c));
            }
            ++i;
            continue;
        }
        // A byte that starts no well-formed character yields one replacement and the scan resumes
        // at the very next byte; for example a trailing E2 82 gives two replacements, one for each
        // byte.
        const std::size_t length = Utf8CharacterAt(text.substr(i));
        if (length == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        const std::string_view character = text.substr(i, length);
        // The code maps these two three-byte characters to 0x2028 and 0x2029, and the third byte
        // alone tells which.
        if (character == "\xE2\x80\xA8" || character == "\xE2\x80\xA9")
            AppendEscape(out, character[2] == '\xA8' ? 0x2028 : 0x2029);
        else
            out += character;
        i += length;
    }
    out.push_back('"');
}

// The key takes the comma decision for its member, and afterKey_ makes the value that follows skip
// it; for example Key("a"), String("x"), Key("b") on a fresh object gives {"a":"x","b":.
JsonWriter& JsonWriter::Key(std::string_view name)
{
    BeforeValue();
    AppendJsonString(out_, name);
    out_.push_back(':');
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view text)
{
    BeforeValue();
    AppendJsonString(out_, text);
    return *this;
}

JsonWriter& JsonWriter::Number(long long n)
{
    BeforeValue();
    out_ += std::to_string(n);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool b)
{
    BeforeValue();
    out_ += b ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null()
{
    BeforeValue();
    out_ += "null";
    return *this;
}

JsonWriter& JsonWriter::Open(char bracket)
{
    // The bracket is itself a value of the parent, so the comma is decided before the new
    // container's flag is pushed.
    BeforeValue();
    out_.push_back(bracket);
    hasItems_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::Close(char bracket)
{
    // No BeforeValue here: a closing bracket never takes a comma, and popping returns the comma
    // decision to the parent's flag.
    out_.push_back(bracket);
    if (!hasItems_.empty())
        hasItems_.pop_back();
    return *this;
}

void JsonWriter::BeforeValue()
{
    // A value after a key continues that member; any other begins a new item of its parent.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!hasItems_.empty()) {
        if (hasItems_.back())
            out_.push_back(',');
        hasItems_.back() = true;
    }
}

}  // namespace reduduz::phone
