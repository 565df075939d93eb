#include "platform/PrintDocument.h"

#include <QPrinterInfo>
#include <QTemporaryDir>

#include "platform/CupsJobs.h"

namespace reduduz {

PrintOutcome PrintDocumentOn(QPrinter& printer, const QString& documentName, const PagePainter& paint)
{
    printer.setDocName(documentName);
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        return {paint(printer), 0, {}};
    }
    // Qt's own path to CUPS drops the queue's answer, so a refused job would look printed: the
    // pages go to a PDF file of the printer's page size, which we hand to the queue ourselves.
    const QTemporaryDir folder;
    if (!folder.isValid()) {
        return {false, 0, "no temporary file can be made"};
    }
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(folder.filePath(QStringLiteral("document.pdf")));
    pdf.setPageLayout(printer.pageLayout());
    pdf.setDocName(documentName);
    if (!paint(pdf)) {
        return {false, 0, {}};
    }
    const CupsSubmission job = SubmitPdfToCups(printer.printerName().toStdString(),
                                               pdf.outputFileName().toStdString(), documentName.toStdString());
    return {job.jobId > 0, job.jobId, job.error};
}

std::unique_ptr<QPrinter> DefaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        return nullptr;
    }
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

}  // namespace reduduz
