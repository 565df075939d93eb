// The main window as a model: named elements in twips, their stacking, the hit test, the
// mouse capture and the enabled state. One Qt widget paints it; tests drive it directly with
// twip mouse events. Everything here runs on the window thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "screen/Element.h"
#include "screen/TextMeasurer.h"

namespace reduduz {

using ElementId = std::size_t;

class Screen;

/// A handle to one element of a screen; cheap to copy, valid as long as the screen.
class ElementRef {
public:
    ElementRef(Screen& screen, ElementId id) noexcept : screen_(&screen), id_(id) {}

    [[nodiscard]] ElementId Id() const noexcept { return id_; }
    [[nodiscard]] const Element& Get() const;
    [[nodiscard]] const std::string& Caption() const { return Get().caption; }
    [[nodiscard]] bool Visible() const { return Get().visible; }
    [[nodiscard]] int Left() const { return Get().rect.left; }
    [[nodiscard]] int Top() const { return Get().rect.top; }
    [[nodiscard]] int Width() const { return Get().rect.width; }
    [[nodiscard]] int Height() const { return Get().rect.height; }
    [[nodiscard]] LabelRoom Room() const { return Get().room; }

    /// Sets a label's caption; the label sizes itself to it.
    ElementRef& SetCaption(std::string caption);
    ElementRef& SetFont(Font font);
    ElementRef& SetColour(Rgb colour);
    ElementRef& SetVisible(bool visible);
    ElementRef& SetLeft(int left);
    ElementRef& SetTop(int top);
    ElementRef& SetWidth(int width);
    ElementRef& SetHeight(int height);
    ElementRef& SetPicture(std::string picture);
    /// Makes a picture element show cells made by the program (none: its skin picture again).
    ElementRef& SetCells(std::shared_ptr<const CellPicture> cells);
    /// Sets the room a label keeps to; the label sizes itself to it.
    ElementRef& SetRoom(LabelRoom room);

    ElementRef& OnPress(MouseHandler handler);
    ElementRef& OnMove(MouseHandler handler);
    ElementRef& OnRelease(MouseHandler handler);
    /// The press that gave this element the mouse capture has ended without a release: the
    /// window was disabled meanwhile, and the release will not be delivered.
    ElementRef& OnCaptureLost(std::function<void()> handler);

private:
    Screen* screen_;
    ElementId id_;
};

class Screen {
public:
    /// Number of pointer pictures `mauszeiger(0)` .. `mauszeiger(3)`.
    static constexpr int PointerCount = 4;

    explicit Screen(const TextMeasurer& measurer) : measurer_(measurer) {}
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    /// Adds an element. Stacking: every picture lies in front of every label; among
    /// elements of one kind, the one added earlier lies in front. A label is sized to its
    /// caption here. Throws std::invalid_argument for a name already in use.
    ElementRef Add(Element element);

    /// Throws std::out_of_range for an unknown name.
    [[nodiscard]] ElementRef operator()(std::string_view name);
    [[nodiscard]] ElementRef operator()(std::string_view base, int index);
    [[nodiscard]] const Element& Get(std::string_view name) const;
    [[nodiscard]] bool Has(std::string_view name) const;
    [[nodiscard]] const Element& Get(ElementId id) const { return elements_.at(id); }
    [[nodiscard]] const std::vector<Element>& Elements() const noexcept { return elements_; }
    /// Ids from the backmost element to the frontmost: the order to paint in.
    [[nodiscard]] std::vector<ElementId> PaintOrder() const;

    /// The frontmost visible element whose rectangle holds the window point; labels with an
    /// empty caption have no width and are never hit.
    [[nodiscard]] std::optional<ElementId> HitTest(int x, int y) const;

    // Mouse input in window twips. Ignored entirely while the window is disabled.
    void MousePress(int x, int y, MouseButton button);
    void MouseMove(int x, int y, unsigned heldButtons);
    void MouseRelease(int x, int y, MouseButton button);
    /// The element holding the mouse capture (none also while the bare window holds it).
    [[nodiscard]] std::optional<ElementId> CaptureHolder() const noexcept { return captured_; }

    /// A move over the bare window, pointer over no element (coordinates in window twips).
    void OnWindowMove(MouseHandler handler) { windowMove_ = std::move(handler); }
    /// The pointer has gone from (x, y) without moving away: a finger lifted from the screen.
    /// Ends any hover as a move over the bare window does; nothing while a button is held
    /// or the window is disabled.
    void PointerGone(int x, int y);

    /// A disabled window takes no mouse input; painting and timers go on. Disabling ends a
    /// mouse capture: the release of that press is not delivered, and the element that held
    /// the capture learns of it through its capture-lost handler.
    void SetEnabled(bool enabled);
    /// Ends a mouse capture as disabling does, with the window left enabled: for a press whose
    /// release will never come here (a modal box has taken the mouse).
    void EndCapture();
    [[nodiscard]] bool Enabled() const noexcept { return enabled_; }

    /// The window's pointer shows picture `mauszeiger(p)`, p = 0 .. 3.
    void SetPointer(int p);
    [[nodiscard]] int Pointer() const noexcept { return pointer_; }

    // Repaint bookkeeping: every visible change grows the dirty area and counts a revision.
    [[nodiscard]] std::uint64_t Revision() const noexcept { return revision_; }
    /// Takes the area changed since the last call (none when nothing changed).
    [[nodiscard]] std::optional<TwipRect> TakeDirty() noexcept;
    /// The same, as the separate areas that changed (at most a few; overlapping ones joined).
    [[nodiscard]] std::vector<TwipRect> TakeDirtyAreas();
    /// Called when the screen goes from clean to dirty, and when the pointer changes.
    void OnChanged(std::function<void()> listener) { changed_ = std::move(listener); }

private:
    friend class ElementRef;
    struct Handlers {
        MouseHandler press, move, release;
        std::function<void()> captureLost;
    };

    struct Before {
        TwipRect rect;
        bool visible;
    };
    Element& Mut(ElementId id) { return elements_.at(id); }
    // A change to an element: Begin before it, Commit after it (sizes a label again when
    // asked and marks what the element covered before and after as dirty).
    Before Begin(ElementId id) const;
    void Commit(ElementId id, const Before& before, bool resize);
    ElementId IdOf(std::string_view name) const;
    void Resize(ElementId id);
    void Touch(const TwipRect& area);
    void Deliver(ElementId id, const MouseHandler Handlers::*which, int x, int y,
                 MouseButton button, unsigned held);

    const TextMeasurer& measurer_;
    std::vector<Element> elements_;
    std::vector<Handlers> handlers_;
    std::unordered_map<std::string, ElementId> byName_;
    std::vector<ElementId> pictures_;  // front to back
    std::vector<ElementId> labels_;    // front to back

    bool enabled_ = true;
    int pointer_ = 0;
    // Mouse capture: held from the first press until every button is up again.
    unsigned buttonsDown_ = 0;
    std::optional<ElementId> captured_;
    MouseHandler windowMove_;

    std::uint64_t revision_ = 0;
    std::optional<TwipRect> dirty_;
    static constexpr std::size_t MaxDirtyAreas = 8;
    std::vector<TwipRect> dirtyAreas_;
    std::function<void()> changed_;
};

}  // namespace reduduz
