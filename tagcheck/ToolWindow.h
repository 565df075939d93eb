// What the tag checker's windows share: fixed-size tool windows laid out in twips (15 to a
// pixel), labels that size themselves to their text, and plain buttons.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace reduduz {

struct Font;

/// Twips to pixels at 15 twips per pixel, rounded to the nearest pixel.
[[nodiscard]] int TwipsToPixels(int twips) noexcept;

/// Makes `window` a fixed-size tool window of that many twips inside, without minimise and
/// maximise buttons and without a task bar entry; `closeBox` false leaves out the title bar.
void MakeToolWindow(QWidget& window, int widthTwips, int heightTwips, bool closeBox = true);

/// Moves the window to the centre of its screen.
void CentreOnScreen(QWidget& window);

/// A label named `name` at a twip position that sizes itself to its text.
QLabel* AddLabel(QWidget& window, const char* name, int leftTwips, int topTwips, const Font& font,
                 const QString& text = {});

/// A button named `name` at a twip position and size.
QPushButton* AddButton(QWidget& window, const char* name, int leftTwips, int topTwips,
                       int widthTwips, int heightTwips, const QString& caption);

/// Shows the window, raised, with the input focus.
void ShowWithFocus(QWidget& window);

}  // namespace reduduz
