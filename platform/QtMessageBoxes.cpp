/*
 * Shows the jukebox's message boxes as modal Qt boxes and maps the skin's icons and buttons onto
 * Qt's standard ones.
 */
#include "platform/QtMessageBoxes.h"

#include <QMessageBox>

namespace reduduz {

namespace {

QMessageBox::Icon QtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Exclamation: return QMessageBox::Warning;
    case MessageIcon::Stop: return QMessageBox::Critical;
    case MessageIcon::None: break;
    }
    // MessageIcon::None, and any value not listed, draws no icon.
    return QMessageBox::NoIcon;
}

}  // namespace

MessageAnswer QtMessageBoxes::Show(const std::string& text, const std::string& title,
                                   MessageIcon icon, MessageButtons buttons)
{
    QMessageBox box(parent_);
    box.setWindowTitle(QString::fromStdString(title.empty() ? std::string(kApplicationTitle) : title));
    box.setText(QString::fromStdString(text));
    box.setIcon(QtIcon(icon));
    if (buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Enter answers Yes, and Escape or closing the box answers No.
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int pressed = box.exec();
    // An Ok box answers Ok however it was closed.
    if (buttons == MessageButtons::Ok) {
        return MessageAnswer::Ok;
    }
    return pressed == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

}  // namespace reduduz
