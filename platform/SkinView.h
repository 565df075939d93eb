// The main window on screen: one frameless full-screen widget that paints the screen model
// (the design fills the top-left 1024 x 768 pixels at 15 twips per pixel) and hands Qt's
// mouse events to it in twips. Window thread only.
#pragma once

#include <QWidget>
#include <functional>

#include "platform/SkinPictures.h"
#include "screen/Screen.h"

namespace reduduz {

class SkinView : public QWidget {
public:
    SkinView(Screen& screen, SkinPictures& pictures, QWidget* parent = nullptr);

    /// Runs on every activation of the window, after the events that made it active.
    void OnActivated(std::function<void()> handler) { activated_ = std::move(handler); }

    /// Paints what changed in the model now (for long work that processes no events).
    void PaintPending();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void ScheduleFlush();
    /// Asks Qt to repaint the model's dirty area; returns that area in pixels.
    QRect Flush();
    void UpdatePointer();
    void PaintElement(QPainter& painter, const Element& element);

    Screen& screen_;
    SkinPictures& pictures_;
    std::function<void()> activated_;
    bool flushScheduled_ = false;
    int shownPointer_ = -1;
    qreal shownRatio_ = 0;
};

/// The model rectangle in pixels, edges rounded to the nearest pixel.
[[nodiscard]] QRect PixelRect(const TwipRect& twips);

}  // namespace reduduz
