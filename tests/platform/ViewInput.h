// A hand on the real main window: the mouse's left button or one finger on a touch screen,
// pressing, moving and lifting at window pixels, so that one table of cases runs both ways.
#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTest>

#include "platform/SkinView.h"
#include "tests/platform/TouchScreen.h"

namespace reduduz {

/// A mouse move as the window system sends it, with the buttons given held.
inline void SendMouseMove(QWidget& widget, QPoint at, Qt::MouseButtons held)
{
    QMouseEvent move(QEvent::MouseMove, at, widget.mapToGlobal(at), Qt::NoButton, held, {},
                     QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(&widget, &move);
}

class ViewInput {
public:
    ViewInput(SkinView& view, Means means) : view_(view), means_(means) {}

    void Press(QPoint at)
    {
        if (means_ == Means::Mouse) {
            SendMouseMove(view_, at, Qt::NoButton);  // the mouse comes there first
            QTest::mousePress(&view_, Qt::LeftButton, {}, at);
        } else {
            QTest::touchEvent(&view_, TestTouchScreen()).press(0, at);
        }
    }
    void Move(QPoint to)
    {
        if (means_ == Means::Mouse) {
            SendMouseMove(view_, to, Qt::LeftButton);
        } else {
            QTest::touchEvent(&view_, TestTouchScreen()).move(0, to);
        }
    }
    void Release(QPoint at)
    {
        if (means_ == Means::Mouse) {
            QTest::mouseRelease(&view_, Qt::LeftButton, {}, at);
        } else {
            QTest::touchEvent(&view_, TestTouchScreen()).release(0, at);
        }
    }
    void Click(QPoint at)
    {
        Press(at);
        Release(at);
    }
    /// Presses at `from`, moves to `to` and lets go there.
    void Drag(QPoint from, QPoint to)
    {
        Press(from);
        Move(to);
        Release(to);
    }

private:
    SkinView& view_;
    Means means_;
};

}  // namespace reduduz
