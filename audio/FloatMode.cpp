/*
 * Saves the thread's float control register (MXCSR on x86, FPCR on AArch64) when a FlushDenormals
 * is made, sets the flush bits, and writes the saved value back when it goes. On other processors
 * FlushBits is zero and nothing is written.
 */
#include "audio/FloatMode.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace reduduz::audio {

namespace {

#if defined(__SSE__) || defined(__x86_64__)
// MXCSR: flush-to-zero (results) and denormals-are-zero (inputs).
constexpr std::uint64_t FlushBits = 0x8000U | 0x0040U;

std::uint64_t ReadMode() noexcept
{
    return _mm_getcsr();
}

void WriteMode(std::uint64_t mode) noexcept
{
    _mm_setcsr(static_cast<unsigned int>(mode));
}
#elif defined(__aarch64__)
// FPCR.FZ flushes both inputs and results.
constexpr std::uint64_t FlushBits = std::uint64_t{1} << 24;

std::uint64_t ReadMode() noexcept
{
    std::uint64_t mode = 0;
    asm volatile("mrs %0, fpcr" : "=r"(mode));
    return mode;
}

void WriteMode(std::uint64_t mode) noexcept
{
    asm volatile("msr fpcr, %0" : : "r"(mode));
}
#else
constexpr std::uint64_t FlushBits = 0;

std::uint64_t ReadMode() noexcept
{
    return 0;
}

void WriteMode(std::uint64_t /*mode*/) noexcept {}
#endif

}  // namespace

FlushDenormals::FlushDenormals() noexcept : saved_(ReadMode())
{
    // Writes only when a bit is missing, so a guard inside another that already flushes changes
    // nothing.
    if ((saved_ & FlushBits) != FlushBits) {
        WriteMode(saved_ | FlushBits);
    }
}

FlushDenormals::~FlushDenormals()
{
    // Restores the whole saved register, undoing any other mode change made meanwhile.
    if ((saved_ & FlushBits) != FlushBits) {
        WriteMode(saved_);
    }
}

}  // namespace reduduz::audio
