// What the control panel, the group name dialog and the password window share: places in
// twips (15 to a pixel), fixed-size tool windows centred on the screen, the frames with a grey
// caption, the "MS Sans Serif" font and a text box that shows every character as "X".
#pragma once

#include <QProxyStyle>
#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace reduduz {

/// Pixels of a length in twips, rounded to the nearest pixel.
[[nodiscard]] int TwipsToPixels(int twips) noexcept;

/// Puts a widget at a place given in twips inside its parent.
void PlaceInTwips(QWidget& widget, int left, int top, int width, int height);

/// A push button named `name` with its caption, at a twip place and size inside `parent`.
QPushButton* AddButton(QWidget& parent, const char* name, int leftTwips, int topTwips, int widthTwips,
                       int heightTwips, const QString& caption);

/// Makes `window` a tool window with the given inside size in twips and caption: fixed size,
/// a close box but no minimise or maximise button, no task bar entry, above its parent.
void MakeToolWindow(QWidget& window, int widthTwips, int heightTwips, const QString& caption);

/// Moves a window to the centre of the screen it is on (or its parent is on).
void CentreOnScreen(QWidget& window);

/// Shows, raises and activates a tool window, centred.
void ShowToolWindow(QWidget& window);

/// The panel's "MS Sans Serif" at the given size, through the jukebox's font substitutes.
[[nodiscard]] QFont PanelFont(double points = 8.25, bool bold = false);

/// Sets a text box to show every character as "X" and to take nothing from input methods.
void MaskWithX(QLineEdit& box);

/// A frame as the panel draws it: an etched rectangle with, when given, a grey caption on its
/// top line. Its children are placed from the frame's top-left corner.
class PanelFrame : public QWidget {
public:
    PanelFrame(const QString& caption, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
};

}  // namespace reduduz
