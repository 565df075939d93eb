// The reason behind a system error number, in words, for the messages a user sees.
#pragma once

#include <string>

namespace reduduz {

/// A result of ours beside the errno values (negative, so never one of them): the path names
/// something other than a plain file - a folder, a named pipe, a device - where the jukebox
/// keeps one of its files. Reading such a thing could wait for ever (a pipe with no writer).
inline constexpr int kNotAPlainFile = -2;

/// The English description of an errno value ("No space left on device" for ENOSPC), the same
/// whatever the locale; "error N" for a number the system does not describe. kNotAPlainFile
/// gives "Not a plain file".
[[nodiscard]] std::string ErrorText(int error);

/// The number with its reason: "28 (No space left on device)".
[[nodiscard]] std::string ErrorNumberText(int error);

}  // namespace reduduz
