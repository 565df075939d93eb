// A touch screen for the tests, and the two means by which their tables press: the mouse's
// left button or a finger.
#pragma once

#include <QPointingDevice>
#include <QTest>
#include <QWidget>
#include <ostream>

namespace reduduz {

enum class Means { Mouse, Touch };

inline std::ostream& operator<<(std::ostream& out, Means means)
{
    return out << (means == Means::Mouse ? "ByMouse" : "ByTouch");
}

/// The one touch screen of the test run (Qt keeps the devices it is told of until the end).
inline QPointingDevice* TestTouchScreen()
{
    static QPointingDevice* const device = QTest::createTouchDevice();
    return device;
}

/// A click on the middle of a widget of a window that takes no touches (a button of a tool
/// window): by mouse, or by a finger's touch and lift, which Qt turns into the mouse's events.
inline void ClickBy(Means means, QWidget& widget)
{
    const QPoint middle = widget.rect().center();
    if (means == Means::Mouse) {
        QTest::mouseClick(&widget, Qt::LeftButton, {}, middle);
        return;
    }
    QTest::touchEvent(widget.window(), TestTouchScreen()).press(0, widget.mapTo(widget.window(), middle));
    QTest::touchEvent(widget.window(), TestTouchScreen()).release(0, widget.mapTo(widget.window(), middle));
}

}  // namespace reduduz
