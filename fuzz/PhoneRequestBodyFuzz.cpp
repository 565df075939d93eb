// The body of a song request from a phone, and the JSON our answers write: any bytes are read
// without fault; an id that is read is short printable ASCII and reads back the same from the
// body the page would send; any text written as JSON is one string of escaped, well-formed
// UTF-8 with nothing that could end a script.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "phone/Json.h"
#include "phone/PhoneInput.h"

namespace {

using reduduz::fuzz::Check;

void CheckJsonString(std::string_view text)
{
    std::string json;
    reduduz::phone::AppendJsonString(json, text);
    Check(json.size() >= 2 && json.front() == '"' && json.back() == '"', "a JSON string is quoted");
    for (std::size_t i = 1; i + 1 < json.size(); ++i) {
        const auto c = static_cast<unsigned char>(json[i]);
        Check(c >= 0x20 && c != 0x7F, "no control byte is written as it is");
        Check(c != '<' && c != '>' && c != '&', "no markup character is written as it is");
        if (c == '"')
            Check(json[i - 1] == '\\', "a quote inside is escaped");
        if (c == '\\') {
            Check(i + 2 < json.size(), "an escape is complete");
            ++i;  // the escaped character
        }
    }
    // Well-formed UTF-8: what the writer keeps passes its own check unchanged.
    std::string again;
    reduduz::phone::AppendJsonString(again, std::string_view(json).substr(1, json.size() - 2));
    Check(again.find("\xEF\xBF\xBD") == std::string::npos || json.find("\xEF\xBF\xBD") != std::string::npos,
          "the written text is well-formed UTF-8");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> id = reduduz::phone::ReadRequestId(body);
    if (id) {
        Check(size <= reduduz::phone::MaxRequestBody, "a body past the size is refused");
        Check(id->size() <= reduduz::phone::MaxIdLength, "an id is short");
        for (const char c : *id)
            Check(c >= 0x20 && c <= 0x7E && c != '"' && c != '\\', "an id is printable ASCII without escapes");
        Check(reduduz::phone::ReadRequestId("{\"id\":\"" + *id + "\"}") == id, "the page's body reads back the same id");
    }
    CheckJsonString(body);
    return 0;
}
