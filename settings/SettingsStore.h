// Loading and saving the ten settings of the jukebox in its registry key.
#pragma once

#include <iosfwd>
#include <vector>

#include "base/FileDamage.h"
#include "settings/DataLocation.h"
#include "settings/Settings.h"

namespace reduduz {

class MessageBoxes;

enum class LoadResult {
    Loaded,           ///< the key was there (its Version not empty)
    CreatedDefaults,  ///< no key: the defaults were set and written
    NotOurFile,       ///< the file is something else: defaults in memory, the file left untouched
};

/// Reads the settings, or sets the defaults and creates the key with them. The password text
/// comes with the terminating zero of its read; see RemovePasswordTerminator.
/// A failed write of the defaults shows the registry layer's messages once.
LoadResult LoadSettings(Settings& settings, const DataLocation& location, MessageBoxes& messages,
                        std::ostream& diagnostics);
LoadResult LoadSettings(Settings& settings, const DataLocation& location, MessageBoxes& messages);
/// LoadSettings for the start: a settings file that is not ours is also added to `damage`, so
/// that the start tells the user of it at once rather than at the first save.
LoadResult LoadSettings(Settings& settings, const DataLocation& location, MessageBoxes& messages,
                        std::vector<FileDamage>& damage);

/// Removes the terminating zero that a read leaves at the end of the password text.
/// A text that is empty, or does not end in a zero character, stays as it is.
void RemovePasswordTerminator(Settings& settings) noexcept;

enum class SaveResult {
    Saved,
    Failed,      ///< nothing was written (the messages were shown)
    NotOurFile,  ///< the file is something else and was not overwritten (one line on diagnostics)
};

/// Writes all the values in one atomic replacement of the settings file: afterwards it holds
/// either all of them or, when the write fails, the old file whole; a failure shows the
/// registry layer's messages once for the whole save. A password still held as plain text
/// (from an older settings file) is replaced by its hash first, in memory and on disk.
SaveResult SaveSettings(Settings& settings, const DataLocation& location, MessageBoxes& messages,
                        std::ostream& diagnostics);
SaveResult SaveSettings(Settings& settings, const DataLocation& location, MessageBoxes& messages);

}  // namespace reduduz
