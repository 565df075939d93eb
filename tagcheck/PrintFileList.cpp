#include "tagcheck/PrintFileList.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

#include "platform/PrintDocument.h"

#include "base/Utf8.h"

namespace reduduz {

namespace {

constexpr int kPointSize = 10;
const QString kDocumentName = QStringLiteral("Reduduz Zozadodo filelist");

QFont ListFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(kPointSize);
    // A path is printed letter for letter: no "fi" ligature that a reader could not type back.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

/// The longest start of `text` no wider than `width`, at least one character (whole surrogate
/// pairs); a cut just after a "/" is taken when one lies in the second half of that start.
qsizetype FittingLength(const QString& text, const QFontMetricsF& metrics, qreal width)
{
    qsizetype low = 1;
    qsizetype high = text.size();
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(middle)) <= width) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    if (low < text.size() && text.at(low).isLowSurrogate() && low > 1) {
        --low;
    }
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'), low - 1);
    if (slash >= 0 && slash + 1 > low / 2 && slash + 1 < low) {
        return slash + 1;
    }
    return low;
}

/// The printed lines of one path: the path itself, or its pieces when it is wider than a line.
QStringList PrintedLines(const QString& path, const QFontMetricsF& metrics, qreal width, qreal indent)
{
    QStringList lines;
    QString rest = path;
    qreal available = width;
    while (metrics.horizontalAdvance(rest) > available && rest.size() > 1) {
        const qsizetype n = FittingLength(rest, metrics, available);
        lines.append(rest.left(n));
        rest.remove(0, n);
        available = width - indent;
    }
    lines.append(rest);
    return lines;
}

}  // namespace

bool PrintFileList(QPrinter& printer, const std::vector<std::string>& paths)
{
    printer.setDocName(kDocumentName);
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    const QFont font = ListFont();
    painter.setFont(font);
    const QFontMetricsF metrics(painter.font(), painter.device());
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const qreal lineHeight = metrics.lineSpacing();
    const qreal indent = metrics.horizontalAdvance(QStringLiteral("    "));

    qreal y = 0;
    for (const std::string& path : paths) {
        const QStringList lines = PrintedLines(QString::fromStdString(Utf8OrWindows1252(path)), metrics, page.width(), indent);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (y > 0 && y + lineHeight > page.height()) {
                if (!printer.newPage()) {
                    painter.end();
                    return false;
                }
                y = 0;
            }
            painter.drawText(QPointF(i == 0 ? 0 : indent, y + metrics.ascent()), lines[i]);
            y += lineHeight;
        }
    }
    return painter.end() && printer.printerState() != QPrinter::Error;
}

PrintOutcome PrintFileListOn(QPrinter& printer, const std::vector<std::string>& paths)
{
    return PrintDocumentOn(printer, kDocumentName,
                           [&paths](QPrinter& pages) { return PrintFileList(pages, paths); });
}

}  // namespace reduduz
