/*
 * Checks that ErrorNumberText gives the error number, then the system's English reason in
 * parentheses; for a number the system does not know, the reason is a plain "error" followed by
 * that number.
 */
#include "base/ErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace reduduz {
namespace {

TEST(ErrorText, SaysTheReasonInEnglishWords)
{
    const std::pair<int, std::string> cases[] = {
        {ENOSPC, "28 (No space left on device)"},
        {EACCES, "13 (Permission denied)"},
        {EROFS, "30 (Read-only file system)"},
        {EDQUOT, "122 (Disk quota exceeded)"},
        {99999, "99999 (error 99999)"},  // a number the system does not know
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(ErrorNumberText(error), text);
    }
}

}  // namespace
}  // namespace reduduz
