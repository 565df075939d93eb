/*
 * Turns the twip places used by the panel's windows into Qt pixel geometry and gives those windows
 * a common look. Each window calls MakeToolWindow once when it is built and ShowToolWindow each
 * time it opens. ShowToolWindow also enables the window again, which matters for PasswordGate,
 * because it disables itself when put away. PlaceInTwips rounds both edges, so widgets that touch
 * in twips still touch on screen. PanelFrame paints its own etched border and caption, and
 * MaskWithX gives a line edit a proxy style that the box owns.
 */
#include "panel/PanelLook.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <cmath>

#include "platform/Fonts.h"

namespace reduduz {

namespace {

constexpr int TwipsPerPixel = 15;
const QColor CaptionGrey(128, 128, 128);

/// Masks password text boxes with "X", and shows it at once, not the last letter for a moment.
class XMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter) {
            return 'X';
        }
        if (hint == SH_LineEdit_PasswordMaskDelay) {
            return 0;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

int TwipsToPixels(int twips) noexcept
{
    // Halves round away from zero: 120 twips give 8 pixels and 1095 give 73, while 7 give 0 and 8
    // give 1.
    return static_cast<int>(std::lround(static_cast<double>(twips) / TwipsPerPixel));
}

void PlaceInTwips(QWidget& widget, int left, int top, int width, int height)
{
    // Both edges rounded, so that neighbours that touch in twips touch in pixels.
    const int x = TwipsToPixels(left);
    const int y = TwipsToPixels(top);
    // Example: a widget at 8 twips and 8 wide starts at pixel 1 and ends at pixel 1 (16 / 15
    // rounds to 1), so a neighbour at 16 twips also starts at pixel 1. Rounding the width on its
    // own would give 1 pixel and make the two overlap.
    widget.setGeometry(x, y, TwipsToPixels(left + width) - x, TwipsToPixels(top + height) - y);
}

QPushButton* AddButton(QWidget& parent, const char* name, int leftTwips, int topTwips, int widthTwips,
                       int heightTwips, const QString& caption)
{
    auto* button = new QPushButton(caption, &parent);
    button->setObjectName(QString::fromLatin1(name));
    PlaceInTwips(*button, leftTwips, topTwips, widthTwips, heightTwips);
    // With auto-default off, the button does not become the default button when it takes the
    // focus.
    button->setAutoDefault(false);
    return button;
}

void MakeToolWindow(QWidget& window, int widthTwips, int heightTwips, const QString& caption)
{
    // CustomizeWindowHint drops the standard decorations, so only the title bar and the close box
    // named here appear.
    window.setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    window.setWindowTitle(caption);
    // The fixed size stops the operator from resizing the window, so the twip layout inside it
    // stays as placed.
    window.setFixedSize(TwipsToPixels(widthTwips), TwipsToPixels(heightTwips));
    window.setFont(PanelFont());
}

void CentreOnScreen(QWidget& window)
{
    const QWidget* parent = window.parentWidget();
    // The parent's screen is used first, so the window centres on the screen of the window it
    // belongs to.
    QScreen* screen = parent != nullptr ? parent->screen() : window.screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    // With no screen at all, the window is left where it is.
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->geometry();
    // This takes the centre of the full screen geometry and subtracts half the window's width and
    // height.
    window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

void ShowToolWindow(QWidget& window)
{
    CentreOnScreen(window);
    window.setEnabled(true);
    window.show();
    window.raise();
    window.activateWindow();
}

QFont PanelFont(double points, bool bold)
{
    return QtFont(Font{"MS Sans Serif", points, bold});
}

void MaskWithX(QLineEdit& box)
{
    // Qt does not take ownership of a style set on a widget: the box owns it as a child.
    auto* style = new XMaskStyle;
    style->setParent(&box);
    box.setStyle(style);
    box.setEchoMode(QLineEdit::Password);
}

PanelFrame::PanelFrame(const QString& caption, QWidget* parent) : QWidget(parent), caption_(caption)
{
}

void PanelFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics metrics(font());
    // With a caption, the frame line starts half a text line down, so it runs through the middle
    // of the caption.
    const int top = caption_.isEmpty() ? 0 : metrics.height() / 2;
    // Two pixels are kept free on the right and at the bottom, so the light line drawn one pixel
    // lower and further right still fits inside the widget.
    const QRect box = rect().adjusted(0, top, -2, -2);
    // The etched line: dark, with a light line one pixel below and to the right.
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(box.translated(1, 1));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(box);
    if (!caption_.isEmpty()) {
        const int x = 8;
        const QRect text(x, 0, metrics.horizontalAdvance(caption_) + 4, metrics.height());
        // The window-coloured fill wipes out the frame line behind the caption, which starts 8
        // pixels from the left with 4 pixels of extra width around the text.
        painter.fillRect(text, palette().color(QPalette::Window));
        painter.setPen(CaptionGrey);
        painter.drawText(text, Qt::AlignCenter, caption_);
    }
}

}  // namespace reduduz
