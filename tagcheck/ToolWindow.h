// What the tag checker's windows add to the panel's look (panel/PanelLook.h, where AddButton
// is): labels placed in twips that size themselves to their text.
#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace reduduz {

struct Font;

/// A label named `name` at a twip position that sizes itself to its text.
QLabel* AddLabel(QWidget& window, const char* name, int leftTwips, int topTwips, const Font& font,
                 const QString& text = {});

/// Shows the window centred and raised, with the input focus.
void ShowWithFocus(QWidget& window);

}  // namespace reduduz
