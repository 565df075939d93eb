// The JSON the phone page reads, written by hand: a few flat objects need no library, and
// every text from a tag passes through one place that escapes it.
//
// Texts are written as UTF-8; bytes that are not UTF-8 become U+FFFD. Besides what JSON
// requires (quotes, backslash, control characters), '<', '>' and '&' and the line and paragraph
// separators are written as \u escapes, so that no text can end a script or look like markup
// wherever the JSON lands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace reduduz::phone {

/// Appends `text` as a JSON string, quotes included.
void AppendJsonString(std::string& out, std::string_view text);

class JsonWriter {
public:
    JsonWriter& BeginObject() { return Open('{'); }
    JsonWriter& EndObject() { return Close('}'); }
    JsonWriter& BeginArray() { return Open('['); }
    JsonWriter& EndArray() { return Close(']'); }
    /// The name of the next member of an object.
    JsonWriter& Key(std::string_view name);
    JsonWriter& String(std::string_view text);
    JsonWriter& Number(long long n);
    JsonWriter& Bool(bool b);
    JsonWriter& Null();

    /// The text written; every object and array must be closed.
    [[nodiscard]] std::string Take() { return std::move(out_); }

private:
    JsonWriter& Open(char bracket);
    JsonWriter& Close(char bracket);
    void BeforeValue();

    std::string out_;
    std::vector<bool> hasItems_;  ///< per open object or array: whether a member came yet
    bool afterKey_ = false;
};

}  // namespace reduduz::phone
