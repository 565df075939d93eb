// The JSON writer: every text from a tag arrives as the same text, and none can break out.
#include <gtest/gtest.h>

#include <string>

#include "phone/Json.h"

namespace reduduz::phone {
namespace {

TEST(Json, EscapesEveryTextSafely)
{
    struct Case {
        const char* what;
        std::string text;
        std::string json;
    };
    // In the invalid cases, every rejected byte becomes one U+FFFD (EF BF BD): two for the
    // overlong pair, three for the surrogate and four for the sequence past U+10FFFF, while the
    // valid 'a' after a lone continuation byte is kept.
    const std::vector<Case> cases{
        {"plain", "Abba", R"("Abba")"},
        {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
        {"end of a script", "</script>", R"("\u003c/script\u003e")"},
        {"markup", "<img src=x onerror=alert(1)>", R"("\u003cimg src=x onerror=alert(1)\u003e")"},
        {"ampersand", "Simon & Garfunkel", R"("Simon \u0026 Garfunkel")"},
        {"control characters", std::string("a\x01\x1F\n\t\r\x7F", 7), R"("a\u0001\u001f\n\t\u000d\u007f")"},
        {"a zero byte", std::string("a\0b", 3), R"("a\u0000b")"},
        {"UTF-8 kept", "\xC3\x84rzte \xE2\x82\xAC \xF0\x9F\x8E\xB5", "\"\xC3\x84rzte \xE2\x82\xAC \xF0\x9F\x8E\xB5\""},
        {"line separators escaped", "a\xE2\x80\xA8" "b\xE2\x80\xA9", R"("a\u2028b\u2029")"},
        {"a Latin-1 byte replaced", "caf\xE9", "\"caf\xEF\xBF\xBD\""},
        {"a cut character replaced", "ab\xC3", "\"ab\xEF\xBF\xBD\""},
        {"an overlong slash replaced", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"a surrogate replaced", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"past U+10FFFF replaced", "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"a lone continuation byte", "\x80" "a", "\"\xEF\xBF\xBD" "a\""},
    };
    for (const Case& c : cases) {
        std::string out;
        AppendJsonString(out, c.text);
        EXPECT_EQ(out, c.json) << c.what;
    }
}

// Each call returns the writer, so calls chain. The expected text shows commas between members and
// elements, also after a nested or empty object, and no whitespace anywhere.
TEST(Json, WritesNestedObjectsAndArrays)
{
    JsonWriter json;
    json.BeginObject()
        .Key("playing").Null()
        .Key("queue").BeginArray()
        .BeginObject().Key("a").Number(-3).Key("b").Bool(true).EndObject()
        .BeginObject().EndObject()
        .String("x")
        .EndArray()
        .Key("n").Number(0)
        .EndObject();
    EXPECT_EQ(json.Take(), R"({"playing":null,"queue":[{"a":-3,"b":true},{},"x"],"n":0})");
}

}  // namespace
}  // namespace reduduz::phone
