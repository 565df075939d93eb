/*
 * Builds a frameless, raised tool frame of fixed size with a large "please wait..." line and a
 * progress line that ShowProgress rewrites; close requests are always refused.
 */
#include "tagcheck/WaitWindow.h"

#include <QCloseEvent>
#include <QLabel>

#include "panel/PanelLook.h"
#include "screen/Element.h"
#include "tagcheck/ToolWindow.h"

namespace reduduz {

WaitWindow::WaitWindow(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("wartenbild"));
    // Taller than "please wait..." alone needs: the second line tells how far the repair is.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFixedSize(TwipsToPixels(2085), TwipsToPixels(960));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    // Set on the frame itself, apart from the application-wide hourglass the repair sets.
    setCursor(Qt::WaitCursor);
    AddLabel(*this, "Label1", 120, 120, Font{"MS Sans Serif", 13.5, true}, QStringLiteral("please wait..."));
    progress_ = AddLabel(*this, "Label2", 120, 600, Font{"MS Sans Serif", 8.25, true});
}

void WaitWindow::ShowProgress(int k, int n)
{
    progress_->setText(QStringLiteral("file %1 of %2").arg(k).arg(n));
    // Resized each time, so a longer count such as "file 10 of 12" is not clipped.
    progress_->adjustSize();
}

QString WaitWindow::ProgressText() const { return progress_->text(); }

// Ignoring the event keeps the frame up, which is why the program ends with exit() rather than
// quit().
void WaitWindow::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace reduduz
