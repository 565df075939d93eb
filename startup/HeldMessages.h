// The start's message boxes, held until the music is back. After a power cut nobody may be at
// the screen to click a box: a damaged file, a file that cannot be written or the song limit
// must not keep Resume and Play on silent until someone does. Window thread only.
#pragma once

#include <string>
#include <vector>

#include "settings/MessageBox.h"

namespace reduduz {

class HeldMessages : public MessageBoxes {
public:
    /// `shown` must outlive this.
    explicit HeldMessages(MessageBoxes& shown) : shown_(shown) {}

    /// A box with only OK is held (its answer is known); a question is asked at once.
    MessageAnswer Show(const std::string& text, const std::string& title, MessageIcon icon,
                       MessageButtons buttons) override
    {
        if (buttons != MessageButtons::Ok) {
            return shown_.Show(text, title, icon, buttons);
        }
        held_.push_back({text, title, icon});
        return MessageAnswer::Ok;
    }

    /// Shows the held boxes one after the other, in the order they came.
    void ShowHeld()
    {
        std::vector<Held> boxes = std::move(held_);
        held_.clear();
        for (const Held& box : boxes) {
            shown_.Show(box.text, box.title, box.icon, MessageButtons::Ok);
        }
    }

private:
    struct Held {
        std::string text;
        std::string title;
        MessageIcon icon;
    };

    MessageBoxes& shown_;
    std::vector<Held> held_;
};

}  // namespace reduduz
