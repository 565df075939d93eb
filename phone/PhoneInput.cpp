/*
 * Reads the two inputs a phone sends. A small cursor accepts only the exact request body {"id":
 * "..."}, with blanks allowed between the parts. ReadSongsQuery checks the search length, the page
 * number and the shape of the genre before any search runs. Each reader refuses by returning
 * nullopt, and the songs reader also sets a message meant for a guest.
 */
#include "phone/PhoneInput.h"

#include <algorithm>
#include <charconv>

namespace reduduz::phone {
namespace {

// A reader of the body that moves over one character at a time and never past the end.
class TextCursor {
public:
    explicit TextCursor(std::string_view text) noexcept : text_(text) {}

    void SkipBlanks() noexcept
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r' || text_[at_] == '\n'))
            ++at_;
    }
    bool Take(char c) noexcept
    {
        // At the end of the text this returns false instead of reading, so no caller needs a
        // bounds check of its own.
        if (at_ >= text_.size() || text_[at_] != c)
            return false;
        ++at_;
        return true;
    }
    /// A string without escapes: the characters between two quotes, at most `limit`.
    std::optional<std::string_view> QuotedText(std::size_t limit) noexcept
    {
        if (!Take('"'))
            return std::nullopt;
        const std::size_t from = at_;
        while (at_ < text_.size() && text_[at_] != '"') {
            const auto c = static_cast<unsigned char>(text_[at_]);
            // Backslashes, control bytes and non-ASCII bytes are refused rather than decoded, and
            // the test fires once a character beyond `limit` appears; with limit 2 the text "id"
            // passes and "idx" fails at the x.
            if (c < 0x20 || c > 0x7E || c == '\\' || at_ - from >= limit)
                return std::nullopt;
            ++at_;
        }
        if (!Take('"'))
            return std::nullopt;
        // Take has already moved past the closing quote, hence the -1. An empty string "" gives an
        // empty view.
        return text_.substr(from, at_ - from - 1);
    }
    [[nodiscard]] bool AtEnd() const noexcept { return at_ == text_.size(); }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<std::string> ReadRequestId(std::string_view body)
{
    if (body.size() > MaxRequestBody)
        return std::nullopt;
    TextCursor cursor(body);
    cursor.SkipBlanks();
    if (!cursor.Take('{'))
        return std::nullopt;
    cursor.SkipBlanks();
    // A limit of 2 is enough for "id" and stops a longer key after its third character.
    const std::optional<std::string_view> key = cursor.QuotedText(2);
    if (!key || *key != "id")
        return std::nullopt;
    cursor.SkipBlanks();
    if (!cursor.Take(':'))
        return std::nullopt;
    cursor.SkipBlanks();
    const std::optional<std::string_view> id = cursor.QuotedText(MaxIdLength);
    if (!id)
        return std::nullopt;
    cursor.SkipBlanks();
    // A second member fails here on the comma; for example {"id":"1","x":2} is refused.
    if (!cursor.Take('}'))
        return std::nullopt;
    cursor.SkipBlanks();
    // Only blanks may follow the object; for example ` {"id" : "123"} \n` gives "123", while a
    // second object after it is refused.
    if (!cursor.AtEnd())
        return std::nullopt;
    return std::string(*id);
}

std::optional<SongsQuery> ReadSongsQuery(const char* q, const char* page, const char* genre, std::string& problem)
{
    SongsQuery query;
    const std::string_view typed = q != nullptr ? q : "";
    // The length is checked on the raw text before ParseSearch runs.
    if (typed.size() > MaxSearchBytes) {
        problem = "The search is too long.";
        return std::nullopt;
    }
    query.words = ParseSearch(typed);
    const std::string_view pageText = page != nullptr ? page : "";
    // An absent or empty page keeps the default of 1.
    if (!pageText.empty()) {
        // Six digits at most keeps from_chars from overflowing int. A sign or a space fails the
        // digit test, leading zeros parse ("007" gives 7), and "0" or "100001" fall outside
        // 1..MaxPage.
        const bool digits = pageText.size() <= 6 &&
                            std::all_of(pageText.begin(), pageText.end(), [](char c) { return c >= '0' && c <= '9'; });
        int number = 0;
        if (!digits || std::from_chars(pageText.data(), pageText.data() + pageText.size(), number).ec != std::errc() ||
            number < 1 || number > MaxPage) {
            problem = "The page must be a number from 1 to " + std::to_string(MaxPage) + ".";
            return std::nullopt;
        }
        query.page = number;
    }
    const std::string_view genreText = genre != nullptr ? genre : "";
    // all_of is true on an empty range, so an absent genre passes as the empty "every genre",
    // while "Rock" fails on its capital letter.
    const bool idForm = genreText.size() <= 32 && std::all_of(genreText.begin(), genreText.end(), [](char c) {
                            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-';
                        });
    if (!idForm) {
        problem = "There is no such genre.";
        return std::nullopt;
    }
    query.genre = genreText;
    return query;
}

}  // namespace reduduz::phone
