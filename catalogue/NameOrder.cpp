#include "catalogue/NameOrder.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace reduduz {
namespace {

// Hyphen-minus, hyphen, non-breaking hyphen, apostrophe and the right single quotation mark
// (Windows-1252's 0x92, the apostrophe of most tags) are ignored at every level.
// In the rules, '-' is the quoted hyphen-minus and '' the apostrophe.
constexpr char16_t kRules[] = u"&[last tertiary ignorable]='-'=\u2010=\u2011=''=\u2019";

struct CloseCollator {
    void operator()(UCollator* collator) const noexcept { ucol_close(collator); }
};
using Collator = std::unique_ptr<UCollator, CloseCollator>;

Collator OpenCollator(UCollationStrength strength)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    Collator collator(ucol_openRules(reinterpret_cast<const UChar*>(kRules), -1, UCOL_DEFAULT, strength, &where, &status));
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("the name order cannot be set up: ") + u_errorName(status));
    return collator;
}

// The calling thread's collators: ICU's are not to be shared between threads without care.
struct Collators {
    Collator names = OpenCollator(UCOL_TERTIARY);
    Collator caseless = OpenCollator(UCOL_SECONDARY);
    Collator letters = OpenCollator(UCOL_PRIMARY);  ///< base letters alone
    std::vector<UChar> text;                         ///< UTF-16 of the text at hand
};

Collators& ThreadCollators()
{
    thread_local Collators collators;
    return collators;
}

// `text` as UTF-16 in `out`; bytes that are not UTF-8 become U+FFFD.
std::span<const UChar> ToUtf16(std::string_view text, std::vector<UChar>& out)
{
    // Never more UTF-16 units than UTF-8 bytes.
    if (out.size() < text.size() + 1)
        out.resize(text.size() + 1);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status))
        length = 0;
    return {out.data(), static_cast<std::size_t>(length)};
}

UCollationResult Collate(const UCollator* collator, std::string_view a, std::string_view b)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = ucol_strcollUTF8(collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                                     static_cast<int32_t>(b.size()), &status);
    return U_FAILURE(status) ? UCOL_EQUAL : result;
}

int Sign(UCollationResult result) noexcept
{
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

// Bytes of the UTF-8 character that `text` begins with (1 for a byte that begins none).
std::size_t FirstCharacterBytes(std::string_view text) noexcept
{
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t bytes = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return std::min(bytes, text.size());
}

}  // namespace

void AppendNameSortKey(std::string_view text, std::string& key)
{
    Collators& collators = ThreadCollators();
    const std::span<const UChar> utf16 = ToUtf16(text, collators.text);
    const auto length16 = static_cast<int32_t>(utf16.size());
    // Keys of list items take a few dozen bytes; a longer one is made again at its length.
    std::array<uint8_t, 512> buffer;
    const int32_t length = ucol_getSortKey(collators.names.get(), utf16.data(), length16, buffer.data(),
                                           static_cast<int32_t>(buffer.size()));
    if (length <= 0)
        return;
    if (static_cast<std::size_t>(length) <= buffer.size()) {
        key.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(length) - 1);  // no closing zero
        return;
    }
    std::vector<uint8_t> large(static_cast<std::size_t>(length));
    ucol_getSortKey(collators.names.get(), utf16.data(), length16, large.data(), length);
    key.append(reinterpret_cast<const char*>(large.data()), large.size() - 1);
}

int CompareNames(std::string_view a, std::string_view b)
{
    return Sign(Collate(ThreadCollators().names.get(), a, b));
}

int CompareNamesIgnoringCase(std::string_view a, std::string_view b)
{
    return Sign(Collate(ThreadCollators().caseless.get(), a, b));
}

int CompareBaseLetters(std::string_view a, std::string_view b)
{
    return Sign(Collate(ThreadCollators().letters.get(), a, b));
}

bool BeginsWithLetter(std::string_view text, char letter)
{
    if (text.empty() || letter < 'A' || letter > 'Z')
        return false;
    const auto first = static_cast<unsigned char>(text[0]);
    if (first < 0x80)
        return first == static_cast<unsigned char>(letter) || first == static_cast<unsigned char>(letter + ('a' - 'A'));
    // A character sorts with the letter when its base letters lie from the letter on and before
    // anything that follows the letter: "Ä" and "Æ" (AE) with A, but "Þ" after Z with none.
    const std::string_view character = text.substr(0, FirstCharacterBytes(text));
    const std::array<char, 1> alone{letter};
    const std::array<char, 4> pastIt{letter, '\xEF', '\xBF', '\xBF'};  // the letter, then U+FFFF
    const UCollator* letters = ThreadCollators().letters.get();
    return Collate(letters, character, std::string_view(alone.data(), alone.size())) != UCOL_LESS &&
           Collate(letters, character, std::string_view(pastIt.data(), pastIt.size())) == UCOL_LESS;
}

}  // namespace reduduz
