#include "platform/SkinView.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>

#include "platform/Fonts.h"
#include "screen/MainLayout.h"

namespace reduduz {

namespace {

int ToPixels(int twips)
{
    return static_cast<int>(std::lround(static_cast<double>(twips) / TwipsPerPixel));
}

int ToTwips(qreal pixels)
{
    return static_cast<int>(std::lround(pixels * TwipsPerPixel));
}

MouseButton ModelButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton: return MouseButton::Right;
    case Qt::MiddleButton: return MouseButton::Middle;
    default: return MouseButton::Left;
    }
}

unsigned HeldButtons(Qt::MouseButtons buttons)
{
    unsigned held = 0;
    if (buttons & Qt::LeftButton) held |= static_cast<unsigned>(MouseButton::Left);
    if (buttons & Qt::RightButton) held |= static_cast<unsigned>(MouseButton::Right);
    if (buttons & Qt::MiddleButton) held |= static_cast<unsigned>(MouseButton::Middle);
    return held;
}

// Text may reach a little beyond its measured box (overhanging glyphs).
constexpr int DirtyMargin = 4;

}  // namespace

QRect PixelRect(const TwipRect& twips)
{
    const int left = ToPixels(twips.left);
    const int top = ToPixels(twips.top);
    return {left, top, ToPixels(twips.left + twips.width) - left,
            ToPixels(twips.top + twips.height) - top};
}

SkinView::SkinView(Screen& screen, SkinPictures& pictures, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), screen_(screen), pictures_(pictures)
{
    setWindowTitle(QStringLiteral("musicbox"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFont(QtFont({"MS Sans Serif", 12, false}));
    setMinimumSize(1, 1);
    screen_.OnChanged([this] { ScheduleFlush(); });
    // The first paint shows everything; only changes from here on need to be tracked.
    (void)screen_.TakeDirty();
    UpdatePointer();
}

void SkinView::ScheduleFlush()
{
    if (!flushScheduled_) {
        flushScheduled_ = true;
        // After the handler that changes the model has finished: one repaint for all of it.
        QTimer::singleShot(0, this, [this] { Flush(); });
    }
}

QRect SkinView::Flush()
{
    flushScheduled_ = false;
    UpdatePointer();
    const auto dirty = screen_.TakeDirty();
    if (!dirty) {
        return {};
    }
    const QRect area = PixelRect(*dirty).adjusted(-DirtyMargin, -DirtyMargin, DirtyMargin, DirtyMargin);
    update(area);
    return area;
}

void SkinView::PaintPending()
{
    const QRect area = Flush();
    if (!area.isEmpty() && isVisible()) {
        repaint(area);
    }
}

void SkinView::UpdatePointer()
{
    const int p = screen_.Pointer();
    if (p == shownPointer_ && devicePixelRatioF() == shownRatio_) {
        return;
    }
    shownPointer_ = p;
    shownRatio_ = devicePixelRatioF();
    const QPixmap& picture =
        pictures_.Get(PictureNameFor(IndexedName("mauszeiger", p)), devicePixelRatioF());
    if (picture.isNull()) {
        setCursor(Qt::ArrowCursor);
    } else {
        setCursor(QCursor(picture, 0, 0));
    }
}

void SkinView::paintEvent(QPaintEvent* event)
{
    UpdatePointer();  // also after a move to a screen of another pixel ratio
    QPainter painter(this);
    // Pictures are drawn 1:1 except on screens with a fractional pixel ratio.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect design(0, 0, ToPixels(DesignWidthTwips), ToPixels(DesignHeightTwips));
    // Beyond the design size (larger screens) the window stays black.
    const QRegion outside = QRegion(event->rect()).subtracted(design);
    for (const QRect& r : outside) {
        painter.fillRect(r, Qt::black);
    }
    painter.setClipRect(event->rect());
    const QPixmap& background = pictures_.Get(BackgroundPicture, devicePixelRatioF());
    if (background.isNull()) {
        painter.fillRect(design & event->rect(), QColor(24, 18, 30));
    } else {
        painter.fillRect(design & event->rect(), Qt::black);
        painter.drawPixmap(QPoint(0, 0), background);
    }
    for (ElementId id : screen_.PaintOrder()) {
        const Element& e = screen_.Get(id);
        if (e.visible && PixelRect(e.rect).adjusted(-DirtyMargin, -DirtyMargin, DirtyMargin, DirtyMargin)
                             .intersects(event->rect())) {
            PaintElement(painter, id);
        }
    }
}

const SkinView::LoadedFont& SkinView::FontFor(const Font& design)
{
    for (const LoadedFont& f : fonts_) {
        if (f.design == design) {
            return f;
        }
    }
    QFont font = QtFont(design);
    const int ascent = QFontMetrics(font).ascent();
    return fonts_.emplace_back(LoadedFont{design, std::move(font), ascent});
}

void SkinView::PaintElement(QPainter& painter, ElementId id)
{
    const Element& e = screen_.Get(id);
    const QRect box = PixelRect(e.rect);
    if (e.kind == ElementKind::Label) {
        if (e.caption.empty()) {
            return;
        }
        if (e.background) {
            painter.fillRect(box, QColor(e.background->red, e.background->green, e.background->blue));
        }
        const LoadedFont& font = FontFor(e.font);
        painter.setFont(font.font);
        painter.setPen(QColor(e.colour.red, e.colour.green, e.colour.blue));
        if (texts_.size() <= id) {
            texts_.resize(id + 1);
        }
        LaidOutText& laidOut = texts_[id];
        if (laidOut.caption != e.caption || !(laidOut.design == e.font)) {
            laidOut.caption = e.caption;
            laidOut.design = e.font;
            laidOut.text = QStaticText(QString::fromStdString(e.caption));
            laidOut.text.setTextFormat(Qt::PlainText);
            laidOut.text.prepare(QTransform(), font.font);
        }
        // QStaticText places the top of its line box, not the baseline, at the point.
        painter.drawStaticText(box.topLeft(), laidOut.text);
        return;
    }
    if (box.isEmpty()) {
        return;
    }
    const QPixmap& picture = pictures_.Get(e.picture, devicePixelRatioF());
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    if (picture.isNull()) {
        // A missing picture: a neutral placeholder the size of the element.
        painter.fillRect(box, QColor(70, 70, 78));
        painter.setPen(QColor(140, 140, 150));
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    } else {
        // Drawn from its top-left corner and cut to the element's current size, so the bars
        // show as much of their picture as their width or height says.
        painter.drawPixmap(box.topLeft(), picture);
    }
    painter.restore();
}

void SkinView::mousePressEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    screen_.MousePress(ToTwips(p.x()), ToTwips(p.y()), ModelButton(event->button()));
}

void SkinView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    screen_.MouseMove(ToTwips(p.x()), ToTwips(p.y()), HeldButtons(event->buttons()));
}

void SkinView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    screen_.MouseRelease(ToTwips(p.x()), ToTwips(p.y()), ModelButton(event->button()));
}

bool SkinView::event(QEvent* event)
{
    if (event->type() == QEvent::WindowBlocked) {
        // A modal box over the window takes the mouse: the release of a press held now goes
        // to the box, so the press ends here, or a held paging arrow would page on.
        screen_.EndCapture();
    }
    if (event->type() == QEvent::WindowActivate && activated_) {
        // Queued, so that the window is shown and painted before long work starts there.
        QTimer::singleShot(0, this, [this] {
            if (activated_) {
                activated_();
            }
        });
    }
    return QWidget::event(event);
}

}  // namespace reduduz
