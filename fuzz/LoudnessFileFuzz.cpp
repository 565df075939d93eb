// loudness.dat: any bytes are read without fault, and a cache that was read is written so that
// it reads back the same. The file is sealed with a checksum that almost every change of a
// whole file breaks, so each input is also read as the lines of a file sealed anew around them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "loudness/LoudnessCache.h"

namespace {

using reduduz::loudness::LoudnessCache;

// The lines of a written cache in an order of their own, as the cache keeps none; without the
// end line, whose checksum depends on the order.
std::vector<std::string> SortedLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        lines.emplace_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    if (!lines.empty()) {
        lines.pop_back();
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

void CheckRoundTrip(std::string_view text)
{
    std::string problem;
    const std::optional<LoudnessCache> cache = LoudnessCache::Parse(text, problem);
    if (!cache) {
        reduduz::fuzz::Check(!problem.empty(), "a file that is not read says why");
        return;
    }
    const std::string written = cache->Serialize();
    const std::optional<LoudnessCache> back = LoudnessCache::Parse(written, problem);
    reduduz::fuzz::Check(back.has_value(), "what the writer wrote is read back");
    reduduz::fuzz::Check(back->Size() == cache->Size(), "every song reads back");
    reduduz::fuzz::Check(SortedLines(back->Serialize()) == SortedLines(written), "the cache reads back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string written = LoudnessCache{}.Serialize();
    const std::string_view input = reduduz::fuzz::AsText({data, size});
    CheckRoundTrip(input);
    CheckRoundTrip(reduduz::fuzz::SealedAnew(written, input));
    return 0;
}
