// What the tag checker's windows add to the panel's look (panel/PanelLook.h): labels placed in
// twips that size themselves to their text, and plain buttons placed in twips.
#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace reduduz {

struct Font;

/// A label named `name` at a twip position that sizes itself to its text.
QLabel* AddLabel(QWidget& window, const char* name, int leftTwips, int topTwips, const Font& font,
                 const QString& text = {});

/// A button named `name` at a twip position and size.
QPushButton* AddButton(QWidget& window, const char* name, int leftTwips, int topTwips,
                       int widthTwips, int heightTwips, const QString& caption);

/// Shows the window centred and raised, with the input focus.
void ShowWithFocus(QWidget& window);

}  // namespace reduduz
