// Printing a file list: one path a line, in list order, in a plain font, as many pages as the
// list needs, one printer job; nothing else on the pages. A path wider than the page goes on
// over the next lines, indented, so that every character of it is printed. Window thread only.
#pragma once

#include <QPrinter>
#include <memory>
#include <string>
#include <vector>

namespace reduduz {

/// Prints the paths on `printer` as one document, bytes that are not UTF-8 as Windows-1252
/// characters. Returns false when the job could not be started or failed on the way.
[[nodiscard]] bool PrintFileList(QPrinter& printer, const std::vector<std::string>& paths);

/// The system's default printer, or null when none is set up.
[[nodiscard]] std::unique_ptr<QPrinter> DefaultPrinter();

}  // namespace reduduz
