// resume.dat: any bytes are read without fault, and a state that was read is written so that it
// reads back the same. The file is sealed with a checksum that almost every change of a whole
// file breaks, so each input is also read as the lines of a file sealed anew around them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "settings/ResumeFile.h"

namespace {

// The state as far as it means anything: a place, a pause and the restarts belong to the song
// playing, and without one the writer leaves them out (the reader already drops restarts
// without a song). The recent songs read back as they were: the reader keeps no more than the
// writer writes.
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
    fuzz::Check(back->recent.size() <= KeptRecentSongs, "no more recent songs are read than kept");
    fuzz::Check(back->current || back->restarts == 0, "restarts are read only with the song they belong to");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string written = reduduz::SerializeResumeState({});
    const std::string_view input = reduduz::fuzz::AsText({data, size});
    CheckRoundTrip(input);
    CheckRoundTrip(reduduz::fuzz::SealedAnew(written, input));
    return 0;
}
