// The system message box as the jukebox's plain C++ code sees it. The Qt adapter lives in
// platform/; tests record what would have been shown.
#pragma once

#include <string>

namespace reduduz {

/// The caption of every box that has no title of its own.
inline constexpr const char* kApplicationTitle = "Reduduz Zozadodo";

enum class MessageIcon { None, Question, Exclamation, Stop };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

/// Shows modal message boxes. Called on the window thread only.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;

    /// Shows the box and waits until the user presses one of its buttons; returns that button.
    virtual MessageAnswer Show(const std::string& text, const std::string& title, MessageIcon icon,
                               MessageButtons buttons) = 0;
};

}  // namespace reduduz
