// Touch screens on the main window. The model knows only the mouse, so the first finger down
// plays the left button: its touch is a move there and a press, its slide a drag with the
// button held, its lift a release. Fingers that touch while it is down do nothing. A finger
// leaves no pointer behind: when it lifts, a hover it started ends as if the pointer had moved
// off over the bare window, and the skin's pointer stays hidden until the mouse moves again.
//
// Qt makes mouse events of touches a widget does not accept; this one accepts them all, and
// the mouse events that still come from a touch (made by the window system) are dropped, so a
// tap counts once. The tool windows accept no touches: Qt's mouse events serve them.
#include <QMouseEvent>
#include <QTouchEvent>

#include "platform/SkinView.h"

namespace reduduz {

bool SkinView::MadeFromTouch(const QMouseEvent& event)
{
    const QPointingDevice* device = event.pointingDevice();
    return (device != nullptr && device->type() == QInputDevice::DeviceType::TouchScreen) ||
           event.source() == Qt::MouseEventSynthesizedBySystem;
}

void SkinView::TouchEvent(QTouchEvent* event)
{
    event->accept();
    HidePointer();
    if (event->type() == QEvent::TouchCancel) {
        // The window system took the touch back: no release will come.
        if (finger_) {
            finger_.reset();
            screen_.EndCapture();
        }
        return;
    }
    if (event->type() == QEvent::TouchBegin) {
        // The first touch on a screen where no finger is down; when more than one finger lands
        // in the same event, one of them acts.
        finger_.reset();
        for (const QEventPoint& point : event->points()) {
            if (point.state() == QEventPoint::State::Pressed) {
                finger_ = point.id();
                FingerDown(point.position());
                break;
            }
        }
        return;
    }
    if (!finger_) {
        return;
    }
    for (const QEventPoint& point : event->points()) {
        if (point.id() != *finger_) {
            continue;
        }
        if (point.state() == QEventPoint::State::Released || event->type() == QEvent::TouchEnd) {
            FingerUp(point.position());
        } else if (point.state() == QEventPoint::State::Updated) {
            FingerMoved(point.position());
        }
        return;
    }
    if (event->type() == QEvent::TouchEnd) {
        // Every finger is up, and this one went without a word on where.
        finger_.reset();
        screen_.EndCapture();
    }
}

void SkinView::FingerDown(QPointF at)
{
    const QPoint p = scale_.ToTwips(at);
    // As the mouse would: it has come to the place before its button goes down.
    screen_.MouseMove(p.x(), p.y(), 0);
    screen_.MousePress(p.x(), p.y(), MouseButton::Left);
}

void SkinView::FingerMoved(QPointF at)
{
    const QPoint p = scale_.ToTwips(at);
    screen_.MouseMove(p.x(), p.y(), static_cast<unsigned>(MouseButton::Left));
}

void SkinView::FingerUp(QPointF at)
{
    // Before the release, whose action may wait for events (an animation, a list rebuild)
    // while new touches come in.
    finger_.reset();
    const QPoint p = scale_.ToTwips(at);
    screen_.MouseRelease(p.x(), p.y(), MouseButton::Left);
    screen_.PointerGone(p.x(), p.y());
}

void SkinView::HidePointer()
{
    if (!pointerHidden_) {
        pointerHidden_ = true;
        setCursor(Qt::BlankCursor);
    }
}

void SkinView::ShowPointer()
{
    if (pointerHidden_) {
        pointerHidden_ = false;
        shownPointer_ = -1;  // whichever picture the model shows now
        UpdatePointer();
    }
}

}  // namespace reduduz
