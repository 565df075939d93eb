#include "panel/TableCard.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "screen/QrCode.h"

namespace reduduz {

namespace {

// On paper the code keeps the full margin the standard asks for: a card may lie on a dark table.
constexpr int PaperQuietModules = 4;
// Printed pixels per module of the picture; the printer's page scales it, without smoothing.
constexpr int PixelsPerModule = 8;

QFont CardFont(double points, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QImage CodeImage(const CellPicture& cells)
{
    const int side = cells.columns * PixelsPerModule;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int row = 0; row < cells.columns; ++row) {
        for (int column = 0; column < cells.columns; ++column) {
            if (cells.Dark(column, row)) {
                painter.fillRect(column * PixelsPerModule, row * PixelsPerModule, PixelsPerModule,
                                 PixelsPerModule, Qt::black);
            }
        }
    }
    return image;
}

}  // namespace

bool PaintTableCard(QPrinter& printer, const std::string& address)
{
    const std::optional<CellPicture> cells = QrPicture(address, PaperQuietModules);
    if (!cells) {
        return false;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QRectF area(0, 0, page.width(), page.height());

    painter.setFont(CardFont(18, true));
    const QRectF line = painter.boundingRect(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                                             QString::fromUtf8(TableCardLine));
    painter.drawText(line, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, QString::fromUtf8(TableCardLine));

    // The code as large as two thirds of the page's width allows, a whole number of printer
    // pixels a module so that every module prints the same size.
    const double gap = page.height() / 30;
    const double room = std::min(area.width() * 2 / 3, area.height() / 2);
    const int module = std::max(1, static_cast<int>(room / cells->columns));
    const double side = static_cast<double>(module) * cells->columns;
    const QRectF code((area.width() - side) / 2, line.bottom() + gap, side, side);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(code, CodeImage(*cells));

    painter.setFont(CardFont(20, false));
    painter.drawText(QRectF(0, code.bottom() + gap, area.width(), area.height() - code.bottom() - gap),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere, QString::fromStdString(address));
    return painter.end() && printer.printerState() != QPrinter::Error;
}

}  // namespace reduduz
