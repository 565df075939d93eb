// What phones send: the body of a request and the values of a search, read or refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "phone/PhoneInput.h"

namespace reduduz::phone {
namespace {

// ReadRequestId accepts only an object whose single member is "id" with a plain ASCII string
// value. Whitespace around the tokens is allowed, and anything else gives nullopt rather than a
// partial read.
TEST(PhoneInput, ReadsOnlyTheRequestBodyThePageSends)
{
    struct Case {
        std::string body;
        std::optional<std::string> id;
    };
    // An id of exactly MaxIdLength characters is accepted and one character more is refused, so
    // the limit is inclusive.
    const std::string longId(MaxIdLength, 'a');
    // A valid object followed by MaxRequestBody spaces is refused, so the size limit covers the
    // whole body even when the surplus is only whitespace. An embedded zero byte, spelled with an
    // explicit length of 11, is refused too.
    const std::vector<Case> cases{
        {R"({"id":"0123456789abcdef"})", "0123456789abcdef"},
        {" {\r\n \"id\" :\t\"abc\" } \n", "abc"},
        {R"({"id":""})", ""},
        {"{\"id\":\"" + longId + "\"}", longId},
        {"{\"id\":\"" + longId + "a\"}", std::nullopt},  // longer than any id
        {"", std::nullopt},
        {"{}", std::nullopt},
        {R"({"id":"a","x":1})", std::nullopt},           // one member only
        {R"({"ID":"a"})", std::nullopt},
        {R"({"idx":"a"})", std::nullopt},
        {R"({"id":12})", std::nullopt},
        {R"({"id":"a\"b"})", std::nullopt},               // no escapes
        {"{\"id\":\"a\nb\"}", std::nullopt},              // no control characters
        {"{\"id\":\"\xC3\xA4\"}", std::nullopt},          // ids are ASCII
        {R"({"id":"a"}x)", std::nullopt},
        {R"({"id":"a")", std::nullopt},
        {R"({"id":"a)", std::nullopt},
        {R"(["id","a"])", std::nullopt},
        {"{\"id\":\"a\"}" + std::string(MaxRequestBody, ' '), std::nullopt},  // past the size
        {std::string("{\"id\":\"a\0\"}", 11), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadRequestId(c.body), c.id) << c.body;
}

// ReadSongsQuery takes the raw query values, with nullptr for an absent one, and either returns a
// query or fills `problem`. An absent or empty page reads as 1, and the genre comes back verbatim,
// or empty when none was given.
TEST(PhoneInput, ReadsTheValuesOfASearch)
{
    struct Case {
        const char* what;
        const char* q;
        const char* page;
        const char* genre;
        bool taken;
        // page1 and words are checked only for the cases that are taken; refused cases leave them
        // at their defaults.
        int page1 = 1;
        std::size_t words = 0;
    };
    // fullSearch, at exactly MaxSearchBytes, passes as one word, while longSearch, one byte
    // longer, is refused.
    const std::string longSearch(MaxSearchBytes + 1, 'a');
    const std::string fullSearch(MaxSearchBytes, 'a');
    // Pages are taken only as plain decimal digits from 1 to 100000. A sign, a leading blank, a
    // fraction, a letter or a value too large for any integer is refused rather than clamped;
    // genres with capitals, a slash or too many characters are refused as well.
    const std::vector<Case> cases{
        {"nothing given", nullptr, nullptr, nullptr, true, 1, 0},
        {"empty values", "", "", "", true, 1, 0},
        {"words and a page", "die arzte", "3", "genre-17", true, 3, 2},
        {"the last page there may be", "x", "100000", "", true, 100000, 1},
        {"a group", "", "1", "group-2", true, 1, 0},
        {"page zero", "", "0", nullptr, false},
        {"a negative page", "", "-1", nullptr, false},
        {"a page past the last", "", "100001", nullptr, false},
        {"a huge page", "", "99999999999999999999", nullptr, false},
        {"a page with letters", "", "2a", nullptr, false},
        {"a page with blanks", "", " 2", nullptr, false},
        {"a page with a plus", "", "+2", nullptr, false},
        {"a fraction", "", "1.5", nullptr, false},
        {"a search too long", longSearch.c_str(), nullptr, nullptr, false},
        {"a search just short enough", fullSearch.c_str(), nullptr, nullptr, true, 1, 1},
        {"a genre with capitals", "", nullptr, "Genre-1", false},
        {"a genre with a slash", "", nullptr, "../x", false},
        {"a genre too long", "", nullptr, "genre-111111111111111111111111111111", false},
    };
    for (const Case& c : cases) {
        std::string problem;
        const std::optional<SongsQuery> query = ReadSongsQuery(c.q, c.page, c.genre, problem);
        EXPECT_EQ(query.has_value(), c.taken) << c.what;
        if (query) {
            EXPECT_EQ(query->page, c.page1) << c.what;
            EXPECT_EQ(query->words.words.size(), c.words) << c.what;
            EXPECT_EQ(query->genre, c.genre != nullptr ? c.genre : "") << c.what;
        } else {
            // A refusal must always say why, so a refused case with an empty problem fails the
            // test.
            EXPECT_FALSE(problem.empty()) << c.what;
        }
    }
}

}  // namespace
}  // namespace reduduz::phone
