#include "tagcheck/ToolWindow.h"

#include <QLabel>
#include <QPushButton>

#include "panel/PanelLook.h"
#include "platform/Fonts.h"
#include "screen/Element.h"

namespace reduduz {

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
    PlaceInTwips(*button, leftTwips, topTwips, widthTwips, heightTwips);
    button->setAutoDefault(false);
    return button;
}

void ShowWithFocus(QWidget& window)
{
    ShowToolWindow(window);
    window.setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace reduduz
