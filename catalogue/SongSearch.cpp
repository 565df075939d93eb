#include "catalogue/SongSearch.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "base/Utf8.h"
#include "catalogue/NameOrder.h"

namespace reduduz {
namespace {

constexpr char kFieldGap = '\x1F';  ///< between artist and title: no word matches across it
constexpr char kSongEnd = '\0';

// Letters that sort with plain letters in the name order but do not decompose into them.
// A guess is used only where the collation agrees (CompareBaseLetters), so this list can
// name too many but never folds apart what the list keeps together.
struct Spelled {
    char32_t letter;
    const char* plain;
};
constexpr std::array<Spelled, 11> kSpelledOut{{
    {U'\u00DF', "ss"}, {U'\u00E6', "ae"}, {U'\u0153', "oe"}, {U'\u00F8', "o"}, {U'\u0142', "l"},
    {U'\u0111', "d"},  {U'\u00F0', "d"},  {U'\u0127', "h"},  {U'\u0131', "i"}, {U'\u00FE', "th"},
    {U'\u0133', "ij"},
}};

bool IsMark(char32_t c)
{
    const auto type = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(c)));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

char32_t FoldCase(char32_t c)
{
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

// The compatibility decomposition of c, marks left out, each part folded to lower case.
std::string Decomposed(char32_t c)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfkd = unorm2_getNFKDInstance(&status);
    if (U_FAILURE(status))
        return {};
    std::array<UChar, 2> source{};
    int32_t sourceLength = 0;
    U16_APPEND_UNSAFE(source.data(), sourceLength, static_cast<UChar32>(c));
    std::array<UChar, 64> parts{};
    const int32_t length = unorm2_normalize(nfkd, source.data(), sourceLength, parts.data(),
                                            static_cast<int32_t>(parts.size()), &status);
    if (U_FAILURE(status))
        return {};
    std::string plain;
    for (int32_t i = 0; i < length;) {
        UChar32 part = 0;
        U16_NEXT(parts.data(), i, length, part);
        if (!IsMark(static_cast<char32_t>(part)))
            AppendUtf8(plain, FoldCase(static_cast<char32_t>(part)));
    }
    return plain;
}

// The folded form of one character that is not ASCII.
std::string FoldCharacter(char32_t c)
{
    std::string itself;
    AppendUtf8(itself, c);
    if (CompareBaseLetters(itself, "") == 0)
        return {};  // ignored by the name order: marks, soft and non-breaking hyphens, U+2019
    const char32_t lower = FoldCase(c);
    std::string folded;
    AppendUtf8(folded, lower);
    std::string candidate = Decomposed(lower);
    if (!candidate.empty() && candidate != folded && CompareBaseLetters(itself, candidate) == 0)
        return candidate;
    for (const Spelled& spelled : kSpelledOut) {
        if (spelled.letter == lower && CompareBaseLetters(itself, spelled.plain) == 0)
            return spelled.plain;
    }
    return folded;
}

// Folded forms of the characters met so far on this thread. Bounded, because typed text
// may bring any number of different characters.
const std::string& FoldedCharacter(char32_t c)
{
    thread_local std::unordered_map<char32_t, std::string> known;
    if (const auto found = known.find(c); found != known.end())
        return found->second;
    if (known.size() >= 4096)
        known.clear();
    return known.emplace(c, FoldCharacter(c)).first->second;
}

// One bit for each letter and digit, the other bytes shared among the rest of the bits.
constexpr std::array<std::uint8_t, 256> MakeByteBits()
{
    std::array<std::uint8_t, 256> bits{};
    for (unsigned b = 0; b < 256; ++b) {
        if (b >= 'a' && b <= 'z')
            bits[b] = static_cast<std::uint8_t>(b - 'a');
        else if (b >= '0' && b <= '9')
            bits[b] = static_cast<std::uint8_t>(26 + b - '0');
        else
            bits[b] = static_cast<std::uint8_t>(36 + b % 28);
    }
    return bits;
}
constexpr std::array<std::uint8_t, 256> kByteBits = MakeByteBits();

std::uint64_t ByteMask(std::string_view text) noexcept
{
    std::uint64_t mask = 0;
    for (const char c : text)
        mask |= std::uint64_t{1} << kByteBits[static_cast<unsigned char>(c)];
    return mask;
}

bool IsBlank(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f' || c == U'\v' || c == U'\u00A0' ||
           c == U'\u3000';
}

// Calls visit(c) for each character of `text`; bytes that are not UTF-8 come as U+FFFD.
template <typename Visit>
void ForEachCharacter(std::string_view text, Visit visit)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        visit(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
}

void AppendFoldedCharacter(char32_t c, std::string& out)
{
    if (c < 0x80) {
        if (c == U'-' || c == U'\'')
            return;  // ignored by the name order ("a-ha" is "aha")
        out.push_back(static_cast<char>(c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c));
        return;
    }
    if (IsBlank(c)) {
        out.push_back(' ');
        return;
    }
    out += FoldedCharacter(c);
}

}  // namespace

