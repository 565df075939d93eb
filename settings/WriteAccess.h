// Whether the jukebox may write where it keeps its files, and when it may not, why, in words.
// A folder made by root for the jukebox's user (a set-up done as root) makes every save fail,
// and the registry layer's messages give no more than an error number; this names the folder,
// its owner and its mode once at start.
#pragma once

#include <string>

#include "settings/DataLocation.h"

namespace reduduz {

/// The message for the folders and files of `location` that the jukebox cannot write, or
/// cannot make where they are missing: for each the owner and the mode (or what else stands in
/// the way), who the jukebox runs as, and the command that mends it. Empty when every one can
/// be written or made. Looks only (stat and access checks), never writes.
[[nodiscard]] std::string WriteAccessProblemText(const DataLocation& location);

}  // namespace reduduz
