/*
 * Builds the single start-up message about damaged files. It begins with a heading that depends on
 * how many files there are. Then, for each file, it gives the path, at most kNotesShown notes of
 * at most kNoteLength characters each, a count of the notes left out, and the outcome sentence.
 */
#include "base/FileDamage.h"

#include "base/Utf8.h"

namespace reduduz {

namespace {

/// Enough for the user to find the place; a file that is all damage would fill the screen.
constexpr std::size_t kNotesShown = 8;
// This limit is counted in UTF-8 characters rather than bytes, because PrefixBytes measures
// characters.
constexpr std::size_t kNoteLength = 120;

}  // namespace

std::string FileDamageText(std::span<const FileDamage> damage)
{
    if (damage.empty()) {
        return {};
    }
    std::string text = damage.size() == 1 ? "A file of the jukebox could not be read whole.\n"
                                          : "Some files of the jukebox could not be read whole.\n";
    for (const FileDamage& file : damage) {
        text += "\n" + Utf8OrWindows1252(file.file.string()) + ":\n";
        for (std::size_t i = 0; i < file.notes.size() && i < kNotesShown; ++i) {
            const std::string note = Utf8OrWindows1252(file.notes[i]);
            // The note is converted to UTF-8 before it is cut, so the cut falls between whole
            // characters, and "..." shows that something was dropped.
            const std::size_t cut = PrefixBytes(note, kNoteLength);
            text += "- " + note.substr(0, cut) + (cut < note.size() ? "...\n" : "\n");
        }
        if (file.notes.size() > kNotesShown) {
            // With 11 notes, 8 are printed and this line reads "- and 3 more".
            text += "- and " + std::to_string(file.notes.size() - kNotesShown) + " more\n";
        }
        text += file.outcome + "\n";
    }
    // This drops the line break after the last outcome. The string cannot be empty here, because
    // an empty span returned earlier.
    text.pop_back();
    return text;
}

}  // namespace reduduz
