// The main window on screen: one frameless full-screen widget that paints the screen model
// (by default the design fills the top-left 1024 x 768 pixels at 15 twips per pixel; scaled to
// fit, it fills as much of the window as it can, centred) and hands Qt's mouse and touch events
// to it in twips. Window thread only.
#pragma once

#include <QStaticText>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "platform/SkinPictures.h"
#include "platform/ViewScale.h"
#include "screen/Screen.h"

QT_FORWARD_DECLARE_CLASS(QTouchEvent)

namespace reduduz {

class SkinView : public QWidget {
public:
    SkinView(Screen& screen, SkinPictures& pictures, QWidget* parent = nullptr);

    /// Runs on every activation of the window, after the events that made it active.
    void OnActivated(std::function<void()> handler) { activated_ = std::move(handler); }

    /// Paints what changed in the model now (for long work that processes no events).
    void PaintPending();

    /// Design size (the default) or scaled to fit the window; repaints the whole window.
    void SetScaleMode(ScaleMode mode);
    [[nodiscard]] const ViewScale& Scale() const noexcept { return scale_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    /// The window lives for the whole run: a close request from the window manager (Alt+F4,
    /// a close button) is refused; the program ends through "Quit Zozadodo" or a signal.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Touch screens (SkinViewTouch.cpp): the first finger down is the left mouse button.
    void TouchEvent(QTouchEvent* event);
    void FingerDown(QPointF at);
    void FingerMoved(QPointF at);
    void FingerUp(QPointF at);
    /// A mouse event Qt or the window system made from a touch, already handled as one.
    [[nodiscard]] static bool MadeFromTouch(const QMouseEvent& event);
    /// The skin's pointer is not drawn from a touch until the mouse moves again.
    void HidePointer();
    void ShowPointer();

    void ScheduleFlush();
    /// Asks Qt to repaint the model's dirty area; returns that area in pixels.
    QRegion Flush();
    void UpdatePointer();
    void PaintBackground(QPainter& painter, const QRect& area);
    void PaintElement(QPainter& painter, ElementId id);
    /// Draws `picture` from `at`, `size` window pixels large.
    void DrawPicture(QPainter& painter, QPoint at, QSizeF size, const QPixmap& picture) const;
    void PaintLabel(QPainter& painter, ElementId id, const QRect& box);
    /// A picture made by the program, its cells spread over `rect`.
    void PaintCells(QPainter& painter, const TwipRect& rect, const CellPicture& cells) const;
    /// Whether painting the element touches `area`: a picture's box, a label's background box
    /// and the pixels its glyphs may cover.
    [[nodiscard]] bool Touches(ElementId id, const QRect& area);
    struct LaidOutText;
    /// The label's caption laid out as it is drawn now (again only when it has changed).
    const LaidOutText& LayOut(ElementId id);
    /// The pixel ratio pictures are chosen for: the screen's times the scale's.
    [[nodiscard]] qreal PictureRatio() const;
    struct LoadedFont {
        Font design;
        QFont font;
        int height;  ///< the line height in design pixels, as the label was measured
        qreal ascent;
        qreal capHeight;
    };
    /// The Qt font of a design font; resolved once, as font lookup costs more than drawing.
    const LoadedFont& FontFor(const Font& design);

    Screen& screen_;
    SkinPictures& pictures_;
    std::function<void()> activated_;
    bool flushScheduled_ = false;
    ScaleMode mode_ = ScaleMode::Design;
    ViewScale scale_;
    int shownPointer_ = -1;
    qreal shownRatio_ = 0;
    bool pointerHidden_ = false;
    /// The finger that acts as the mouse, from its touch until it lifts.
    std::optional<int> finger_;
    std::vector<LoadedFont> fonts_;
    /// Per element: its caption laid out once, while caption and font stay the same.
    struct LaidOutText {
        std::string caption;
        Font design;
        QTransform transform;
        qreal lift = 0;  ///< pixels the line is moved down from the box's top (or up)
        QStaticText text;
        QRectF ink;  ///< where its glyphs may fall, from the box's top-left corner
    };
    std::vector<LaidOutText> texts_;
};

/// The model rectangle in pixels, edges rounded to the nearest pixel.
[[nodiscard]] QRect PixelRect(const TwipRect& twips);

}  // namespace reduduz
