// The behaviour all picture buttons share: a press hides the button and shows its pressed
// twin; while held the button looks pressed exactly while the pointer is over it; a release
// shows the plain button again and, only when it happens inside, runs the set's action.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "screen/Screen.h"

namespace reduduz {

class PictureButtons {
public:
    using Action = std::function<void(int index)>;

    /// The set `set1(i)` with twins `set2(i)`, i = 0 .. count - 1; or, with count 0, the one
    /// unindexed pair `set1` / `set2` (index 0 for the action and the pressed flag).
    PictureButtons(Screen& screen, std::string set1, std::string set2, int count);
    PictureButtons(const PictureButtons&) = delete;
    PictureButtons& operator=(const PictureButtons&) = delete;

    /// The action run on a release inside button i (after the twin is hidden again).
    void SetAction(Action action) { action_ = std::move(action); }

    /// 1 from a press of button i until its release, else 0.
    [[nodiscard]] std::uint8_t Pressed(int index) const { return pressed_.at(static_cast<std::size_t>(index)); }
    [[nodiscard]] int Count() const noexcept { return static_cast<int>(pressed_.size()); }
    [[nodiscard]] ElementRef Button(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }
    [[nodiscard]] ElementRef Twin(int index) const { return twins_.at(static_cast<std::size_t>(index)); }

private:
    void Press(int index);
    void Move(int index, const MouseEvent& event);
    void Release(int index, const MouseEvent& event);
    /// Shows the plain button again and clears its pressed flag.
    void Unpress(int index);

    std::vector<ElementRef> buttons_;
    std::vector<ElementRef> twins_;
    std::vector<std::uint8_t> pressed_;
    Action action_;
};

}  // namespace reduduz
