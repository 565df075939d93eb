// Printing a document of ours: a PDF printer (the tests') writes its file; a printer of the
// system gets the pages as one PDF job on its CUPS queue, so that a queue that refuses the job
// is known at once instead of looking printed. Window thread only.
#pragma once

#include <QPrinter>
#include <QString>
#include <functional>
#include <memory>
#include <string>

namespace reduduz {

/// What became of printing a document.
struct PrintOutcome {
    bool printed = false;  ///< written, or taken by the printer's queue
    int cupsJob = 0;       ///< the queue's job, which may still fail on its way; 0 for a file
    std::string reason;    ///< why it failed, in words; may be empty
};

/// Paints every page of a document on the printer it is given; false when painting failed.
using PagePainter = std::function<bool(QPrinter&)>;

/// Prints the pages `paint` draws on `printer` as one job named `documentName`.
[[nodiscard]] PrintOutcome PrintDocumentOn(QPrinter& printer, const QString& documentName, const PagePainter& paint);

/// The system's default printer, or null when none is set up.
[[nodiscard]] std::unique_ptr<QPrinter> DefaultPrinter();

}  // namespace reduduz
