// The system message boxes of the jukebox, as Qt message boxes.
#pragma once

#include "settings/MessageBox.h"

class QWidget;

namespace reduduz {

class QtMessageBoxes : public MessageBoxes {
public:
    /// Boxes are centred over `parent` when it is given.
    explicit QtMessageBoxes(QWidget* parent = nullptr) : parent_(parent) {}

    /// A box without a title of its own shows the application title.
    MessageAnswer Show(const std::string& text, const std::string& title, MessageIcon icon,
                       MessageButtons buttons) override;

private:
    QWidget* parent_;
};

}  // namespace reduduz
