// The reason behind a system error number, in words, for the messages a user sees.
#pragma once

#include <string>

namespace reduduz {

/// The English description of an errno value ("No space left on device" for ENOSPC), the same
/// whatever the locale; "error N" for a number the system does not describe.
[[nodiscard]] std::string ErrorText(int error);

/// The number with its reason: "28 (No space left on device)".
[[nodiscard]] std::string ErrorNumberText(int error);

}  // namespace reduduz