void AppendSearchFold(std::string_view text, std::string& out)
{
    // Control characters of ours never come from a tag's folded form: they separate songs.
    ForEachCharacter(text, [&](char32_t c) {
        if (c == static_cast<char32_t>(kFieldGap) || c == static_cast<char32_t>(kSongEnd))
            c = U' ';
        AppendFoldedCharacter(c, out);
    });
}

SearchWords ParseSearch(std::string_view typed)
{
    SearchWords search;
    std::string word;
    const auto endWord = [&] {
        if (!word.empty())
            search.words.push_back(std::move(word));
        word.clear();
    };
    ForEachCharacter(typed, [&](char32_t c) {
        if (IsBlank(c) || c == static_cast<char32_t>(kFieldGap) || c == static_cast<char32_t>(kSongEnd)) {
            endWord();
            return;
        }
        AppendFoldedCharacter(c, word);
    });
    endWord();
    return search;
}

SearchIndex SearchIndex::Build(const SongCatalogue& catalogue)
{
    std::vector<int> all(catalogue.songs.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i + 1);
    return Build(catalogue, all);
}

SearchIndex SearchIndex::Build(const SongCatalogue& catalogue, std::span<const int> songs)
{
    SearchIndex index;
    index.songs_.reserve(songs.size());
    index.masks_.reserve(songs.size());
    index.starts_.reserve(songs.size() + 1);
    index.folded_.reserve(songs.size() * 40);
    for (const int number : songs) {
        if (number < 1 || number > catalogue.SongCount())
            continue;
        const Song& song = catalogue.song(number);
        index.starts_.push_back(static_cast<std::uint32_t>(index.folded_.size()));
        index.songs_.push_back(number);
        AppendSearchFold(song.artist, index.folded_);
        index.folded_.push_back(kFieldGap);
        AppendSearchFold(song.title, index.folded_);
        index.masks_.push_back(ByteMask(std::string_view(index.folded_).substr(index.starts_.back())));
        index.folded_.push_back(kSongEnd);
    }
    index.starts_.push_back(static_cast<std::uint32_t>(index.folded_.size()));
    return index;
}

std::vector<std::uint32_t> SearchIndex::MatchingPositions(const SearchWords& words) const
{
    std::vector<std::uint32_t> found;
    if (words.empty()) {
        found.resize(songs_.size());
        for (std::size_t i = 0; i < found.size(); ++i)
            found[i] = static_cast<std::uint32_t>(i);
        return found;
    }
    // Only songs that hold every byte of the words can hold the words: one test of their masks
    // passes over most songs without looking at their text.
    std::uint64_t need = 0;
    for (const std::string& word : words.words)
        need |= ByteMask(word);
    const char* const text = folded_.data();
    for (std::uint32_t position = 0; position < masks_.size(); ++position) {
        if ((masks_[position] & need) != need)
            continue;
        const std::string_view song(text + starts_[position], starts_[position + 1] - starts_[position]);
        const bool all = std::all_of(words.words.begin(), words.words.end(),
                                     [&](const std::string& word) { return song.find(word) != std::string_view::npos; });
        if (all)
            found.push_back(position);
    }
    return found;
}

std::vector<int> SearchIndex::Matching(const SearchWords& words) const
{
    const std::vector<std::uint32_t> positions = MatchingPositions(words);
    std::vector<int> numbers;
    numbers.reserve(positions.size());
    for (const std::uint32_t position : positions)
        numbers.push_back(songs_[position]);
    return numbers;
}

}  // namespace reduduz
