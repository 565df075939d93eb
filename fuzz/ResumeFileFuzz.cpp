// resume.dat: any bytes are read without fault, and a state that was read is written so that it
// reads back the same. The file is sealed with a checksum that almost every change of a whole
// file breaks, so each input is also read as the lines of a file sealed anew around them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "settings/ResumeFile.h"
#include "settings/SealedText.h"

namespace {

// The state as far as it means anything: a place and a pause belong to the song playing, and
// without one the writer leaves them out.
reduduz::ResumeState Meaningful(reduduz::ResumeState state)
{
    if (!state.current) {
        state.placeSeconds = 0;
        state.paused = false;
    }
    return state;
}

void CheckRoundTrip(std::string_view text)
{
    using namespace reduduz;
    std::string problem;
    const std::optional<ResumeState> state = ParseResumeState(text, problem);
    if (!state) {
        fuzz::Check(!problem.empty(), "a file that is not read says why");
        return;
    }
    const std::string written = SerializeResumeState(*state);
    const std::optional<ResumeState> back = ParseResumeState(written, problem);
    fuzz::Check(back.has_value(), "what the writer wrote is read back");
    fuzz::Check(*back == Meaningful(*state), "the resume state reads back the same");
}

// The version line, as the writer writes it.
std::string FirstLine()
{
    const std::string empty = reduduz::SerializeResumeState({});
    return empty.substr(0, empty.find('\n') + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string firstLine = FirstLine();
    const std::string_view input = reduduz::fuzz::AsText({data, size});
    CheckRoundTrip(input);
    std::string body = firstLine + std::string(input);
    if (body.back() != '\n') {
        body += '\n';
    }
    CheckRoundTrip(reduduz::SealText(std::move(body)));
    return 0;
}
