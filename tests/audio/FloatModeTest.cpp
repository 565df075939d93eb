#include "audio/FloatMode.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace reduduz::audio {
namespace {

// volatile: the products must be computed at run time, in the thread's float mode.
float Product(float a, float b)
{
    volatile float x = a;
    volatile float y = b;
    return x * y;
}

constexpr bool HasFlushMode =
#if defined(__SSE__) || defined(__x86_64__) || defined(__aarch64__)
    true;
#else
    false;
#endif

struct ProductCase {
    const char* what;
    float a;
    float b;
};

// Each product is denormal, or takes a denormal in; none is zero in the default mode.
const ProductCase DenormalProducts[] = {
    {"a denormal result of normal numbers", 1e-30F, 1e-10F},
    {"the smallest normal number halved", FLT_MIN, 0.5F},
    {"a denormal input scaled up", FLT_MIN / 1024.0F, 1e30F},
};

TEST(FlushDenormals, TurnsDenormalsToZeroWhileItLivesOnly)
{
    if (!HasFlushMode) {
        GTEST_SKIP() << "this processor has no flush-to-zero mode";
    }
    for (const ProductCase& c : DenormalProducts) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(Product(c.a, c.b), 0.0F);
        {
            const FlushDenormals flush;
            EXPECT_EQ(Product(c.a, c.b), 0.0F);
            EXPECT_EQ(Product(1.5F, 2.0F), 3.0F);  // normal numbers are untouched
        }
        EXPECT_NE(Product(c.a, c.b), 0.0F);  // the thread's mode is back
    }
}

TEST(FlushDenormals, NestedKeepsTheModeUntilTheOuterGoes)
{
    if (!HasFlushMode) {
        GTEST_SKIP() << "this processor has no flush-to-zero mode";
    }
    {
        const FlushDenormals outer;
        {
            const FlushDenormals inner;  // as Mixer::mix inside a thread already in the mode
        }
        EXPECT_EQ(Product(1e-30F, 1e-10F), 0.0F);
    }
    EXPECT_NE(Product(1e-30F, 1e-10F), 0.0F);
}

}  // namespace
}  // namespace reduduz::audio
