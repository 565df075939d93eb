#include "tagcheck/ToolWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <cmath>

#include "platform/Fonts.h"
#include "screen/Element.h"

namespace reduduz {

namespace {

constexpr int kTwipsPerPixel = 15;

/// Buttons of the dialogs use the system font of their time at its usual size.
const Font kButtonFont{"MS Sans Serif", 8.25, false};

}  // namespace

int TwipsToPixels(int twips) noexcept
{
    return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel));
}

void MakeToolWindow(QWidget& window, int widthTwips, int heightTwips, bool closeBox)
{
    Qt::WindowFlags flags = Qt::Tool | Qt::CustomizeWindowHint;
    if (closeBox) {
        flags |= Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    } else {
        flags |= Qt::FramelessWindowHint;
    }
    window.setWindowFlags(flags);
    window.setFixedSize(TwipsToPixels(widthTwips), TwipsToPixels(heightTwips));
}

void CentreOnScreen(QWidget& window)
{
    QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->geometry().center());
    window.move(frame.topLeft());
}

QLabel* AddLabel(QWidget& window, const char* name, int leftTwips, int topTwips, const Font& font,
                 const QString& text)
{
    auto* label = new QLabel(text, &window);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(QtFont(font));
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->move(TwipsToPixels(leftTwips), TwipsToPixels(topTwips));
    label->adjustSize();
    return label;
}

QPushButton* AddButton(QWidget& window, const char* name, int leftTwips, int topTwips,
                       int widthTwips, int heightTwips, const QString& caption)
{
    auto* button = new QPushButton(caption, &window);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(QtFont(kButtonFont));
    button->setGeometry(TwipsToPixels(leftTwips), TwipsToPixels(topTwips), TwipsToPixels(widthTwips),
                        TwipsToPixels(heightTwips));
    button->setAutoDefault(false);
    return button;
}

void ShowWithFocus(QWidget& window)
{
    CentreOnScreen(window);
    window.show();
    window.raise();
    window.activateWindow();
    window.setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace reduduz
