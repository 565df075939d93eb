// Files of the user's that the start could not read whole, and the one message that tells of
// them. Nothing the user wrote is dropped without a word: the start names each such file and
// what was not read, and the save keeps the old data files beside the new ones.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace reduduz {

struct FileDamage {
    std::filesystem::path file;
    std::vector<std::string> notes;  ///< what was not read, one fault each, in words
    std::string outcome;             ///< what the program does about it, one sentence
};

/// The message the start shows for these files; empty when there are none. File contents in
/// it are shown as Utf8OrWindows1252 gives them, and long lists are cut short.
[[nodiscard]] std::string FileDamageText(std::span<const FileDamage> damage);

}  // namespace reduduz
