#include "screen/PictureButtons.h"

namespace reduduz {

PictureButtons::PictureButtons(Screen& screen, std::string set1, std::string set2, int count)
{
    const int n = count == 0 ? 1 : count;
    for (int i = 0; i < n; ++i) {
        buttons_.push_back(count == 0 ? screen(set1) : screen(set1, i));
        twins_.push_back(count == 0 ? screen(set2) : screen(set2, i));
    }
    pressed_.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        buttons_[static_cast<std::size_t>(i)]
            .OnPress([this, i](const MouseEvent&) { Press(i); })
            .OnMove([this, i](const MouseEvent& e) { Move(i, e); })
            .OnRelease([this, i](const MouseEvent& e) { Release(i, e); })
            // A press cut short by disabling the window ends as a release outside would. Not
            // when the release has already happened and its action disabled the window while
            // another mouse button kept the capture: that action may have hidden the button.
            .OnCaptureLost([this, i] {
                if (Pressed(i) == 1) {
                    Unpress(i);
                }
            });
    }
}

void PictureButtons::Press(int index)
{
    const auto i = static_cast<std::size_t>(index);
    pressed_[i] = 1;
    buttons_[i].SetVisible(false);
    twins_[i].SetVisible(true);
}

void PictureButtons::Move(int index, const MouseEvent& event)
{
    const auto i = static_cast<std::size_t>(index);
    if (pressed_[i] != 1) {
        return;
    }
    const bool inside = IsInside(event.x, event.y, buttons_[i].Width(), buttons_[i].Height());
    buttons_[i].SetVisible(!inside);
    twins_[i].SetVisible(inside);
}

void PictureButtons::Unpress(int index)
{
    const auto i = static_cast<std::size_t>(index);
    pressed_[i] = 0;
    buttons_[i].SetVisible(true);
    twins_[i].SetVisible(false);
}

void PictureButtons::Release(int index, const MouseEvent& event)
{
    const auto i = static_cast<std::size_t>(index);
    Unpress(index);
    if (IsInside(event.x, event.y, buttons_[i].Width(), buttons_[i].Height()) && action_) {
        action_(index);
    }
}

}  // namespace reduduz
