/*
 * Helpers for the tag checker's windows: labels placed in twips in a given font, and showing a
 * tool window with the focus.
 */
#include "tagcheck/ToolWindow.h"

#include <QLabel>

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
    // Translucent, so the window's background shows behind the text. adjustSize fits the label
    // only to the text given here, so later texts need their own adjustSize.
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->move(TwipsToPixels(leftTwips), TwipsToPixels(topTwips));
    label->adjustSize();
    return label;
}

void ShowWithFocus(QWidget& window)
{
    ShowToolWindow(window);
    window.setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace reduduz
