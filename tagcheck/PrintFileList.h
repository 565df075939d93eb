// Printing a file list: one path a line, in list order, in a plain font, as many pages as the
// list needs, one printer job; nothing else on the pages. A path wider than the page goes on
// over the next lines, indented, so that every character of it is printed. A printer of the
// system gets the pages through its CUPS queue, so that a refused job is known. Window thread only.
#pragma once

#include <QPrinter>
#include <string>
#include <vector>

#include "platform/PrintDocument.h"

namespace reduduz {

/// Prints the paths on `printer` as one document, bytes that are not UTF-8 as Windows-1252
/// characters. Returns false when the job could not be started or failed on the way.
[[nodiscard]] bool PrintFileList(QPrinter& printer, const std::vector<std::string>& paths);

/// Prints the paths on `printer`: a PDF printer writes its file; a printer of the system gets
/// them as one PDF job on its CUPS queue, which tells at once whether it takes the job.
[[nodiscard]] PrintOutcome PrintFileListOn(QPrinter& printer, const std::vector<std::string>& paths);

}  // namespace reduduz
