// Printing a file list: one path a line, in list order, in a plain font, as many pages as the
// list needs, one printer job; nothing else on the pages. A path wider than the page goes on
// over the next lines, indented, so that every character of it is printed. A printer of the
// system gets the pages through its CUPS queue, so that a refused job is known. Window thread only.
#pragma once

#include <QPrinter>
#include <memory>
#include <string>
#include <vector>

namespace reduduz {

/// Prints the paths on `printer` as one document, bytes that are not UTF-8 as Windows-1252
/// characters. Returns false when the job could not be started or failed on the way.
[[nodiscard]] bool PrintFileList(QPrinter& printer, const std::vector<std::string>& paths);

/// What became of printing a list.
struct PrintOutcome {
    bool printed = false;  ///< written, or taken by the printer's queue
    int cupsJob = 0;       ///< the queue's job, which may still fail on its way; 0 for a file
    std::string reason;    ///< why it failed, in words; may be empty
};

/// Prints the paths on `printer`: a PDF printer writes its file; a printer of the system gets
/// them as one PDF job on its CUPS queue, which tells at once whether it takes the job.
[[nodiscard]] PrintOutcome PrintFileListOn(QPrinter& printer, const std::vector<std::string>& paths);

/// The system's default printer, or null when none is set up.
[[nodiscard]] std::unique_ptr<QPrinter> DefaultPrinter();

}  // namespace reduduz
