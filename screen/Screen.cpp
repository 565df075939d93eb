/*
 * Keeps the window's elements as a model in twips: a name index, two stacking lists (pictures in
 * front of labels), the mouse capture and the repaint bookkeeping. Every ElementRef setter
 * brackets its change with Begin and Commit, so the area an element covered before and after the
 * change is marked dirty, and labels are fitted to their caption again when that is asked for.
 * Mouse events go through HitTest and the capture to the element's handlers, with coordinates
 * relative to the element. Touch grows both the single dirty rectangle and the list of separate
 * areas, and calls the change listener when the screen goes from clean to dirty.
 */
#include "screen/Screen.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "screen/TextFit.h"

namespace reduduz {

std::string IndexedName(std::string_view base, int index)
{
    // Builds the name an indexed element is stored under: base "auswahl" and index 3 give
    // "auswahl(3)".
    std::string name(base);
    name += '(';
    name += std::to_string(index);
    name += ')';
    return name;
}

std::string PictureNameFor(std::string_view elementName)
{
    // Drops each ')' and turns each '(' into '_', so "auswahl(3)" gives "auswahl_3" and a name
    // without brackets comes back unchanged.
    std::string name;
    name.reserve(elementName.size());
    for (char c : elementName) {
        if (c == '(') {
            name += '_';
        } else if (c != ')') {
            name += c;
        }
    }
    return name;
}

namespace {

TwipRect Union(const TwipRect& a, const TwipRect& b)
{
    // An empty rectangle adds nothing, so the union of an empty area with b is b itself.
    if (a.width <= 0 || a.height <= 0) {
        return b;
    }
    if (b.width <= 0 || b.height <= 0) {
        return a;
    }
    const int left = std::min(a.left, b.left);
    const int top = std::min(a.top, b.top);
    const int right = std::max(a.left + a.width, b.left + b.width);
    const int bottom = std::max(a.top + a.height, b.top + b.height);
    return {left, top, right - left, bottom - top};
}

bool Overlap(const TwipRect& a, const TwipRect& b)
{
    // The comparisons use <=, so rectangles that only touch at an edge also count: a at left 0
    // width 10 and b at left 10 give 0 <= 10 + w and 10 <= 0 + 10, and the two areas join.
    return a.left <= b.left + b.width && b.left <= a.left + a.width && a.top <= b.top + b.height &&
           b.top <= a.top + a.height;
}

bool Contains(const TwipRect& r, int x, int y)
{
    // Half-open on the right and bottom edges, so a rectangle with zero width or height holds no
    // point.
    return x >= r.left && x < r.left + r.width && y >= r.top && y < r.top + r.height;
}

unsigned Bit(MouseButton button)
{
    // The enum's value is used directly as the bit for that button in buttonsDown_.
    return static_cast<unsigned>(button);
}

}  // namespace

// --- ElementRef -----------------------------------------------------------------------------

const Element& ElementRef::Get() const
{
    return screen_->Get(id_);
}

ElementRef& ElementRef::SetCaption(std::string caption)
{
    // An unchanged value returns early, so it touches no area and counts no revision.
    if (Get().caption != caption) {
        const Screen::Before before = screen_->Begin(id_);
        screen_->Mut(id_).caption = std::move(caption);
        // Caption, font and room change a label's size, so these three setters pass resize = true;
        // the other setters keep the stored size.
        screen_->Commit(id_, before, true);
    }
    return *this;
}

ElementRef& ElementRef::SetFont(Font font)
{
    if (!(Get().font == font)) {
        const Screen::Before before = screen_->Begin(id_);
        screen_->Mut(id_).font = std::move(font);
        screen_->Commit(id_, before, true);
    }
    return *this;
}

ElementRef& ElementRef::SetColour(Rgb colour)
{
    if (!(Get().colour == colour)) {
        const Screen::Before before = screen_->Begin(id_);
        screen_->Mut(id_).colour = colour;
        screen_->Commit(id_, before, false);
    }
    return *this;
}

ElementRef& ElementRef::SetVisible(bool visible)
{
    if (Get().visible != visible) {
        const Screen::Before before = screen_->Begin(id_);
        screen_->Mut(id_).visible = visible;
        screen_->Commit(id_, before, false);
    }
    return *this;
}

ElementRef& ElementRef::SetLeft(int left)
{
    if (Get().rect.left != left) {
        const Screen::Before before = screen_->Begin(id_);
        screen_->Mut(id_).rect.left = left;
        screen_->Commit(id_, before, false);
    }
    return *this;
}

ElementRef& ElementRef::SetTop(int top)
{
    if (Get().rect.top != top) {
        const Screen::Before before = screen_->Begin(id_);
        screen_->Mut(id_).rect.top = top;
        screen_->Commit(id_, before, false);
    }
    return *this;
}

ElementRef& ElementRef::SetWidth(int width)
{
    if (Get().rect.width != width) {
        const Screen::Before before = screen_->Begin(id_);
        screen_->Mut(id_).rect.width = width;
        screen_->Commit(id_, before, false);
    }
    return *this;
}

ElementRef& ElementRef::SetHeight(int height)
{
    if (Get().rect.height != height) {
        const Screen::Before before = screen_->Begin(id_);
        screen_->Mut(id_).rect.height = height;
        screen_->Commit(id_, before, false);
    }
    return *this;
}

ElementRef& ElementRef::SetPicture(std::string picture)
{
    if (Get().picture != picture) {
        const Screen::Before before = screen_->Begin(id_);
        screen_->Mut(id_).picture = std::move(picture);
        screen_->Commit(id_, before, false);
    }
    return *this;
}

ElementRef& ElementRef::SetCells(std::shared_ptr<const CellPicture> cells)
{
    if (Get().cells != cells) {
        const Screen::Before before = screen_->Begin(id_);
        screen_->Mut(id_).cells = std::move(cells);
        screen_->Commit(id_, before, false);
    }
    return *this;
}

ElementRef& ElementRef::SetRoom(LabelRoom room)
{
    if (!(Get().room == room)) {
        const Screen::Before before = screen_->Begin(id_);
        screen_->Mut(id_).room = room;
        screen_->Commit(id_, before, true);
    }
    return *this;
}

ElementRef& ElementRef::OnPress(MouseHandler handler)
{
    // at() throws std::out_of_range for an id that has no handler slot.
    screen_->handlers_.at(id_).press = std::move(handler);
    return *this;
}

ElementRef& ElementRef::OnMove(MouseHandler handler)
{
    screen_->handlers_.at(id_).move = std::move(handler);
    return *this;
}

ElementRef& ElementRef::OnRelease(MouseHandler handler)
{
    screen_->handlers_.at(id_).release = std::move(handler);
    return *this;
}

ElementRef& ElementRef::OnCaptureLost(std::function<void()> handler)
{
    screen_->handlers_.at(id_).captureLost = std::move(handler);
    return *this;
}

// --- Screen ---------------------------------------------------------------------------------

ElementRef Screen::Add(Element element)
{
    // The check comes before any change, so a rejected element leaves the screen as it was.
    if (byName_.contains(element.name)) {
        throw std::invalid_argument("element already on the screen: " + element.name);
    }
    // Ids are indexes into elements_ and handlers_, which grow together, so each id keeps its
    // slot.
    const ElementId id = elements_.size();
    byName_.emplace(element.name, id);
    const ElementKind kind = element.kind;
    elements_.push_back(std::move(element));
    handlers_.emplace_back();
    (kind == ElementKind::Picture ? pictures_ : labels_).push_back(id);
    if (kind == ElementKind::Label) {
        // The label is sized before its area is touched, so the dirty area covers the fitted
        // rectangle.
        Resize(id);
    }
    if (elements_[id].visible) {
        Touch(PaintedArea(elements_[id]));
    }
    return {*this, id};
}

ElementId Screen::IdOf(std::string_view name) const
{
    const auto it = byName_.find(std::string(name));
    if (it == byName_.end()) {
        throw std::out_of_range("no element named " + std::string(name));
    }
    return it->second;
}

ElementRef Screen::operator()(std::string_view name)
{
    return {*this, IdOf(name)};
}

ElementRef Screen::operator()(std::string_view base, int index)
{
    return {*this, IdOf(IndexedName(base, index))};
}

const Element& Screen::Get(std::string_view name) const
{
    return elements_[IdOf(name)];
}

bool Screen::Has(std::string_view name) const
{
    return byName_.contains(std::string(name));
}

std::vector<ElementId> Screen::PaintOrder() const
{
    // Both lists are stored front to back, so reversing them paints the backmost label first;
    // pictures follow, so they cover every label.
    std::vector<ElementId> order(labels_.rbegin(), labels_.rend());
    order.insert(order.end(), pictures_.rbegin(), pictures_.rend());
    return order;
}

std::optional<ElementId> Screen::HitTest(int x, int y) const
{
    // Pictures are searched before labels, and each list from the front, so the first visible
    // match is the frontmost element.
    for (const auto* layer : {&pictures_, &labels_}) {
        for (ElementId id : *layer) {
            const Element& e = elements_[id];
            if (e.visible && Contains(e.rect, x, y)) {
                return id;
            }
        }
    }
    return std::nullopt;
}

void Screen::Resize(ElementId id)
{
    Element& e = elements_[id];
    if (e.kind != ElementKind::Label) {
        return;
    }
    // Only the size changes; left and top stay, so a label grows to the right and downward.
    FittedCaption fitted = FitCaption(measurer_, e.caption, e.font, e.room);
    e.rect.width = fitted.extent.width;
    e.rect.height = fitted.extent.height;
    e.cutCaption = std::move(fitted.cut);
    e.condense = fitted.condense;
    e.lineHeight = fitted.lineHeight;
}

Screen::Before Screen::Begin(ElementId id) const
{
    // at() throws for a bad id before anything is changed.
    const Element& e = elements_.at(id);
    return {PaintedArea(e), e.visible};
}

void Screen::Commit(ElementId id, const Before& before, bool resize)
{
    if (resize) {
        Resize(id);
    }
    // Only visible states add area: hiding an element marks what it covered, showing one marks
    // what it covers now.
    if (before.visible) {
        Touch(before.rect);
    }
    if (elements_[id].visible) {
        Touch(PaintedArea(elements_[id]));
    }
}

void Screen::Touch(const TwipRect& area)
{
    // The revision counts even an empty area, so a change with nothing to paint still bumps
    // Revision().
    ++revision_;
    if (area.width <= 0 || area.height <= 0) {
        return;
    }
    const bool wasClean = !dirty_;
    dirty_ = dirty_ ? Union(*dirty_, area) : area;
    // The areas apart: a repaint of the animation and of the time display, far apart, need
    // not paint everything between them. Overlapping areas join; too many become one.
    TwipRect joined = area;
    for (auto it = dirtyAreas_.begin(); it != dirtyAreas_.end();) {
        if (Overlap(*it, joined)) {
            joined = Union(*it, joined);
            it = dirtyAreas_.erase(it);
        } else {
            ++it;
        }
    }
    dirtyAreas_.push_back(joined);
    // Past eight separate areas, the list collapses into the single union kept in dirty_.
    if (dirtyAreas_.size() > MaxDirtyAreas) {
        dirtyAreas_.assign(1, *dirty_);
    }
    // The listener fires only on the clean-to-dirty step; further changes before TakeDirty or
    // TakeDirtyAreas are not announced again.
    if (wasClean && changed_) {
        changed_();
    }
}

std::optional<TwipRect> Screen::TakeDirty() noexcept
{
    auto dirty = dirty_;
    // Both forms of the dirty area are cleared together, so the next Touch starts from clean with
    // either taker.
    dirty_.reset();
    dirtyAreas_.clear();
    return dirty;
}

std::vector<TwipRect> Screen::TakeDirtyAreas()
{
    dirty_.reset();
    return std::exchange(dirtyAreas_, {});
}

void Screen::Deliver(ElementId id, const MouseHandler Handlers::*which, int x, int y,
                     MouseButton button, unsigned held)
{
    // A copy: the handler may replace the handlers of its own element.
    const MouseHandler handler = handlers_[id].*which;
    if (!handler) {
        return;
    }
    const TwipRect& r = elements_[id].rect;
    // Coordinates are made relative to the element: a press at (500, 300) on an element at left
    // 400, top 200 arrives as (100, 100).
    handler(MouseEvent{x - r.left, y - r.top, button, held});
}

void Screen::MousePress(int x, int y, MouseButton button)
{
    if (!enabled_) {
        return;
    }
    // The target is chosen only by the first button down; further buttons go to the same element
    // wherever the pointer is.
    if (buttonsDown_ == 0) {
        captured_ = HitTest(x, y);
    }
    // The bit is set before delivery, so the handler's held mask already includes the button just
    // pressed.
    buttonsDown_ |= Bit(button);
    if (captured_) {
        Deliver(*captured_, &Handlers::press, x, y, button, buttonsDown_);
    }
}

void Screen::MouseMove(int x, int y, unsigned heldButtons)
{
    if (!enabled_) {
        return;
    }
    std::optional<ElementId> target;
    // While any button is down, moves go to the capture holder; when the press hit no element,
    // they go to the window-move handler instead.
    if (buttonsDown_ != 0) {
        target = captured_;
    } else {
        target = HitTest(x, y);
    }
    if (target) {
        // Moves always report Left as their button; the held mask is the caller's, not
        // buttonsDown_.
        Deliver(*target, &Handlers::move, x, y, MouseButton::Left, heldButtons);
    } else if (windowMove_) {
        const MouseHandler handler = windowMove_;
        handler(MouseEvent{x, y, MouseButton::Left, heldButtons});
    }
}

void Screen::MouseRelease(int x, int y, MouseButton button)
{
    if (!enabled_ || (buttonsDown_ & Bit(button)) == 0) {
        return;  // its press was not taken (the window was disabled then)
    }
    // Capture is cleared before the release is delivered, so the handler of the last release
    // already sees no capture holder.
    buttonsDown_ &= ~Bit(button);
    const std::optional<ElementId> target = captured_;
    if (buttonsDown_ == 0) {
        captured_.reset();
    }
    if (target) {
        Deliver(*target, &Handlers::release, x, y, button, buttonsDown_);
    }
}

void Screen::PointerGone(int x, int y)
{
    // Sends a move over the bare window with no buttons held, which ends a hover the same way
    // moving off every element does.
    if (!enabled_ || buttonsDown_ != 0 || !windowMove_) {
        return;
    }
    const MouseHandler handler = windowMove_;
    handler(MouseEvent{x, y, MouseButton::Left, 0});
}

void Screen::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    if (!enabled) {
        EndCapture();
    }
}

void Screen::EndCapture()
{
    // State is reset before the capture-lost handler runs, so the handler sees no capture and no
    // buttons down.
    const std::optional<ElementId> holder = captured_;
    buttonsDown_ = 0;
    captured_.reset();
    if (holder) {
        // A copy: the handler may replace the handlers of its own element.
        const std::function<void()> handler = handlers_[*holder].captureLost;
        if (handler) {
            handler();
        }
    }
}

void Screen::SetPointer(int p)
{
    // Valid pictures are 0 to 3; anything else throws before any state changes.
    if (p < 0 || p >= PointerCount) {
        throw std::out_of_range("no pointer picture " + std::to_string(p));
    }
    if (p != pointer_) {
        pointer_ = p;
        // A pointer change marks no area, but it counts a revision and always calls the listener,
        // even while the screen is already dirty.
        ++revision_;
        if (changed_) {
            changed_();
        }
    }
}

}  // namespace reduduz
